/*
 * Reads a Y4M stream strictly forwards. The constructor parses the header line into a VideoFormat,
 * and each call of read() then takes one FRAME line and the three planes behind it, which it
 * spreads to the encoder's layout. Malformed input ends in file.fail, while a file that stops
 * between pictures is the normal end.
 */
#include "y4m_reader.h"

#include <charconv>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

namespace rizid::host {
namespace {

constexpr size_t kMaxLineLength = 4096;
constexpr Ratio kAssumedFrameRate = {25, 1};

// The next line with its newline, which is missing when the file ends or the line is too long.
std::string read_line(File& file) {
  std::string line;
  // The limit stops the search for a newline in a file that is no Y4M at all. Callers test for the
  // newline to tell a whole line from a cut one.
  while (!line.ends_with('\n') && line.size() < kMaxLineLength) {
    const int byte = file.read_byte();
    if (byte == EOF) break;
    line.push_back(static_cast<char>(byte));
  }
  return line;
}

bool parse_number(std::string_view text, uint32_t& number) {
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, number);
  // The whole text must be digits that fit in 32 bits: "25x", "-1" and an empty text are refused.
  return error == std::errc{} && stop == end;
}

bool parse_ratio(std::string_view text, Ratio& ratio) {
  const size_t colon = text.find(':');
  // 30000:1001 is a ratio. 0:0 passes too and counts as unknown through is_known().
  return colon != text.npos && parse_number(text.substr(0, colon), ratio.numerator) &&
         parse_number(text.substr(colon + 1), ratio.denominator);
}

// These differ only in where the chroma samples sit.
bool is_8_bit_420(std::string_view name) {
  return name == "420" || name == "420jpeg" || name == "420mpeg2" || name == "420paldv";
}

// A header field is a letter followed by a value.
bool parse_field(std::string_view field, VideoFormat& format) {
  // The caller splits at white space, so a field has at least one character.
  const std::string_view value = field.substr(1);
  switch (field.front()) {
    case 'W':
      return parse_number(value, format.size.width);
    case 'H':
      return parse_number(value, format.size.height);
    case 'F':
      return parse_ratio(value, format.frame_rate);
    case 'A':
      return parse_ratio(value, format.sample_aspect);
    case 'I':
      format.interlaced = value == "t" || value == "b" || value == "m";
      return true;
    case 'C':
      // Refuses 420p10 or 444, for example. A header without this field passes.
      return is_8_bit_420(value);
    default:
      // Or-ed in, so that a later field of no interest does not clear the flag.
      format.full_range |= field == "XCOLORRANGE=FULL";
      return true;
  }
}

VideoFormat read_header(File& file) {
  const std::string line = read_line(file);
  if (!line.starts_with("YUV4MPEG2 ") || !line.ends_with('\n')) file.fail("not a Y4M file");

  VideoFormat format;
  std::istringstream fields(line.substr(line.find(' ')));
  for (std::string field; fields >> field;) {
    if (!parse_field(field, format)) file.fail("not 8-bit 4:2:0 Y4M: its header says " + field);
  }
  // A missing W or H leaves a 0, which makes the area 0.
  if (format.size.area() == 0) file.fail("the Y4M header gives no picture size");
  if (!format.frame_rate.is_known()) format.frame_rate = kAssumedFrameRate;
  return format;
}

bool read_samples(File& file, Picture& picture) {
  // The file stores Y, Cb and Cr in the order that planes() gives them.
  for (const Plane& plane : picture.planes()) {
    if (!file.read(plane.packed_rows())) return false;
    plane.unpack_and_pad();
  }
  return true;
}

}  // namespace

double VideoFormat::display_aspect() const {
  const double sample_shape = sample_aspect.is_known() ? sample_aspect.value() : 1;
  // 720 x 576 with samples of 16:15 gives 1.0667 * 720 / 576 = 1.333, or 4:3.
  return sample_shape * size.coded().width / size.coded().height;
}

bool VideoFormat::counts_as_64_to_27() const {
  const auto ratio = static_cast<float>(display_aspect());
  return ratio >= 2.33f && ratio <= 2.40f;
}

// file_ is declared before format_ and so is ready when read_header uses it. Swapping the two
// members would break this.
Y4mReader::Y4mReader(File file) : file_(std::move(file)), format_(read_header(file_)) {}

bool Y4mReader::read(Picture& picture) {
  const std::string marker = read_line(file_);
  // An empty line means the end of the file, which is fine only after at least one picture.
  if (marker.empty() && pictures_read_ > 0) return false;
  if (marker.empty()) file_.fail("no pictures");

  const std::string name = "picture " + std::to_string(++pictures_read_);
  if (!marker.ends_with('\n')) file_.fail(name + " is truncated");
  // Parameters may follow the word FRAME; they are ignored.
  if (!marker.starts_with("FRAME")) file_.fail(name + " does not begin with FRAME");
  if (!read_samples(file_, picture)) file_.fail(name + " is truncated");
  return true;
}

}  // namespace rizid::host
