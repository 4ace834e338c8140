// Margins that repeat the edge samples of a plane.
#pragma once

#include "records/plane.h"

namespace rizid {

// Lines or columns.
struct Span {
  int first;
  int end;  // one past the last

  int size() const { return end - first; }
};

struct Area {
  Span columns;
  Span lines;
};

inline Area padded_area(int width, int height, int margin) {
  return {{-margin, width + margin}, {-margin, height + margin}};
}

// Repeats the edge samples of `known`, of which `lines` have just been written, out to `padded`.
void extend_plane_borders(Plane plane, Span lines, const Area& known, const Area& padded);

}  // namespace rizid
