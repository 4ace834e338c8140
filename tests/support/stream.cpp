/*
 * Joins recorded streams and checks a decoder's output against the encoder's own pictures. The
 * comparison first works out which pictures must come out and in what order, then goes through
 * them in coding order and reports the first difference.
 */
#include "support/stream.h"

#include <algorithm>
#include <sstream>

namespace rizid::test {
namespace {

// Drops pictures shown before the first coded one: for display numbers 2, 0, 1, 5 it returns 2 and
// 5. The pointers lead into `stream`, which must stay unchanged while they are in use.
std::vector<const CodedPicture*> in_output_order(const Stream& stream) {
  std::vector<const CodedPicture*> pictures;
  for (const CodedPicture& picture : stream) {
    if (picture.display_number >= stream.front().display_number) pictures.push_back(&picture);
  }
  std::sort(pictures.begin(), pictures.end(),
            [](auto* a, auto* b) { return a->display_number < b->display_number; });
  return pictures;
}

}  // namespace

Bytes bytes_of(const Stream& stream) {
  Bytes bytes;
  for (const CodedPicture& picture : stream) {
    bytes.insert(bytes.end(), picture.access_unit.begin(), picture.access_unit.end());
  }
  return bytes;
}

void append_stream(Stream& stream, const Stream& more) {
  // Taken before the stream grows. After 7 pictures, number 0 of the later encode becomes 7, which
  // assumes that the display numbers so far are 0 to 6.
  const int offset = static_cast<int>(stream.size());
  for (const CodedPicture& picture : more) stream.emplace_back(picture).display_number += offset;
}

Fault compare_output(const Stream& stream, std::span<const Picture> decoded) {
  const std::vector<const CodedPicture*> expected = in_output_order(stream);
  std::ostringstream text;
  // Equal counts also keep the indexing of `decoded` below in range.
  if (decoded.size() != expected.size()) {
    text << decoded.size() << " pictures came out in place of " << expected.size();
    return text.str();
  }
  // In coding order, so that a fault is reported where it arises and not where it has spread to.
  for (const CodedPicture& picture : stream) {
    const size_t index = std::find(expected.begin(), expected.end(), &picture) - expected.begin();
    // Not found by address, so it is one of the dropped leading pictures.
    if (index == expected.size()) continue;
    if (const Fault fault = compare_pictures(picture.output, decoded[index])) {
      text << "picture " << picture.display_number << " ("
           << "BPI"[static_cast<int>(picture.type)] << ", coding number "
           << &picture - stream.data() << "): " << *fault;
      return text.str();
    }
  }
  return {};
}

}  // namespace rizid::test
