// The identified parameters of the interface.
#pragma once

#include <cstdint>

#include "records/encoder_config.h"

namespace rizid {

bool is_parameter_supported(uint32_t id);
bool is_parameter_settable(uint32_t id);

// False unless `id` is a ParameterId and `data` holds exactly its type, at any alignment.
bool apply_parameter(EncoderConfig& config, uint32_t id, const void* data, uint32_t size);

}  // namespace rizid
