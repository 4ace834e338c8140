// From the host's settings to everything that is fixed for one encode.
#pragma once

#include <memory>

#include "core/stream_import.h"
#include "records/encoder_config.h"
#include "records/encoder_params.h"

namespace rizid {

// The nearest sizes that the standard allows and that leave every CU an intra candidate.
BlockSizes legal_block_sizes(BlockSizes sizes);

// `settings.thread_count` is split into frame threads and row workers. `imported` may be null;
// `intra_only` promises that all pictures will be I pictures. Null when the picture size cannot be
// coded or the imported sets cannot carry the encode.
std::unique_ptr<EncoderParams> make_encoder_params(const EncoderConfig& settings,
                                                   const ImportedParameterSets* imported = nullptr,
                                                   bool intra_only = false);

}  // namespace rizid
