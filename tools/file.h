// Binary files and pipes. Every failure is thrown as a std::runtime_error that names the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

namespace rizid::host {

// The path that stands for standard input or standard output.
inline constexpr char kStandardStream[] = "-";

class File {
 public:
  static File open_for_reading(const std::string& path);
  static File open_for_writing(const std::string& path);

  // The next byte, or EOF.
  int read_byte();
  // False when the file ends before `bytes` is full.
  bool read(std::span<uint8_t> bytes);
  // Hands the bytes on at once, so that the reader of a pipe is not kept waiting.
  void write(std::span<const uint8_t> bytes);
  // Some file systems report a full disk only now.
  void close();

  [[noreturn]] void fail(const std::string& problem) const;

 private:
  struct Closer {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
  };

  File(std::FILE* stream, std::string name);
  [[noreturn]] void fail_with_errno() const;

  std::unique_ptr<std::FILE, Closer> stream_;
  std::string name_;
};

// Whether opening `output` for writing would destroy `input`, under whatever name.
bool is_same_file(const std::string& input, const std::string& output);

bool is_terminal(std::FILE* stream);

}  // namespace rizid::host
