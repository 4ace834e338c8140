/*
 * Takes each case from encode to verdict. When a case has a HeaderEdit, write_foreign_headers
 * builds parameter sets and import_headers hands them to the recorder's encoder, which must happen
 * before the encode. encode_and_decode then expects an exact encode whose output size is the
 * requested one rounded up to even. Last, DecodesExactly checks that the stream opens with the
 * imported headers and shows each feature in must_show.
 */
#include "conformance/conformance.h"

#include "support/decoders.h"
#include "support/exact_encode.h"

namespace rizid::test {

void expect_decodes(const Stream& stream) {
  // The ASSERT returns from this function alone, so a caller carries on after it.
  ASSERT_FALSE(stream.empty());
  if (const Fault fault = check_with_decoders(stream)) ADD_FAILURE() << *fault;
}

Recording encode_and_decode(Recorder& recorder, const Settings& settings) {
  Recording recording = expect_exact_encode(recorder, settings);
  for (const CodedPicture& picture : recording.stream) {
    EXPECT_EQ(picture.output.width, round_up(settings.width, 2));
    EXPECT_EQ(picture.output.height, round_up(settings.height, 2));
  }
  return recording;
}

Recording encode_and_decode(const Settings& settings) {
  Recorder recorder;
  return encode_and_decode(recorder, settings);
}

void import_headers(Recorder& recorder, const HeaderBytes& headers) {
  StreamHeaders request = headers.request();
  EXPECT_EQ(recorder.encoder().UseStreamParameterSets(&request), 1) << "code " << request.vps_size;
}

namespace {

TEST_P(Conformance, DecodesExactly) {
  const Case& c = GetParam();
  Recorder recorder;
  HeaderBytes headers;
  if (c.foreign_headers) {
    headers = write_foreign_headers(c.settings, c.foreign_headers);
    import_headers(recorder, headers);
  }
  const Recording recording = encode_and_decode(recorder, c.settings);
  ASSERT_FALSE(recording.stream.empty());

  if (c.foreign_headers) {
    EXPECT_TRUE(first_headers_of(recording.stream) == headers) << "the import was not used";
  }
  for (const Feature feature : c.must_show) {
    EXPECT_TRUE(recording.statistics.features.contains(feature)) << "never coded " << feature;
  }
}

}  // namespace
}  // namespace rizid::test
