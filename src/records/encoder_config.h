#pragma once

#include <cstdint>

#include "records/geometry.h"
#include "records/parameter_sets.h"
#include "records/slice_type.h"

namespace rizid {

struct BlockSizes {
  int log2_ctu = 6;
  int log2_min_cu = 3;
  int log2_min_tu = 2;
  int log2_max_tu = 5;

  constexpr int ctu_size() const { return 1 << log2_ctu; }
  constexpr int max_cu_depth() const { return log2_ctu - log2_min_cu; }
  friend constexpr bool operator==(const BlockSizes&, const BlockSizes&) = default;
};

// The level_idc that asks for the level to be derived from the other settings.
inline constexpr int kDeriveLevel = 255;

// How to encode. The core keeps one that the setters write; each encode works on a copy that
// opening has made legal and complete. The initial values are the encoder's defaults.
struct EncoderConfig {
  int profile_idc = 1;
  int level_idc = 30;  // level 1
  bool high_tier = true;
  bool aspect_ratio_required = false;  // of parameter sets offered for import

  int width = 0;  // of the visible picture
  int height = 0;
  float frame_rate = 29.97f;
  float display_aspect_ratio = 0;  // 0: none
  bool interlaced = false;
  bool explicit_video_signal = false;  // all of `video_signal` applies
  bool colour_description = false;     // only its colour fields apply
  VideoSignalType video_signal;

  int longest_b_run = 0;
  int pattern_span = 0;  // three times the length of the GOP pattern
  bool b_pyramid = false;

  uint32_t bitrate = 0;      // bits per second; 0: constant QP
  uint32_t max_bitrate = 0;  // 0: the target stands in
  PerSliceType<int> constant_qp{{30, 29, 28}};

  // What opening splits into frame threads and row workers. The core's holds the host's count, and
  // after an open the frame threads that it gave (which is what GetThreadCount reports, and what a
  // later open splits again unless the host sets a count).
  int thread_count = 1;
  int frame_threads = 1;  // the split's, in an encode's copy
  int row_workers = 1;
  bool wavefront = true;

  bool fast_mode = true;
  bool sao = false;
  bool scaling_lists = false;
  bool deblocking_disabled = false;
  bool amp = true;
  bool all_subpel_planes = true;
  bool large_picture_mode = true;
  BlockSizes sizes;

  // The size of the input planes and of every picture buffer.
  int aligned_width() const { return round_up(width, kMaxCtuSize); }
  int aligned_height() const { return round_up(height, kMaxCtuSize); }
  int even_width() const { return round_up(width, 2); }
  int even_height() const { return round_up(height, 2); }
};

}  // namespace rizid
