/*
 * Reads the first VPS, SPS and PPS of an existing stream and asks the encoder to go on under them.
 * The file is split at its start codes until all three sets are found; they then go to the encoder
 * together with a description of the new pictures. A refusal comes back as a reason code and
 * leaves match_stream as an exception with its text.
 */
#include "stream_match.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "file.h"
#include "reason_text.h"

namespace rizid::host {
namespace {

using Bytes = std::vector<uint8_t>;

// Each with its start code; empty when the stream has none.
struct ParameterSets {
  Bytes vps, sps, pps;
};

// The bytes up to the next start code, which is consumed, without the zeros that may pad them.
// False at the end of the file.
bool read_to_start_code(File& file, Bytes& bytes) {
  bytes.clear();
  size_t zeros = 0;
  for (int byte; (byte = file.read_byte()) != EOF;) {
    // Zeros are held back until the next byte shows what they are. Here they belong to the start
    // code or to padding and are dropped: 40 00 00 00 01 gives just 40.
    if (byte == 1 && zeros >= 2) return true;
    if (byte == 0) {
      ++zeros;
      continue;
    }
    // The zeros were data after all, so they go in ahead of this byte.
    bytes.insert(bytes.end(), zeros, 0);
    bytes.push_back(static_cast<uint8_t>(byte));
    zeros = 0;
  }
  // The last unit has no start code behind it but still counts. A true result can also come with
  // no bytes, when two start codes touch or the file begins with one.
  return !bytes.empty();
}

void keep_if_first(Bytes& set, int nal_unit_type, const Bytes& nal_unit) {
  // The type sits in the six bits below the top bit of the first byte: 0x40 >> 1 is 32, a VPS.
  if (!set.empty() || nal_unit.empty() || nal_unit.front() >> 1 != nal_unit_type) return;
  set = {0, 0, 0, 1};
  set.insert(set.end(), nal_unit.begin(), nal_unit.end());
}

ParameterSets read_first_parameter_sets(File& file) {
  constexpr int kVpsType = 32, kSpsType = 33, kPpsType = 34;
  ParameterSets sets;
  Bytes nal_unit;
  read_to_start_code(file, nal_unit);  // what precedes the first one is no NAL unit
  // Stops at the third set, so a long stream is not read to its end. A set that never turns up
  // stays empty and is passed on with size 0.
  while (sets.vps.empty() || sets.sps.empty() || sets.pps.empty()) {
    if (!read_to_start_code(file, nal_unit)) break;
    keep_if_first(sets.vps, kVpsType, nal_unit);
    keep_if_first(sets.sps, kSpsType, nal_unit);
    keep_if_first(sets.pps, kPpsType, nal_unit);
  }
  return sets;
}

StreamTarget target_for(const Options& options, const VideoFormat& format, double display_aspect) {
  constexpr int32_t kAspectUnit = 10'000;
  // 16:9 becomes 17778 / 10000. The limit keeps extreme shapes within int32_t.
  const double aspect = std::min<double>(display_aspect * kAspectUnit, INT32_MAX);
  return {.width = static_cast<int32_t>(format.size.coded().width),
          .height = static_cast<int32_t>(format.size.coded().height),
          .frame_rate = static_cast<float>(format.frame_rate.value()),
          .bitrate = options.bitrate,
          .max_bitrate = options.max_bitrate,
          .reserved = 0,
          .aspect_ratio_numerator = static_cast<int32_t>(std::lround(aspect)),
          .aspect_ratio_denominator = kAspectUnit};
}

ReasonCode check_and_use(IMPEGVideoEncoder& encoder, const ParameterSets& sets,
                         const StreamTarget& target) {
  StreamHeaders headers = {.vps_size = static_cast<uint32_t>(sets.vps.size()),
                           .vps = sets.vps.data(),
                           .sps_size = static_cast<uint32_t>(sets.sps.size()),
                           .sps = sets.sps.data(),
                           .pps_size = static_cast<uint32_t>(sets.pps.size()),
                           .pps = sets.pps.data(),
                           .target = &target};
  // The sets are imported only after the check has passed. The first call reports success as
  // kResultOk, the second as a true value.
  const bool accepted = encoder.CheckStreamParameterSets(&headers) == kResultOk &&
                        encoder.UseStreamParameterSets(&headers);
  // A refusal puts its reason in place of the VPS's size.
  return accepted ? kReasonNone : static_cast<ReasonCode>(headers.vps_size);
}

}  // namespace

void match_stream(IMPEGVideoEncoder& encoder, const Options& options, const VideoFormat& format) {
  File file = File::open_for_reading(options.match);
  const ParameterSets sets = read_first_parameter_sets(file);
  ReasonCode reason =
      check_and_use(encoder, sets, target_for(options, format, format.display_aspect()));
  // 1920 x 816 with square samples is 2.353, yet the library writes 64:27, or 2.370, for it. The
  // second try builds fresh headers, as the refusal has overwritten the VPS's size in the first
  // ones.
  if (reason == kReasonSpsAspectRatio && format.counts_as_64_to_27()) {
    reason = check_and_use(encoder, sets, target_for(options, format, 64.0 / 27));
  }
  if (reason != kReasonNone) {
    file.fail("cannot be matched: " + std::string(reason_text(reason)) + " (reason " +
              std::to_string(reason) + ")");
  }
}

}  // namespace rizid::host
