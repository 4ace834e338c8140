/*
 * Checks the profiling report that the encoder writes when a settings file switches it on. The
 * fixture puts that file into a temporary folder, and the report goes to the path it names. One
 * test feeds fixed times straight to the report functions, while the others run whole encodes. The
 * settings must be written before an encode starts, as the switch is read then.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "interface/recording_host.h"
#include "platform/temporary_settings.h"

namespace rizid {
namespace {

using testing::HasSubstr;
using testing::Not;

constexpr char kSettingsFile[] = "SoftWare/Vortaline/Gaugeworks/Settings";

class Profiling : public TemporarySettings {
 protected:
  void configure(const std::string& enable, const std::string& file = "report.txt") const {
    // The value of Enable goes in without quotes, so a test can pass quotes of its own.
    write(kSettingsFile,
          "Enable = " + enable + "\nDumpFilePath = \"" + (folder / file).string() + "\"\n");
  }
};

TEST_F(Profiling, TheReportHasItsFixedForm) {
  using std::chrono::microseconds;
  configure("1");
  ProfilingReport report;
  profiling_begin(report);
  CodingTimes times;
  // Times are rounded to whole milliseconds, 20.1 to 20 and 9.9 to 10, and the averages come from
  // the rounded values: 10 / 3 = 3.33333. A type without frames gets no average, which would
  // divide by zero.
  times[SliceType::kI] = {1, microseconds(20'100)};
  times[SliceType::kB] = {3, microseconds(9'900)};
  profiling_end(report, times);
  EXPECT_EQ(read("report.txt"),
            "--<I frame>--\nNumber of coded frame : 1\nTotal time of coded frame : 20 ms\n"
            "Average time of each frame : 20.00000 ms\n"
            "--<P frame>--\nNumber of coded frame : 0\nTotal time of coded frame : 0 ms\n"
            "--<B frame>--\nNumber of coded frame : 3\nTotal time of coded frame : 10 ms\n"
            "Average time of each frame : 3.33333 ms\n"
            "--< Total >--\nNumber of coded frame : 4\nTotal time of coded frame : 30 ms\n"
            "Average time of each frame : 7.50000 ms\n\n");
}

TEST_F(Profiling, EachEncodeAppendsOneReportOfItsOwnFrames) {
  configure("1");
  RecordingHost host("IBBP");
  host.encode(4);
  configure("0");  // the switch stays on
  host.encode(7);
  host.encoder.Close();
  host.encoder.Close();
  // Four pictures of IBBP have two B pictures. Seven have three, as the flush turns the last one
  // into a P. The expression must match the whole text, so a third report from the second Close
  // would fail it.
  EXPECT_THAT(read("report.txt"), testing::MatchesRegex("--<I[^B]*B frame>--\n[^:]*: 2\n[^I]*"
                                                        "--<I[^B]*B frame>--\n[^:]*: 3\n[^I]*"));
  EXPECT_THAT(read(kSettingsFile), HasSubstr("Total Frame = 7\n"));
}

TEST_F(Profiling, StaysOffWithoutTheSwitchOrAUsableFile) {
  for (const auto& [enable, file] : {std::pair<std::string, std::string>{"0", "report.txt"},
                                     {"\"1\"", "report.txt"},
                                     {"1", "missing/report.txt"},
                                     {"1", std::string(250, 'x')}}) {
    configure(enable, file);
    // The temporary host is destroyed at the end of this statement, so the encode is over before
    // the files are checked.
    RecordingHost().encode(1);
    EXPECT_FALSE(std::filesystem::exists(folder / file));
    EXPECT_THAT(read(kSettingsFile), Not(HasSubstr("Total Frame")));
  }
}

}  // namespace
}  // namespace rizid
