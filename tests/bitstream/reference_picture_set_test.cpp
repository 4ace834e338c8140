/*
 * Checks how a short-term reference picture set is derived and how it is sent in a slice header:
 * as an index into the SPS sets, as a prediction from one of them, or as an explicit list.
 * choose_slice_rps picks the form, decoded rebuilds the pictures from it as a decoder would, and
 * pictures_of supplies the map to compare with. Two tests pin worked cases and the last sends
 * random sets down the same path.
 */
#include "bitstream/reference_picture_set.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "bitstream/sample_sets.h"

namespace rizid {
namespace {

using enum StRefPicSet::Entry;

using Pictures = std::map<int, bool>;  // delta POC: used

Pictures pictures_of(const StRefPicSet& set) {
  Pictures pictures;
  for (int i = 0; i < set.num_delta_pocs(); ++i) {
    pictures[set.delta_poc[i]] = set.used_by_curr_pic[i];
  }
  return pictures;
}

// What a decoder makes of the elements that a slice header sends.
Pictures decoded(const SequenceParameterSet& sps, const SliceRps& rps) {
  if (rps.short_term_ref_pic_set_sps_flag) {
    return pictures_of(sps.st_ref_pic_sets[rps.short_term_ref_pic_set_idx]);
  }
  const StRefPicSet& set = rps.set;
  if (!set.inter_ref_pic_set_prediction_flag) return pictures_of(set);

  // delta_idx counts back from the end of the SPS list: with 4 sets, 3 means set 1.
  const StRefPicSet& from = sps.st_ref_pic_sets[sps.num_short_term_ref_pic_sets - set.delta_idx];
  EXPECT_NE(set.delta_rps, 0);
  EXPECT_EQ(set.ref_num_delta_pocs, from.num_delta_pocs());
  Pictures pictures;
  // There is one entry more than the source set has pictures. The last has no delta POC of its own
  // and lands on delta_rps itself.
  for (int i = 0; i <= from.num_delta_pocs(); ++i) {
    const int delta_poc = set.delta_rps + (i < from.num_delta_pocs() ? from.delta_poc[i] : 0);
    if (set.entries[i] != kDropped) pictures[delta_poc] = set.entries[i] == kUsed;
  }
  return pictures;
}

StRefPicSet random_set(std::mt19937& random, int most_per_side) {
  StRefPicSet set;
  set.num_negative_pics = static_cast<int>(random() % (most_per_side + 1));
  set.num_positive_pics = static_cast<int>(random() % (most_per_side + 1));
  for (int i = 0; i < set.num_delta_pocs(); ++i) {
    // Each side starts from 0 again and moves away by 1 to 3, so no delta POC is 0 or comes twice.
    const int previous = i == 0 || i == set.num_negative_pics ? 0 : set.delta_poc[i - 1];
    const int step = 1 + static_cast<int>(random() % 3);
    set.delta_poc[i] = i < set.num_negative_pics ? previous - step : previous + step;
    set.used_by_curr_pic[i] = random() % 5 != 0;
  }
  return set;
}

TEST(ReferencePictureSet, PredictedPicturesComeNearestFirst) {
  StRefPicSet set;
  set.delta_rps = -3;
  // Moved by -3, the six pictures land on -4, -5, -2, 0, 1 and 3, and the last entry on -3. The -5
  // is dropped, and the 0 must vanish although it is marked used, as it would be the current
  // picture.
  set.entries = {kUsed, kDropped, kKeptUnused, kUsed, kUsed, kUsed, kUsed};
  derive_predicted_pictures(set, explicit_set({-1, -2, 1, 3, 4, 6}));
  EXPECT_EQ(set.num_negative_pics, 3);
  EXPECT_EQ(set.num_positive_pics, 2);
  EXPECT_EQ(set.delta_poc, (std::array<int, 16>{-2, -3, -4, 1, 3}));
  EXPECT_EQ(set.used_by_curr_pic, (std::array<bool, 16>{false, true, true, true, true}));
}

TEST(ReferencePictureSet, AnEqualSpsSetBeatsTheFirstThatPredicts) {
  SequenceParameterSet sps;
  sps.num_short_term_ref_pic_sets = 4;
  sps.st_ref_pic_sets = {explicit_set({-1}), explicit_set({-1, 3}), explicit_set({-2, 2}),
                         explicit_set({-4})};
  // Set 1 comes earlier and could predict this too, with -1 and 3 moved by -1.
  EXPECT_EQ(choose_slice_rps(sps, explicit_set({-2, 2})).short_term_ref_pic_set_idx, 2);

  const StRefPicSet predicted = choose_slice_rps(sps, explicit_set({-3, 1})).set;
  EXPECT_TRUE(predicted.inter_ref_pic_set_prediction_flag);
  EXPECT_EQ(predicted.delta_idx, 3);
  EXPECT_EQ(predicted.delta_rps, -2);

  StRefPicSet open_gop = explicit_set({-4});
  open_gop.used_by_curr_pic[0] = false;
  const SliceRps rps = choose_slice_rps(sps, open_gop);
  EXPECT_FALSE(rps.short_term_ref_pic_set_sps_flag || rps.set.inter_ref_pic_set_prediction_flag);
}

TEST(ReferencePictureSet, EveryChoiceDecodesToTheWantedPictures) {
  std::mt19937 random(1);
  SequenceParameterSet sps;
  int from_sps = 0;
  int predicted = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    sps.num_short_term_ref_pic_sets = static_cast<int>(random() % 8);
    for (int i = 0; i < sps.num_short_term_ref_pic_sets; ++i) {
      // At most 7 a side makes 14 pictures, within the 16 that a set holds.
      sps.st_ref_pic_sets[i] = random_set(random, 1 + trial % 7);
    }
    const StRefPicSet wanted = random_set(random, 2);
    const SliceRps rps = choose_slice_rps(sps, wanted);
    ASSERT_EQ(decoded(sps, rps), pictures_of(wanted));
    // The pictures must be filled in even when the header sends just an index or a prediction.
    ASSERT_EQ(pictures_of(rps.set), pictures_of(wanted));
    from_sps += rps.short_term_ref_pic_set_sps_flag;
    predicted += rps.set.inter_ref_pic_set_prediction_flag;
  }
  // Without these counts the test would also pass if every set were sent explicitly. The fixed
  // seed keeps them the same from run to run.
  EXPECT_GT(from_sps, 500);
  EXPECT_GT(predicted, 5000);
}

}  // namespace
}  // namespace rizid
