// rizid-encode: Y4M in, HEVC out. It knows the library only by its public header, as any host does.
#include <rizid/rizid.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

#include "encoder_setup.h"
#include "file.h"
#include "options.h"
#include "picture.h"
#include "stream_writer.h"
#include "y4m_reader.h"

namespace rizid::host {
namespace {

// Submits `picture` and all after it, and gives their number. One buffer is enough, since
// EncodeFrame copies it.
int64_t submit_pictures(Picture& picture, Y4mReader& reader, IMPEGVideoEncoder& encoder,
                        const StreamWriter& writer) {
  int64_t count = 0;
  while (encoder.EncodeFrame(picture.data(), 0, 0, count++, 0, 0) == kResultOk) {
    if (writer.has_failed() || !reader.read(picture)) break;
  }
  return count;
}

void encode(const Options& options) {
  Y4mReader reader(File::open_for_reading(options.input));
  const EncoderPtr encoder = open_encoder(options, reader.format());
  Size aligned;
  encoder->GetAlignedPictureSize(&aligned.width, &aligned.height);
  Picture picture(reader.format().size, aligned);
  reader.read(picture);  // throws if there is none

  // Only now, so that wrong settings or an empty input leave an existing output file alone.
  StreamWriter writer(*encoder, File::open_for_writing(options.output),
                      reader.format().frame_rate.value());
  int64_t submitted = 0;
  std::exception_ptr input_failure;
  try {
    submitted = submit_pictures(picture, reader, *encoder, writer);
  } catch (const std::exception&) {
    input_failure = std::current_exception();  // the pictures before it still make a good stream
  }
  encoder->Flush();
  writer.finish();

  if (input_failure) std::rethrow_exception(input_failure);
  // An encoder that runs out of memory stops delivering.
  if (encoder->GetFramesDelivered(nullptr) != submitted) throw std::bad_alloc();
  std::fprintf(stderr, "%s\n", writer.summary().c_str());
}

int fail(const char* problem) {
  std::fprintf(stderr, "rizid-encode: %s\n", problem);
  return EXIT_FAILURE;
}

}  // namespace
}  // namespace rizid::host

int main(int argc, char** argv) {
  using namespace rizid::host;
  try {
    if (const auto options = parse_options(argc, argv)) encode(*options);
    return EXIT_SUCCESS;
  } catch (const char* allocation_failure) {  // how the library reports one
    return fail(allocation_failure);
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  } catch (const std::exception& error) {
    return fail(error.what());
  }
}
