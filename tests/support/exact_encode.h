/*
 * Encodes with the given settings, reports missing pictures and decoder faults to GoogleTest, and
 * returns the recording for further checks.
 */
#pragma once

#include <gtest/gtest.h>

#include <utility>

#include "support/decoders.h"
#include "support/recorder.h"

namespace rizid::test {

// Expects that every picture is coded and decodes exactly.
inline Recording expect_exact_encode(Recorder& recorder, const Settings& settings) {
  SCOPED_TRACE(testing::Message() << "\n" << settings);
  std::optional<Recording> recording = recorder.encode(settings);
  if (!recording) {
    ADD_FAILURE() << "Open failed";
    // ADD_FAILURE does not leave the function, so the caller gets an empty recording.
    return {};
  }
  EXPECT_EQ(std::ssize(recording->stream), settings.frames);
  if (const Fault fault = check_with_decoders(recording->stream)) ADD_FAILURE() << *fault;
  return std::move(*recording);
}

}  // namespace rizid::test
