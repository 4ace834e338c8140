#include "loopfilter/sao_filter.h"

#include <emmintrin.h>

#include "kernels/simd.h"
#include "loopfilter/sao_classes.h"

namespace rizid {
namespace {

// Adds signed bytes to unsigned ones, clipping to 0..255.
inline __m128i add_clipped(__m128i samples, __m128i offsets) {
  const __m128i bias = _mm_set1_epi8(-128);
  return _mm_xor_si128(_mm_adds_epi8(_mm_xor_si128(samples, bias), offsets), bias);
}

// Strips may overlap samples that are filtered already, so offsets are added to what `target`
// holds, and are 0 there.
template <class Classifier>
void add_offsets(Plane target, ConstPlane deblocked, const SaoArea& area, Classifier classifier,
                 const SaoComponentParams& sao) {
  std::array<__m128i, kSaoOffsets> offsets;
  for (int i = 0; i < kSaoOffsets; ++i) {
    offsets[i] = _mm_set1_epi8(static_cast<char>(sao.offset(i)));
  }
  for_each_strip(area, [=](SaoStrip strip) {
    const auto wanted = strip.wanted_keys(classifier);
    for (int y = strip.top; y < strip.bottom; ++y) {
      const __m128i keys = classifier.keys(&deblocked(strip.x, y));
      __m128i chosen = _mm_setzero_si128();
      for (int i = 0; i < kSaoOffsets; ++i) {
        chosen = _mm_or_si128(chosen, _mm_and_si128(_mm_cmpeq_epi8(keys, wanted[i]), offsets[i]));
      }
      uint8_t* const samples = &target(strip.x, y);
      store16(samples, add_clipped(load16(samples), chosen));
    }
  });
}

void sao_filter_ctu(const FrameContext& frame, Component component, int col, int row) {
  const SaoComponentParams& sao = frame.ctu(col, row).sao.components[component];
  if (sao.type_idx == SaoType::kOff) return;
  const SaoBlock block(frame, component, col, row);
  const Plane target = frame.final_picture[component];
  const ConstPlane deblocked = frame.deblocked[component];
  if (sao.type_idx == SaoType::kBand) {
    add_offsets(target, deblocked, block.area(), BandClassifier{sao.band_position}, sao);
  } else {
    add_offsets(target, deblocked, block.edge_area(sao.eo_class),
                EdgeClassifier(sao.eo_class, deblocked.stride), sao);
  }
}

}  // namespace

void sao_filter_ctu_row(const FrameContext& frame, int row) {
  const SliceFlags& flags = frame.slice.flags;
  for (const Component component : kComponents) {
    if (!(component == kLuma ? flags.sao_luma : flags.sao_chroma)) continue;
    for (int col = 0; col < frame.params.ctu_cols(); ++col) {
      sao_filter_ctu(frame, component, col, row);
    }
  }
}

}  // namespace rizid
