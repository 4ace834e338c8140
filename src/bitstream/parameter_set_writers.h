// Each writer appends one NAL unit with the record's values as they stand, legal or not. The
// records hold one sub-layer, no scaling lists and no extensions, so none are written.
#pragma once

#include "bitstream/bit_writer.h"
#include "bitstream/nal_unit.h"
#include "records/parameter_sets.h"

namespace rizid {

void write_vps(OutputBitstream& stream, const VideoParameterSet& vps);
void write_sps(OutputBitstream& stream, const SequenceParameterSet& sps);
void write_pps(OutputBitstream& stream, const PictureParameterSet& pps);

// st_ref_pic_set(index). Of a predicted set it writes delta_rps and the first
// ref_num_delta_pocs + 1 entries; in a slice header, where `index` is the number of sets in the
// SPS, also delta_idx.
void write_st_ref_pic_set(BitWriter& writer, const StRefPicSet& set, int index,
                          bool in_slice_header);

}  // namespace rizid
