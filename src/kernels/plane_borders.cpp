/*
 * Widens freshly written lines sideways first, then copies the outermost ones up or down, so that
 * a plane can be padded in bands as it fills.
 */
#include "kernels/plane_borders.h"

#include <algorithm>

#include "kernels/block_copy.h"

namespace rizid {

void extend_plane_borders(Plane plane, Span lines, const Area& known, const Area& padded) {
  for (int y = lines.first; y < lines.end; ++y) {
    uint8_t* const row = plane.row(y);
    std::fill(row + padded.columns.first, row + known.columns.first, row[known.columns.first]);
    std::fill(row + known.columns.end, row + padded.columns.end, row[known.columns.end - 1]);
  }
  // Source stride 0 rereads one line for every row. That line already has its side margins, which
  // fills the corners too.
  const auto repeat_line = [&](int line, Span over) {
    copy_block_wxh(plane.at(padded.columns.first, over.first),
                   {&plane(padded.columns.first, line), 0}, padded.columns.size(), over.size());
  };
  if (lines.first == known.lines.first) repeat_line(lines.first, {padded.lines.first, lines.first});
  if (lines.end == known.lines.end) repeat_line(lines.end - 1, {lines.end, padded.lines.end});
}

}  // namespace rizid
