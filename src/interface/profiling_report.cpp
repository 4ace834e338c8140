/*
 * Writes the number of frames and the coding time of each slice type to a text file named in the
 * user's settings. profiling_begin opens the file, and the open file is what tells profiling_end
 * that there is a report to write. Ending without a file, or a second time, therefore does
 * nothing.
 */
#include "interface/profiling_report.h"

#include <array>

#include "platform/settings_store.h"

namespace rizid {
namespace {

constexpr char kSettingsKey[] = "SoftWare\\Vortaline\\Gaugeworks\\Settings";

struct Section {
  int frames = 0;
  int milliseconds = 0;
};

Section section_of(const CodingTime& coded) {
  // Rounded before the total is formed, so the total matches the printed sections: three times
  // 10.4 ms give 30 ms, not 31.
  const auto time = std::chrono::round<std::chrono::milliseconds>(coded.time);
  return {static_cast<int>(coded.frames), static_cast<int>(time.count())};
}

void write_section(std::FILE* file, const char* title, Section section) {
  std::fputs(title, file);
  std::fprintf(file, "Number of coded frame : %d\n", section.frames);
  std::fprintf(file, "Total time of coded frame : %d ms\n", section.milliseconds);
  // Without frames there is no average, and the division would be by zero.
  if (section.frames == 0) return;
  std::fprintf(file, "Average time of each frame : %5.5f ms\n",
               float(section.milliseconds) / float(section.frames));
}

}  // namespace

void profiling_begin(ProfilingReport& report) {
  // The setting can turn profiling on but not off: a missing or zero value leaves the flag alone.
  if (settings_read_number(kSettingsKey, "Enable").value_or(0) != 0) report.enabled = true;
  if (!report.enabled) return;
  std::array<char, 255> path{};
  if (settings_read_string(kSettingsKey, "DumpFilePath", path)) {
    // Append mode keeps the reports of earlier encodes.
    report.file.reset(std::fopen(path.data(), "a"));
  }
  report.enabled = report.file != nullptr;
}

void profiling_end(ProfilingReport& report, const CodingTimes& times) {
  std::FILE* const file = report.file.get();
  if (!file) return;
  const Section i = section_of(times[SliceType::kI]);
  const Section p = section_of(times[SliceType::kP]);
  const Section b = section_of(times[SliceType::kB]);
  const Section total{i.frames + p.frames + b.frames,
                      i.milliseconds + p.milliseconds + b.milliseconds};
  write_section(file, "--<I frame>--\n", i);
  write_section(file, "--<P frame>--\n", p);
  write_section(file, "--<B frame>--\n", b);
  write_section(file, "--< Total >--\n", total);
  std::fputs("\n", file);
  settings_write_number(kSettingsKey, "Total Frame", total.frames);
  // Closes the file, which also makes a further call return at once.
  report.file.reset();
}

}  // namespace rizid
