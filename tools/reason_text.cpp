/*
 * Maps the encoder's refusal codes to fixed English clauses, which match_stream puts between
 * "cannot be matched: " and the number of the code. Codes that mean the same to a user share a
 * clause, and the number still tells them apart. The texts are literals, so the pointer stays
 * valid and nobody frees it.
 */
#include "reason_text.h"

namespace rizid::host {

// Without a default label, the compiler notices a code that has no text.
const char* reason_text(ReasonCode reason) {
  switch (reason) {
    case kReasonNone:
      // Goes on to the general text at the end, as does a number that is not in the enumeration.
      // The latter can occur because the code is cast from a plain integer.
      break;
    case kReasonVpsInvalid:
      return "its VPS is missing or damaged";
    case kReasonVpsSubLayers:
    case kReasonSpsSubLayers:
      return "it has temporal sub-layers, or no temporal nesting";
    case kReasonVpsHrdCount:
      return "it has more than one set of HRD parameters";
    case kReasonVpsCpbCount:
      return "its HRD describes more than two coded picture buffers";
    // The input's rate is the one in the Y4M header, or 25 frames per second if the header gives
    // none.
    case kReasonVpsFrameRate:
    case kReasonVuiFrameRate:
      return "its frame rate is not the input's";
    case kReasonProfileSpace:
    case kReasonProfile:
      return "its profile is not Main";
    case kReasonLevelUnknown:
      return "its level is not one of the standard's";
    // The size and rates meant are those that target_for filled in, among them --bitrate and
    // --max-bitrate.
    case kReasonLevelTooLow:
      return "its level is too low for this picture size, frame rate and bit rate";
    // Options starts with the High tier, so Main is asked for only after --tier main.
    case kReasonTier:
      return "it is of the High tier, but --tier asks for Main";
    case kReasonSpsInvalid:
      return "its SPS is missing or damaged";
    case kReasonSpsProfileMismatch:
      return "its VPS and SPS disagree on profile, tier or level";
    case kReasonSpsChromaFormat:
      return "it is not 4:2:0";
    case kReasonSpsBitDepth:
      return "its samples are not of 8 bits";
    case kReasonSpsPocLength:
      return "its picture order counts have more than 16 bits";
    case kReasonSpsCtbSize:
      return "its coding tree blocks are only 8 x 8";
    case kReasonSpsTransformSize:
      return "its largest transform is too small for its coding blocks";
    case kReasonSpsInterTransformDepth:
    case kReasonSpsIntraTransformDepth:
      return "its transform trees are deeper than its block sizes allow";
    // The standard lets either set carry the lists, and the answer is the same for both.
    case kReasonSpsScalingListData:
    case kReasonPpsScalingListData:
      return "it has scaling lists of its own";
    case kReasonSpsPcm:
      return "it allows PCM blocks";
    case kReasonSpsLongTermPictures:
      return "it lists long-term reference pictures";
    // Only the first set of each type is read, whatever its id, so a stream with several sets can
    // end up here.
    case kReasonSpsVpsId:
      return "its first SPS does not belong to its first VPS";
    // For display aspects from 2.33 to 2.40, match_stream shows this only after a second try with
    // 64:27 has failed too.
    case kReasonSpsAspectRatio:
      return "its aspect ratio is not the input's";
    // What counts is the coded size: an input of 1919 x 1079 is compared as 1920 x 1080.
    case kReasonSpsPictureSize:
      return "its picture size is not the input's";
    case kReasonSpsDpbSize:
      return "its SPS asks for more picture buffers than its VPS";
    case kReasonSpsReorderCount:
      return "its SPS reorders more pictures than its VPS";
    case kReasonSpsLatency:
      return "its SPS allows more latency than its VPS";
    // This and the next three concern promises made for the whole stream, which appended pictures
    // would have to keep as well.
    case kReasonVuiFixedTiles:
      return "it promises a fixed tile structure";
    case kReasonVuiMotionOverBoundaries:
      return "it promises that no motion vector points outside the picture";
    case kReasonVuiBytesPerPicture:
      return "it promises too low a limit on the bytes of a picture";
    case kReasonVuiBitsPerCu:
      return "it promises too low a limit on the bits of a coding unit";
    case kReasonPpsInvalid:
      return "its PPS is missing or damaged";
    case kReasonPpsSignDataHiding:
      return "it uses sign data hiding";
    case kReasonPpsConstrainedIntra:
      return "it uses constrained intra prediction";
    case kReasonPpsTransformSkip:
      return "it uses transform skip";
    case kReasonPpsChromaQpOffsets:
      return "its Cb and Cr QP offsets differ";
    case kReasonPpsWeightedPrediction:
      return "it uses weighted prediction";
    case kReasonPpsTransquantBypass:
      return "it allows lossless coding units";
    case kReasonPpsTileLoopFilter:
      return "it does not filter across tiles";
    case kReasonPpsSpsId:
      return "its first PPS does not belong to its first SPS";
    case kReasonPpsReferenceCount:
      return "it has more default references than picture buffers";
    case kReasonPpsTilesWithWavefront:
      return "it uses tiles and wavefront coding together";
    // 256 and 64 samples are the smallest tile width and height in the Main profile.
    case kReasonPpsTileColumns:
      return "it has several tile columns, or one narrower than 256 samples";
    case kReasonPpsTileRows:
      return "it has more than 8 tile rows, or one lower than 64 samples";
  }
  return "the encoder does not say why";
}

}  // namespace rizid::host
