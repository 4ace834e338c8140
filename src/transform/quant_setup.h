// Builds the scales of quantisation and the state that follows a CTU's QP.
#pragma once

#include "records/ctu_coding_context.h"
#include "records/quant_tables.h"

namespace rizid {

// Flat tables, or those of the standard's default scaling lists.
void quant_init_tables(QuantTables& tables, bool scaling_lists);

// `qp` lies in 0..51. Does nothing when the context already has that QP.
void quant_set_qp(CtuCodingContext& context, int qp);

}  // namespace rizid
