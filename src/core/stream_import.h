// Continuing an existing stream under its own VPS, SPS and PPS.
#pragma once

#include <cstdint>
#include <vector>

#include "records/encoder_config.h"
#include "records/parameter_sets.h"
#include "rizid/rizid.h"

namespace rizid {

// As the host gave them.
struct ImportedParameterSets {
  VideoParameterSet vps;
  SequenceParameterSet sps;
  PictureParameterSet pps;
  std::vector<uint8_t> bytes;  // the three NAL units with their start codes
};

// Gives 0, or the ReasonCode and `sets` partly filled.
uint32_t read_stream_parameter_sets(ImportedParameterSets& sets, const StreamHeaders& headers);

// 0 when `target` can be coded under `sets` with the configured level and tier, else the
// ReasonCode.
uint32_t check_stream_target(const ImportedParameterSets& sets, const EncoderConfig& config,
                             const StreamTarget& target);

// Whether the sets describe the configured picture and let a decoder follow the GOP pattern.
bool sets_can_carry(const ImportedParameterSets& sets, const EncoderConfig& config,
                    bool intra_only);

// The PPS that the slices use: `pps` itself or, when it asks for tools that the encoder does not
// have, one without them under the next id.
PictureParameterSet adjust_imported_pps(const PictureParameterSet& pps);

}  // namespace rizid
