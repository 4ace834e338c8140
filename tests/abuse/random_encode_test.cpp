/*
 * Draws settings from a seeded Dice, in about a third of the rounds puts random foreign headers
 * into the recorder's encoder first, and then expects an exact encode.
 */
#include <gtest/gtest.h>

#include "abuse/rounds.h"
#include "support/exact_encode.h"
#include "support/random_headers.h"
#include "support/random_settings.h"

namespace rizid::test {
namespace {

void encode_with_random_settings(Dice& dice) {
  const Settings settings = random_settings(dice);
  const bool foreign = dice.one_in(3);
  // std::endl flushes, so the settings are on the screen even if the encode crashes.
  std::cout << settings << (foreign ? "\nunder foreign headers" : "") << std::endl;

  Recorder recorder;
  if (foreign) {
    const HeaderBytes headers = random_foreign_headers(dice, settings);
    StreamHeaders request = headers.request();
    ASSERT_EQ(recorder.encoder().UseStreamParameterSets(&request), 1) << request.vps_size;
  }
  expect_exact_encode(recorder, settings);
}

TEST(Abuse, RandomSettingsDecodeExactly) { play_rounds(12, encode_with_random_settings); }

}  // namespace
}  // namespace rizid::test
