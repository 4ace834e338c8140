#include "bitstream/reference_picture_set.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

namespace rizid {
namespace {

using Entry = StRefPicSet::Entry;

// A prediction spends two zero bits on each picture that it drops. Many of them save nothing, and
// put an emulation prevention byte into the slice header, which libde265 wrongly takes off the
// entry points.
constexpr int kMaxSurplusPictures = 5;

// What a prediction can draw on: the pictures of a set, and that set's own picture at delta 0.
struct Points {
  int count = 0;
  std::array<int, StRefPicSet::kMaxPictures + 1> delta_poc{};
  std::array<int, StRefPicSet::kMaxPictures + 1> entry{};  // the position in `entries`

  void add(int delta, int position) {
    delta_poc[count] = delta;
    entry[count++] = position;
  }
};

// In rising POC order.
Points rps_list_delta_pocs(const StRefPicSet& set) {
  Points points;
  for (int i = set.num_negative_pics - 1; i >= 0; --i) points.add(set.delta_poc[i], i);
  points.add(0, set.num_delta_pocs());
  for (int i = set.num_negative_pics; i < set.num_delta_pocs(); ++i) {
    points.add(set.delta_poc[i], i);
  }
  return points;
}

bool same_pictures(const StRefPicSet& a, const StRefPicSet& b) {
  const int count = a.num_delta_pocs();
  return count == b.num_delta_pocs() &&
         std::equal(a.delta_poc.begin(), a.delta_poc.begin() + count, b.delta_poc.begin()) &&
         std::equal(a.used_by_curr_pic.begin(), a.used_by_curr_pic.begin() + count,
                    b.used_by_curr_pic.begin());
}

Entry entry_for(const StRefPicSet& wanted, int delta_poc) {
  for (int i = 0; i < wanted.num_delta_pocs(); ++i) {
    if (wanted.delta_poc[i] != delta_poc) continue;
    return wanted.used_by_curr_pic[i] ? Entry::kUsed : Entry::kKeptUnused;
  }
  return Entry::kDropped;
}

// Keeps the points that `set.delta_rps` moves onto a wanted picture, in the order of the syntax.
void rps_reorder_flags(StRefPicSet& set, const Points& points, const StRefPicSet& wanted) {
  for (int i = 0; i < points.count; ++i) {
    set.entries[points.entry[i]] = entry_for(wanted, points.delta_poc[i] + set.delta_rps);
  }
}

// Lays each point of `reference` in turn onto the earliest wanted picture, until the others fit.
std::optional<StRefPicSet> rps_derive_inter_prediction(const StRefPicSet& wanted,
                                                       const StRefPicSet& reference) {
  const Points points = rps_list_delta_pocs(reference);
  const int earliest = wanted.delta_poc[std::max(wanted.num_negative_pics - 1, 0)];
  for (int start = 0; start < points.count; ++start) {
    StRefPicSet set;
    set.inter_ref_pic_set_prediction_flag = true;
    set.delta_rps = earliest - points.delta_poc[start];
    if (set.delta_rps == 0 || std::abs(set.delta_rps) > kMaxDeltaPocStep) continue;
    rps_reorder_flags(set, points, wanted);
    derive_predicted_pictures(set, reference);
    if (same_pictures(set, wanted)) return set;
  }
  return std::nullopt;
}

}  // namespace

int predicted_delta_poc(const StRefPicSet& set, const StRefPicSet& reference, int entry) {
  return set.delta_rps + (entry < reference.num_delta_pocs() ? reference.delta_poc[entry] : 0);
}

void derive_predicted_pictures(StRefPicSet& set, const StRefPicSet& reference) {
  const Points points = rps_list_delta_pocs(reference);
  int count = 0;
  const auto take_if_on_side = [&](int point, int sign) {
    const int delta_poc = points.delta_poc[point] + set.delta_rps;
    const Entry entry = set.entries[points.entry[point]];
    if (delta_poc * sign <= 0 || entry == Entry::kDropped) return;
    set.delta_poc[count] = delta_poc;
    set.used_by_curr_pic[count++] = entry == Entry::kUsed;
  };

  for (int point = points.count - 1; point >= 0; --point) take_if_on_side(point, -1);
  set.num_negative_pics = count;
  for (int point = 0; point < points.count; ++point) take_if_on_side(point, 1);
  set.num_positive_pics = count - set.num_negative_pics;
  set.ref_num_delta_pocs = reference.num_delta_pocs();
}

SliceRps choose_slice_rps(const SequenceParameterSet& sps, const StRefPicSet& wanted) {
  const int set_count = sps.num_short_term_ref_pic_sets;
  for (int i = 0; i < set_count; ++i) {
    if (!same_pictures(sps.st_ref_pic_sets[i], wanted)) continue;
    return {
        .set = wanted, .short_term_ref_pic_set_sps_flag = true, .short_term_ref_pic_set_idx = i};
  }

  // A single picture is sent about as cheaply as it is predicted.
  if (wanted.num_delta_pocs() < 2) return {.set = wanted};
  for (int i = 0; i < set_count; ++i) {
    const StRefPicSet& reference = sps.st_ref_pic_sets[i];
    const int surplus = reference.num_delta_pocs() - wanted.num_delta_pocs();
    if (surplus < 0 || surplus > kMaxSurplusPictures) continue;
    if (std::optional<StRefPicSet> predicted = rps_derive_inter_prediction(wanted, reference)) {
      predicted->delta_idx = set_count - i;
      return {.set = *predicted};
    }
  }
  return {.set = wanted};
}

}  // namespace rizid
