#include "loopfilter/sao_statistics.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "kernels/simd.h"

namespace rizid {
namespace {

inline __m128i sum_bytes(__m128i v) { return _mm_sad_epu8(v, _mm_setzero_si128()); }

// The sign of a - b, of signed bytes.
inline __m128i sign_of_difference(__m128i a, __m128i b) {
  return _mm_sub_epi8(_mm_cmpgt_epi8(b, a), _mm_cmpgt_epi8(a, b));
}

inline int largest_byte(__m128i v) {
  v = _mm_max_epu8(v, high_half(v));
  v = _mm_max_epu8(v, _mm_srli_epi64(v, 32));
  v = _mm_max_epu8(v, _mm_srli_epi64(v, 16));
  v = _mm_max_epu8(v, _mm_srli_epi64(v, 8));
  return _mm_cvtsi128_si32(v) & 0xff;
}

// One line of a strip, as the tallies read it.
struct StripLine {
  std::array<__m128i, kSaoEdgeClasses> edge_keys;  // 0, which no offset has, where a class is out
  __m128i samples;
  __m128i errors;  // source minus sample, modulo 256
};

// A strip's lines, of which the first `count` are filled, the largest size of their errors and the
// range of their samples.
struct StripLines {
  std::array<StripLine, kMaxCtuSize> line;
  int count;
  int largest_error;
  __m128i darkest, brightest;  // in each column

  std::span<const StripLine> filled() const { return {line.data(), static_cast<size_t>(count)}; }
};

// Three neighbouring samples of each lane, as signed bytes: the lane's own and those left and
// right.
struct Triple {
  __m128i left, centre, right;
};

// The samples were written long before, and a strip reads each from another line, which the
// processor does not foresee. So each line asks ahead for its samples this far to the right, where
// a later strip will read them: the same strip of the next CTU of 64, or the one after next of 32.
constexpr int kPrefetchDistance = 64;

// A prefetch never faults, so it may reach past the plane. The address is reckoned as a number,
// which forms no pointer outside the plane.
inline void prefetch(const uint8_t* sample, ptrdiff_t offset) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(sample) + offset;
  _mm_prefetch(reinterpret_cast<const char*>(address), _MM_HINT_T0);
}

// What a strip's classification reads of the deblocked plane. Lines in [first_vertical,
// end_vertical) have neighbours above and below, so it reads from the line above the first of them
// to the line below the last; the others need neither. Each line read is read beside the strip too
// where the strip has neighbours on that side.
struct StripReach {
  bool left, right;
  int first_vertical, end_vertical;
  int first_line, end_line;

  StripReach(const SaoStrip& strip, const SaoArea& inner)
      : left(strip.x > 0),
        right(strip.x + SaoStrip::kWidth <= inner.right),
        first_vertical(std::clamp(inner.top, strip.top, strip.bottom)),
        end_vertical(std::clamp(inner.bottom, first_vertical, strip.bottom)),
        first_line(strip.top - (first_vertical == strip.top && end_vertical > strip.top)),
        end_line(strip.bottom + (end_vertical == strip.bottom && first_vertical < strip.bottom)) {}
};

// Fills `lines` with the edge keys of all four classes at once, so that every line is loaded once
// and the sign against the line below serves also the line below. `inner` bounds the samples with
// all eight neighbours; its columns lack only those at the ends of the picture, which are not
// loaded: a shift supplies the lane instead, which is out of the classes that need it. Which of
// those loads happen is known for the whole strip, and only lines at the top and bottom of the area
// may lack a neighbour above or below, so the loop over the lines between tests for neither.
template <bool kHasLeft, bool kHasRight>
void classify_strip(StripLines& lines, ConstPlane source, ConstPlane deblocked,
                    const SaoStrip& strip, const SaoArea& inner) {
  // Worked out again rather than passed in: as a parameter, it leads GCC to inline this function
  // into the loop over the strips, where it runs slower.
  const StripReach reach(strip, inner);
  const int x = strip.x;
  const __m128i bias = _mm_set1_epi8(-128);
  const auto load_triple = [&](int y) {
    const uint8_t* const samples = &deblocked(x, y);
    const __m128i centre = load16(samples);
    const __m128i left = kHasLeft ? load16(samples - 1) : _mm_slli_si128(centre, 1);
    const __m128i right = kHasRight ? load16(samples + 1) : _mm_srli_si128(centre, 1);
    return Triple{_mm_xor_si128(left, bias), _mm_xor_si128(centre, bias),
                  _mm_xor_si128(right, bias)};
  };
  const __m128i sideways = _mm_and_si128(strip.inside, lanes_within(x, inner.left, inner.right));

  lines.count = strip.bottom - strip.top;
  __m128i largest_error = _mm_setzero_si128();
  __m128i darkest = _mm_set1_epi8(-1), brightest = _mm_setzero_si128();
  Triple above{}, here = load_triple(strip.top);
  __m128i sign_above = _mm_setzero_si128();  // of the line above against this one
  if (reach.first_line < strip.top) {
    above = load_triple(strip.top - 1);
    sign_above = sign_of_difference(above.centre, here.centre);
  }
  const auto classify_line = [&](int y, auto vertical, bool has_below) {
    StripLine& line = lines.line[y - strip.top];
    const Triple below = has_below ? load_triple(y + 1) : Triple{};
    const __m128i sign_below = sign_of_difference(here.centre, below.centre);

    const __m128i samples = _mm_xor_si128(here.centre, bias);
    line.samples = samples;
    darkest = _mm_min_epu8(darkest, samples);
    brightest = _mm_max_epu8(brightest, samples);
    const __m128i originals = load16(&source(x, y));
    prefetch(&source(x, y), kPrefetchDistance);
    prefetch(&deblocked(x, y), deblocked.stride + kPrefetchDistance);
    line.errors = _mm_sub_epi8(originals, samples);
    largest_error = _mm_max_epu8(largest_error, _mm_or_si128(_mm_subs_epu8(originals, samples),
                                                             _mm_subs_epu8(samples, originals)));

    line.edge_keys[0] =
        _mm_and_si128(sideways, _mm_add_epi8(sign_of_difference(here.centre, here.left),
                                             sign_of_difference(here.centre, here.right)));
    if constexpr (vertical) {
      line.edge_keys[1] = _mm_and_si128(strip.inside, _mm_sub_epi8(sign_below, sign_above));
      line.edge_keys[2] =
          _mm_and_si128(sideways, _mm_add_epi8(sign_of_difference(here.centre, above.left),
                                               sign_of_difference(here.centre, below.right)));
      line.edge_keys[3] =
          _mm_and_si128(sideways, _mm_add_epi8(sign_of_difference(here.centre, above.right),
                                               sign_of_difference(here.centre, below.left)));
    } else {
      line.edge_keys[1] = line.edge_keys[2] = line.edge_keys[3] = _mm_setzero_si128();
    }
    above = here;
    here = below;
    sign_above = sign_below;
  };
  for (int y = strip.top; y < reach.first_vertical; ++y) {
    classify_line(y, std::false_type{}, y + 1 < strip.bottom);
  }
  for (int y = reach.first_vertical; y < reach.end_vertical; ++y) {
    classify_line(y, std::true_type{}, true);
  }
  for (int y = reach.end_vertical; y < strip.bottom; ++y) {
    classify_line(y, std::false_type{}, y + 1 < strip.bottom);
  }
  lines.largest_error = largest_byte(largest_error);
  lines.darkest = darkest;
  lines.brightest = brightest;
}

void classify_strip(StripLines& lines, ConstPlane source, ConstPlane deblocked,
                    const SaoStrip& strip, const SaoArea& inner, const StripReach& reach) {
  if (reach.left && reach.right) {
    classify_strip<true, true>(lines, source, deblocked, strip, inner);
  } else if (reach.left) {
    classify_strip<true, false>(lines, source, deblocked, strip, inner);
  } else if (reach.right) {
    classify_strip<false, true>(lines, source, deblocked, strip, inner);
  } else {
    classify_strip<false, false>(lines, source, deblocked, strip, inner);
  }
}

// Whether all that classification reads of line y holds `value`.
bool holds_only(ConstPlane deblocked, const SaoStrip& strip, const StripReach& reach, int y,
                __m128i value) {
  const uint8_t* const samples = &deblocked(strip.x, y);
  __m128i same = _mm_cmpeq_epi8(load16(samples), value);
  if (reach.left) same = _mm_and_si128(same, _mm_cmpeq_epi8(load16(samples - 1), value));
  if (reach.right) same = _mm_and_si128(same, _mm_cmpeq_epi8(load16(samples + 1), value));
  return _mm_movemask_epi8(same) == 0xFFFF;
}

// The lines at either end of a strip whose classification would read nothing but one value: every
// edge key of theirs is 0, which no offset has, and all their samples lie in that value's band.
// Flat areas make up much of screen content, whole strips of it or the lines around text, and such
// lines need only that band's tally. The lines from `top_end` to `bottom_begin` are the others;
// there are none where the strip is flat throughout.
struct FlatEnds {
  int top_end, bottom_begin;
  uint8_t top_value, bottom_value;
};

// The lines are asked for ahead as classification asks for them, or a run of flat strips would
// leave the next CTU's lines to be fetched when they are read. While the check runs, the strip's
// own source lines are asked for too: flat or not, the strip reads them next.
FlatEnds find_flat_ends(ConstPlane source, ConstPlane deblocked, const SaoStrip& strip,
                        const StripReach& reach) {
  const uint8_t top_value = deblocked(strip.x, reach.first_line);
  int differs = reach.first_line;  // the first line read that does not hold only top_value
  for (const __m128i all = _mm_set1_epi8(static_cast<char>(top_value)); differs < reach.end_line;
       ++differs) {
    prefetch(&deblocked(strip.x, differs), kPrefetchDistance);
    prefetch(&source(strip.x, differs), 0);
    if (!holds_only(deblocked, strip, reach, differs, all)) break;
  }
  if (differs == reach.end_line) return {strip.bottom, strip.bottom, top_value, top_value};

  // From the bottom up, the last line read that does not hold only bottom_value, or `differs`.
  const uint8_t bottom_value = deblocked(strip.x, reach.end_line - 1);
  int last_differing = reach.end_line - 1;
  const __m128i all = _mm_set1_epi8(static_cast<char>(bottom_value));
  while (last_differing > differs && holds_only(deblocked, strip, reach, last_differing, all)) {
    --last_differing;
  }
  // A line at either end counts as flat where the lines on both sides of it do too.
  return {std::max(strip.top, differs - 1), std::min(strip.bottom, last_differing + 2), top_value,
          bottom_value};
}

// Adds lines [first, end) of the strip, which hold only `value`, to that value's band.
void tally_flat_lines(std::array<SaoTally, kSaoBands>& bands, ConstPlane source,
                      const SaoStrip& strip, int first, int end, uint8_t value) {
  if (first >= end) return;
  __m128i total = _mm_setzero_si128();
  for (int y = first; y < end; ++y) {
    prefetch(&source(strip.x, y), kPrefetchDistance);
    const __m128i originals = _mm_and_si128(load16(&source(strip.x, y)), strip.inside);
    total = _mm_add_epi32(total, sum_bytes(originals));
  }
  const int lanes =
      static_cast<int>(sum_halves(sum_bytes(_mm_and_si128(strip.inside, _mm_set1_epi8(1)))));
  const int count = lanes * (end - first);
  SaoTally& band = bands[value >> kSaoBandShift];
  band.count += count;
  band.sum += static_cast<int>(sum_halves(total)) - count * value;
}

// Adds the samples of `lines` to the four tallies whose keys are `wanted`. An error needs nine
// bits, so errors are summed in bytes as what the strip gains when its members take the source's
// values. Large errors are rare, so the strip's total and the bits that differ are found only here.
template <class Keys>
void tally_lines_apart(SaoTally* tallies, std::span<const StripLine> lines,
                       const std::array<__m128i, kSaoOffsets>& wanted, Keys keys_of) {
  std::array<__m128i, kSaoOffsets> counts{};  // a byte for each column, enough for a CTU's lines
  std::array<__m128i, kSaoOffsets> corrected_totals{};
  __m128i total = _mm_setzero_si128();
  for (const StripLine& line : lines) {
    const __m128i keys = keys_of(line);
    const __m128i originals = _mm_add_epi8(line.samples, line.errors);
    const __m128i wrong_bits = _mm_xor_si128(line.samples, originals);  // that differ from them
    total = _mm_add_epi32(total, sum_bytes(line.samples));
    for (int i = 0; i < kSaoOffsets; ++i) {
      const __m128i member = _mm_cmpeq_epi8(keys, wanted[i]);
      const __m128i corrected = _mm_xor_si128(line.samples, _mm_and_si128(wrong_bits, member));
      counts[i] = _mm_sub_epi8(counts[i], member);
      corrected_totals[i] = _mm_add_epi32(corrected_totals[i], sum_bytes(corrected));
    }
  }
  for (int i = 0; i < kSaoOffsets; ++i) {
    tallies[i].count += static_cast<int>(sum_halves(sum_bytes(counts[i])));
    tallies[i].sum += static_cast<int>(sum_halves(_mm_sub_epi32(corrected_totals[i], total)));
  }
}

// As tally_lines_apart, for errors small enough that those of `kLines` lines add up in a signed
// byte. The bytes are summed once the lines are done, offset by 128 to be summed as unsigned ones.
template <int kLines, class Keys>
void tally_lines_together(SaoTally* tallies, std::span<const StripLine> lines,
                          const std::array<__m128i, kSaoOffsets>& wanted, Keys keys_of) {
  const __m128i bias = _mm_set1_epi8(-128);
  std::array<__m128i, kSaoOffsets> counts{};
  std::array<__m128i, kSaoOffsets> totals{};
  const auto add_group = [&](const StripLine* group, size_t size) {
    std::array<__m128i, kSaoOffsets> errors{};
    // Unrolled over a whole group, as GCC does when its size is a constant, the masks of all its
    // lines are formed first and go to the stack; four lines at a time keep them in registers.
#pragma GCC unroll 4
    for (size_t j = 0; j < size; ++j) {
      const __m128i keys = keys_of(group[j]);
      for (int i = 0; i < kSaoOffsets; ++i) {
        const __m128i member = _mm_cmpeq_epi8(keys, wanted[i]);
        counts[i] = _mm_sub_epi8(counts[i], member);
        errors[i] = _mm_add_epi8(errors[i], _mm_and_si128(group[j].errors, member));
      }
    }
    for (int i = 0; i < kSaoOffsets; ++i) {
      totals[i] = _mm_add_epi32(totals[i], sum_bytes(_mm_xor_si128(errors[i], bias)));
    }
  };
  size_t first = 0;
  for (; first + kLines <= lines.size(); first += kLines) add_group(&lines[first], kLines);
  if (first < lines.size()) add_group(&lines[first], lines.size() - first);
  const int groups = static_cast<int>((lines.size() + kLines - 1) / kLines);
  for (int i = 0; i < kSaoOffsets; ++i) {
    tallies[i].count += static_cast<int>(sum_halves(sum_bytes(counts[i])));
    tallies[i].sum += static_cast<int>(sum_halves(totals[i])) - groups * SaoStrip::kWidth * 128;
  }
}

// `error` bounds the size of the lines' errors.
template <class Keys>
void tally_lines(SaoTally* tallies, std::span<const StripLine> lines, int error,
                 const std::array<__m128i, kSaoOffsets>& wanted, Keys keys_of) {
  if (error <= 127 / 16) return tally_lines_together<16>(tallies, lines, wanted, keys_of);
  if (error <= 127 / 8) return tally_lines_together<8>(tallies, lines, wanted, keys_of);
  if (error <= 127 / 4) return tally_lines_together<4>(tallies, lines, wanted, keys_of);
  if (error <= 127 / 2) return tally_lines_together<2>(tallies, lines, wanted, keys_of);
  tally_lines_apart(tallies, lines, wanted, keys_of);
}

// The lines of the strip from the first to the last of which `adds` holds, or none.
template <class Adds>
std::span<const StripLine> lines_between(const StripLines& lines, Adds adds) {
  const std::span<const StripLine> filled = lines.filled();
  const auto first = std::find_if(filled.begin(), filled.end(), adds);
  if (first == filled.end()) return {};
  const auto last = std::find_if(filled.rbegin(), filled.rend(), adds);
  return {first, last.base()};
}

// The lines from the first to the last with a key of the class. The lines around them have key 0
// throughout, which no offset has, so they would add nothing. Flat content often has no such key,
// or has it only in some lines, as text between empty ones.
std::span<const StripLine> lines_with_edges(const StripLines& lines, int eo_class) {
  return lines_between(lines, [=](const StripLine& line) {
    const __m128i none = _mm_cmpeq_epi8(line.edge_keys[eo_class], _mm_setzero_si128());
    return _mm_movemask_epi8(none) != 0xFFFF;
  });
}

void tally_edges(SaoStatistics& statistics, const StripLines& lines) {
  std::array<__m128i, kSaoOffsets> wanted;
  for (int i = 0; i < kSaoOffsets; ++i) {
    wanted[i] = _mm_set1_epi8(static_cast<char>(EdgeClassifier::key_of_offset(i)));
  }
  for (int eo_class = 0; eo_class < kSaoEdgeClasses; ++eo_class) {
    const std::span<const StripLine> edged = lines_with_edges(lines, eo_class);
    if (edged.empty()) continue;
    tally_lines(statistics.edges[eo_class].data(), edged, lines.largest_error, wanted,
                [=](const StripLine& line) { return line.edge_keys[eo_class]; });
  }
}

// The lines from the first to the last with a sample in the four bands from `band` on. The lines
// around them add nothing to those bands.
std::span<const StripLine> lines_in_bands(const StripLines& lines, const SaoStrip& strip,
                                          int band) {
  const __m128i lowest = _mm_set1_epi8(static_cast<char>(band << kSaoBandShift));
  const __m128i highest =
      _mm_set1_epi8(static_cast<char>(((band + kSaoOffsets) << kSaoBandShift) - 1));
  return lines_between(lines, [=, &strip](const StripLine& line) {
    const __m128i clamped = _mm_max_epu8(_mm_min_epu8(line.samples, highest), lowest);
    const __m128i within = _mm_and_si128(_mm_cmpeq_epi8(clamped, line.samples), strip.inside);
    return _mm_movemask_epi8(within) != 0;
  });
}

// Bands are tallied four at a time. Samples that lie close together seldom span many, so only the
// range that occurs is visited.
void tally_bands(std::array<SaoTally, kSaoBands>& bands, const StripLines& lines,
                 const SaoStrip& strip) {
  const __m128i darkest = lines.darkest, brightest = lines.brightest;
  const int lowest = (255 - largest_byte(_mm_andnot_si128(darkest, strip.inside))) >> kSaoBandShift;
  const int highest = largest_byte(_mm_and_si128(brightest, strip.inside)) >> kSaoBandShift;

  const int span = round_up(highest - lowest + 1, kSaoOffsets);
  for (int band = std::min(lowest, kSaoBands - span); band <= highest; band += kSaoOffsets) {
    // Where the samples span more than four bands, some lines may have none in these four.
    const std::span<const StripLine> banded =
        span > kSaoOffsets ? lines_in_bands(lines, strip, band) : lines.filled();
    if (banded.empty()) continue;
    tally_lines(&bands[band], banded, lines.largest_error, strip.wanted_keys(BandClassifier{band}),
                [](const StripLine& line) { return BandClassifier::keys(line.samples); });
  }
}

}  // namespace

SaoStatistics sao_collect_stats(const FrameContext& frame, Component component, int col, int row) {
  const SaoBlock block(frame, component, col, row);
  const ConstPlane source = frame.picture->source()[component];
  const ConstPlane deblocked = frame.deblocked[component];
  const SaoArea inner = block.edge_area(2);  // the class whose neighbours lie on all sides

  SaoStatistics statistics;
  StripLines lines;
  for_each_strip(block.area(), [&](const SaoStrip& strip) {
    const FlatEnds flat = find_flat_ends(source, deblocked, strip, StripReach(strip, inner));
    tally_flat_lines(statistics.bands, source, strip, strip.top, flat.top_end, flat.top_value);
    tally_flat_lines(statistics.bands, source, strip, flat.bottom_begin, strip.bottom,
                     flat.bottom_value);
    if (flat.top_end == flat.bottom_begin) return;

    // The lines between are classified as if they made up the strip: a line's keys depend only on
    // its neighbours.
    const SaoStrip rest{strip.x, flat.top_end, flat.bottom_begin, strip.inside};
    classify_strip(lines, source, deblocked, rest, inner, StripReach(rest, inner));
    tally_edges(statistics, lines);
    tally_bands(statistics.bands, lines, rest);
  });
  return statistics;
}

}  // namespace rizid
