/*
 * Takes access units from the encoder's callback, writes them to the file and counts them for the
 * progress line. The main thread watches only the atomic flag until Flush has returned; after that
 * it may call finish() and summary(), which read the other members without a lock.
 */
#include "stream_writer.h"

#include <cstdio>
#include <iomanip>
#include <sstream>
#include <utility>

namespace rizid::host {

StreamWriter::StreamWriter(IMPEGVideoEncoder& encoder, File file, double frame_rate)
    : encoder_(encoder), frame_rate_(frame_rate), file_(std::move(file)) {
  // The encoder keeps this address, so the writer must not move while it is registered.
  encoder_.SetOutputCallback(this, on_access_unit);
}

StreamWriter::~StreamWriter() { encoder_.SetOutputCallback(nullptr, nullptr); }

// No exception may leave the callback, so a failure is kept for the main thread.
void StreamWriter::on_access_unit(void* context, const uint8_t* data, uint32_t size, uint64_t,
                                  int32_t) {
  StreamWriter& writer = *static_cast<StreamWriter*>(context);
  if (writer.failed_) return;
  try {
    writer.write({data, size});
  } catch (...) {
    // From here on units are dropped, so nothing is written behind a failed write.
    writer.failure_ = std::current_exception();
    writer.failed_ = true;
  }
}

void StreamWriter::write(std::span<const uint8_t> access_unit) {
  file_.write(access_unit);
  ++frames_;
  bytes_ += access_unit.size();
  // The first unit is reported at once, later ones at least 200 ms apart.
  if (Clock::now() >= next_progress_) {
    show_progress(summary());
    next_progress_ = Clock::now() + std::chrono::milliseconds(200);
  }
}

void StreamWriter::finish() {
  show_progress("");
  // Comes after the progress line is cleared, and skips the close.
  if (failure_) std::rethrow_exception(failure_);
  file_.close();
}

std::string StreamWriter::summary() const {
  const std::chrono::duration<double> elapsed = Clock::now() - start_;
  const double frames = static_cast<double>(frames_);
  const double kilobits = static_cast<double>(bytes_) * 8 / 1000;
  std::ostringstream text;
  // 250 frames in 1,250,000 bytes at 25 frames/s make 10,000 / 250 * 25 = 1000 kbit/s.
  text << std::fixed << std::setprecision(1) << frames_ << (frames_ == 1 ? " frame, " : " frames, ")
       << frames / elapsed.count() << " frames/s, " << kilobits / frames * frame_rate_ << " kbit/s";
  return text.str();
}

// Overwrites the previous text and leaves the cursor at the start of the line.
void StreamWriter::show_progress(const std::string& text) const {
  // Padding to 60 columns wipes the rest of a longer text, so an empty one clears the line.
  if (on_terminal_) std::fprintf(stderr, "%-60s\r", text.c_str());
}

}  // namespace rizid::host
