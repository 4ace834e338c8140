// Reads the parameter sets of a stream that the encoder is to continue. The bytes are untrusted,
// and decoders will see them as they are: a set is accepted only when every element lies in the
// standard's range and the encoder can code under it.
//
// `bytes` holds one or more NAL units, each behind a start code. A parser adopts the first set of
// its kind that it has nothing against, else the first that it can live with (a PPS that asks for
// tools which the import switches off, an SPS that only outgrows the VPS's picture buffering).
// It then fills the record and returns 0. Otherwise it leaves its outputs alone and returns the
// ReasonCode of the first NAL unit.
//
// `adopted` receives the adopted unit's share of `bytes`, from the zeros of its start code on.
// Only those bytes have been vouched for, so only they may be sent.
//
// Whether the sets name each other's ids is for the caller to check.
#pragma once

#include <cstdint>
#include <span>

#include "records/parameter_sets.h"

namespace rizid {

uint32_t parse_vps(VideoParameterSet& vps, std::span<const uint8_t> bytes,
                   std::span<const uint8_t>* adopted = nullptr);

// The set that is parsed against must have been accepted itself.
uint32_t parse_sps(SequenceParameterSet& sps, std::span<const uint8_t> bytes,
                   const VideoParameterSet& vps, std::span<const uint8_t>* adopted = nullptr);
uint32_t parse_pps(PictureParameterSet& pps, std::span<const uint8_t> bytes,
                   const SequenceParameterSet& sps, std::span<const uint8_t>* adopted = nullptr);

// The one offset for Cb and Cr that the encoder codes with under an accepted PPS.
int usable_chroma_qp_offset(const PictureParameterSet& pps);

// Whether an accepted PPS asks for a tool that the encoder lacks and slices can do without.
bool pps_needs_adjusting(const PictureParameterSet& pps);

}  // namespace rizid
