/*
 * Puts the contexts of a CABAC coder into their starting state for a slice. A table built at
 * compile time holds an initValue for each context under each of three initTypes;
 * cabac_init_contexts picks the row by slice type and cabac_init_flag, and initial_state combines
 * each value with the QP into the state byte that indexes kStateTables. A decoder repeats this
 * from the slice header, so the type, QP and flag must be those the header conveys. The coder's
 * other fields are left alone.
 */
#include <algorithm>
#include <array>
#include <initializer_list>

#include "cabac/context_index.h"
#include "cabac/context_state.h"
#include "cabac/engine.h"
#include "records/quant_tables.h"

namespace rizid {
namespace {

// The initValue of every context (9.3.2.2), by initType.
constexpr auto kInitValues = [] {
  std::array<std::array<uint8_t, kContextCount>, 3> table{};
  for (auto& row : table) row.fill(154);  // stays where an I slice has no such element

  using Values = std::initializer_list<uint8_t>;
  // Copies one element's values into the three rows from context `first` on. The lists may differ
  // in length: for kCtxPartMode type 0 gives one value, so contexts 11 to 13 keep 154 in that row.
  // A list longer than its element would run into the next one's contexts.
  const auto set = [&table](int first, Values type0, Values type1, Values type2) {
    std::copy(type0.begin(), type0.end(), table[0].begin() + first);
    std::copy(type1.begin(), type1.end(), table[1].begin() + first);
    std::copy(type2.begin(), type2.end(), table[2].begin() + first);
  };
  set(kCtxSaoMergeFlag, {153}, {153}, {153});
  set(kCtxSaoTypeIdx, {200}, {185}, {160});
  set(kCtxSplitCuFlag, {139, 141, 157}, {107, 139, 126}, {107, 139, 126});
  set(kCtxCuTransquantBypassFlag, {154}, {154}, {154});
  set(kCtxCuSkipFlag, {}, {197, 185, 201}, {197, 185, 201});
  set(kCtxPredModeFlag, {}, {149}, {134});
  set(kCtxPartMode, {184}, {154, 139, 154, 154}, {154, 139, 154, 154});
  set(kCtxPrevIntraLumaPredFlag, {184}, {154}, {183});
  set(kCtxIntraChromaPredMode, {63}, {152}, {152});
  set(kCtxRqtRootCbf, {}, {79}, {79});
  set(kCtxMergeFlag, {}, {110}, {154});
  set(kCtxMergeIdx, {}, {122}, {137});
  set(kCtxInterPredIdc, {}, {95, 79, 63, 31, 31}, {95, 79, 63, 31, 31});
  set(kCtxRefIdx, {}, {153, 153}, {153, 153});
  set(kCtxMvpFlag, {}, {168}, {168});
  set(kCtxSplitTransformFlag, {153, 138, 138}, {124, 138, 94}, {224, 167, 122});
  set(kCtxCbfLuma, {111, 141}, {153, 111}, {153, 111});
  set(kCtxCbfChroma, {94, 138, 182, 154}, {149, 107, 167, 154}, {149, 92, 167, 154});
  set(kCtxAbsMvdGreater0Flag, {}, {140}, {169});
  set(kCtxAbsMvdGreater1Flag, {}, {198}, {198});
  set(kCtxCuQpDeltaAbs, {154, 154}, {154, 154}, {154, 154});
  set(kCtxTransformSkipFlag, {139, 139}, {139, 139}, {139, 139});
  // Both prefixes start from the same 18 values, 15 for luma and then 3 for chroma.
  for (const int first : {kCtxLastSigCoeffXPrefix, kCtxLastSigCoeffYPrefix}) {
    set(first,
        {110, 110, 124, 125, 140, 153, 125, 127, 140, 109, 111, 143, 127, 111, 79, 108, 123, 63},
        {125, 110, 94, 110, 95, 79, 125, 111, 110, 78, 110, 111, 111, 95, 94, 108, 123, 108},
        {125, 110, 124, 110, 95, 94, 125, 111, 111, 79, 125, 126, 111, 111, 79, 108, 123, 93});
  }
  set(kCtxCodedSubBlockFlag, {91, 171, 134, 141}, {121, 140, 61, 154}, {121, 140, 61, 154});
  set(kCtxSigCoeffFlag, {111, 111, 125, 110, 110, 94,  124, 108, 124, 107, 125, 141, 179, 153,
                         125, 107, 125, 141, 179, 153, 125, 107, 125, 141, 179, 153, 125, 140,
                         139, 182, 182, 152, 136, 152, 136, 153, 136, 139, 111, 136, 139, 111},
      {155, 154, 139, 153, 139, 123, 123, 63,  153, 166, 183, 140, 136, 153,
       154, 166, 183, 140, 136, 153, 154, 166, 183, 140, 136, 153, 154, 170,
       153, 123, 123, 107, 121, 107, 121, 167, 151, 183, 140, 151, 183, 140},
      {170, 154, 139, 153, 139, 123, 123, 63,  124, 166, 183, 140, 136, 153,
       154, 166, 183, 140, 136, 153, 154, 166, 183, 140, 136, 153, 154, 170,
       153, 138, 138, 122, 121, 122, 121, 167, 151, 183, 140, 151, 183, 140});
  set(kCtxGreater1Flag, {140, 92,  137, 138, 140, 152, 138, 139, 153, 74,  149, 92,
                         139, 107, 122, 152, 140, 179, 166, 182, 140, 227, 122, 197},
      {154, 196, 196, 167, 154, 152, 167, 182, 182, 134, 149, 136,
       153, 121, 136, 137, 169, 194, 166, 167, 154, 167, 137, 182},
      {154, 196, 167, 167, 154, 152, 167, 182, 182, 134, 149, 136,
       153, 121, 136, 122, 169, 208, 166, 167, 154, 152, 167, 182});
  set(kCtxGreater2Flag, {138, 153, 136, 167, 152, 152}, {107, 167, 91, 122, 107, 167},
      {107, 167, 91, 107, 107, 167});
  return table;
}();

int init_type(SliceType type, bool cabac_init_flag) {
  if (type == SliceType::kI) return 0;
  return (type == SliceType::kP) != cabac_init_flag ? 1 : 2;
}

// The high four bits of init_value give a slope over QP, the low four an offset. For 110 at QP 30
// the slope is -15 and the offset 96; -450 >> 4 is -29, so pre_ctx_state is 67, which means MPS 1
// with pStateIdx 3. The shift must round down: a division would give -28 and another state. 154
// has slope 0 and gives pStateIdx 0 at every QP.
uint8_t initial_state(int init_value, int qp) {
  const int slope = (init_value >> 4) * 5 - 45;
  const int offset = ((init_value & 15) << 3) - 16;
  // The limits keep pStateIdx at 62 or less, so no context starts in state 63, which adaptation
  // never leaves through an MPS.
  const int pre_ctx_state = std::clamp((slope * qp >> 4) + offset, 1, 126);
  const bool mps = pre_ctx_state > 63;
  return context_state(mps ? pre_ctx_state - 64 : 63 - pre_ctx_state, mps);
}

}  // namespace

void cabac_init_contexts(CabacCoder& coder, SliceType type, int qp, bool cabac_init_flag) {
  const auto& init_values = kInitValues[init_type(type, cabac_init_flag)];
  for (int i = 0; i < kContextCount; ++i) {
    // Only the QP used here is clamped, so a QP below 0 starts the contexts as QP 0 does.
    coder.contexts[i] = initial_state(init_values[i], std::clamp(qp, 0, kMaxQp));
  }
}

}  // namespace rizid
