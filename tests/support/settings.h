#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "rizid/rizid.h"
#include "support/content.h"

namespace rizid::test {

// One encode as a host sees it: what it sets, and what it submits.
struct Settings {
  struct Qps {
    int i, p, b;
  };
  struct Sizes {
    int ctu, min_cu, min_tu, max_tu;
  };

  int width = 120;
  int height = 88;
  int frames = 7;
  Content content{};

  std::string gop = "IBBPBBPBB";
  bool pyramid = false;
  int idr_interval = 3000;  // milliseconds
  int scene_length = 0;     // above 0: adaptive GOP, with a cut after every so many pictures

  Qps qp{28, 29, 30};
  uint32_t bitrate = 0;
  uint32_t max_bitrate = 0;
  float frame_rate = 25;

  bool fast = false;
  int threads = 2;
  bool wavefront = true;
  bool deblocking = true;
  bool sao = false;
  bool scaling_lists = false;
  bool amp = true;
  bool all_planes = true;
  Sizes sizes{64, 8, 4, 32};

  uint8_t level_idc = kLevelAuto;
  float aspect_ratio = 0;
  bool interlaced = false;
};

std::ostream& operator<<(std::ostream& out, const Settings& settings);

// Calls every setter, so nothing remains of what the encoder was set to before.
void apply_settings(IMPEGVideoEncoder& encoder, const Settings& settings);

}  // namespace rizid::test
