// Runs rizid-encode from a shell, as its users do.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <rizid/rizid.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace rizid {
namespace {

using testing::HasSubstr;
using testing::MatchesRegex;
using Encoder = IMPEGVideoEncoder;
using Settings = std::function<void(Encoder&)>;

// Odd, so that the padding on both edges is coded.
constexpr int kWidth = 67, kHeight = 35, kAlignedWidth = 128, kAlignedHeight = 64, kFrames = 9;

// Planes of any size that hold the test picture, and beyond its edges the edge samples.
std::string picture(int frame, int width, int height) {
  std::string samples;
  for (int plane = 0; plane < 3; ++plane) {
    // Chroma is half the size, rounded up: 67 x 35 luma has 34 x 18 chroma.
    const auto scaled = [plane](int luma) { return plane == 0 ? luma : (luma + 1) / 2; };
    for (int y = 0; y < scaled(height); ++y) {
      for (int x = 0; x < scaled(width); ++x) {
        // Clamping repeats the last column and row of the clip, so the same function gives both
        // the 67 x 35 frames of the file and the padded 128 x 64 ones for the library.
        const int u = std::min(x, scaled(kWidth) - 1), v = std::min(y, scaled(kHeight) - 1);
        // Frame 1 has 5 * 8 / 4 = 10 at x = 4, y = 5 of the luma plane. Larger values wrap to a
        // byte, which adds sharp edges: the bottom right corner of frame 8 is 684, stored as 172.
        samples.push_back(static_cast<char>((u + frame) * (v + 3) / 4 + 70 * plane));
      }
    }
  }
  return samples;
}

std::string y4m(const std::string& fields = "F30:1") {
  std::string file = "YUV4MPEG2 W67 H35 " + fields + "\n";
  for (int n = 0; n < kFrames; ++n) {
    // The second frame header carries a parameter, which the reader has to accept and skip.
    file += (n == 1 ? "FRAME Xnote\n" : "FRAME\n") + picture(n, kWidth, kHeight);
  }
  return file;
}

// What the library makes of the clip when it is called directly.
std::string library_stream(
    const Settings& settings = [](Encoder&) {}, int frames = kFrames) {
  // Filled by the callback through a pointer.
  std::string stream;
  const EncoderPtr encoder(DidaviDEDORIZurodar());
  // From here to the tier, these are the values the host is expected to use when no option is
  // given. `settings` runs after them, so it can override each one, and before Open.
  encoder->SetPictureSize(kWidth, kHeight);
  encoder->SetFrameRate(30);
  encoder->SetGopPattern("IBBPBBPBBPBBPBB");
  encoder->SetProfileLevelTier(pack_level_and_tier(kLevelAuto, true));
  settings(*encoder);
  encoder->SetOutputCallback(
      &stream, [](void* context, const uint8_t* data, uint32_t size, uint64_t, int32_t) {
        static_cast<std::string*>(context)->append(data, data + size);
      });
  EXPECT_EQ(encoder->Open(0), kResultOk);
  for (int n = 0; n < frames; ++n) {
    // The library reads whole aligned pictures, hence 128 x 64 with the edges repeated. The host
    // has to pad in the same way for the streams to agree.
    const std::string samples = picture(n, kAlignedWidth, kAlignedHeight);
    encoder->EncodeFrame(reinterpret_cast<const uint8_t*>(samples.data()), 0, 0, 0, 0, 0);
  }
  // Brings out the pictures still held back, without which the stream would lack its end.
  encoder->Flush();
  return stream;
}

// Shortens four-byte start codes to three, so that streams can be compared regardless of which
// form they use.
std::string with_short_start_codes(std::string stream) {
  // The length is given because the literal contains zero bytes, at the first of which it would
  // otherwise end.
  const std::string long_code("\0\0\0\1", 4);
  // Erasing moves the rest forward by one, so the search goes on from the same index.
  for (size_t at = 0; (at = stream.find(long_code, at)) != stream.npos;) stream.erase(at, 1);
  return stream;
}

// The value is passed with its own size, so T has to be the type that the parameter expects.
template <class T>
void set(Encoder& encoder, ParameterId id, T value) {
  EXPECT_TRUE(encoder.SetParameter(id, &value, sizeof value));
}

// Gives each test its own temporary folder with the default clip in it. A test runs a shell
// command there, and the helpers then judge the exit status and messages the host left behind.
class RizidEncode : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so the name must be writable.
    std::string name = testing::TempDir() + "rizid-encode-XXXXXX";
    ASSERT_TRUE(mkdtemp(name.data()));
    folder_ = name;
    write("in.y4m", y4m());
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // The temporary stream is closed at the end of the statement, so the bytes are in the file
  // before a command reads it.
  void write(const char* name, const std::string& bytes) { std::ofstream(folder_ / name) << bytes; }
  // A file that does not exist reads as empty.
  std::string read(const char* name) {
    std::ifstream file(folder_ / name);
    return {std::istreambuf_iterator<char>(file), {}};
  }

  // In the shell command, `encode` is the host; it leaves its exit status and messages in files.
  void run(const std::string& command) {
    // The shell function ends with the echo, so a failing host does not make the shell fail: its
    // status is looked up in the file instead. The function works in the middle of a pipeline too.
    // Relative names in commands refer to the test's folder, which is entered first.
    const std::string script = "encode() { '" RIZID_ENCODE
                               "' \"$@\" 2>messages; echo $? >status; }"
                               "; cd '" +
                               folder_.string() + "'; " + command;
    ASSERT_EQ(std::system(script.c_str()), 0);
  }

  // The pattern has to match the whole of the messages, so any extra warning fails the test. It
  // also fixes the count at 9, so the input must have kFrames pictures.
  void expect_success(const std::string& command) {
    run(command);
    EXPECT_EQ(read("status"), "0\n") << command;
    EXPECT_THAT(read("messages"), MatchesRegex("9 frames, [0-9.]+ frames/s, [0-9.]+ kbit/s\n"));
  }

  // Asks for status 1 exactly, not just any failure, and for a single line that begins with the
  // program's name and contains `words`.
  void expect_failure(const std::string& command, const std::string& words) {
    run(command);
    EXPECT_EQ(read("status"), "1\n") << command;
    EXPECT_THAT(read("messages"), AllOf(MatchesRegex("rizid-encode: [^\n]+\n"), HasSubstr(words)));
  }

  std::filesystem::path folder_;
};

TEST_F(RizidEncode, WritesTheLibrarysDefaultStreamToFilesAndPipes) {
  const std::string expected = library_stream();
  expect_success("encode in.y4m -o out");
  // Compared inside EXPECT_TRUE so that a mismatch does not print two binary streams.
  EXPECT_TRUE(read("out") == expected);
  expect_success("cat in.y4m | encode - -o - | cat >piped");
  EXPECT_TRUE(read("piped") == expected);
}

TEST_F(RizidEncode, HandsOptionsAndHeaderFieldsToTheLibrary) {
  // Each case pairs a Y4M header and a set of options with the library calls they should amount
  // to. Among the less obvious ones, 020 is decimal 20 and not octal, P and B pictures then get 21
  // and 22, and level 4.1 becomes 30 * 4.1 = 123.
  const struct {
    const char* fields;
    const char* options;
    Settings settings;
  } cases[] = {
      {"F30:1", "--qp 020", [](Encoder& e) { e.SetConstantQp(20, 21, 22); }},
      {"F30:1", "--p-qp 33 --b-qp 37", [](Encoder& e) { e.SetConstantQp(28, 33, 37); }},
      {"F30000:1001", "--bitrate 50 --max-bitrate 200 --tier main --threads 1 --no-wavefront",
       [](Encoder& e) {
         // The header's frame rate is a fraction, here about 29.97.
         e.SetFrameRate(30000.0f / 1001);
         // The option counts in kbit/s, the library in bit/s.
         e.SetBitrate(50'000);
         e.SetMaxBitrate(200'000, 0);
         e.SetProfileLevelTier(pack_level_and_tier(kLevelAuto, false));
         e.SetThreadCount(1);
         e.SetWpp(0);
       }},
      {"F30:1", "--gop IBBBPBBB --b-pyramid --idr-interval 100",
       [](Encoder& e) {
         e.SetGopPattern("IBBBPBBB");
         e.SetBPyramid(1);
         // In milliseconds: three pictures at 30 per second, well within a clip of 300 ms.
         e.SetIdrInterval(100);
       }},
      {"F30:1", "--speed normal", [](Encoder& e) { e.SetSpeedLevel(6); }},
      {"F30:1", "--sao", [](Encoder& e) { e.SetSao(1); }},
      {"F30:1", "--no-deblocking", [](Encoder& e) { e.SetDeblocking(0); }},
      {"F30:1", "--scaling-lists", [](Encoder& e) { e.SetScalingLists(1); }},
      {"F30:1", "--ctu 32 --min-cu 16 --max-tu 16 --min-tu 8",
       [](Encoder& e) {
         set(e, kParameterCtuSize, 32);
         set(e, kParameterMinCuSize, 16);
         set(e, kParameterMaxTuSize, 16);
         set(e, kParameterMinTuSize, 8);
       }},
      {"F30:1", "--level 4.1",
       [](Encoder& e) { e.SetProfileLevelTier(pack_level_and_tier(123, true)); }},
      {"F30:1", "--colour-primaries 9 --colour-transfer 13 --colour-matrix 6 --full-range",
       [](Encoder& e) {
         // The display ratio of square samples on 68 x 36, which is 67 x 35 rounded up to even.
         // The last three numbers of the signal type are the ones from the options.
         e.SetDisplayAspectRatio(68.0f / 36);
         set(e, kParameterVideoSignalType, VideoSignalTypeParameter{1, 1, 5, 1, 1, 9, 13, 6});
       }},
      {"F30:1 XCOLORRANGE=FULL", "",
       [](Encoder& e) {
         // Here the header field alone asks for full range. The three colour codes stay at 2,
         // which the standard defines as unspecified.
         e.SetDisplayAspectRatio(68.0f / 36);
         set(e, kParameterVideoSignalType, VideoSignalTypeParameter{1, 1, 5, 1, 1, 2, 2, 2});
       }},
      {"F30:1 It A9:17 C420mpeg2 XANY=THING", "",
       [](Encoder& e) {
         e.SetInterlaced(1);
         // Samples of 9:17 on 68 x 36 give 68 * 9 / (36 * 17) = 612 / 612 = 1.
         e.SetDisplayAspectRatio(1);
       }},
  };
  const std::string plain = library_stream();
  for (const auto& [fields, options, settings] : cases) {
    SCOPED_TRACE(std::string(fields) + " " + options);
    write("in.y4m", y4m(fields));
    expect_success("encode " + std::string(options) + " in.y4m -o out");
    EXPECT_TRUE(read("out") == library_stream(settings));
    // Without this check an option that neither side acts on would pass, since both streams would
    // equal the default one.
    EXPECT_TRUE(read("out") != plain);
  }
}

TEST_F(RizidEncode, RefusesInOneLineAndLeavesExistingFilesAlone) {
  // Each command comes with words that its message must contain. Some inputs need care: /dev/zero
  // never delivers the end of a header, so the search for one has to be bounded. The alias is a
  // hard link, so the input must be recognised as a file and not by its name, and with a
  // redirected input there is no name at all. In the last case `true` leaves the pipe at once, and
  // the host must report that with status 1 instead of dying from the signal.
  const std::pair<const char*, const char*> cases[] = {
      {"encode absent.y4m -o out", "absent.y4m: No such file"},
      {"encode . -o out", "Is a directory"},
      {"echo RIFF | encode - -o out", "not a Y4M file"},
      {"encode /dev/zero -o out", "not a Y4M file"},
      {"echo YUV4MPEG2 W8 H8 C444 | encode - -o out", "C444"},
      {"echo YUV4MPEG2 W8 H8 C420p10 | encode - -o out", "C420p10"},
      {"echo YUV4MPEG2 W-8 H8 | encode - -o out", "W-8"},
      {"echo YUV4MPEG2 W8 | encode - -o out", "no picture size"},
      {"echo YUV4MPEG2 W4294967295 H99999 | encode - -o out", "does not open"},
      {"echo YUV4MPEG2 W8 H8 | encode - -o out", "no pictures"},
      {"encode in.y4m", "--output"},
      {"encode in.y4m -o out --sharpen", "--sharpen"},
      {"encode in.y4m -o out --qp 52", "--qp"},
      {"encode in.y4m -o out --qp 20 --bitrate 100", "--bitrate"},
      {"encode in.y4m -o out --gop PPB", "--gop"},
      {"encode in.y4m -o out --level 7", "--level"},
      {"encode in.y4m -o out --ctu 16 --min-cu 32", "--min-cu"},
      {"encode in.y4m -o out --match in.y4m", "VPS is missing or damaged (reason 1)"},
      {"encode in.y4m -o out --match out", "overwrite the stream to match"},
      {"ln in.y4m alias; encode in.y4m -o alias", "overwrite the input"},
      {"encode - -o in.y4m <in.y4m", "overwrite the input"},
      {"encode in.y4m -o absent/out", "absent/out: No such file"},
      {"encode in.y4m -o /dev/full", "No space left"},
      // The input never ends, so the host has to stop of its own accord.
      {"{ cat in.y4m; while tail -n +2 in.y4m; do :; done; } 2>&- | encode - -o - | true",
       "standard output: Broken pipe"},
  };
  // Present before the first case, so each refusal that names this file must come before it is
  // opened for writing.
  write("out", "precious");
  for (const auto& [command, words] : cases) expect_failure(command, words);
  EXPECT_EQ(read("out"), "precious");
  // A write through the alias or the redirected input would show up here.
  EXPECT_TRUE(read("in.y4m") == y4m());
}

TEST_F(RizidEncode, CodesTheWholePicturesBeforeADamagedOne) {
  // The eight whole pictures, flushed as if the clip ended there.
  const std::string expected = library_stream([](Encoder&) {}, kFrames - 1);
  const std::string whole = y4m();
  // The last header is a plain one; the header with a parameter belongs to the second picture.
  const size_t last = whole.rfind("FRAME\n");
  // Four ways to spoil the ninth picture: a header cut to "FRA", a header without samples, samples
  // one byte short, and a complete picture under a wrong word.
  for (const std::string& ending :
       {whole.substr(last, 3), whole.substr(last, 6), whole.substr(last, whole.size() - last - 1),
        "BLAME" + whole.substr(last + 5)}) {
    write("in.y4m", whole.substr(0, last) + ending);
    // The message counts from 1, and the run fails even though the output is kept.
    expect_failure("encode in.y4m -o out", "picture 9");
    EXPECT_TRUE(read("out") == expected);
  }
}

TEST_F(RizidEncode, ContinuesAStreamUnderItsHeaders) {
  write("in.y4m", y4m("F30:1 A4:3"));
  // Settings away from the defaults, which the later runs do not repeat: they have to come from
  // the headers of the stream to match.
  expect_success("encode in.y4m -o first --level 3 --tier main --sao --ctu 32");
  const std::string first = read("first");

  // The length is spelled out because of the zero bytes. The NAL unit type is 0x46 >> 1 = 35, the
  // access unit delimiter, so the parameter sets are not the first thing in the file.
  write("longer", std::string("\0\0\1\x46\1\x10", 6) + first);  // begins with a delimiter
  // Reads the headers from the same file that the shell appends to.
  expect_success("encode in.y4m -o - --match longer >>longer");
  // Without the six bytes of the delimiter, the file must hold the first stream twice. Start codes
  // are evened out first, as their length may differ where the two meet.
  EXPECT_TRUE(with_short_start_codes(read("longer").substr(6)) ==
              with_short_start_codes(first + first));

  // Level 3 in the main tier allows far less than 20000 kbit/s, and the level is fixed by the
  // headers.
  expect_failure("encode in.y4m -o out --match first --bitrate 20000 --tier main",
                 "level is too low for this picture size, frame rate and bit rate (reason 36)");
  expect_failure("encode in.y4m -o out --match first --gop IBBBBBBBBBBBBBBBBBBBP --b-pyramid",
                 "cannot carry this --gop");
  // The first stream was made for samples of 4:3, so square ones contradict its headers.
  write("in.y4m", y4m("F30:1 A1:1"));
  expect_failure("encode in.y4m -o out --match first", "aspect ratio is not the input's");
}

TEST_F(RizidEncode, ContinuesItsOwnWideScreenStream) {
  std::string film = "YUV4MPEG2 W96 H40 F24:1 A1:1\n";
  // One flat 4:2:0 picture: 96 * 40 * 3 / 2 = 5760 equal bytes.
  for (int n = 0; n < kFrames; ++n) film += "FRAME\n" + std::string(96 * 40 * 3 / 2, 'x');
  write("in.y4m", film);
  // Once without and once with a colour description in the headers. The second run is given no
  // options, so it must accept what the host itself wrote.
  for (const std::string options : {"", " --colour-matrix 1"}) {
    expect_success("encode in.y4m -o first" + options);
    expect_success("encode in.y4m -o second --match first");
  }
}

}  // namespace
}  // namespace rizid
