// Times each family of sample kernels beside its scalar form, as family/size/sse2 and
// family/size/scalar.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <type_traits>

#include "kernels/block_copy.h"
#include "kernels/distortion.h"
#include "kernels/interpolation.h"
#include "kernels/intra_prediction.h"
#include "kernels/scalar_kernels.h"
#include "platform/memory.h"

namespace rizid {
namespace {

// One CTU row of a padded 1080p picture.
constexpr int kRowWidth = 1920 + 2 * kLumaMargin;
constexpr int kRowHeight = 64;

// Noise in the range of samples or of their 14-bit form, with room for filter taps all round.
template <class T>
PlaneView<T> make_plane(int w = 64) {
  // With w = 64 the stride is 96 and the plane has 96 rows. An 8-tap filter reaches 3 samples
  // before a block and 4 after it, so its reads stay inside the allocation even at 64x64.
  constexpr int kBorder = 16;
  // One generator per element type, with the default seed: successive planes differ, but each run
  // of the program sees the same data.
  static std::minstd_rand random;
  // Owns the planes until the program ends, because the registered benchmarks keep only bare views
  // of them.
  static std::vector<AlignedArray<T>> planes;
  const int stride = w + 2 * kBorder, count = stride * (kRowHeight + 2 * kBorder);
  T* elements = planes.emplace_back(get_mem1Dnew<T>(count)).get();
  // The values run from 0 to 16319, which fits int16_t; for uint8_t the cast keeps the low 8 bits,
  // so all of 0 to 255 occurs.
  std::generate_n(elements, count, [] { return static_cast<T>(random() % (255 * 64)); });
  return PlaneView<T>{elements, stride}.at(kBorder, kBorder);
}

template <class T>
std::array<PlaneView<T>, 3> make_phase_planes() {
  return {make_plane<T>(kRowWidth), make_plane<T>(kRowWidth), make_plane<T>(kRowWidth)};
}

template <class Kernel, class... Arguments>
void add_form(const std::string& name, Kernel* function, Arguments... arguments) {
  // Captures by value, since the benchmark runs long after this function has returned.
  benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
    Kernel* volatile kernel = function;  // keeps the call from being inlined or dropped
    for (auto _ : state) kernel(arguments...);
  });
}

// Kernel is deduced from the SSE2 function alone. The scalar argument then only has to convert to
// that type, which admits a captureless lambda and selects the right overload or template
// instance.
template <class Kernel, class... Arguments>
void add(const std::string& family, int size, Kernel* sse2,
         std::type_identity_t<Kernel>* scalar_form, Arguments... arguments) {
  const std::string name = family + "/" + std::to_string(size);
  add_form(name + "/sse2", sse2, arguments...);
  add_form(name + "/scalar", scalar_form, arguments...);
}

// Gives the scalar SAD the signature of sad_x4, so the baseline is four separate calls on the same
// source.
std::array<uint32_t, 4> scalar_sad_x4(ConstPlane source,
                                      const std::array<const uint8_t*, 4>& candidates,
                                      ptrdiff_t stride, int w, int h) {
  std::array<uint32_t, 4> sads;
  for (int i = 0; i < 4; ++i) sads[i] = scalar::sad(source, {candidates[i], stride}, w, h);
  return sads;
}

void add_distortion() {
  // b begins one sample further into its plane than a, so the two blocks do not share an
  // alignment.
  const ConstPlane a = make_plane<uint8_t>(), b = make_plane<uint8_t>().at(1, 0);
  // The blocks one sample above, left, right and below b; the border makes row -1 readable.
  const std::array around = {&b(0, -1), &b(-1, 0), &b(1, 0), &b(0, 1)};
  for (int n : {4, 8, 16, 32, 64}) {
    add("sad", n, sad_wxh, scalar::sad, a, b, n, n);
    add("sad_x4", n, sad_x4, scalar_sad_x4, a, around, b.stride, n, n);
    add("sad_of_average", n, sad_of_average, scalar::sad_of_average, a, b, b.at(2, 1), n, n);
    add("satd", n, satd_wxh, scalar::satd, a, b, n, n);
    add("ssd", n, ssd_wxh, scalar::ssd, a, b, n, n);
  }
  // The variance kernels have their size built in, so a lambda fixes it for the scalar form too.
  add(
      "variance", 8, variance_8x8, [](ConstPlane p) { return scalar::variance(p, 8); }, a);
  add(
      "variance", 16, variance_16x16, [](ConstPlane p) { return scalar::variance(p, 16); }, a);
}

void add_inter_prediction() {
  const Plane src = make_plane<uint8_t>(), dst = make_plane<uint8_t>();
  const Plane16 a = make_plane<int16_t>(), b = make_plane<int16_t>();
  for (int n : {4, 8, 16, 32, 64}) {
    add("copy", n, copy_block_wxh, scalar::copy_block, dst, src, n, n);
    // The two numbers before the size are the horizontal and vertical fractions; a zero means no
    // filtering in that direction.
    add("luma_h", n, interp_luma_block, scalar::interp_luma_block, a, src, 1, 0, n, n);
    add("luma_v", n, interp_luma_block, scalar::interp_luma_block, a, src, 0, 1, n, n);
    add("luma_hv", n, interp_luma_block, scalar::interp_luma_block, a, src, 1, 3, n, n);
    add("round", n, interp_round_16_to_8, scalar::interp_round, dst, b, n, n);
    // Reads a, which the luma benchmarks above write, so in a full run it averages their output
    // with the untouched noise in b.
    add("bi_average", n, interp_bi_average_16_to_8, scalar::interp_bi_average_16, dst, a, b, n, n);
  }
  // Stops at 32 because a 64x64 luma block has 32x32 chroma blocks in 4:2:0.
  for (int n : {4, 8, 16, 32}) {
    add("chroma_h", n, interp_chroma_block, scalar::interp_chroma_block, a, src, 3, 0, n, n);
    add("chroma_v", n, interp_chroma_block, scalar::interp_chroma_block, a, src, 0, 3, n, n);
    add("chroma_hv", n, interp_chroma_block, scalar::interp_chroma_block, a, src, 3, 5, n, n);
  }
}

void add_phase_planes() {
  const ConstPlane src = make_plane<uint8_t>(kRowWidth);
  const auto dst = make_phase_planes<uint8_t>();
  const auto first_pass = make_phase_planes<int16_t>();
  add("phases_h", kRowWidth, interp_luma_h_all_phases, scalar::interp_luma_h_all_phases, first_pass,
      dst, src, kRowWidth, kRowHeight);
  add("phases_v_8", kRowWidth, interp_luma_v_8_to_8_all_phases,
      scalar::interp_luma_v_all_phases<uint8_t>, dst, src, kRowWidth, kRowHeight);
  // Takes its source from the 16-bit planes that phases_h writes; if that benchmark is filtered
  // out, they still hold noise.
  add("phases_v_16", kRowWidth, interp_luma_v_16_to_8_all_phases,
      scalar::interp_luma_v_all_phases<int16_t>, dst, first_pass[0], kRowWidth, kRowHeight);
}

void add_intra_prediction() {
  const Plane src = make_plane<uint8_t>(), dst = make_plane<uint8_t>();
  // The left neighbours are passed as a contiguous row, like the top ones. A 32x32 block can have
  // 64 neighbours on a side, which is the width of the plane.
  const uint8_t *top = src.row(0), *left = src.row(1);
  for (int n : {4, 8, 16, 32}) {
    add("intra_dc", n, intra_pred_dc, scalar::intra_pred_dc, dst, top, left, n, true);
    add("intra_planar", n, intra_pred_planar, scalar::intra_pred_planar, dst, top, left, n);
    add("angular_ver", n, intra_pred_angular_ver, scalar::intra_pred_angular_ver, dst, top, n, 13);
    add("angular_hor", n, intra_pred_angular_hor, scalar::intra_pred_angular_hor, dst, left, n, 13);
  }
}

// Initialising this constant registers everything before main() runs the benchmarks. The planes
// are function-local statics, so they exist by the time they are first used.
[[maybe_unused]] const bool registered = [] {
  add_distortion();
  add_inter_prediction();
  add_phase_planes();
  add_intra_prediction();
  return true;
}();

}  // namespace
}  // namespace rizid
