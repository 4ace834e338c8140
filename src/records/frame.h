#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>

#include "platform/sync.h"
#include "records/bitstream_buffer.h"
#include "records/slice_type.h"
#include "records/storable_picture.h"

namespace rizid {

// One input picture from its submission until its last use as a reference.
struct Frame {
  static constexpr int kAllLines = std::numeric_limits<int>::max();

  std::unique_ptr<StorablePicture> picture;
  BitstreamBuffer output;  // the access unit

  // Set on the host's thread before the frame is released for coding.
  uint64_t user_value = 0;
  SliceType type = SliceType::kI;
  bool idr = false;
  bool with_parameter_sets = false;
  float display_aspect_ratio = 0;  // for its SPS: that of its coded video sequence
  bool reference_b = false;        // the middle of a B pyramid
  int display_number = -1;
  int coding_number = -1;
  Frame* list0_reference = nullptr;
  Frame* list1_reference = nullptr;
  Frame* second_list1_reference = nullptr;  // kept for later pictures, never predicted from

  // One for the frame itself until it is delivered, and one for each frame that references it.
  std::atomic<int> reference_count{0};

  // Last luma line whose phase planes are complete, `kAllLines` at the end. Published by the
  // thread that pads a row, awaited by the frame threads of pictures that predict from this one.
  Progress reconstructed_line{-1};

  bool is_referenced() const { return type != SliceType::kB || reference_b; }
};

}  // namespace rizid
