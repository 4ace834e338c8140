/*
 * Draws one frame of a simulated desktop and writes it as planar 4:2:0 samples. draw_screen()
 * paints back to front on a full-resolution canvas: the background, the open windows, the taskbar,
 * then the pointer. Nothing is kept between frames: positions, scrolling and typing are computed
 * from the frame number, and text comes from generators seeded by the clip's seed and the place of
 * the text. A frame can therefore be drawn on its own and in any order. The drawing functions
 * share the canvas's clip rectangle, which each stage sets before it paints.
 */
#include "screen_scene.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

#include "font.h"

namespace rizid::demo {
namespace {

// ---- Drawing ----

struct Colour {
  uint8_t y, cb, cr;
};

// Studio-range BT.709, in 8-bit fixed point.
constexpr Colour rgb(int r, int g, int b) {
  // The weights of Y add up to 220 and those of Cb and Cr to 0. White gives 16 + (56228 >> 8) =
  // 235, black gives 16, and greys have both chroma values at 128.
  return {static_cast<uint8_t>(16 + ((47 * r + 157 * g + 16 * b + 128) >> 8)),
          static_cast<uint8_t>(128 + ((-26 * r - 87 * g + 113 * b + 128) >> 8)),
          static_cast<uint8_t>(128 + ((112 * r - 102 * g - 10 * b + 128) >> 8))};
}

struct Rect {
  int x, y, width, height;

  int right() const { return x + width; }
  int bottom() const { return y + height; }
  Rect inset(int by) const { return {x + by, y + by, width - 2 * by, height - 2 * by}; }
  // Rectangles that do not meet give a width or height of 0, not a negative one, so filling the
  // result paints nothing. A rectangle whose own size is negative, as inset() can produce, also
  // ends up empty here.
  Rect intersect(const Rect& other) const {
    const int left = std::max(x, other.x), top = std::max(y, other.y);
    return {left, top, std::max(0, std::min(right(), other.right()) - left),
            std::max(0, std::min(bottom(), other.bottom()) - top)};
  }
};

// Glyphs are drawn with squares of `scale` samples, one column and three rows apart.
int text_advance(int scale) { return (kGlyphWidth + 1) * scale; }
// Counts the blank column after the last glyph too, so it equals the distance that Canvas::text()
// moves x.
int text_width(std::string_view text, int scale) {
  return static_cast<int>(text.size()) * text_advance(scale);
}

// Y, Cb and Cr at full resolution, of even size; everything drawn is clipped to `clip`.
class Canvas {
 public:
  // Rounding up to even sizes gives the last 2 x 2 chroma block of an odd picture real samples to
  // average. A width of 101 is drawn as 102; write_420() then emits 101 luma and 51 chroma
  // columns.
  Canvas(int width, int height)
      : bounds_{0, 0, (width + 1) & ~1, (height + 1) & ~1}, clip_(bounds_) {
    for (std::vector<uint8_t>& plane : planes_)
      plane.resize(size_t(bounds_.width) * bounds_.height);
  }

  Rect bounds() const { return bounds_; }
  // Replaces the previous clip instead of narrowing it. The intersection with the bounds is what
  // keeps fill() inside the planes.
  void set_clip(const Rect& clip) { clip_ = clip.intersect(bounds_); }

  void fill(const Rect& area, Colour colour) {
    const Rect visible = area.intersect(clip_);
    const uint8_t values[] = {colour.y, colour.cb, colour.cr};
    for (size_t component = 0; component < 3; ++component) {
      for (int y = visible.y; y < visible.bottom(); ++y) {
        std::fill_n(&planes_[component][size_t(y) * bounds_.width + visible.x], visible.width,
                    values[component]);
      }
    }
  }

  // Gives the x just after the text.
  int text(int x, int y, int scale, std::string_view text, Colour colour) {
    // The part of the text's box that can be seen, worked out before x starts to move.
    const Rect line = Rect{x, y, text_width(text, scale), kGlyphHeight * scale}.intersect(clip_);
    for (const char character : text) {
      const uint64_t bits = glyph_bits(character);
      // Glyphs that are blank or wholly outside the visible part are skipped to save time. Partly
      // visible ones are drawn, and fill() cuts them at the clip.
      if (bits != 0 && x + text_advance(scale) > line.x && x < line.right() && line.height > 0) {
        for (int row = 0; row < kGlyphHeight; ++row) {
          for (int column = 0; column < kGlyphWidth; ++column) {
            if (glyph_sample(bits, column, row)) {
              fill({x + column * scale, y + row * scale, scale, scale}, colour);
            }
          }
        }
      }
      // Skipped glyphs advance x as well, so the returned position does not depend on the clip.
      // Callers chain several pieces of text on it.
      x += text_advance(scale);
    }
    return x;
  }

  // Averages each 2 x 2 block of chroma.
  void write_420(int width, int height, std::string& samples) const {
    const int chroma_width = (width + 1) / 2, chroma_height = (height + 1) / 2;
    // The string is resized to one exact frame and then overwritten in full, so a caller can pass
    // the same one for each frame.
    samples.resize(size_t(width) * height + 2 * size_t(chroma_width) * chroma_height);
    char* out = samples.data();
    for (int y = 0; y < height; ++y) {
      out = std::copy_n(&planes_[0][size_t(y) * bounds_.width], width, out);
    }
    for (size_t component = 1; component < 3; ++component) {
      for (int y = 0; y < chroma_height; ++y) {
        // Chroma row y covers canvas rows 2y and 2y + 1. The sum is rounded to nearest: 1, 2, 2
        // and 2 give (7 + 2) >> 2 = 2.
        const uint8_t* const top = &planes_[component][size_t(2 * y) * bounds_.width];
        const uint8_t* const below = top + bounds_.width;
        for (int x = 0; x < 2 * chroma_width; x += 2) {
          *out++ = static_cast<char>((top[x] + top[x + 1] + below[x] + below[x + 1] + 2) >> 2);
        }
      }
    }
  }

 private:
  // The order matters: members are initialised as declared, and clip_ starts as a copy of bounds_.
  Rect bounds_, clip_;
  std::array<std::vector<uint8_t>, 3> planes_;
};

// ---- Words ----

// The same numbers for the same seed and place, whatever was drawn before. The operands of `+` are
// evaluated in no fixed order, so no expression below draws twice.
class Random {
 public:
  // `stream` keeps the users apart: 1 is the editor, 2 the terminal, 3 the document, 4 the
  // dialog's labels and 5 its chart. `index` is the line, block, row or bar, so a line keeps its
  // text while it scrolls.
  Random(uint32_t seed, uint32_t stream, uint32_t index)
      : state_(seed ^ stream * 0x85EBCA77u ^ index * 0xC2B2AE3Du) {}

  uint32_t next() {
    // The increment is odd, so the state passes through all 2^32 values before it repeats. The
    // shifts and multiplications below then scatter neighbouring states.
    uint32_t z = state_ += 0x9E3779B9u;
    z = (z ^ z >> 16) * 0x85EBCA6Bu;
    z = (z ^ z >> 13) * 0xC2B2AE35u;
    return z ^ z >> 16;
  }
  // `limit` must be above 0, since it is the divisor. The result is 0 to limit - 1, whereas
  // between() includes both of its ends.
  int below(int limit) { return static_cast<int>(next() % static_cast<uint32_t>(limit)); }
  int between(int low, int high) { return low + below(high - low + 1); }

 private:
  uint32_t state_;
};

// Letters about as often as in English text.
constexpr std::string_view kLetters = "eeeeettttaaaoooiiinnnssshhhrrrddlllccuummwwffggyyppbbvkjxqz";

std::string word(Random& random, int shortest, int longest) {
  // The length takes the first draw and each letter one more, so changing the range of lengths
  // changes whatever is drawn later from the same generator.
  std::string letters(random.between(shortest, longest), ' ');
  for (char& letter : letters) letter = kLetters[random.below(int(kLetters.size()))];
  return letters;
}

std::string number(Random& random, int below) { return std::to_string(random.below(below)); }

std::string words_to_width(Random& random, int characters) {
  // The first word is kept even if it is wider than `characters`; the clip then cuts it. With 12
  // characters, words of 5 and 5 letters take 11, and no further word fits, as it would need a
  // space and at least one letter.
  std::string line = word(random, 1, 9);
  for (;;) {
    const std::string next = word(random, 1, 9);
    if (int(line.size() + 1 + next.size()) > characters) return line;
    line += ' ' + next;
  }
}

// ---- Windows ----

enum class Content { kEditor, kTerminal, kDocument, kDialog };

// Positions and sizes are in thousandths of the desktop, the screen above the taskbar.
struct Drag {
  int start, end;  // frames
  int dx, dy;
};

struct WindowPlan {
  const char* title;
  Content content;
  int x, y, width, height;
  int opens;  // the first frame that shows it
  Drag drag;  // none when start == end
};

// The position in this table also selects the icon, its label and its colour in draw_desktop(),
// and the place of the icon that pointer_at() visits, so these must be changed together. At least
// one window has to open at frame 0, because draw_screen() takes the last of the open ones as
// active.
constexpr WindowPlan kWindows[] = {
    {"scene.cpp - Editor", Content::kEditor, 90, 40, 470, 640, 0, {40, 70, 140, 150}},
    {"Terminal", Content::kTerminal, 580, 30, 390, 430, 0, {128, 146, -120, 260}},
    {"Reading notes", Content::kDocument, 300, 160, 430, 700, 16, {96, 118, 220, -110}},
    {"Settings", Content::kDialog, 560, 520, 340, 420, 76, {0, 0, 0, 0}},
};
constexpr int kOpeningFrames = 8;  // a window grows from a quarter of its size

constexpr int kTitleHeight = 24;
constexpr int kTaskbarHeight = 32;
constexpr int kIconSize = 48;
constexpr int kIconSpacing = 90;

const Colour kDesktop = rgb(38, 84, 124), kTaskbar = rgb(32, 32, 36), kWhite = rgb(255, 255, 255),
             kBlack = rgb(0, 0, 0), kBorder = rgb(70, 70, 70), kTitleActive = rgb(52, 101, 164),
             kTitleIdle = rgb(150, 150, 156), kClose = rgb(200, 60, 50),
             kPaper = rgb(250, 250, 250), kInk = rgb(30, 30, 30), kPanel = rgb(236, 236, 236),
             kGrey = rgb(140, 140, 140);

// Where one is at `frame` on the way from `from` at `start` to `to` at `end`.
int between_frames(int from, int to, int frame, int start, int end) {
  // These two returns also cover start == end, so the division below has a divisor above 0.
  // Windows without a drag rely on this.
  if (frame <= start) return from;
  if (frame >= end) return to;
  return from + (to - from) * (frame - start) / (end - start);
}

struct Desktop {
  int width, height;

  Rect rect_of(const WindowPlan& plan, int frame) const {
    const Drag& drag = plan.drag;
    // The drag is added in thousandths before scaling. At a desktop width of 1920, a window 470
    // wide gets 470 * 1920 / 1000 = 902 samples.
    const Rect full = {
        (plan.x + between_frames(0, drag.dx, frame, drag.start, drag.end)) * width / 1000,
        (plan.y + between_frames(0, drag.dy, frame, drag.start, drag.end)) * height / 1000,
        plan.width * width / 1000, plan.height * height / 1000};
    // Counts from 1 on the frame the window opens to 8, where it stays. The size is (8 + 3 *
    // grown) / 32 of the full one: 11/32 at first and 32/32 from the eighth frame on.
    const int grown = std::min(frame - plan.opens + 1, kOpeningFrames);
    const int w = full.width * (kOpeningFrames + 3 * grown) / (4 * kOpeningFrames),
              h = full.height * (kOpeningFrames + 3 * grown) / (4 * kOpeningFrames);
    // Half of the missing size goes on each side, so the window grows around its centre.
    return {full.x + (full.width - w) / 2, full.y + (full.height - h) / 2, w, h};
  }

  // Where the pointer takes hold of the window's title bar.
  std::array<int, 2> grip(const WindowPlan& plan, int frame) const {
    // Taken from the rectangle at that frame, so the grip moves with the window. Both drag ends
    // lie after the opening, when the window has its full size.
    const Rect rect = rect_of(plan, frame);
    return {rect.x + 60, rect.y + kTitleHeight / 2};
  }

  Rect icon(int index) const { return {24, 24 + index * kIconSpacing, kIconSize, kIconSize}; }
};

// ---- What the windows show; `since` counts the frames since the window opened ----

// Draws a line of code from a template: $k a type, $n a number, $s a string, $i a name and @ a
// keyword as written. Returns the x after it.
int draw_statement(Canvas& canvas, int x, int y, Random& random) {
  static constexpr std::string_view kStatements[] = {"$k $i = $i($i, $n);",
                                                     "@if ($i < $n) {",
                                                     "$i.$i($s);",
                                                     "@return $i + $n;",
                                                     "@for ($k $i = 0; $i < $i; ++$i) {",
                                                     "}",
                                                     "$k $i = $s;",
                                                     "$i[$n] = $i * $i;",
                                                     "@while (!$i.$i()) {",
                                                     "$i = $i->$i;"};
  // The call below(5) further down depends on the number of entries here.
  static constexpr std::string_view kKeywords[] = {"int", "auto", "const", "bool", "float"};
  const Colour keyword = rgb(0, 0, 190), string = rgb(163, 21, 21), numeral = rgb(9, 134, 88);
  const std::string_view statement = kStatements[random.below(std::size(kStatements))];
  for (size_t at = 0; at < statement.size(); ++at) {
    const char mark = statement[at];
    if (mark == '$') {
      // The increment steps onto the letter after the `$`, and the loop then moves past it.
      switch (statement[++at]) {
        case 'k':
          x = canvas.text(x, y, 1, kKeywords[random.below(5)], keyword);
          break;
        case 'n':
          x = canvas.text(x, y, 1, number(random, 1000), numeral);
          break;
        case 's':
          x = canvas.text(x, y, 1, '"' + word(random, 3, 12) + '"', string);
          break;
        default:
          x = canvas.text(x, y, 1, word(random, 1, 10), kInk);
      }
    } else if (mark == '@') {
      // A keyword ends at a space or a bracket. In "@if ($i", `end` is 3, the text is "if", and
      // `at` becomes 2, so that the loop goes on with the space itself.
      const size_t end = statement.find_first_of(" (", at);
      x = canvas.text(x, y, 1, statement.substr(at + 1, end - at - 1), keyword);
      at = end - 1;
    } else {
      x = canvas.text(x, y, 1, statement.substr(at, 1), kInk);
    }
  }
  return x;
}

void draw_editor(Canvas& canvas, const Rect& area, int since, uint32_t seed) {
  constexpr int kLineHeight = 10, kGutterCharacters = 5;
  canvas.fill(area, kPaper);
  const int gutter = text_advance(1) * (kGutterCharacters + 1);
  canvas.fill({area.x, area.y, gutter, area.height}, kPanel);
  const int offset = 2 * since, caret_line = offset / kLineHeight + 6;
  for (int line = offset / kLineHeight, y = area.y + 2 - offset % kLineHeight; y < area.bottom();
       ++line, y += kLineHeight) {
    const std::string label = std::to_string(line + 1);
    canvas.text(area.x + gutter - text_width(label, 1) - 4, y, 1, label, kGrey);
    int x = area.x + gutter + 6;
    // The highlight has to be painted before the text of the line, or it would cover it.
    if (line == caret_line)
      canvas.fill({x - 2, y - 1, area.right() - x + 2, 9}, rgb(255, 248, 214));
    Random random(seed, 1, line);
    // Indents by 0 to 3 levels of two characters, 12 samples each.
    x += text_advance(1) * 2 * random.below(4);
    const int kind = random.below(12);
    if (kind == 0) continue;  // blank
    x = kind == 1 ? canvas.text(x, y, 1, "// " + words_to_width(random, random.between(12, 50)),
                                rgb(0, 128, 0))
                  : draw_statement(canvas, x, y, random);
    // The caret stands just after the text and blinks, 15 frames on and 15 off.
    if (line == caret_line && since / 15 % 2 == 0) canvas.fill({x + 1, y - 1, 1, 9}, kInk);
  }
}

// One line every three frames, the prompt's typed as it comes, with the view jumping up by a line.
void draw_terminal(Canvas& canvas, const Rect& area, int since, uint32_t seed) {
  constexpr int kScale = 2, kLineHeight = 20, kFramesPerLine = 3;
  const Colour text = rgb(200, 200, 200), prompt = rgb(90, 220, 90), path = rgb(90, 140, 240);
  canvas.fill(area, rgb(18, 18, 18));
  const int last = since / kFramesPerLine + 4, rows = std::max(1, (area.height - 8) / kLineHeight);
  const int columns = std::max(1, (area.width - 12) / text_advance(kScale));
  for (int line = std::max(0, last - rows + 1), y = area.y + 6; line <= last;
       ++line, y += kLineHeight) {
    Random random(seed, 2, line);
    int x = area.x + 6;
    if (line % 7 == 0) {
      x = canvas.text(x, y, kScale, "dev@box", prompt);
      x = canvas.text(x, y, kScale, ":~/" + word(random, 3, 7), path);
      x = canvas.text(x, y, kScale, "$ ", text);
      std::string command = word(random, 2, 5);
      command += " -" + word(random, 1, 2);
      command += ' ' + word(random, 3, 8);
      // The newest line shows a third, two thirds and then all of its command over its three
      // frames: 4, 8 and 12 of 12 characters. The whole command is generated first, so the letters
      // already typed do not change.
      if (line == last)
        command.resize(command.size() * (since % kFramesPerLine + 1) / kFramesPerLine);
      canvas.text(x, y, kScale, command, text);
    } else if (random.below(3) == 0) {
      std::string progress = "[";
      progress += std::to_string(line * 37 % 100);
      progress += "%] ";
      x = canvas.text(x, y, kScale, progress, prompt);
      canvas.text(x, y, kScale, words_to_width(random, columns - int(progress.size())), text);
    } else {
      std::string file = word(random, 3, 9);
      file += '/' + word(random, 3, 9);
      file += ".o  " + number(random, 100000);
      canvas.text(x, y, kScale, file + " bytes", text);
    }
  }
}

// Blocks of a heading and a paragraph, some with a figure, scrolled a wheel's notch at a time.
void draw_document(Canvas& canvas, const Rect& area, int layout_width, int since, uint32_t seed) {
  constexpr int kMargin = 16, kHeading = 36, kBody = 20, kBodyLines = 7, kGap = 16;
  constexpr int kBlock = kHeading + kBodyLines * kBody + kGap;
  const Colour heading = rgb(20, 40, 90), body = rgb(40, 40, 40);
  canvas.fill(area, rgb(255, 255, 255));
  // Each notch moves 60 samples in 5 frames of 12 and then rests for 11. After 18 frames the
  // offset is 60 + 2 * 12 = 84, and from 21 to 32 it stays at 120.
  const int offset = since / 16 * 60 + std::min(since % 16, 5) * 12;
  // Uses the width of the fully grown window, not that of `area`. Otherwise the lines would break
  // differently on each frame while the window opens.
  const int columns = std::max(1, (layout_width - 2 * kMargin) / text_advance(2));
  for (int block = offset / kBlock, top = area.y + 8 - offset % kBlock; top < area.bottom();
       ++block, top += kBlock) {
    Random random(seed, 3, block);
    std::string title = std::to_string(block + 1) + ". " + word(random, 4, 9);
    // Makes the first letter of the title a capital. It is two places after the full stop, and
    // word() gives lower-case letters, so subtracting the distance between the cases is enough.
    title[title.find('.') + 2] -= 'a' - 'A';
    title += ' ' + word(random, 2, 8);
    canvas.text(area.x + kMargin, top, 3, title, heading);
    const bool figure = block % 3 == 2;
    for (int line = 0; line < kBodyLines; ++line) {
      const int y = top + kHeading + line * kBody;
      if (figure && line >= 2) {
        if (line == 2) {
          const Rect frame = {area.x + kMargin, y, layout_width / 2, (kBodyLines - 2) * kBody - 6};
          canvas.fill(frame, rgb(220, 232, 242));
          canvas.fill({frame.x + 12, frame.bottom() - 30, frame.width / 3, 24}, rgb(120, 170, 90));
          canvas.fill({frame.x + frame.width / 2, frame.y + 14, frame.width / 3, frame.height / 2},
                      rgb(230, 150, 60));
        }
        continue;
      }
      // The last line of a paragraph is shorter, as it would be in running text.
      const int length = line == kBodyLines - 1 ? columns * 3 / 5 : columns;
      canvas.text(area.x + kMargin, y, 2, words_to_width(random, length), body);
    }
  }
}

void draw_dialog(Canvas& canvas, const Rect& area, int since, uint32_t seed) {
  const Colour accent = kTitleActive;
  canvas.fill(area, kPanel);
  const int x = area.x + 16;
  canvas.text(x, area.y + 12, 4, "Settings", kInk);
  for (int row = 0; row < 4; ++row) {
    Random random(seed, 4, row);
    const int y = area.y + 60 + row * 28;
    canvas.fill({x, y - 1, 16, 16}, kGrey);
    canvas.fill({x + 1, y, 14, 14}, kWhite);
    // Each box changes every 25 frames, shifted by 20 frames from row to row. When the dialog
    // opens, rows 0, 1 and 3 are ticked and row 2 is not.
    if ((since + 20 * row) / 25 % 2 == 0) canvas.fill({x + 4, y + 3, 8, 8}, accent);
    std::string label = word(random, 4, 8);
    label += ' ' + word(random, 2, 7);
    canvas.text(x + 26, y, 2, label, kInk);
  }
  const int bar_y = area.y + 180, bar_width = std::max(0, area.width - 110);
  // The progress bar is full after 50 frames and stays so.
  const int percent = std::min(100, since * 2);
  canvas.fill({x, bar_y, bar_width, 14}, rgb(200, 200, 200));
  canvas.fill({x, bar_y, bar_width * percent / 100, 14}, rgb(60, 170, 80));
  canvas.text(x + bar_width + 10, bar_y, 2, std::to_string(percent) + "%", kInk);
  // While the window is still small there may be no room for the chart. `tallest` is then 0 or
  // less, and the bars get height 0 instead of a reversed range.
  const int chart_bottom = area.bottom() - 56, tallest = chart_bottom - bar_y - 30;
  for (int bar = 0; bar < 10; ++bar) {
    // The heights change every 8 frames. The factor 1000 gives the bars separate indices for the
    // first 8000 frames that the dialog is open.
    Random random(seed, 5, bar * 1000 + since / 8);
    const int height = tallest > 0 ? random.between(tallest / 5, tallest) : 0;
    canvas.fill({x + bar * 24, chart_bottom - height, 18, height},
                bar % 2 ? rgb(230, 150, 60) : accent);
  }
  const Rect apply = {area.right() - 104, area.bottom() - 40, 88, 28};
  const Rect cancel = {apply.x - 100, apply.y, 88, 28};
  canvas.fill(cancel, rgb(210, 210, 214));
  canvas.text(cancel.x + 8, cancel.y + 7, 2, "Cancel", kInk);
  canvas.fill(apply, accent);
  canvas.text(apply.x + 14, apply.y + 7, 2, "Apply", kWhite);
}

void draw_window(Canvas& canvas, const WindowPlan& plan, const Rect& rect, int layout_width,
                 bool active, int since, uint32_t seed) {
  // The clip shrinks in three steps: the frame, the inside of the border, and the area below the
  // title bar. The content functions may therefore draw past their area, as long lines and cut
  // rows do, without touching the rest of the window.
  canvas.set_clip(rect);
  canvas.fill(rect, kBorder);
  const Rect inner = rect.inset(1);
  canvas.set_clip(inner);
  const Rect title = {inner.x, inner.y, inner.width, kTitleHeight};
  canvas.fill(title, active ? kTitleActive : kTitleIdle);
  canvas.text(title.x + 8, title.y + 5, 2, plan.title, kWhite);
  const Rect close = {title.right() - 22, title.y + 3, 18, 18};
  canvas.fill(close, kClose);
  canvas.text(close.x + 4, close.y + 2, 2, "x", kWhite);
  const Rect area = {inner.x, title.bottom(), inner.width, inner.height - kTitleHeight};
  canvas.set_clip(area);
  switch (plan.content) {
    case Content::kEditor:
      draw_editor(canvas, area, since, seed);
      break;
    case Content::kTerminal:
      draw_terminal(canvas, area, since, seed);
      break;
    case Content::kDocument:
      draw_document(canvas, area, layout_width, since, seed);
      break;
    case Content::kDialog:
      draw_dialog(canvas, area, since, seed);
      break;
  }
}

// ---- The desktop around the windows ----

void draw_desktop(Canvas& canvas, const Desktop& desktop) {
  // Covers the whole canvas, taskbar included, so nothing else has to clear it.
  canvas.set_clip(canvas.bounds());
  canvas.fill(canvas.bounds(), kDesktop);
  static constexpr const char* kLabels[] = {"editor", "terminal", "notes", "settings"};
  static const Colour kIconColours[] = {rgb(240, 200, 80), rgb(60, 60, 60), rgb(250, 250, 250),
                                        rgb(150, 150, 160)};
  for (int index = 0; index < 4; ++index) {
    const Rect icon = desktop.icon(index);
    canvas.fill(icon, kIconColours[index]);
    canvas.fill(icon.inset(12), kDesktop);
    canvas.text(icon.x + (icon.width - text_width(kLabels[index], 1)) / 2, icon.bottom() + 6, 1,
                kLabels[index], kWhite);
  }
}

void draw_taskbar(Canvas& canvas, const std::vector<int>& open, int active, int frame) {
  const Rect screen = canvas.bounds();
  const Rect bar = {0, screen.height - kTaskbarHeight, screen.width, kTaskbarHeight};
  canvas.set_clip(bar);
  canvas.fill(bar, kTaskbar);
  canvas.fill({bar.x + 6, bar.y + 6, 20, 20}, kTitleActive);
  // `open` is in the order of kWindows, not front to back, so a button keeps its place when its
  // window is raised.
  for (int slot = 0; slot < int(open.size()); ++slot) {
    const int window = open[slot];
    const Rect button = {40 + slot * 170, bar.y + 3, 164, kTaskbarHeight - 6};
    canvas.fill(button, window == active ? rgb(90, 90, 104) : rgb(62, 62, 70));
    // Cuts a long title at the edge of its button. The clip must go back to the whole bar before
    // the next button is filled.
    canvas.set_clip(button.intersect(bar));
    canvas.text(button.x + 8, button.y + 9, 1, kWindows[window].title, rgb(230, 230, 230));
    canvas.set_clip(bar);
  }
  // The clock starts at 14:07:41 and gains a second every 30 frames: at frame 600 there are 461 +
  // 20 = 481 seconds, shown as 14:08:01.
  const int seconds = 7 * 60 + 41 + frame / 30;
  char clock[16];
  std::snprintf(clock, sizeof clock, "14:%02d:%02d", seconds / 60 % 60, seconds % 60);
  canvas.text(bar.right() - text_width(clock, 2) - 12, bar.y + 9, 2, clock, rgb(230, 230, 230));
}

// The pointer goes from place to place in straight lines: to an icon, where it waits for the window
// to open, and to a title bar, which it then drags along.
std::array<int, 2> pointer_at(const Desktop& desktop, int frame) {
  struct Stop {
    int frame, x, y;
  };
  std::vector<Stop> stops = {{0, desktop.width / 2, desktop.height / 2}};
  for (int window = 0; window < int(std::size(kWindows)); ++window) {
    const WindowPlan& plan = kWindows[window];
    if (plan.opens > 0) {
      const Rect icon = desktop.icon(window);
      const int x = icon.x + icon.width / 2, y = icon.y + icon.height / 2;
      // Two stops at the same place make the pointer rest on the icon for three frames before the
      // window opens.
      stops.push_back({plan.opens - 3, x, y});
      stops.push_back({plan.opens, x, y});
    }
    if (plan.drag.end > plan.drag.start) {
      const auto [x0, y0] = desktop.grip(plan, plan.drag.start);
      const auto [x1, y1] = desktop.grip(plan, plan.drag.end);
      // Window and pointer both move evenly between these two frames, so the pointer stays on the
      // title bar, give or take the rounding.
      stops.push_back({plan.drag.start, x0, y0});
      stops.push_back({plan.drag.end, x1, y1});
    }
  }
  // The stops were added window by window, and the search below needs them by time. Their frames
  // all differ in the present table, so the order is settled without a stable sort.
  std::sort(stops.begin(), stops.end(),
            [](const Stop& a, const Stop& b) { return a.frame < b.frame; });
  // Finds the first stop at or after `frame`, starting from 1 so that there is one before it.
  // Frame 55 lies between the stops at 40 and 70, so the pointer is halfway; after the last stop
  // it stays there.
  size_t next = 1;
  while (next < stops.size() && stops[next].frame < frame) ++next;
  if (next == stops.size()) return {stops.back().x, stops.back().y};
  const Stop &from = stops[next - 1], &to = stops[next];
  return {between_frames(from.x, to.x, frame, from.frame, to.frame),
          between_frames(from.y, to.y, frame, from.frame, to.frame)};
}

void draw_pointer(Canvas& canvas, int x, int y) {
  static constexpr std::string_view kArrow[] = {
      "b",         "bb",        "bwb",        "bwwb",        "bwwwb",        "bwwwwb",   "bwwwwwb",
      "bwwwwwwb",  "bwwwwwwwb", "bwwwwwwwwb", "bwwwwwwwwwb", "bwwwwwwbbbbb", "bwwwbwwb", "bwwbbwwb",
      "bwb  bwwb", "bb   bwwb", "b     bwwb", "      bwwb",  "       bb"};
  // The pointer may lie over windows and the taskbar alike, so the clip is opened to the whole
  // canvas. Its tip is at (x, y), and blanks in the pattern leave the picture as it is.
  canvas.set_clip(canvas.bounds());
  for (int row = 0; row < int(std::size(kArrow)); ++row) {
    for (int column = 0; column < int(kArrow[row].size()); ++column) {
      const char mark = kArrow[row][column];
      if (mark != ' ') canvas.fill({x + column, y + row, 1, 1}, mark == 'b' ? kBlack : kWhite);
    }
  }
}

}  // namespace

void draw_screen(const ScreenClip& clip, int frame, std::string& samples) {
  Canvas canvas(clip.width, clip.height);
  const Desktop desktop = {canvas.bounds().width, canvas.bounds().height - kTaskbarHeight};
  draw_desktop(canvas, desktop);

  // Back to front: a window comes to the front when it opens and when it is dragged.
  std::vector<int> open, order;
  for (int window = 0; window < int(std::size(kWindows)); ++window) {
    if (kWindows[window].opens <= frame) open.push_back(window);
  }
  // The frame at which a window last came to the front. At frame 100 these are 40, 0, 96 and 76 in
  // table order, so from back to front come the terminal, the editor, the settings and the notes.
  const auto raised = [frame](int window) {
    const WindowPlan& plan = kWindows[window];
    return plan.drag.end > plan.drag.start && plan.drag.start <= frame ? plan.drag.start
                                                                       : plan.opens;
  };
  order = open;
  // Stable, because the first two windows both open at frame 0: the tie keeps the table's order
  // and puts the terminal in front.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return raised(a) < raised(b); });
  for (const int window : order) {
    const WindowPlan& plan = kWindows[window];
    // The width passed for the layout is that of the full-grown window less its border of 1 on
    // each side.
    draw_window(canvas, plan, desktop.rect_of(plan, frame), plan.width * desktop.width / 1000 - 2,
                window == order.back(), frame - plan.opens, clip.seed);
  }
  // Drawn after the windows, so that it covers any that reach below the desktop.
  draw_taskbar(canvas, open, order.back(), frame);
  const auto [x, y] = pointer_at(desktop, frame);
  draw_pointer(canvas, x, y);
  canvas.write_420(clip.width, clip.height, samples);
}

}  // namespace rizid::demo
