#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "records/slice_type.h"
#include "rizid/rizid.h"

namespace rizid {

// The picture types in display order, read cyclically.
class GopPattern {
 public:
  // Nothing unless `text` is 1 to 399 of 'I', 'P' and 'B' with at least one 'I'.
  static constexpr std::optional<GopPattern> parse(std::string_view text) {
    if (text.size() >= kGopPatternCapacity || text.find('I') == text.npos ||
        text.find_first_not_of("IPB") != text.npos) {
      return std::nullopt;
    }
    return GopPattern(text);
  }

  constexpr std::string_view text() const { return {letters_.data(), size_t(length_)}; }
  constexpr int length() const { return length_; }
  constexpr bool intra_only() const { return text().find_first_not_of('I') == text().npos; }
  // A run at the end of the pattern joins the one at its start.
  constexpr int longest_b_run() const { return longest_b_run_; }

  constexpr SliceType type_at(int64_t display_number) const {
    const char letter = letters_[display_number % length_];
    return letter == 'I' ? SliceType::kI : letter == 'P' ? SliceType::kP : SliceType::kB;
  }

 private:
  constexpr explicit GopPattern(std::string_view valid) : length_(static_cast<int>(valid.size())) {
    std::copy(valid.begin(), valid.end(), letters_.begin());
    for (int n = 0, run = 0; n < 2 * length_; ++n) {
      run = type_at(n) == SliceType::kB ? run + 1 : 0;
      longest_b_run_ = std::max(longest_b_run_, run);
    }
  }

  std::array<char, kGopPatternCapacity> letters_{};
  int length_;
  int longest_b_run_ = 0;
};

inline constexpr GopPattern kDefaultGopPattern = *GopPattern::parse("IBBPBBPBBPBBPBB");

}  // namespace rizid
