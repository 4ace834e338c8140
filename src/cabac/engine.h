// Starting, ending and measuring a CABAC substream (9.3).
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/cabac_coder.h"
#include "records/slice_type.h"

namespace rizid {

// Sets every context to its state at the start of a slice (9.3.2.2).
void cabac_init_contexts(CabacCoder& coder, SliceType type, int qp, bool cabac_init_flag = false);

// Begins a substream at `buffer`. Resets everything but the contexts.
void cabac_start_writer(CabacCoder& coder, uint8_t* buffer, int slice_qp);

// end_of_slice_segment_flag 0.
void cabac_encode_terminate_0(CabacCoder& coder);

// end_of_slice_segment_flag 1 or end_of_subset_one_bit, and the alignment after it. The finished,
// escaped substream then lies between `buffer_start` and `write_pos`.
void cabac_encode_terminate_1_flush(CabacCoder& coder);

// The difference of two readings is the number of bits coded in between, escapes not counted.
int64_t cabac_bits_written(const CabacCoder& coder);

// The writer does not look for the end of its buffer. One more CTU, with its SAO parameters and a
// flush, moves `write_pos` by at most this much. To make room, the caller may move the bytes
// between CTUs and rebase `buffer_start` and `write_pos`.
size_t cabac_max_ctu_bytes(const CabacCoder& coder, int ctu_size);

}  // namespace rizid
