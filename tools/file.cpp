/*
 * Wraps a C stream so that failures surface as exceptions carrying the file's name. Both factories
 * go through the private constructor, which rejects a null stream and switches the rest to binary;
 * reading, writing and closing then report through fail_with_errno. Two free functions answer
 * questions about paths and streams before or apart from any File.
 */
#include "file.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace rizid::host {
namespace {

#ifdef _WIN32
// Standard streams start in text mode on Windows, where line-end translation would corrupt the
// video bytes.
void make_binary(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }
void report_closed_pipes_as_errors() {}
#else
void make_binary(std::FILE*) {}
// By default, writing to a closed pipe kills the process. Ignored, the signal gives way to a
// failed write that File::write can report. This holds for the whole process.
void report_closed_pipes_as_errors() { std::signal(SIGPIPE, SIG_IGN); }
#endif

}  // namespace

// name_ is set before the check because the error message needs it. A null stream_ is not passed
// to Closer, so the throw closes nothing.
File::File(std::FILE* stream, std::string name) : stream_(stream), name_(std::move(name)) {
  if (!stream) fail_with_errno();
  make_binary(stream);
}

File File::open_for_reading(const std::string& path) {
  if (path == kStandardStream) return {stdin, "standard input"};
  return {std::fopen(path.c_str(), "rb"), path};
}

File File::open_for_writing(const std::string& path) {
  report_closed_pipes_as_errors();
  if (path == kStandardStream) return {stdout, "standard output"};
  return {std::fopen(path.c_str(), "wb"), path};
}

int File::read_byte() {
  const int byte = std::getc(stream_.get());
  // getc returns EOF both at the end and on an error; only ferror tells them apart.
  if (byte == EOF && std::ferror(stream_.get())) fail_with_errno();
  return byte;
}

bool File::read(std::span<uint8_t> bytes) {
  const size_t count = std::fread(bytes.data(), 1, bytes.size(), stream_.get());
  if (std::ferror(stream_.get())) fail_with_errno();
  // With 60 bytes left and 100 wanted, the first 60 are filled and the result is false.
  return count == bytes.size();
}

void File::write(std::span<const uint8_t> bytes) {
  const size_t count = std::fwrite(bytes.data(), 1, bytes.size(), stream_.get());
  if (count != bytes.size() || std::fflush(stream_.get()) != 0) fail_with_errno();
}

void File::close() {
  // Released first, so that Closer does not close the stream again, even when this throws. The
  // File cannot be used afterwards.
  if (std::fclose(stream_.release()) != 0) fail_with_errno();
}

void File::fail(const std::string& problem) const {
  throw std::runtime_error(name_ + ": " + problem);
}

void File::fail_with_errno() const { fail(std::strerror(errno)); }

bool is_same_file(const std::string& input, const std::string& output) {
  const std::filesystem::path source = input == kStandardStream ? "/dev/stdin" : input;
  const std::filesystem::path target = output == kStandardStream ? "/dev/stdout" : output;
  std::error_code missing;  // a file that does not exist comes to no harm
  // Only a regular file can be overwritten this way, so pipes and terminals pass. `equivalent`
  // compares the files themselves, so links to one file count as the same.
  return is_regular_file(source, missing) && equivalent(source, target, missing);
}

bool is_terminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

}  // namespace rizid::host
