#include "cabac/engine.h"

#include "cabac/bins.h"

namespace rizid {
namespace {

// Appends a byte that no carry can reach any more, escaped where it must be (7.4.2).
void put_final_byte(CabacCoder& coder, uint8_t byte) {
  if (coder.zero_run == 2 && byte <= 3) {
    *coder.write_pos++ = 3;
    ++coder.inserted_ep_bytes;
    coder.zero_run = 0;
  }
  *coder.write_pos++ = byte;
  coder.zero_run = byte == 0 ? coder.zero_run + 1 : 0;
}

// Adds `carry` to the provisional last byte and the 0xFF bytes held back after it, and makes them
// final.
void resolve_carry(CabacCoder& coder, uint32_t carry) {
  if (coder.write_pos != coder.buffer_start) {
    const uint8_t provisional = *--coder.write_pos;
    put_final_byte(coder, static_cast<uint8_t>(provisional + carry));
  }
  for (; coder.outstanding > 0; --coder.outstanding) {
    put_final_byte(coder, static_cast<uint8_t>(0xFF + carry));
  }
}

// `out` is a byte and, above it, the carry into the bytes before it.
void output_byte(CabacCoder& coder, uint32_t out) {
  const auto byte = static_cast<uint8_t>(out);
  if (byte == 0xFF) {
    ++coder.outstanding;
    return;
  }
  resolve_carry(coder, out >> 8);
  *coder.write_pos++ = byte;
}

}  // namespace

uint32_t cabac_output_bytes(CabacCoder& coder, uint64_t low) {
  int queue = coder.bit_queue;
  for (; queue >= 0; queue -= 8) {
    const int kept_bits = queue + 10;
    output_byte(coder, static_cast<uint32_t>(low >> kept_bits));
    low &= (uint64_t{1} << kept_bits) - 1;
  }
  coder.bit_queue = queue;
  return static_cast<uint32_t>(low);
}

void cabac_start_writer(CabacCoder& coder, uint8_t* buffer, int slice_qp) {
  coder = {.contexts = coder.contexts,
           .last_qp = static_cast<uint8_t>(slice_qp),
           .range = 510,
           .bit_queue = -9,  // the first bit out of the register is not part of the stream
           .buffer_start = buffer,
           .write_pos = buffer};
}

void cabac_encode_terminate_0(CabacCoder& coder) {
  cabac_set_interval(coder, coder.low, coder.range - 2);
}

// All ten bits of the register leave it, the last of them set: that is the bit which starts the
// alignment. It is still in the register for the padding, so the final byte is never zero.
void cabac_encode_terminate_1_flush(CabacCoder& coder) {
  cabac_queue_bits(coder, ((coder.low + coder.range - 2) | 1) << 9, 9);
  const int padding = -coder.bit_queue;
  cabac_queue_bits(coder, coder.low << padding, padding);
  resolve_carry(coder, 0);
}

int64_t cabac_bits_written(const CabacCoder& coder) {
  const int64_t escaped_bytes = coder.write_pos - coder.buffer_start;
  return coder.bit_queue + 8 * (escaped_bytes + coder.outstanding - coder.inserted_ep_bytes);
}

size_t cabac_max_ctu_bytes(const CabacCoder& coder, int ctu_size) {
  constexpr size_t kBin = 6;  // the most bits that a context-coded bin yields
  // Significance and greater1 flags, sign, remainder.
  constexpr size_t kLevel = 2 * kBin + 1 + 32;
  // Coded-sub-block and greater2 flags, a last position, and the flags of three tree levels.
  constexpr size_t kSubBlock = 16 * kLevel + 2 * kBin + (18 * kBin + 6) + 6 * kBin;
  // Merge flag and direction; per list the reference, two differences and the predictor.
  constexpr size_t kPu = 3 * kBin + 2 * (2 * kBin + 2 * (2 * kBin + 31));
  // Split, skip, mode, partition and root flags, the PUs (intra modes take less), cu_qp_delta.
  constexpr size_t kCu = (9 * kBin + 1) + 2 * kPu + (5 * kBin + 10);
  // SAO, the terminating bins, the flush, and what the register holds already.
  constexpr size_t kPerCtu = (4 * kBin + 2 + 3 * 37) + 32;

  const size_t smallest_cus = static_cast<size_t>(ctu_size / 8) * (ctu_size / 8);
  const size_t bits = smallest_cus * (kCu + 6 * kSubBlock) + kPerCtu;
  const size_t unescaped = bits / 8 + 1 + coder.outstanding;
  return unescaped + unescaped / 2 + 2;  // every other byte may need an escape
}

}  // namespace rizid
