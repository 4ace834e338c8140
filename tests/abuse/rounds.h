// A randomised test is a run of rounds with consecutive seeds. RIZID_ABUSE_SEED gives the first
// seed and RIZID_ABUSE_ROUNDS their number, so any round can be repeated alone.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "support/dice.h"

namespace rizid::test {

inline uint64_t number_from_environment(const char* name, uint64_t otherwise) {
  const char* const text = std::getenv(name);
  return text ? std::stoull(text) : otherwise;
}

// A round is announced before it is played, since a crash or a hang would report nothing.
template <class Round>
void play_rounds(int default_rounds, Round round) {
  const uint64_t first = number_from_environment("RIZID_ABUSE_SEED", 1);
  const uint64_t count = number_from_environment("RIZID_ABUSE_ROUNDS", default_rounds);
  for (uint64_t seed = first; seed - first < count; ++seed) {
    const std::string recipe = "RIZID_ABUSE_SEED=" + std::to_string(seed) + " RIZID_ABUSE_ROUNDS=1";
    std::cout << '\n' << recipe << std::endl;
    SCOPED_TRACE(recipe);
    Dice dice(seed);
    round(dice);
  }
}

}  // namespace rizid::test
