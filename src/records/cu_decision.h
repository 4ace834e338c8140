// What the stream says about one coding unit, apart from its levels.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "records/geometry.h"
#include "records/intra_mode.h"
#include "records/motion.h"
#include "records/plane.h"

namespace rizid {

// PartMode of the standard (Table 7-10). NxN occurs in intra CUs only.
enum class PartMode : uint8_t { k2Nx2N, k2NxN, kNx2N, kNxN, k2NxnU, k2NxnD, knLx2N, knRx2N };

// The two PUs lie one above the other.
constexpr bool is_stacked(PartMode mode) {
  return mode == PartMode::k2NxN || mode == PartMode::k2NxnU || mode == PartMode::k2NxnD;
}

constexpr int inter_pu_count(PartMode mode) { return mode == PartMode::k2Nx2N ? 1 : 2; }

// PU `index` of an inter CU, relative to the CU.
constexpr Rect inter_pu_rect(PartMode mode, int cu_size, int index) {
  constexpr std::array kQuartersOfFirstPu = {4, 2, 2, 2, 1, 3, 1, 3};
  const int first = kQuartersOfFirstPu[static_cast<size_t>(mode)] * cu_size / 4;
  const int start = index == 0 ? 0 : first;
  const int extent = index == 0 ? first : cu_size - first;
  return is_stacked(mode) ? Rect{0, start, cu_size, extent} : Rect{start, 0, extent, cu_size};
}

// 8x4 and 4x8 PUs may predict from one list only.
constexpr bool allows_bi_prediction(const Rect& pu) { return pu.width + pu.height != 12; }

inline constexpr int kMaxNumMergeCand = 5;

struct PredictionUnit {
  Motion motion;
  bool merge = false;
  uint8_t merge_idx = 0;
  std::array<uint8_t, 2> mvp_idx{};  // per list; with `mvd`, meaningless in a merged PU
  std::array<Mv, 2> mvd{};
};

// All TUs of a CU have one size. The residual drivers, the transform tree and the deblocking
// filter share this rule.
struct TuTiling {
  int log2_luma;     // TU size in luma samples
  int log2_chroma;   // TU size in chroma samples
  int luma_count;    // 1, 4 or 16
  int chroma_count;  // per plane; as luma, except that four 4x4 luma TUs share one

  constexpr TuTiling(int log2_cu_size, PartMode mode, int log2_max_tu)
      : log2_luma(std::min(log2_cu_size - (mode != PartMode::k2Nx2N), log2_max_tu)),
        log2_chroma(std::max(log2_luma - 1, 2)),
        luma_count(1 << 2 * (log2_cu_size - log2_luma)),
        chroma_count(log2_luma == 2 ? luma_count / 4 : luma_count) {}

  constexpr int log2_size(Component c) const { return c == kLuma ? log2_luma : log2_chroma; }
  constexpr int count(Component c) const { return c == kLuma ? luma_count : chroma_count; }
};

struct CuDecision {
  uint8_t log2_size = 0;
  bool intra = false;
  bool skip = false;
  PartMode part_mode = PartMode::k2Nx2N;
  // Coded-block flags per component: bit i belongs to the i-th TU in z-order.
  std::array<uint16_t, 3> tu_cbf{};

  uint8_t intra_chroma_pred_mode = 0;
  // QpY (8.6.1): the CTU's QP once a CU of the CTU has coded cu_qp_delta, this one included, and
  // the predicted QP before.
  uint8_t qp = 0;
  std::array<IntraLumaMode, 4> luma_modes{};  // one, or four in z-order for NxN
  std::array<PredictionUnit, 2> pus{};

  constexpr int size() const { return 1 << log2_size; }
  constexpr bool root_cbf() const { return (tu_cbf[kLuma] | tu_cbf[kCb] | tu_cbf[kCr]) != 0; }
  constexpr bool cbf(Component component, int tu) const { return tu_cbf[component] >> tu & 1; }
  constexpr TuTiling tiling(int log2_max_tu) const { return {log2_size, part_mode, log2_max_tu}; }
};

}  // namespace rizid
