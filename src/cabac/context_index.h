#pragma once

#include <array>

namespace rizid {

// Where the contexts of each syntax element begin in CabacContexts. Within an element they follow
// the standard's ctxInc.
inline constexpr int kCtxSaoMergeFlag = 0;
inline constexpr int kCtxSaoTypeIdx = 1;
inline constexpr int kCtxSplitCuFlag = 2;
inline constexpr int kCtxCuTransquantBypassFlag = 5;  // never coded
inline constexpr int kCtxCuSkipFlag = 6;
inline constexpr int kCtxPredModeFlag = 9;
inline constexpr int kCtxPartMode = 10;
inline constexpr int kCtxPrevIntraLumaPredFlag = 14;
inline constexpr int kCtxIntraChromaPredMode = 15;
inline constexpr int kCtxRqtRootCbf = 16;
inline constexpr int kCtxMergeFlag = 17;
inline constexpr int kCtxMergeIdx = 18;
inline constexpr int kCtxInterPredIdc = 19;
inline constexpr int kCtxRefIdx = 24;
inline constexpr int kCtxMvpFlag = 26;
inline constexpr int kCtxSplitTransformFlag = 27;
inline constexpr int kCtxCbfLuma = 30;
inline constexpr int kCtxCbfChroma = 32;
inline constexpr int kCtxAbsMvdGreater0Flag = 36;
inline constexpr int kCtxAbsMvdGreater1Flag = 37;
inline constexpr int kCtxCuQpDeltaAbs = 38;
inline constexpr int kCtxTransformSkipFlag = 40;  // never coded
inline constexpr int kCtxLastSigCoeffXPrefix = 42;
inline constexpr int kCtxLastSigCoeffYPrefix = 60;
inline constexpr int kCtxCodedSubBlockFlag = 78;
inline constexpr int kCtxSigCoeffFlag = 82;
inline constexpr int kCtxGreater1Flag = 124;
inline constexpr int kCtxGreater2Flag = 148;

// The contexts of residual_coding() that luma uses; chroma's lie between them, after each span.
struct ContextSpan {
  int first;
  int count;
};
inline constexpr std::array<ContextSpan, 6> kLumaResidualContexts = {{
    {kCtxLastSigCoeffXPrefix, 15},
    {kCtxLastSigCoeffYPrefix, 15},
    {kCtxCodedSubBlockFlag, 2},
    {kCtxSigCoeffFlag, 27},
    {kCtxGreater1Flag, 16},
    {kCtxGreater2Flag, 4},
}};

}  // namespace rizid
