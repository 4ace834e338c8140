#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/memory.h"
#include "records/encoder_params.h"
#include "records/motion.h"
#include "records/plane.h"
#include "records/slice_type.h"

namespace rizid {

// How far the phase planes reach beyond the aligned picture: the margin less the filter's taps.
inline constexpr int kPhasePlaneReach = kLumaMargin - 4;

// Planes of one size, each with a margin on all four sides, in one block of memory. Their lines
// are interleaved: a line of each plane, then the next line of each. Motion searches and
// predictions read the same lines of several planes, and the planes are built line by line, so
// what is used together lies together.
class PaddedPlanes {
 public:
  PaddedPlanes() = default;
  PaddedPlanes(int count, int width, int height, int margin, const char* name = "get_mem1Dnew");

  int count() const { return count_; }
  // Starts at the picture's top-left sample; negative positions reach into the margin.
  Plane operator[](int index) const { return {first_.data + index * spacing_, first_.stride}; }

 private:
  int count_ = 0;
  ptrdiff_t spacing_ = 0;  // from a plane's line to the same line of the next plane
  AlignedArray<uint8_t> samples_;
  Plane first_;
};

// Rate control's values for one CTU row. The rows of a picture are entropy-coded at the same time,
// and B pictures read the QPs of references that are still being coded.
struct RowRate {
  static constexpr int kNotCoded = -1;

  std::atomic<int> qp{kNotCoded};  // stored when the row has been analysed
  std::atomic<int> bits{0};
  std::atomic<int> last_col{0};  // of the CTUs counted in `bits`
  int cost = 0;                  // at half resolution; set before the picture is coded
};

// The buffers of one picture, all of the aligned size.
struct StorablePicture {
  int width = 0;
  int height = 0;

  AlignedArray<uint8_t> source_frame;  // in the layout of the host's input
  PaddedPlanes half_resolution_luma;   // one plane, and only with rate control

  // What later pictures predict from. Phase plane 4 * fy + fx is the luma at quarter-sample offset
  // (fx, fy), so plane 0 is the final picture itself. Planes 4 to 15 may be absent, and the
  // scheduler leaves none at all to a picture that is not a reference.
  PaddedPlanes phase_planes;
  PaddedPlanes padded_chroma;  // Cb, Cr
  Array2D<Motion> motion_map;  // per 4x4 unit; not written in I pictures

  SliceType slice_type = SliceType::kI;
  int poc = 0;
  std::array<int, 2> poc_distance{};  // own POC minus that of reference 0 of each list
  // For an I picture with leading B pictures, the POC offset of the anchor they need; else 0.
  int open_gop_delta = 0;

  // Rate control. The atomic values change while other threads read them: those of the rows while
  // the rows are coded and while B pictures read the QPs of their references, `row_qp` and
  // `qp_mean` while the picture is in flight. The others need not be: the picture's set-up writes
  // them before its rows start and before later pictures are set up, which happens in coding
  // order; `ctu_qp_sum` changes at the row ends and is read at the frame end, all under rate
  // control's lock.
  std::vector<RowRate> rows;
  int frame_qp = 0;
  std::atomic<int> row_qp{0};     // for the rows that have not started
  std::atomic<float> qp_mean{0};  // the frame QP until the picture is coded
  float ctu_qp_sum = 0;
  int frame_cost = 0;
  double planned_bits = 0;
  double vbv_fill_at_start = 0;
  double vbv_reserved = 0;

  Yuv source() const { return Yuv::packed(source_frame.get(), width, height); }
  // The final picture within the padded planes, of a picture that holds them.
  Yuv padded() const { return {{phase_planes[0], padded_chroma[0], padded_chroma[1]}}; }
  PlaneView<Motion> motion() const { return {motion_map[0], width / 4}; }
};

std::unique_ptr<StorablePicture> alloc_storable_picture(const EncoderParams& params);

// Forgets what the picture that used these buffers before left in them.
void reset_storable_picture(StorablePicture& picture);

}  // namespace rizid
