#include "cabac/engine.h"

#include <gmock/gmock.h>

#include <random>

#include "cabac/bins.h"
#include "cabac/context_index.h"
#include "cabac/substream.h"

namespace rizid {
namespace {

using testing::ElementsAre;

// A context-coded bin, a run of bypass bins, or a terminating 0.
struct Step {
  enum Kind { kDecision, kBypass, kTerminate } kind;
  int argument;  // the context, or the length of the run
  uint32_t bins;
};

uint32_t decode(ArithmeticDecoder& decoder, const Step& step) {
  if (step.kind == Step::kDecision) return decoder.decision(step.argument);
  return step.kind == Step::kBypass ? decoder.bypass(step.argument) : decoder.terminate();
}

void encode(CabacCoder& coder, const Step& step) {
  if (step.kind == Step::kDecision) cabac_encode_decision(coder, step.argument, step.bins);
  if (step.kind == Step::kBypass) cabac_encode_bypass(coder, {step.bins, step.argument});
  if (step.kind == Step::kTerminate) cabac_encode_terminate_0(coder);
}

// Mostly bytes that need escapes, and runs of 0xFF and 0x00, which the writer can only produce by
// holding bytes back until it knows the carry.
std::vector<uint8_t> awkward_bytes(std::mt19937& random, size_t count) {
  constexpr uint8_t kBytes[] = {0, 0, 0, 0, 1, 2, 3, 4, 0xFF, 0xFF};
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(random() % 255)};
  while (bytes.size() < count) {
    const auto byte = static_cast<uint8_t>(random() % 4 ? kBytes[random() % 10] : random());
    bytes.insert(bytes.end(), random() % 8 ? 1 : random() % 12, byte);
  }
  return bytes;
}

// The bins that steer the writer into producing `bytes`, or most of them.
std::vector<Step> steps_towards(const std::vector<uint8_t>& bytes, const CabacContexts& contexts,
                                std::mt19937& random) {
  ArithmeticDecoder decoder(bytes, contexts);
  std::vector<Step> steps;
  while (decoder.bits_read() + 32 <= 8 * bytes.size()) {
    Step step{Step::kDecision, static_cast<int>(random() % kContextCount), 0};
    if (random() % 8 == 0) step = {Step::kBypass, static_cast<int>(random() % 33), 0};
    if (random() % 64 == 0) step = {Step::kTerminate, 0, 0};
    step.bins = decode(decoder, step);
    if (step.kind == Step::kTerminate && step.bins) break;
    steps.push_back(step);
  }
  return steps;
}

TEST(CabacEngine, TheStandardsDecoderReadsBackEveryBin) {
  std::mt19937 random(1);
  Substream stream;
  CabacCoder& coder = stream.coder;
  uint32_t escapes = 0;
  uint32_t longest_hold = 0;
  for (int round = 0; round < 4000; ++round) {
    SCOPED_TRACE(round);
    const CabacContexts contexts = coder.contexts;
    const auto steps =
        steps_towards(awkward_bytes(random, round % 100 ? round % 40 + 2 : 5000), contexts, random);
    cabac_start_writer(coder, stream.buffer.data(), 26);
    const int64_t start = cabac_bits_written(coder);
    for (const Step& step : steps) {
      encode(coder, step);
      longest_hold = std::max(longest_hold, coder.outstanding);
    }
    const int64_t bits = cabac_bits_written(coder) - start;

    ArithmeticDecoder decoder(unescape(stream.finish()), contexts);
    for (const Step& step : steps) ASSERT_EQ(decode(decoder, step), step.bins);
    ASSERT_EQ(static_cast<int64_t>(decoder.bits_read()) - 9, bits);
    ASSERT_TRUE(decoder.ends_here());
    escapes += coder.inserted_ep_bytes;
  }
  EXPECT_GT(escapes, 1000u);
  EXPECT_GT(longest_hold, 10u);
}

TEST(CabacEngine, AnEmptySubstreamIsTwoBytes) {
  EXPECT_THAT(Substream().finish(), ElementsAre(0xFE, 0x80));
}

TEST(CabacEngine, TheBoundForACtuCoversBytesHeldBack) {
  CabacCoder coder;
  const size_t plain = cabac_max_ctu_bytes(coder, 16);
  coder.outstanding = 1000;  // a carry turns them into zeros, which need escapes
  EXPECT_GE(cabac_max_ctu_bytes(coder, 16), plain + 1500);
}

// The counter takes neighbouring bins of one context two at a time; it must count and adapt as it
// does bin by bin, from every state and whatever the runs.
TEST(BinCounter, RunsOfDecisionsCountAsSingleBins) {
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    CabacCoder single, paired;
    for (int context = 0; context < 4; ++context) {
      single.contexts[context] = context_state(random() % 64, random() % 2);
    }
    paired.contexts = single.contexts;
    std::array<uint8_t, 16> contexts;
    for (uint8_t& context : contexts) context = random() % 4 < 3 ? 0 : random() % 4;
    const unsigned bins = random();
    const int count = static_cast<int>(random() % 17);

    unsigned joined = 0;
    for (int n = 0; n + 1 < std::ssize(contexts); ++n) {
      joined |= unsigned{contexts[n + 1] == contexts[n]} << n;
    }

    for (int n = 0; n < count; ++n) BinCounter{single}.decision(contexts[n], bins >> n & 1);
    BinCounter{paired}.decisions(contexts.data(), joined, bins, count);
    ASSERT_EQ(paired.bits_q15, single.bits_q15) << "round " << round;
    ASSERT_EQ(paired.contexts, single.contexts) << "round " << round;
  }
}

TEST(CabacContexts, StartFromTheTableOfTheSliceTypeAtTheClippedQp) {
  const auto state = [](int context, SliceType type, int qp, bool cabac_init_flag = false) {
    CabacCoder coder;
    cabac_init_contexts(coder, type, qp, cabac_init_flag);
    return coder.contexts[context];
  };
  // initValue 200, 185 and 160
  EXPECT_EQ(state(kCtxSaoTypeIdx, SliceType::kI, 32), context_state(14, true));
  EXPECT_EQ(state(kCtxSaoTypeIdx, SliceType::kP, 32), context_state(12, true));
  EXPECT_EQ(state(kCtxSaoTypeIdx, SliceType::kB, 32), context_state(62, false));
  EXPECT_EQ(state(kCtxSaoTypeIdx, SliceType::kB, 32, true), context_state(12, true));
  EXPECT_EQ(state(kCtxSaoTypeIdx, SliceType::kI, -9), context_state(15, false));
  EXPECT_EQ(state(kCtxSaoTypeIdx, SliceType::kI, 99), context_state(31, true));
}

}  // namespace
}  // namespace rizid
