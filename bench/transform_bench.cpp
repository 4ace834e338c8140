// Times the transforms, the quantiser and the TU driver beside their scalar forms.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "transform/quant.h"
#include "transform/quant_setup.h"
#include "transform/scalar_forms.h"
#include "transform/test_blocks.h"
#include "transform/tu_residual.h"
#include "transform/whole_transforms.h"

namespace rizid::test {
namespace {

constexpr int kQp = 28;

// One TU of noise up to an amplitude, on top of a slope that gives it a few low frequencies.
template <int N>
struct Tu {
  // Where this size's entries start in the quantiser and the dequantiser tables alike.
  static constexpr int kAt = QuantTables::offset(log2_of(N));
  static constexpr Extent kWhole{N, N};

  // Members initialise in declaration order, and later ones use earlier ones: input draws from
  // random, blocks views the canvases, and coefficients is computed from blocks. Keep that order.
  std::mt19937 random{1};
  ResidualInput<N> input;
  Canvas<uint8_t, N> reconstruction;
  Canvas<int16_t, N> levels;
  // These views point into this same object, so a copied Tu would still refer to the original's
  // buffers.
  TuBlocks blocks{input.source.view(), input.prediction.view(), reconstruction.view(),
                  levels.view()};
  // The common input of both forms in the inverse transform and quantiser benchmarks, which leave
  // it unchanged.
  scalar::Block<N> coefficients =
      scalar::forward<N>(scalar::kDct<N>, blocks.source, blocks.prediction);
  scalar::Block<N> work{};
  EncoderParams params;
  SliceState slice;
  CtuCodingContext context;
  // Binds before the constructor body fills the tables, which is fine for a reference. At QP 28 it
  // picks entry 28 % 6 = 4.
  const QuantTables::Scales& scales = params.quant_tables.inter[kQp % 6];

  Tu(int noise, int slope)
      : input(random, [&](int x, int y) {
          // With N = 8 and a slope of 24, the slope adds 24 * 7 / 8 = 21 at the top right corner
          // and -21 at the bottom left.
          return random_in(random, -noise, noise) + slope * (x - y) / N;
        }) {
    // The tables are filled and the context is bound to params and slice before the QP is set
    // through that context.
    quant_init_tables(params.quant_tables, false);
    slice.type = SliceType::kP;
    context.bind(params, slice);
    quant_set_qp(context, kQp);
  }
};

struct Residual {
  int noise, slope;
};
constexpr Residual kQuiet{4, 0}, kSmooth{4, 24}, kBusy{80, 0};

template <int N, class Sse2, class Scalar>
void add_family(const std::string& family, Residual residual, Sse2 sse2, Scalar plain) {
  const auto add = [&](const char* form, auto run) {
    const std::string name = family + '/' + std::to_string(N) + '/' + form;
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
      // Built outside the timed loop, so the setup is not measured, and from a fixed seed, so both
      // forms get the same TU.
      const auto tu = std::make_unique<Tu<N>>(residual.noise, residual.slope);
      for (auto _ : state) {
        // Lets the address escape, so that ClobberMemory() makes the compiler keep the stores of
        // each run and reload its input.
        benchmark::DoNotOptimize(tu.get());
        run(*tu);
        benchmark::ClobberMemory();
      }
    });
  };
  add("sse2", sse2);
  add("scalar", plain);
}

template <int N>
void add_transforms() {
  const auto sse2 = [](Tu<N>& tu) {
    forward_transform<N>(tu.work, tu.blocks.source, tu.blocks.prediction, false,
                         SecondPass::kExact);
  };
  const auto plain = [](Tu<N>& tu) {
    tu.work = scalar::forward<N>(scalar::kDct<N>, tu.blocks.source, tu.blocks.prediction);
  };
  add_family<N>("fdct_quiet", kQuiet, sse2, plain);
  add_family<N>("fdct_busy", kBusy, sse2, plain);
  add_family<N>(
      "idct", kBusy,
      [](Tu<N>& tu) {
        inverse_transform<N>(tu.blocks.reconstruction, tu.blocks.prediction, tu.coefficients, false,
                             tu.kWhole);
      },
      [](Tu<N>& tu) {
        scalar::inverse<N>(scalar::kDct<N>, tu.blocks.reconstruction, tu.blocks.prediction,
                           tu.coefficients);
      });
}

// These work in place, so each run starts with a copy of its input.
template <int N>
void add_quantisers() {
  add_family<N>(
      "quant", kBusy,
      [](Tu<N>& tu) {
        // Worked out at compile time, so its cost is not in the SSE2 figure; the scalar form takes
        // the bare QP.
        constexpr QuantStep kStep = quant_step(N, kQp, false);
        // This copy of N * N coefficients is timed, but in both forms.
        tu.work = tu.coefficients;
        benchmark::DoNotOptimize(
            quant<N>(tu.work.data(), tu.kWhole, tu.blocks.levels, &tu.scales.quant[tu.kAt], kStep));
      },
      [](Tu<N>& tu) {
        tu.work = tu.coefficients;
        benchmark::DoNotOptimize(
            scalar::quant<N>(tu.work, tu.blocks.levels, &tu.scales.quant[tu.kAt], kQp, false));
      });
  add_family<N>(
      "dequant", kQuiet,
      [](Tu<N>& tu) {
        // The input is forward coefficients rather than quantised levels. The SSE2 form takes 28 /
        // 6 = 4, the scales having been chosen by the remainder, while the scalar form takes the
        // whole QP.
        tu.work = tu.coefficients;
        dequant<N>(tu.work.data(), tu.kWhole, &tu.scales.dequant[tu.kAt], kQp / 6);
      },
      [](Tu<N>& tu) {
        tu.work = tu.coefficients;
        scalar::dequant<N>(tu.work, &tu.scales.dequant[tu.kAt], kQp);
      });
}

template <int N>
void add_drivers() {
  const auto sse2 = [](Tu<N>& tu) {
    // Finds its QP and tables through the context, whereas the scalar driver is handed them
    // directly.
    transform_quant_tu_luma_inter(tu.context, tu.blocks, log2_of(N));
  };
  const auto plain = [](Tu<N>& tu) {
    scalar::code_tu<N>(scalar::kDct<N>, tu.blocks, {tu.scales, kQp, false, 0});
  };
  add_family<N>("tu_quiet", kQuiet, sse2, plain);
  add_family<N>("tu_smooth", kSmooth, sse2, plain);
  add_family<N>("tu_busy", kBusy, sse2, plain);
}

[[maybe_unused]] const bool kRegistered = [] {
  for_each_tu_size([](auto size) {
    // A function parameter is not a constant expression, so the size is read from its type.
    constexpr int N = decltype(size)::value;
    add_transforms<N>();
    add_quantisers<N>();
    add_drivers<N>();
  });
  return true;
}();

}  // namespace
}  // namespace rizid::test
