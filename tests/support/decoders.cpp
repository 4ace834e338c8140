/*
 * Gives a coded stream to a decoder that shares no code with the encoder, and leaves it to
 * compare_output to set the pictures that come out against the encoder's. libde265 is called in
 * process on a filtered copy of the bytes, while FFmpeg runs as a child process and trades files
 * with this one in a temporary folder. A complaint from the decoder ends a check at once, before
 * any picture is compared. check_with_decoders joins the two verdicts into one text.
 */
#include "support/decoders.h"

#include <libde265/de265.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

#include "bitstream/byte_stream.h"

namespace rizid::test {
namespace {

namespace fs = std::filesystem;

// The planes still belong to libde265, which may reuse them after the release, so the samples are
// copied into a Picture of our own.
Picture copy_of(const de265_image* image) {
  ConstYuv planes;
  for (const Component c : kComponents) {
    int stride = 0;
    const uint8_t* data = de265_get_image_plane(image, c, &stride);
    planes.planes[c] = {data, stride};
  }
  return {planes, de265_get_image_width(image, kLuma), de265_get_image_height(image, kLuma)};
}

// An SPS that repeats the one before it changes nothing, but libde265 1.0.11 then reads memory it
// has not initialised and may lose its reference pictures.
Bytes without_repeated_sps(std::span<const uint8_t> stream) {
  Bytes kept;
  std::span<const uint8_t> sps;
  while (const std::optional<ByteStreamNalUnit> unit = take_nal_unit(stream)) {
    // Only the last SPS kept counts: A, A, B becomes A, B, but A, B, A stays whole, since the
    // second A does change something.
    if (std::ranges::equal(unit->bytes, sps)) continue;
    // The type sits above the lowest bit of the first header byte, so 0x42 gives 33, an SPS.
    if (unit->bytes[0] >> 1 == static_cast<int>(NalUnitType::kSps)) sps = unit->bytes;
    kept.insert(kept.end(), unit->framed.begin(), unit->framed.end());
  }
  return kept;
}

// A new folder that goes away with all that is in it.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::random_device random;
    // create_directory returns false when the folder exists already, and then another number is
    // drawn. Other errors throw, so the loop cannot spin on them.
    do {
      path_ = fs::temp_directory_path() / ("rizid-" + std::to_string(random()));
    } while (!fs::create_directory(path_));
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  ~TemporaryFolder() {
    // With an error code remove_all reports failure quietly; an exception leaving a destructor
    // would end the program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }

  std::string file(const char* name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

void write_file(const std::string& path, const Bytes& bytes) {
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete before FFmpeg opens it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
}

std::string read_text(const std::string& path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), {}};
}

// A picture that is cut short counts too, so that no surplus goes unnoticed.
std::vector<Picture> read_pictures(const std::string& path, int width, int height) {
  std::vector<Picture> pictures;
  // A file that could not be opened also peeks as EOF and yields no pictures. At 4 x 2, a picture
  // takes 12 bytes, so 30 bytes give three, the last with 6 samples read and the rest zero.
  for (std::ifstream file(path, std::ios::binary); file.peek() != EOF;) {
    Picture& picture = pictures.emplace_back(width, height);
    file.read(reinterpret_cast<char*>(picture.samples.data()), std::ssize(picture.samples));
  }
  return pictures;
}

std::string in_quotes(const std::string& path) { return '"' + path + '"'; }

}  // namespace

Fault check_with_libde265(const Stream& stream) {
  const std::unique_ptr<de265_decoder_context, decltype(&de265_free_decoder)> owner(
      de265_new_decoder(), de265_free_decoder);
  de265_decoder_context* decoder = owner.get();
  const Bytes bytes = without_repeated_sps(bytes_of(stream));
  de265_push_data(decoder, bytes.data(), static_cast<int>(bytes.size()), 0, nullptr);
  de265_flush_data(decoder);

  std::vector<Picture> pictures;
  for (int more = 1; more;) {
    // Warnings count as faults too, but an error takes precedence. The pictures of each pass are
    // drained before the next one.
    const de265_error error = de265_decode(decoder, &more);
    const de265_error complaint = error != DE265_OK ? error : de265_get_warning(decoder);
    if (complaint != DE265_OK) {
      return de265_get_error_text(complaint) +
             (", after " + std::to_string(pictures.size()) + " pictures came out");
    }
    // Peeking leaves the picture in the queue, so without the release this loop would see the same
    // one for ever.
    while (const de265_image* image = de265_peek_next_picture(decoder)) {
      pictures.push_back(copy_of(image));
      de265_release_next_picture(decoder);
    }
  }
  return compare_output(stream, pictures);
}

Fault check_with_ffmpeg(const Stream& stream) {
  const TemporaryFolder folder;
  const std::string input = folder.file("stream.hevc");
  const std::string output = folder.file("pictures.yuv");
  const std::string log = folder.file("log.txt");
  write_file(input, bytes_of(stream));

  // FFmpeg's guesses at timestamps, which its own muxers may reject, are replaced by a count, and
  // it is kept from converting the samples when the stream changes its range.
  std::string command = "ffmpeg -nostdin -v error -xerror -err_detect explode";
  // `unaligned` lets the decoder crop at the exact sample instead of at an aligned address. One
  // run has two outputs: the decoded samples, and a copy of the stream that passes through
  // trace_headers.
  command += " -threads 1 -flags unaligned -r 25 -reinit_filter 0 -f hevc -i " + in_quotes(input);
  command += " -vsync passthrough -f rawvideo " + in_quotes(output);
  command += " -c copy -bsf:v trace_headers,setts=ts=N -f null - 2>" + in_quotes(log);
  const int status = std::system(command.c_str());
  const std::string errors = read_text(log);
  // Any text in the log is a fault, even when FFmpeg exits with 0.
  if (status != 0 || !errors.empty()) return "status " + std::to_string(status) + "\n" + errors;

  // Raw video carries no size, so it is cut up by that of the first picture. The stream must not
  // be empty.
  const Picture& first = stream.front().output;
  return compare_output(stream, read_pictures(output, first.width, first.height));
}

Fault check_with_decoders(const Stream& stream) {
  const Fault libde265 = check_with_libde265(stream);
  // Only its presence counts, so a value of "0" asks for FFmpeg as well.
  const bool with_ffmpeg = std::getenv("RIZID_TEST_FFMPEG") != nullptr;
  const Fault ffmpeg = with_ffmpeg ? check_with_ffmpeg(stream) : Fault();
  if (!libde265 && !ffmpeg) return {};
  return "libde265: " + libde265.value_or("agrees") +
         "\nFFmpeg: " + ffmpeg.value_or(with_ffmpeg ? "agrees" : "not asked");
}

}  // namespace rizid::test
