/*
 * Checks the deblocking filter against a plain one on pictures with random quadtrees, block types,
 * motion and QPs. The random blocks are described twice, in the CTU records and in a grid of 4x4
 * units that the reference reads, and the two have to agree for a comparison to mean anything. The
 * tested filter works by CTU rows on a copy in the final picture. The reference walks edge
 * segments of four samples, derives a strength and thresholds for them, and filters the
 * reconstruction in place.
 */
#include "loopfilter/deblock.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "loopfilter/test_picture.h"

namespace rizid {
namespace {

// What a decoder knows of a 4x4 unit.
struct Unit {
  bool intra = false;
  bool cbf = false;
  int qp = 0;
  int tu = 0;  // units of one TU, or of one PU, have the same number
  int pu = 0;
  Motion motion;
};

// A picture with random coding trees, described both by CTU records and by plain units.
class RandomCoding : public TestPicture {
 public:
  RandomCoding(const PictureLayout& shape, unsigned seed)
      : TestPicture(shape, seed), units_(shape.width / 4 * shape.height / 4) {
    params->config.sizes.log2_max_tu = random(std::max(3, shape.log2_ctu - 2), 5);
    params->pps.pps_cb_qp_offset = random(-12, 12);
    params->pps.pps_cr_qp_offset = random(-12, 12);
    frame.slice.flags.beta_offset_div2 = random(-6, 6);
    frame.slice.flags.tc_offset_div2 = random(-6, 6);
    frame.slice.type = static_cast<SliceType>(seed % 3);
    for (const CtuRecord& ctu : frame.ctus) code_quadtree(ctu.origin, shape.log2_ctu);
    // Slice types repeat every 3 seeds and levels every 4, so 12 seeds in a row meet each pair.
    constexpr int kLevels[] = {0, 128, 255, 70};
    fill_with_blocks(frame.reconstruction, kLevels[seed % 4]);
  }

  Unit& unit(Position at) { return units_[at.y / 4 * (layout.width / 4) + at.x / 4]; }

 private:
  template <class Visit>
  void for_each_unit(Position origin, Rect block, Visit visit) {
    for (int y = block.y; y < block.y + block.height; y += 4) {
      for (int x = block.x; x < block.x + block.width; x += 4) {
        const Position at = origin + Position{x, y};
        visit(unit(at), Position{at.x % params->ctu_size(), at.y % params->ctu_size()});
      }
    }
  }

  void code_quadtree(Position at, int log2_size) {
    if (at.x >= layout.width || at.y >= layout.height) return;
    const int size = 1 << log2_size;
    // A block across the picture's edge is split until its parts lie inside or outside, so width
    // and height must be multiples of 8.
    const bool fits = at.x + size <= layout.width && at.y + size <= layout.height;
    if (fits && (size == 8 || random(0, 1))) return code_cu(at, log2_size);
    for (int i = 0; i < 4; ++i) code_quadtree(at + z_order_position(i, size / 2), log2_size - 1);
  }

  void code_cu(Position at, int log2_size) {
    CtuRecord& ctu = ctu_at(at);
    CuDecision cu{.log2_size = static_cast<uint8_t>(log2_size)};
    cu.intra = frame.slice.type == SliceType::kI || random(0, 4) == 0;
    cu.part_mode = static_cast<PartMode>(random(0, log2_size == 3 ? 2 : 7));
    // NxN is left to intra CUs: an inter CU that drew it becomes 2Nx2N, and an intra CU draws
    // again between the two.
    if (cu.intra || cu.part_mode == PartMode::kNxN) {
      cu.part_mode = cu.intra && random(0, 1) ? PartMode::kNxN : PartMode::k2Nx2N;
    }
    const int qp = random(0, 3) == 0 ? random(0, 51) : random(30, 51);

    const TuTiling tiling = cu.tiling(params->config.sizes.log2_max_tu);
    if (random(0, 1)) cu.tu_cbf[kLuma] = uint16_t(random(0, (1 << tiling.luma_count) - 1));
    for (int tu = 0, size = 1 << tiling.log2_luma; tu < tiling.luma_count; ++tu, ++blocks_) {
      const Position corner = z_order_position(tu, size);
      for_each_unit(at, {corner.x, corner.y, size, size}, [&](Unit& u, Position in_ctu) {
        // The TU's number also stands in for the PU's, which suits intra CUs; the loop below
        // replaces it for inter ones. Both loops advance blocks_, so no number comes back within a
        // picture.
        u = {cu.intra, cu.cbf(kLuma, tu), qp, blocks_, blocks_, {}};
        ctu.luma_cbf[in_ctu] = u.cbf;
        ctu.cus[in_ctu] = {uint8_t(layout.log2_ctu - log2_size), false, cu.intra, uint8_t(qp)};
      });
    }
    for (int pu = 0; !cu.intra && pu < inter_pu_count(cu.part_mode); ++pu, ++blocks_) {
      const Motion motion = random_motion();
      for_each_unit(at, inter_pu_rect(cu.part_mode, cu.size(), pu), [&](Unit& u, Position in_ctu) {
        u.pu = blocks_;
        u.motion = ctu.motion_at(in_ctu) = motion;
      });
    }
    ctu.decision_at({at.x - ctu.origin.x, at.y - ctu.origin.y}) = cu;
  }

  // Mostly around the threshold of one sample; now and then as far apart as vectors can be.
  Motion random_motion() {
    const auto vector = [&] {
      return random(0, 9) == 0 ? Mv{random(32767, 32768), 0} : Mv{random(-2, 3), random(-2, 2)};
    };
    if (frame.slice.type == SliceType::kP) return Motion::uni(0, vector());
    return random(0, 2) ? Motion::bi(vector(), vector()) : Motion::uni(random(0, 1), vector());
  }

  std::vector<Unit> units_;
  int blocks_ = 0;
};

// The rest follows clause 8.7.2 line by line.

int beta_prime(int q) { return q < 16 ? 0 : q < 29 ? q - 10 : 2 * std::min(q, 51) - 38; }

// Below 42 the value is the number of steps reached: 38 passes 18, 27, 31, 35 and 38 and gives 5.
// A negative q gives 0, and one above 53 counts as 53.
int tc_prime(int q) {
  constexpr int kFrom42[] = {7, 8, 9, 10, 11, 13, 14, 16, 18, 20, 22, 24};
  if (q >= 42) return kFrom42[std::min(q, 53) - 42];
  return (q >= 18) + (q >= 27) + (q >= 31) + (q >= 35) + (q >= 38) + (q >= 40);
}

// The order of the tests matters. Units of one TU and one PU have no edge between them, intra
// comes before coefficients, and coefficients count at TU edges alone, so a PU edge inside a coded
// TU is judged by motion. A vector difference of 4 quarter samples, one whole sample, is enough
// for 1.
int boundary_strength(const Unit& p, const Unit& q) {
  if (p.tu == q.tu && p.pu == q.pu) return 0;
  if (p.intra || q.intra) return 2;
  if (p.tu != q.tu && (p.cbf || q.cbf)) return 1;
  for (int list = 0; list < 2; ++list) {
    const Mv a = p.motion.mv[list], b = q.motion.mv[list];
    if (p.motion.uses(list) != q.motion.uses(list)) return 1;
    if (std::abs(a.x - b.x) >= 4 || std::abs(a.y - b.y) >= 4) return 1;
  }
  return 0;
}

// Samples across an edge, counted away from it on both sides: p(0) is q0[-step] and q(0) is q0[0].
// dp and dq measure the bend beside the edge: 10, 12, 20 give |20 - 24 + 10| = 6, and a straight
// ramp gives 0.
struct Line {
  uint8_t* q0;
  ptrdiff_t step;

  uint8_t& p(int i) const { return q0[-(i + 1) * step]; }
  uint8_t& q(int i) const { return q0[i * step]; }
  int dp() const { return std::abs(p(2) - 2 * p(1) + p(0)); }
  int dq() const { return std::abs(q(2) - 2 * q(1) + q(0)); }
};

constexpr auto clip = TestPicture::clip_sample;

void filter_luma_line(Line line, bool strong, bool de_p, bool de_q, int tc) {
  // Copied first, because the formulas need unfiltered values after the writes have begun.
  const int p0 = line.p(0), p1 = line.p(1), p2 = line.p(2), p3 = line.p(3);
  const int q0 = line.q(0), q1 = line.q(1), q2 = line.q(2), q3 = line.q(3);
  if (strong) {
    const auto set = [&](uint8_t& sample, int value) {
      sample = clip(std::clamp(value, sample - 2 * tc, sample + 2 * tc));
    };
    set(line.p(0), (p2 + 2 * p1 + 2 * p0 + 2 * q0 + q1 + 4) >> 3);
    set(line.p(1), (p2 + p1 + p0 + q0 + 2) >> 2);
    set(line.p(2), (2 * p3 + 3 * p2 + p1 + p0 + q0 + 4) >> 3);
    set(line.q(0), (p1 + 2 * p0 + 2 * q0 + 2 * q1 + q2 + 4) >> 3);
    set(line.q(1), (p0 + q0 + q1 + q2 + 2) >> 2);
    set(line.q(2), (p0 + q0 + q1 + 3 * q2 + 2 * q3 + 4) >> 3);
    return;
  }
  // A step from a flat 100 to a flat 108 gives (72 - 24 + 8) >> 4 = 3. With tc 0 the next line
  // returns for any delta.
  int delta = (9 * (q0 - p0) - 3 * (q1 - p1) + 8) >> 4;
  if (std::abs(delta) >= 10 * tc) return;
  delta = std::clamp(delta, -tc, tc);
  line.p(0) = clip(p0 + delta);
  line.q(0) = clip(q0 - delta);
  const auto bounded = [&](int value) { return std::clamp(value, -(tc >> 1), tc >> 1); };
  if (de_p) line.p(1) = clip(p1 + bounded((((p2 + p0 + 1) >> 1) - p1 + delta) >> 1));
  if (de_q) line.q(1) = clip(q1 + bounded((((q2 + q0 + 1) >> 1) - q1 - delta) >> 1));
}

// The first and last line decide for all four, and the decisions are made before the loop changes
// a sample. A beta of 0 filters nothing, since dp + dq can't be negative.
void filter_luma_segment(const std::array<Line, 4>& lines, int beta, int tc) {
  const int dp = lines[0].dp() + lines[3].dp();
  const int dq = lines[0].dq() + lines[3].dq();
  if (dp + dq >= beta) return;
  const auto flat = [&](Line l) {
    return 2 * (l.dp() + l.dq()) < (beta >> 2) &&
           std::abs(l.p(3) - l.p(0)) + std::abs(l.q(0) - l.q(3)) < (beta >> 3) &&
           std::abs(l.p(0) - l.q(0)) < ((5 * tc + 1) >> 1);
  };
  const bool strong = flat(lines[0]) && flat(lines[3]);
  const int side_limit = (beta + (beta >> 1)) >> 3;
  for (Line line : lines) filter_luma_line(line, strong, dp < side_limit, dq < side_limit, tc);
}

void filter_chroma_line(Line l, int tc) {
  const int delta = std::clamp(((l.q(0) - l.p(0)) * 4 + l.p(1) - l.q(1) + 4) >> 3, -tc, tc);
  l.p(0) = clip(l.p(0) + delta);
  l.q(0) = clip(l.q(0) - delta);
}

void filter_segment(RandomCoding& coding, const Yuv& planes, Position at, bool vertical) {
  const Position before = at + (vertical ? Position{-1, 0} : Position{0, -1});
  const int coordinate = vertical ? at.x : at.y;
  // For coordinate 0 the position before lies outside the picture, so can_reach has to refuse it
  // before unit() uses it as an index.
  if (coordinate % 8 != 0 || !coding.can_reach(at, before)) return;
  const int strength = boundary_strength(coding.unit(before), coding.unit(at));
  if (strength == 0) return;

  const auto line = [&](Component c, int i) {
    const Plane plane = planes.at(at.x, at.y)[c];
    return vertical ? Line{&plane(0, i), 1} : Line{&plane(i, 0), plane.stride};
  };
  const SliceFlags& flags = coding.frame.slice.flags;
  // Strength 2 raises the index by 2: a QP of 30 without an offset gives tc_prime(32) = 3 rather
  // than tc_prime(30) = 2.
  const auto tc = [&](int q) { return tc_prime(q + 2 * (strength - 1 + flags.tc_offset_div2)); };
  const int qp = (coding.unit(before).qp + coding.unit(at).qp + 1) >> 1;
  filter_luma_segment({line(kLuma, 0), line(kLuma, 1), line(kLuma, 2), line(kLuma, 3)},
                      beta_prime(qp + 2 * flags.beta_offset_div2), tc(qp));
  // Chroma is filtered at intra edges on a grid of 16 luma samples, which is 8 chroma samples; a
  // segment of 4 luma lines has 2 chroma lines.
  if (strength != 2 || coordinate % 16 != 0) return;
  for (int i = 0; i < 2; ++i) {
    filter_chroma_line(line(kCb, i), tc(chroma_qp_for(qp + coding.params->pps.pps_cb_qp_offset)));
    filter_chroma_line(line(kCr, i), tc(chroma_qp_for(qp + coding.params->pps.pps_cr_qp_offset)));
  }
}

// Vertical edges of the whole picture come first, because the horizontal ones must see their
// result. Within a direction the order is free: edges are at least 8 samples apart, and filtering
// one reads 4 and changes at most 3 samples on either side.
void deblock_picture(RandomCoding& coding, const Yuv& planes) {
  for (const bool vertical : {true, false}) {
    for (int y = 0; y < coding.layout.height; y += 4) {
      for (int x = 0; x < coding.layout.width; x += 4) {
        filter_segment(coding, planes, {x, y}, vertical);
      }
    }
  }
}

Yuv deblock_by_rows(RandomCoding& coding) {
  const Yuv target = coding.frame.final_picture;
  coding.copy(target, coding.frame.reconstruction);
  for (int row = 0; row < coding.params->ctu_rows(); ++row) {
    deblock_ctu_row(coding.frame, target, row);
  }
  return target;
}

TEST(Deblock, MatchesTheStandardOnRandomCodingTrees) {
  for (const PictureLayout& layout : kPictureLayouts) {
    for (unsigned seed = 0; seed < 60; ++seed) {
      RandomCoding coding(layout, seed);
      const Yuv actual = deblock_by_rows(coding);
      // Must follow deblock_by_rows, which copies the reconstruction that this call overwrites.
      deblock_picture(coding, coding.frame.reconstruction);
      ASSERT_TRUE(coding.same_samples(actual, coding.frame.reconstruction)) << "seed " << seed;
    }
  }
}

TEST(Deblock, ChangesNothingWhenDisabled) {
  RandomCoding coding({64, 64, 5}, 1);
  coding.frame.slice.flags.deblocking_disabled = true;
  EXPECT_TRUE(coding.same_samples(deblock_by_rows(coding), coding.frame.reconstruction));
}

}  // namespace
}  // namespace rizid
