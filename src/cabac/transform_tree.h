#pragma once

#include "cabac/ctu_syntax.h"

namespace rizid {

// transform_tree() (7.3.8.8) of a CU, split evenly down to the size of its TuTiling. For BinWriter
// and BinCounter. `levels` starts at the CU's top-left corner. A counter takes `luma`, if given,
// for the luma residuals (see estimate_coding_unit).
template <class Bins>
void code_transform_tree(Bins bins, const SyntaxContext& context, const CuDecision& cu,
                         const ConstLevels& levels, const LumaResidualCount* luma = nullptr);

}  // namespace rizid
