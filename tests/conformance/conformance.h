// The encoder's promise: what it writes, independent decoders turn into exactly its own pictures.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/foreign_headers.h"
#include "support/recorder.h"

namespace rizid::test {

struct Case {
  Case(std::string case_name, const Settings& case_settings, std::vector<Feature> features = {},
       HeaderEdit edit = {})
      : name(case_name), settings(case_settings), must_show(features), foreign_headers(edit) {}

  std::string name;
  Settings settings;
  std::vector<Feature> must_show;  // or the case has missed what it is aimed at
  HeaderEdit foreign_headers;      // when set, the encode runs under imported parameter sets
};

inline std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

// Each table of cases instantiates this.
class Conformance : public testing::TestWithParam<Case> {};

inline std::string case_name(const testing::TestParamInfo<Case>& info) { return info.param.name; }

// Encodes, and expects that every picture is delivered and that the decoders agree with them all.
Recording encode_and_decode(Recorder& recorder, const Settings& settings);
Recording encode_and_decode(const Settings& settings);

void expect_decodes(const Stream& stream);

// Expects that the encoder accepts them.
void import_headers(Recorder& recorder, const HeaderBytes& headers);

}  // namespace rizid::test
