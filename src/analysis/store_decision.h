#pragma once

#include "records/ctu_coding_context.h"
#include "records/cu_record.h"

namespace rizid {

// Makes the CU's best candidate part of the picture: its samples, levels, motion and map entries.
// Only decided CUs are stored, so whatever lies ahead in coding order still reads as unavailable.
void store_cu_decision(const CtuCodingContext& coding, CuRecord& cu);

}  // namespace rizid
