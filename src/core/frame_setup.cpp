/*
 * Turns a frame taken in coding order into a filled slice state, and writes the parameter sets
 * that begin a key frame. The setup runs as a chain: the NAL unit type and POC come first, the
 * reference lists and reference picture set are built from POC differences, and the QP and lambda
 * factor follow. POCs are stored in the pictures, where later frames read them through their
 * references, and the access points carry the latest IDR and intra positions from one call to the
 * next.
 */
#include "core/frame_setup.h"

#include <algorithm>

#include "bitstream/aspect_ratio.h"
#include "bitstream/parameter_set_writers.h"
#include "bitstream/reference_picture_set.h"

namespace rizid {
namespace {

// An IDR picture never has leading pictures: the scheduler releases the B frames before it first.
// IDR_W_RADL permits RADL pictures without requiring any, so it is as true as IDR_N_LP; the IDR
// pictures after the first keep the type that the encoder's streams have always had.
NalUnitType pipeline_choose_nal_unit_type(const Frame& frame, const RandomAccessPoints& points) {
  if (frame.display_number == 0) return NalUnitType::kIdrNLp;
  if (frame.idr) return NalUnitType::kIdrWRadl;
  if (frame.type == SliceType::kI) return NalUnitType::kCra;
  // A CRA picture is coded before the B frames displayed ahead of it. In the default pattern frame
  // 15 is coded before 13 and 14, which lie below `last_intra` and become RASL, while frame 18 is
  // a trailing picture.
  return frame.display_number < points.last_intra ? NalUnitType::kRaslR : NalUnitType::kTrailR;
}

void pipeline_set_nal_type_and_poc(FrameContext& context, RandomAccessPoints& points) {
  const Frame& frame = *context.frame;
  // Both points must move before the type and POC are derived. An IDR frame with display number 30
  // thus gets POC 0, and frame 33 after it POC 3.
  if (frame.idr) points.last_idr = frame.display_number;
  if (frame.type == SliceType::kI) points.last_intra = frame.display_number;
  context.slice.nal_unit_type = pipeline_choose_nal_unit_type(frame, points);
  context.slice.poc = context.picture->poc = frame.display_number - points.last_idr;
}

void frame_context_set_reference_lists(FrameContext& context) {
  const Frame& frame = *context.frame;
  for (int list = 0; list < 2; ++list) {
    const Frame* const first = list == 0 ? frame.list0_reference : frame.list1_reference;
    context.references[list] = first ? first->picture.get() : nullptr;
    // The distance is signed: a picture with POC 4 and references at 3 and 6 gets 1 and -2.
    context.picture->poc_distance[list] = first ? context.slice.poc - first->picture->poc : 0;
    context.slice.num_ref_idx_active[list] = first ? 1 : 0;
  }
  if (frame.second_list1_reference) ++context.slice.num_ref_idx_active[1];
}

SliceRps pipeline_choose_slice_rps(const FrameContext& context) {
  StRefPicSet set;
  if (context.picture->open_gop_delta != 0) {
    // The previous anchor stays, unused, for the leading pictures.
    set.num_negative_pics = 1;
    set.delta_poc[0] = context.picture->open_gop_delta;
    return {.set = set};
  }
  // Entries are appended at the total count so far, so the list 0 reference has to be added before
  // those of list 1, and `count` may rise only after both fields are written. POC 2 with
  // references 0 and 3 gives the deltas -2 and 1.
  const auto add = [&](const Frame* reference, int& count) {
    if (!reference) return;
    set.delta_poc[set.num_delta_pocs()] = reference->picture->poc - context.slice.poc;
    set.used_by_curr_pic[set.num_delta_pocs()] = true;
    ++count;
  };
  add(context.frame->list0_reference, set.num_negative_pics);
  add(context.frame->list1_reference, set.num_positive_pics);
  add(context.frame->second_list1_reference, set.num_positive_pics);
  return choose_slice_rps(context.params.sps, set);
}

int pipeline_choose_frame_qp(FrameContext& context, RateControl& rate_control) {
  if (!rate_control.enabled) return context.params.config.constant_qp[context.slice.type];
  rate_control_start_frame(rate_control, context);
  return context.picture->frame_qp;
}

// The factor for P and B grows with QP between two limits: it is 2 up to QP 24, 3 at QP 30 and 4
// from QP 36. At QP 30 a P slice thus gets 1.86 and a B slice 2.34.
double lambda_factor(SliceType type, int qp) {
  if (type == SliceType::kI) return 0.75;
  const float factor = static_cast<float>(std::clamp((qp - 12) / 6.0, 2.0, 4.0));
  return factor * (type == SliceType::kP ? 0.62f : 0.78f);
}

}  // namespace

void pipeline_setup_frame(FrameContext& context, Frame& frame, RandomAccessPoints& access_points,
                          RateControl& rate_control) {
  SliceState& slice = context.slice;
  context.frame = &frame;
  context.picture = frame.picture.get();
  context.place_pictures();
  slice.type = context.picture->slice_type = frame.type;
  pipeline_set_nal_type_and_poc(context, access_points);
  frame_context_set_reference_lists(context);
  slice.rps = pipeline_choose_slice_rps(context);
  slice.qp = pipeline_choose_frame_qp(context, rate_control);
  slice.lambda_factor = lambda_factor(slice.type, slice.qp);
}

void pipeline_write_parameter_sets(OutputBitstream& stream, const FrameContext& context,
                                   const ImportedParameterSets* imported) {
  const EncoderParams& params = context.params;
  if (imported) {
    stream.target->append(imported->bytes);
    // The IDs differ when `adjust_imported_pps` made a changed copy. The imported PPS then stays
    // in the stream, and the one that the slices use follows it.
    if (params.pps.pps_pic_parameter_set_id != imported->pps.pps_pic_parameter_set_id) {
      write_pps(stream, params.pps);
    }
    return;
  }
  // The frame threads share `params`, so the aspect ratio goes into a copy. It comes from the
  // frame, since the host may already have submitted a later sequence with another ratio.
  SequenceParameterSet sps = params.sps;
  derive_vui_sample_aspect_ratio(sps, context.frame->display_aspect_ratio,
                                 params.config.even_width(), params.config.even_height());
  write_vps(stream, params.vps);
  write_sps(stream, sps);
  write_pps(stream, params.pps);
}

}  // namespace rizid
