/*
 * Produces parameter sets as bytes, either from settings or from the front of a coded stream. For
 * the former, the settings fill an encoder configuration, init_parameter_sets derives the sets
 * from it, the caller's edit changes them, and each is written through a bitstream of its own.
 */
#include "support/foreign_headers.h"

#include <memory>
#include <span>

#include "bitstream/byte_stream.h"
#include "bitstream/parameter_set_setup.h"
#include "bitstream/parameter_set_writers.h"

namespace rizid::test {
namespace {

Bytes copy_of(std::span<const uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

template <class Set>
Bytes written(void (*write)(OutputBitstream&, const Set&), const Set& set) {
  // The buffer dies with this call, hence the copy.
  BitstreamBuffer buffer;
  OutputBitstream stream;
  output_bitstream_start(stream, buffer);
  write(stream, set);
  return copy_of(buffer.bytes());
}

}  // namespace

StreamHeaders HeaderBytes::request(const StreamTarget* target) const {
  const auto size = [](const Bytes& bytes) { return static_cast<uint32_t>(bytes.size()); };
  return {size(vps), vps.data(), size(sps), sps.data(), size(pps), pps.data(), target};
}

HeaderBytes write_foreign_headers(const Settings& settings, const HeaderEdit& edit) {
  const auto params = std::make_unique<EncoderParams>();
  EncoderConfig& config = params->config;
  config.level_idc = 186;
  config.high_tier = false;
  config.width = settings.width;
  config.height = settings.height;
  config.frame_rate = settings.frame_rate;
  config.display_aspect_ratio = settings.aspect_ratio;
  config.longest_b_run = 4;
  config.b_pyramid = true;
  config.wavefront = settings.wavefront;
  config.sao = settings.sao;
  config.scaling_lists = settings.scaling_lists;
  config.deblocking_disabled = !settings.deblocking;
  config.amp = settings.amp;
  params->sps.log2_max_pic_order_cnt_lsb = 8;
  init_parameter_sets(*params);

  // The edit gets references into `params` and runs after the derivation, so nothing overwrites
  // its values. Nothing adapts to them either: it has to keep the three sets consistent itself.
  edit({params->vps, params->sps, params->pps});
  return {written(write_vps, params->vps), written(write_sps, params->sps),
          written(write_pps, params->pps)};
}

HeaderBytes first_headers_of(const Stream& stream) {
  std::span<const uint8_t> rest = stream.front().access_unit;
  // Each call moves `rest` past one unit. The braces below evaluate from left to right, so the
  // units land in stream order, which must be VPS, SPS, PPS; their types are not checked. value()
  // throws if there are fewer than three.
  const auto next_nal_unit = [&] { return copy_of(take_nal_unit(rest).value().framed); };
  return {next_nal_unit(), next_nal_unit(), next_nal_unit()};
}

}  // namespace rizid::test
