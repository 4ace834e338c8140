// Reads 8-bit 4:2:0 YUV4MPEG2 ("Y4M"), one picture at a time and without seeking.
#pragma once

#include <cstdint>

#include "file.h"
#include "picture.h"

namespace rizid::host {

struct Ratio {
  uint32_t numerator = 0;
  uint32_t denominator = 0;

  bool is_known() const { return numerator != 0 && denominator != 0; }
  double value() const { return static_cast<double>(numerator) / denominator; }
};

struct VideoFormat {
  Size size;
  Ratio frame_rate;
  Ratio sample_aspect;  // often unknown
  bool interlaced = false;
  bool full_range = false;

  // Width over height of the displayed picture. Samples of unknown shape count as square.
  double display_aspect() const;
  // The library signals every display aspect from 2.33 to 2.40 as 64:27.
  bool counts_as_64_to_27() const;
};

// Throws a std::runtime_error when the input is anything else, or ends within a picture.
class Y4mReader {
 public:
  explicit Y4mReader(File file);

  const VideoFormat& format() const { return format_; }

  // False after the last picture.
  bool read(Picture& picture);

 private:
  File file_;
  VideoFormat format_;
  int64_t pictures_read_ = 0;
};

}  // namespace rizid::host
