#include "loopfilter/sao_statistics.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>

#include "kernels/simd.h"

namespace rizid {
namespace {

inline __m128i sum_bytes(__m128i v) { return _mm_sad_epu8(v, _mm_setzero_si128()); }

// Adds the strip's samples to the four tallies of `classifier`'s offsets. An error needs nine bits,
// so errors are summed in bytes as what the strip gains when its members take the source's values.
template <class Classifier>
void tally_strip(SaoTally* tallies, ConstPlane source, ConstPlane deblocked, const SaoStrip& strip,
                 Classifier classifier) {
  const auto wanted = strip.wanted_keys(classifier);
  std::array<__m128i, kSaoOffsets> counts{};  // a byte for each column, enough for a CTU's lines
  std::array<__m128i, kSaoOffsets> corrected_totals{};
  __m128i total = _mm_setzero_si128();
  for (int y = strip.top; y < strip.bottom; ++y) {
    const __m128i samples = load16(&deblocked(strip.x, y));
    const __m128i wrong_bits = _mm_xor_si128(samples, load16(&source(strip.x, y)));
    const __m128i keys = classifier.keys(&deblocked(strip.x, y));
    for (int i = 0; i < kSaoOffsets; ++i) {
      const __m128i member = _mm_cmpeq_epi8(keys, wanted[i]);
      const __m128i corrected = _mm_xor_si128(samples, _mm_and_si128(wrong_bits, member));
      counts[i] = _mm_sub_epi8(counts[i], member);
      corrected_totals[i] = _mm_add_epi32(corrected_totals[i], sum_bytes(corrected));
    }
    total = _mm_add_epi32(total, sum_bytes(samples));
  }
  for (int i = 0; i < kSaoOffsets; ++i) {
    tallies[i].count += static_cast<int>(sum_halves(sum_bytes(counts[i])));
    tallies[i].sum += static_cast<int>(sum_halves(_mm_sub_epi32(corrected_totals[i], total)));
  }
}

inline int largest_byte(__m128i v) {
  v = _mm_max_epu8(v, high_half(v));
  v = _mm_max_epu8(v, _mm_srli_epi64(v, 32));
  v = _mm_max_epu8(v, _mm_srli_epi64(v, 16));
  v = _mm_max_epu8(v, _mm_srli_epi64(v, 8));
  return _mm_cvtsi128_si32(v) & 0xff;
}

// Bands are tallied four at a time. Samples that lie close together seldom span many, so only the
// range that occurs is visited.
void tally_bands(std::array<SaoTally, kSaoBands>& bands, ConstPlane source, ConstPlane deblocked,
                 const SaoStrip& strip) {
  __m128i darkest = _mm_set1_epi8(-1);
  __m128i brightest = _mm_setzero_si128();
  for (int y = strip.top; y < strip.bottom; ++y) {
    const __m128i samples = load16(&deblocked(strip.x, y));
    darkest = _mm_min_epu8(darkest, samples);
    brightest = _mm_max_epu8(brightest, samples);
  }
  const int lowest = (255 - largest_byte(_mm_andnot_si128(darkest, strip.inside))) >> kSaoBandShift;
  const int highest = largest_byte(_mm_and_si128(brightest, strip.inside)) >> kSaoBandShift;

  const int span = round_up(highest - lowest + 1, kSaoOffsets);
  for (int band = std::min(lowest, kSaoBands - span); band <= highest; band += kSaoOffsets) {
    tally_strip(&bands[band], source, deblocked, strip, BandClassifier{band});
  }
}

}  // namespace

SaoStatistics sao_collect_stats(const FrameContext& frame, Component component, int col, int row) {
  const SaoBlock block(frame, component, col, row);
  const ConstPlane source = frame.picture->source()[component];
  const ConstPlane deblocked = frame.deblocked[component];

  SaoStatistics statistics;
  for (int eo_class = 0; eo_class < kSaoEdgeClasses; ++eo_class) {
    const EdgeClassifier classifier(eo_class, deblocked.stride);
    for_each_strip(block.edge_area(eo_class), [&](const SaoStrip& strip) {
      tally_strip(statistics.edges[eo_class].data(), source, deblocked, strip, classifier);
    });
  }
  for_each_strip(block.area(), [&](const SaoStrip& strip) {
    tally_bands(statistics.bands, source, deblocked, strip);
  });
  return statistics;
}

}  // namespace rizid
