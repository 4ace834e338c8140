// The receiving end of the encoder: writes the access units and reports on standard error.
#pragma once

#include <rizid/rizid.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <span>
#include <string>

#include "file.h"

namespace rizid::host {

class StreamWriter {
 public:
  // Is the encoder's output callback for as long as it lives.
  StreamWriter(IMPEGVideoEncoder& encoder, File file, double frame_rate);
  ~StreamWriter();

  // Once true, further pictures are wasted.
  bool has_failed() const { return failed_; }

  // After Flush: closes the file, and throws what went wrong with it, if anything did.
  void finish();
  // After Flush: frames, speed and bit rate.
  std::string summary() const;

 private:
  using Clock = std::chrono::steady_clock;

  static void on_access_unit(void* context, const uint8_t* data, uint32_t size, uint64_t user_value,
                             int32_t intra);
  void write(std::span<const uint8_t> access_unit);
  void show_progress(const std::string& text) const;

  IMPEGVideoEncoder& encoder_;
  const double frame_rate_;
  const bool on_terminal_ = is_terminal(stderr);
  const Clock::time_point start_ = Clock::now();
  std::atomic<bool> failed_ = false;

  // The encoder's output thread owns these until Flush has returned.
  File file_;
  std::exception_ptr failure_;
  int64_t frames_ = 0;
  uint64_t bytes_ = 0;
  Clock::time_point next_progress_ = start_;
};

}  // namespace rizid::host
