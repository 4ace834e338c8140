/*
 * Tells the host which parameter ids it may use, and turns raw payloads into fields of the
 * EncoderConfig. apply_parameter reads the payload by its exact size, and a helper for each kind
 * of value checks and stores it. The id queries and the switch are independent: an id can be
 * reported as settable and still be refused by apply_parameter.
 */
#include "interface/parameters.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>

#include "rizid/rizid.h"

namespace rizid {
namespace {

// Hosts ask for more ids than the encoder has a use for.
constexpr auto kSupportedAndSettable = std::to_array<uint32_t>(
    {0x1C104, 0x1C106, 0x1C107, 0x1C108, 0x1C109, 0x1C10C, 0x1C10D, 0x1C10E, 0x1C112,
     0x1C115, 0x1C119, 0x1C11B, 0x1C122, 0x1C133, 0x1C135, 0x1E000, 0x1E001, 0x1E004,
     0x2C130, 0x2E004, 0x42001, 0x42002, 0x42003, 0x42004, 0x42005, 0x42006, 0x42007,
     0x42008, 0x42009, 0x4200A, 0x4200B, 0x43001, 0x43002});

bool is_on_both_lists(uint32_t id) {
  // The search needs the list in ascending order, so a new id must go in at its sorted place.
  return std::binary_search(kSupportedAndSettable.begin(), kSupportedAndSettable.end(), id);
}

template <class T>
std::optional<T> read_payload(const void* data, uint32_t size) {
  // The size must match exactly. The bytes are copied out because the host's pointer may not be
  // aligned for T, which therefore has to be trivially copyable.
  if (!data || size != sizeof(T)) return std::nullopt;
  T payload;
  std::memcpy(&payload, data, sizeof payload);
  return payload;
}

// Without a value the setting stays as it was and the result is false.
bool set_switch(bool& setting, std::optional<uint8_t> value) {
  if (value) setting = *value != 0;
  return value.has_value();
}

// Ignores a size that is not a power of two in the given range.
bool set_block_size(int& log2_setting, std::optional<uint32_t> size, int log2_min, int log2_max) {
  if (!size) return false;
  // 16 has one bit set and gives 4. 24 would give 3 but has two bits set, so the setting keeps its
  // value; 0 has none and is ignored likewise. The result is true even then, as it reports a
  // readable payload and not a change.
  const int log2 = std::countr_zero(*size);
  if (std::has_single_bit(*size) && log2 >= log2_min && log2 <= log2_max) log2_setting = log2;
  return true;
}

// Cuts each value to the width of its syntax element.
template <class Parameter>
void set_colour_fields(VideoSignalType& signal, const Parameter& parameter) {
  signal.colour_description_present_flag = parameter.colour_description_present_flag != 0;
  signal.colour_primaries = parameter.colour_primaries & 0xFF;
  signal.transfer_characteristics = parameter.transfer_characteristics & 0xFF;
  signal.matrix_coeffs = parameter.matrix_coeffs & 0xFF;
}

bool set_colour_description(EncoderConfig& config,
                            const std::optional<ColourDescriptionParameter>& parameter) {
  if (!parameter) return false;
  config.colour_description = parameter->enabled != 0;
  // The fields are stored even if the parameter is not enabled. Both colour parameters write to
  // the same ones, so the later call wins.
  set_colour_fields(config.video_signal, *parameter);
  return true;
}

bool set_video_signal_type(EncoderConfig& config,
                           const std::optional<VideoSignalTypeParameter>& parameter) {
  if (!parameter) return false;
  VideoSignalType& signal = config.video_signal;
  config.explicit_video_signal = parameter->enabled != 0;
  signal.video_signal_type_present_flag = parameter->video_signal_type_present_flag != 0;
  // video_format has three bits.
  signal.video_format = parameter->video_format & 7;
  signal.video_full_range_flag = parameter->video_full_range_flag != 0;
  set_colour_fields(signal, *parameter);
  return true;
}

}  // namespace

bool is_parameter_supported(uint32_t id) {
  return is_on_both_lists(id) || id == 0x3C11C || id == 0x3C200;
}

bool is_parameter_settable(uint32_t id) { return is_on_both_lists(id) || id == 0x1E003; }

bool apply_parameter(EncoderConfig& config, uint32_t id, const void* data, uint32_t size) {
  // At most one of these two holds a value, since their sizes differ; for the structures, the
  // cases below read the payload again.
  const auto flag = read_payload<uint8_t>(data, size);
  const auto number = read_payload<uint32_t>(data, size);
  BlockSizes& sizes = config.sizes;
  switch (id) {
    case kParameterAllSubpelPlanes:
      return set_switch(config.all_subpel_planes, flag);
    case kParameterAmp:
      return set_switch(config.amp, flag);
    case kParameterMinCuSize:
      // Each size is bounded by the current value of its partner, so the order of calls matters:
      // with a CTU size of 16, a minimum CU size of 32 is ignored until the CTU size has been
      // raised.
      return set_block_size(sizes.log2_min_cu, number, 3, sizes.log2_ctu);
    case kParameterCtuSize:
      return set_block_size(sizes.log2_ctu, number, sizes.log2_min_cu, 6);
    case kParameterMinTuSize:
      return set_block_size(sizes.log2_min_tu, number, 2, sizes.log2_max_tu);
    case kParameterMaxTuSize:
      return set_block_size(sizes.log2_max_tu, number, sizes.log2_min_tu, 5);
    case kParameterLargePictureMode:
      return set_switch(config.large_picture_mode, flag);
    case kParameterColourDescription:
      return set_colour_description(config, read_payload<ColourDescriptionParameter>(data, size));
    case kParameterVideoSignalType:
      return set_video_signal_type(config, read_payload<VideoSignalTypeParameter>(data, size));
    default:
      return false;
  }
}

}  // namespace rizid
