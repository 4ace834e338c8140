/*
 * Turns a display aspect ratio into the sample aspect ratio of the VUI, and checks a VUI by the
 * opposite path. Deriving looks for a customary shape, then for the picture size in that shape's
 * list, and falls back on a fraction written with kExtendedSar. Checking finds the fraction that
 * the VUI names and multiplies it by the picture's proportions. Both rest on kDisplayShapes, so a
 * change there can alter what is written as well as what is accepted.
 */
#include "bitstream/aspect_ratio.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>
#include <optional>
#include <span>

#include "rizid/rizid.h"

namespace rizid {
namespace {

constexpr int kMaxSarTerm = 65535;

struct Ratio {
  int width;
  int height;
};

// The sample aspect ratios of aspect_ratio_idc 1 to 16.
constexpr Ratio kTabulatedSars[] = {{1, 1},    {12, 11}, {10, 11}, {16, 11}, {40, 33}, {24, 11},
                                    {20, 11},  {32, 11}, {80, 33}, {18, 11}, {15, 11}, {64, 33},
                                    {160, 99}, {4, 3},   {3, 2},   {2, 1}};

// A picture size and the aspect_ratio_idc it gets, which counts from 1 into kTabulatedSars.
struct FrameFormat {
  int width;
  int height;
  int aspect_ratio_idc;
};

// These need not be exact for the full width: 720x576 would need 16:15 to give 4:3, but gets 2,
// which is 12:11, as 704 of its samples then make up 4:3.
constexpr FrameFormat kFormats4By3[] = {{640, 480, 1}, {720, 576, 2},  {352, 288, 2}, {720, 480, 3},
                                        {352, 240, 3}, {528, 576, 4},  {528, 480, 5}, {352, 576, 6},
                                        {352, 480, 7}, {480, 576, 10}, {480, 480, 11}};

constexpr FrameFormat kFormats16By9[] = {
    {7680, 4320, 1}, {3840, 2160, 1}, {1280, 720, 1},   {1920, 1080, 1},  {720, 576, 4},
    {720, 480, 5},   {480, 576, 6},   {480, 480, 7},    {352, 576, 8},    {352, 480, 9},
    {528, 576, 12},  {528, 480, 13},  {1440, 1080, 14}, {1280, 1080, 15}, {960, 1080, 16}};

// A customary display ratio, and the values that are taken to mean it.
struct DisplayShape {
  // Both ends count, so a shape with equal ends takes just that one float value.
  float lowest;
  float highest;
  Ratio ratio;
  std::span<const FrameFormat> formats;
};

constexpr DisplayShape kDisplayShapes[] = {
    {0.8f, 0.8f, {4, 5}, {}},
    {1.0f, 1.0f, {1, 1}, {}},
    {1.33f, 1.34f, {4, 3}, kFormats4By3},
    {1.77f, 1.78f, {16, 9}, kFormats16By9},
    {2.0f, 2.0f, {2, 1}, {}},
    {2.33f, 2.40f, {64, 27}, {}},
    {2.66f, 2.67f, {8, 3}, {}},
    {3.55f, 3.56f, {32, 9}, {}},
};

const DisplayShape* find_display_shape(float display_aspect_ratio) {
  for (const DisplayShape& shape : kDisplayShapes) {
    if (display_aspect_ratio >= shape.lowest && display_aspect_ratio <= shape.highest) {
      return &shape;
    }
  }
  return nullptr;
}

// 0 for a size that the shape does not list.
int tabulated_idc(const DisplayShape& shape, int width, int height) {
  for (const FrameFormat& format : shape.formats) {
    if (format.width == width && format.height == height) return format.aspect_ratio_idc;
  }
  return 0;
}

// The display ratio times height over width, in lowest terms: 4:3 at 704x576 gives 2304:2112,
// which is 12:11. Empty if a term is not positive or is still above kMaxSarTerm once reduced.
std::optional<Ratio> exact_sar(Ratio display, int width, int height) {
  const int64_t sar_width = int64_t{display.width} * height;
  const int64_t sar_height = int64_t{display.height} * width;
  if (sar_width <= 0 || sar_height <= 0) return std::nullopt;
  const int64_t divisor = std::gcd(sar_width, sar_height);
  if (std::max(sar_width, sar_height) / divisor > kMaxSarTerm) return std::nullopt;
  return Ratio{static_cast<int>(sar_width / divisor), static_cast<int>(sar_height / divisor)};
}

// Not finite when the denominator is 0.
float quotient(int64_t numerator, int64_t denominator) {
  return static_cast<float>(numerator) / static_cast<float>(denominator);
}

// The fraction with the smallest terms that comes within 0.00001.
Ratio approximate_sar(float display_aspect_ratio, int width, int height) {
  const auto wanted =
      static_cast<float>(static_cast<double>(height) / width * display_aspect_ratio);
  Ratio sar{1, 1};
  // Raises the numerator when too low and the denominator when too high: for 1.5 it goes through
  // 1:1, 2:1, 2:2 and 3:2. The bound ends the search for a ratio that is not met, with the terms
  // reached so far.
  while (sar.width < kMaxSarTerm && sar.height < kMaxSarTerm) {
    const float reached = quotient(sar.width, sar.height);
    if (std::abs(wanted - reached) < 0.00001) break;
    ++(reached > wanted ? sar.height : sar.width);
  }
  return sar;
}

// Empty for an idc that names no ratio, 0 among them.
std::optional<Ratio> signalled_sar(const VuiParameters& vui) {
  const int idc = vui.aspect_ratio_idc;
  if (idc == kExtendedSar) return Ratio{vui.sar_width, vui.sar_height};
  if (idc >= 1 && idc <= std::ssize(kTabulatedSars)) return kTabulatedSars[idc - 1];
  return std::nullopt;
}

float display_ratio(Ratio sar, int width, int height) {
  return quotient(int64_t{width} * sar.width, int64_t{height} * sar.height);
}

// Standard-definition pictures include horizontal overscan: 704 of 720 samples fill the display,
// and the pictures of 480 samples are those scaled down.
std::optional<float> display_ratio_without_overscan(int idc, Ratio sar, int width, int height) {
  if (width != 480 && width != 720) return std::nullopt;
  if ((idc >= 2 && idc <= 5) || idc == kExtendedSar) {
    return display_ratio(sar, width == 720 ? 704 : width, height);
  }
  // A width of 480 is matched by its listed idc: 480x576 is 4:3 with 10 and 16:9 with 6. An
  // unlisted size gives 0, which idc cannot be once signalled_sar() has accepted it.
  for (const DisplayShape& shape : kDisplayShapes) {
    if (width == 480 && tabulated_idc(shape, width, height) == idc) {
      return quotient(shape.ratio.width, shape.ratio.height);
    }
  }
  return std::nullopt;
}

}  // namespace

void derive_vui_sample_aspect_ratio(SequenceParameterSet& sps, float display_aspect_ratio,
                                    int even_width, int even_height) {
  sps.vui_parameters_present_flag = display_aspect_ratio > 0;
  if (!sps.vui_parameters_present_flag) return;

  const DisplayShape* shape = find_display_shape(display_aspect_ratio);
  VuiParameters& vui = sps.vui;
  vui.aspect_ratio_info_present_flag = true;
  vui.aspect_ratio_idc = shape ? tabulated_idc(*shape, even_width, even_height) : 0;
  if (vui.aspect_ratio_idc != 0) return;

  const std::optional<Ratio> sar =
      shape ? exact_sar(shape->ratio, even_width, even_height)
            : approximate_sar(display_aspect_ratio, even_width, even_height);
  // The idc stays 0 here, which signalled_sar() reads as no ratio.
  if (!sar) return;
  vui.aspect_ratio_idc = kExtendedSar;
  vui.sar_width = sar->width;
  vui.sar_height = sar->height;
}

uint32_t check_sample_aspect_ratio(const VuiParameters& vui, bool required, int width, int height,
                                   float display_aspect_ratio) {
  if (!vui.aspect_ratio_info_present_flag) return required ? kReasonSpsAspectRatio : kReasonNone;
  const std::optional<Ratio> sar = signalled_sar(vui);
  if (!sar) return kReasonSpsAspectRatio;

  const auto fits = [&](std::optional<float> ratio) {
    // A zero sar_height makes the ratio infinite or NaN, which fails this comparison.
    return ratio && std::abs(*ratio - display_aspect_ratio) <= 0.005;
  };
  // 720x576 with idc 2 comes to 1.364 over its full width and fits 4:3 only by the second try,
  // which gives 1.333.
  return fits(display_ratio(*sar, width, height)) ||
                 fits(display_ratio_without_overscan(vui.aspect_ratio_idc, *sar, width, height))
             ? kReasonNone
             : kReasonSpsAspectRatio;
}

}  // namespace rizid
