/*
 * Turns argv into an Options value with CLI11. parse_options registers the options group by group,
 * and the add_ functions tie each one to a field of a single local Options, so that parsing writes
 * straight into it. QPs that were not given are then derived from --qp, and last come the checks
 * that need more than one setting. The values the fields hold at registration also supply default
 * texts and the direction of switches, so nothing may change them before the options are added.
 */
#include "options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "file.h"

namespace rizid::host {
namespace {

constexpr int kMaxQp = 51;
constexpr int kMaxKilobits = 800'000;  // what the highest level allows

// Lists an option as "--name VALUE" and its explanation, with its default below that.
class HelpFormatter : public CLI::Formatter {
 public:
  HelpFormatter() { column_width(26); }

  std::string make_option_opts(const CLI::Option* option) const override {
    const std::string value = option->get_type_name();  // then the checks, each behind a colon
    // A flag expects no value, so nothing follows its name. For a number the type name starts with
    // "N:" and goes on with the text of its check, of which " N" remains. Without a colon, find
    // gives npos and the whole name stays.
    return option->get_expected_min() == 0 ? "" : " " + value.substr(0, value.find(':'));
  }

  std::string make_option_desc(const CLI::Option* option) const override {
    const std::string value = option->get_default_str();
    return option->get_description() + (value.empty() ? "" : "\n(default: " + value + ")");
  }
};

// Pairs of the word on the command line and the value it stands for.
template <class T>
using Choices = std::vector<std::pair<std::string, T>>;

// An option whose values are words. The default is the word for the value that `setting` has.
template <class T>
void add_choice(CLI::App& app, const std::string& name, T& setting, const Choices<T>& choices,
                const std::string& help) {
  // The choices are captured by copy because this runs during parsing, when the caller's list is
  // gone. The setting is captured by reference and has to outlive the parse.
  const auto choose = [&setting, choices](const std::string& word) {
    // The result of find needs no test here: CLI11 runs the IsMember check before this callback,
    // so the word is in the list.
    setting = std::ranges::find(choices, word, &Choices<T>::value_type::first)->second;
  };
  // The present value of the setting must be among the choices, because its word is looked up
  // without a test. A speed_level of 0, for instance, gives "fast".
  app.add_option_function<std::string>(name, choose, help)
      ->check(CLI::IsMember(choices))
      ->type_name("NAME")
      ->default_str(std::ranges::find(choices, setting, &Choices<T>::value_type::second)->first);
}

// --NAME for a setting that is off by default, --no-NAME for one that is on.
void add_switch(CLI::App& app, const std::string& name, bool& setting, const std::string& help) {
  // The new value is fixed at registration, not toggled at parsing, so giving a switch twice has
  // the same effect as giving it once.
  const auto flip = [&setting, flipped = !setting] { setting = flipped; };
  // With wavefront true this adds --no-wavefront and the default text "wavefront on"; with sao
  // false it adds --sao and "sao off".
  app.add_flag_callback((setting ? "--no-" : "--") + name, flip, help)
      ->default_str(name + (setting ? " on" : " off"));
}

// CLI11 would take a number with a leading zero for octal.
std::string as_decimal(std::string number) {
  while (number.size() > 1 && number[0] == '0') number.erase(0, 1);
  // "007" ends as "7", and "000" as "0", since the last digit is never removed.
  return number;
}

// The zeros are stripped before the check, so the check and the conversion see the same decimal
// number. The default shown is the value the setting has at this call. The option is returned so
// that callers can replace that text or relate the option to others.
CLI::Option* add_number(CLI::App& app, const std::string& name, auto& setting,
                        const CLI::Validator& allowed, const std::string& help) {
  return app.add_option(name, setting, help)
      ->transform(as_decimal)
      ->check(allowed)
      ->type_name("N")
      ->capture_default_str();
}

// The command line counts in kilobits and the field in bits. The range starts at 1 because 0 in
// the field means that no rate was given.
CLI::Option* add_bitrate(CLI::App& app, const std::string& name, uint32_t& setting,
                         const std::string& help) {
  // 5000 is stored as 5,000,000. The range check comes first, so the largest product is 800,000 *
  // 1000 = 800,000,000, which fits in 32 bits.
  const auto store = [&setting](uint32_t kilobits) { setting = kilobits * 1000; };
  return app.add_option_function<uint32_t>(name, store, help)
      ->transform(as_decimal)
      ->check(CLI::Range(1, kMaxKilobits))
      ->type_name("KBIT/S");
}

// A name without dashes makes the input positional. No group is set here, so this has to run
// before the functions that set one, or the files would be listed under their headings.
void add_files(CLI::App& app, Options& options) {
  app.add_option("input", options.input, "8-bit 4:2:0 Y4M video; - is standard input")
      ->type_name("FILE")
      ->required();
  app.add_option("-o,--output", options.output, "The HEVC stream; - is standard output")
      ->type_name("FILE")
      ->required();
  app.add_option("--match", options.match,
                 "Code under the first VPS, SPS and PPS of this stream,\n"
                 "so that the output can be appended to it. They decide\n"
                 "the coding tools and the signalling")
      ->type_name("FILE");
}

void add_rate(CLI::App& app, Options& options) {
  // Holds for the options added after this line, until the next function sets another group.
  app.option_defaults()->group("Quality and size");
  const CLI::Range qp(0, kMaxQp);
  auto* const i_qp =
      add_number(app, "--qp", options.i_qp, qp, "QP of I pictures, 0 (best) to 51 (smallest)");
  // Replaces only the text in the help. The value itself is worked out in parse_options, once --qp
  // is known.
  auto* const p_qp =
      add_number(app, "--p-qp", options.p_qp, qp, "QP of P pictures")->default_str("1 above --qp");
  auto* const b_qp =
      add_number(app, "--b-qp", options.b_qp, qp, "QP of B pictures")->default_str("2 above --qp");
  // Constant QPs and a target rate rule each other out, so "--qp 20 --bitrate 5000" is refused
  // during parsing.
  auto* const bitrate = add_bitrate(app, "--bitrate", options.bitrate, "Average bit rate to aim at")
                            ->default_str("none, constant QPs")
                            ->excludes(i_qp, p_qp, b_qp);
  add_bitrate(app, "--max-bitrate", options.max_bitrate, "Peak bit rate")
      ->default_str("the average")
      ->needs(bitrate);
}

void add_gop(CLI::App& app, Options& options) {
  app.option_defaults()->group("Picture types");
  app.add_option("--gop", options.gop_pattern, "The types in display order, repeated")
      ->type_name("PATTERN")
      ->capture_default_str();
  // The upper end is the largest number that the int32_t field can hold.
  add_number(app, "--idr-interval", options.idr_interval_ms, CLI::Range(0, INT32_MAX),
             "Most milliseconds between IDR pictures; 0 makes every\nI picture one");
  add_switch(app, "b-pyramid", options.b_pyramid,
             "Predict from the middle of three or more B pictures");
}

void add_speed(CLI::App& app, Options& options) {
  app.option_defaults()->group("Speed");
  // The two words reach levels 0 and 6 only; no level between them can be chosen here.
  add_choice(app, "--speed", options.speed_level, {{"fast", 0}, {"normal", 6}},
             "fast, or normal, which takes longer and saves bits");
  add_number(app, "--threads", options.threads, CLI::Range(0, kMaxThreadCount),
             "Thread count, up to 32; 0 is one for each processor");
  // The explanation describes the switch as it is offered, here --no-wavefront. If a default in
  // Options changes, the name flips by itself but this text does not.
  add_switch(app, "wavefront", options.wavefront, "Code a picture as slices, not as parallel rows");
}

void add_tools(CLI::App& app, Options& options) {
  app.option_defaults()->group("Coding tools");
  add_switch(app, "sao", options.sao, "Use the sample adaptive offset filter");
  add_switch(app, "deblocking", options.deblocking, "Leave out the deblocking filter");
  add_switch(app, "scaling-lists", options.scaling_lists, "Quantise fine detail more coarsely");
}

void add_block_sizes(CLI::App& app, Options& options) {
  app.option_defaults()->group("Block sizes (adjusted to a legal set; fixed from 7680 x 4320 on)");
  // Membership is exact: 24 is refused although it lies between 16 and 32. How the sizes relate to
  // each other is left to check_combination.
  const CLI::IsMember cu_size({8, 16, 32, 64});
  const CLI::IsMember tu_size({4, 8, 16, 32});
  add_number(app, "--ctu", options.ctu_size, cu_size, "Coding tree unit: 16, 32 or 64");
  add_number(app, "--min-cu", options.min_cu_size, cu_size, "Smallest coding unit: 8, 16 or 32");
  add_number(app, "--max-tu", options.max_tu_size, tu_size, "Largest transform: 8, 16 or 32");
  add_number(app, "--min-tu", options.min_tu_size, tu_size, "Smallest transform: 4, 8 or 16");
}

void add_signalling(CLI::App& app, Options& options) {
  app.option_defaults()->group("Signalling");
  // A value is 30 times its level, so 4.1 becomes 123. The entry for kLevelAuto must stay, because
  // add_choice looks up the default in this list.
  const Choices<uint8_t> levels = {
      {"auto", kLevelAuto}, {"1", 30},  {"2", 60},    {"2.1", 63},  {"3", 90},
      {"3.1", 93},          {"4", 120}, {"4.1", 123}, {"5", 150},   {"5.1", 153},
      {"5.2", 156},         {"6", 180}, {"6.1", 183}, {"6.2", 186},
  };
  add_choice(
      app, "--level", options.level_idc, levels,
      "1 to 6.2, or auto: the lowest that holds the bit rate,\nwhich is 6.2 at constant QPs");
  add_choice(app, "--tier", options.high_tier, {{"main", false}, {"high", true}}, "main or high");
  // The stream carries each of these three codes in 8 bits.
  const CLI::Range code_point(0, 255);
  add_number(app, "--colour-primaries", options.colour.primaries, code_point,
             "H.265 table E.3: 1 BT.709, 2 unspecified, 9 BT.2020");
  add_number(app, "--colour-transfer", options.colour.transfer, code_point,
             "H.265 table E.4: 1 BT.709, 2 unspecified, 13 sRGB");
  add_number(app, "--colour-matrix", options.colour.matrix, code_point,
             "H.265 table E.5: 1 BT.709, 2 unspecified, 6 BT.601");
  add_switch(app, "full-range", options.colour.full_range, "Samples span 0 to 255, not 16 to 235");
}

// Works on the final values, so an option that was given is also compared with the defaults of
// those that were not.
void check_combination(const Options& options) {
  const auto refuse_if = [](bool is_wrong, const char* problem) {
    if (is_wrong) throw std::runtime_error(problem);
  };
  // Equal sizes pass: --min-cu 16 with --ctu 16 leaves one size of coding unit.
  refuse_if(options.min_cu_size > options.ctu_size, "--min-cu is larger than --ctu");
  refuse_if(options.min_tu_size > options.max_tu_size, "--min-tu is larger than --max-tu");
  // Both rates are in bits per second here. A peak of 0 means none was given, and a peak equal to
  // the average is allowed.
  refuse_if(options.max_bitrate != 0 && options.max_bitrate < options.bitrate,
            "--max-bitrate is lower than --bitrate");
  refuse_if(options.match == kStandardStream, "--match needs a file");
  refuse_if(is_same_file(options.input, options.output), "the output would overwrite the input");
  // Standard output may well be appending to the matched stream.
  refuse_if(options.output != kStandardStream && is_same_file(options.match, options.output),
            "the output would overwrite the stream to match");
}

}  // namespace

std::optional<Options> parse_options(int argc, const char* const* argv) {
  // The options keep references to these fields, so this object must stay in place until parse has
  // returned.
  Options options;
  CLI::App app(
      "Encodes video as HEVC (H.265, Main profile). Size, frame rate, interlacing,\n"
      "aspect ratio and range come from the Y4M header.\n",
      "rizid-encode");
  app.formatter(std::make_shared<HelpFormatter>());
  app.set_version_flag("--version", RIZID_VERSION);
  add_files(app, options);
  add_rate(app, options);
  add_gop(app, options);
  add_speed(app, options);
  add_tools(app, options);
  add_block_sizes(app, options);
  add_signalling(app, options);

  try {
    // CLI11's errors derive from std::runtime_error, so a bad option leaves this function as the
    // exception the header promises. Only --help and --version are caught.
    app.parse(argc, argv);
  } catch (const CLI::Success& question) {
    // Prints the help or the version. The exit code it returns is not needed, as the empty result
    // tells the caller to stop.
    app.exit(question);
    return std::nullopt;
  }
  // Asks whether the option was given, not what the field holds, since 29 may have been typed on
  // purpose. --qp 40 gives 41 for P and 42 for B pictures; --qp 51 gives 51 for both, as the
  // minimum stops at the highest QP.
  if (app.count("--p-qp") == 0) options.p_qp = std::min(options.i_qp + 1, kMaxQp);
  if (app.count("--b-qp") == 0) options.b_qp = std::min(options.i_qp + 2, kMaxQp);
  check_combination(options);
  return options;
}

}  // namespace rizid::host
