// Rizid: an HEVC (ITU-T H.265) Main profile encoder for 8-bit 4:2:0 pictures.
//
//   rizid::EncoderPtr encoder(DidaviDEDORIZurodar());
//   encoder->SetPictureSize(1920, 1080);
//   encoder->SetFrameRate(25);
//   encoder->SetProfileLevelTier(rizid::pack_level_and_tier(rizid::kLevelAuto, false));
//   encoder->SetGopPattern("IBBPBBPBBPBB");
//   encoder->SetOutputCallback(&file, write_access_unit);
//   if (encoder->Open(0) != rizid::kResultOk) return;
//   for (uint64_t n = 0; read_picture(picture); ++n) encoder->EncodeFrame(picture, 0, 0, n, 0, 0);
//   encoder->Flush();
//   encoder->Close();
//
// An encoder is closed, open (after Open) or flushed (after Flush), and may be opened any number of
// times. Unless a method says otherwise it may be called in any state, and a setting takes effect
// at the next Open and stays until it is set again.
//
// The host calls one method of an encoder at a time, from any thread. The output callback runs on a
// thread of the encoder and may call GetFramesDelivered, but no other method of that encoder.
// Separate encoders share nothing.
//
// A pointer through which a method gives a value may be null; nothing is written then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#if !defined(RIZID_BUILDING_LIBRARY)
#define RIZID_EXPORT
#elif defined(_WIN32)
#define RIZID_EXPORT __declspec(dllexport)
#else
#define RIZID_EXPORT __attribute__((visibility("default")))
#endif

namespace rizid {

// ---- Results ----

using Result = uint32_t;
inline constexpr Result kResultOk = 0;
inline constexpr Result kResultNothingFits = 1;  // only from SetThreadCountForMemory
inline constexpr Result kResultNotImplemented = 0x80004001;
inline constexpr Result kResultFail = 0x80004005;

// ---- Output ----

// Receives one access unit in Annex B form: once per picture, in coding order, on the encoder's
// output thread. That of an I picture (`intra` 1, else 0) begins with the VPS, SPS and PPS.
// `user_value` is the one given to EncodeFrame with the picture. The bytes are valid only during
// the call. The callback must not throw.
using OutputCallback = void (*)(void* context, const uint8_t* data, uint32_t size,
                                uint64_t user_value, int32_t intra);

// ---- Limits and packed arguments ----

inline constexpr size_t kGopPatternCapacity = 400;  // bytes, the terminator included
inline constexpr int32_t kMaxThreadCount = 32;
inline constexpr uint32_t kMaxPictureSide = 16864;  // in whole CUs of 32, what level 6.2 allows
inline constexpr uint32_t kMaxAlignedPictureArea = 8192 * 8192;

// In place of a level_idc: the lowest level that holds the picture size, frame rate and bit rate
// (level 6.2 when no bit rate is set).
inline constexpr uint8_t kLevelAuto = 255;

// The argument of SetProfileLevelTier. `level_idc` is 30 times the level.
constexpr uint32_t pack_level_and_tier(uint8_t level_idc, bool high_tier,
                                       bool aspect_ratio_required = false) {
  return uint32_t{high_tier} | uint32_t{level_idc} << 8 | uint32_t{aspect_ratio_required} << 16;
}

// ---- Identified parameters ----

// The ids that SetParameter applies, each with the type of its data.
//
// A block size is ignored when it is not one of those listed, or when it would put a minimum above
// its maximum (minimum CU and CTU, minimum and maximum TU). Open then codes with the nearest legal
// sizes, found in this order; a legal combination stays as it is, and so do the settings:
//   1. the CTU is raised to 16;
//   2. the minimum CU is lowered to 32;
//   3. the maximum TU is raised to the minimum CU and to a quarter CTU, and lowered to the CTU;
//   4. the minimum TU is lowered to half the minimum CU.
enum ParameterId : uint32_t {
  // uint8_t, default 1: keep all 16 quarter-sample planes of a reference picture. 0 keeps four,
  // which takes less memory.
  kParameterAllSubpelPlanes = 0x42005,
  kParameterAmp = 0x42006,        // uint8_t, default 1: asymmetric motion partitions
  kParameterMinCuSize = 0x42007,  // int32_t: 8 (default), 16, 32 or 64
  kParameterCtuSize = 0x42008,    // int32_t: 8, 16, 32 or 64 (default)
  kParameterMinTuSize = 0x42009,  // uint32_t: 4 (default), 8, 16 or 32
  kParameterMaxTuSize = 0x4200A,  // uint32_t: 4, 8, 16 or 32 (default)
  // uint8_t, default 1: pictures whose aligned size has at least 7680 x 4320 samples are coded with
  // CTU 64, minimum CU 16, TUs of 8 to 32 and no asymmetric partitions, whatever is set above.
  kParameterLargePictureMode = 0x4200B,
  kParameterColourDescription = 0x43001,  // ColourDescriptionParameter
  kParameterVideoSignalType = 0x43002,    // VideoSignalTypeParameter
};

// These two go into the VUI, so they reach the stream only with a display aspect ratio. They share
// their last four fields: the later call's values stand. Flags are 0 or nonzero; the other values
// are those of the standard's Annex E.
struct ColourDescriptionParameter {
  uint32_t enabled;  // write a video signal type with video_format 5 and limited range
  uint32_t colour_description_present_flag;
  uint32_t colour_primaries;
  uint32_t transfer_characteristics;
  uint32_t matrix_coeffs;
};

struct VideoSignalTypeParameter {
  uint32_t enabled;  // takes precedence over ColourDescriptionParameter::enabled
  uint32_t video_signal_type_present_flag;
  uint32_t video_format;
  uint32_t video_full_range_flag;
  uint32_t colour_description_present_flag;
  uint32_t colour_primaries;
  uint32_t transfer_characteristics;
  uint32_t matrix_coeffs;
};

// ---- Continuing an existing stream ----

// What the host means to encode under the headers of an existing stream.
struct StreamTarget {
  int32_t width;
  int32_t height;
  float frame_rate;
  uint32_t bitrate;
  uint32_t max_bitrate;
  uint32_t reserved;
  int32_t aspect_ratio_numerator;  // of the displayed picture
  int32_t aspect_ratio_denominator;
};

// The parameter sets of an existing stream. Each byte string holds one or more NAL units behind
// start codes, of which the first acceptable one of the right type is taken.
#pragma pack(push, 4)
struct StreamHeaders {
  uint32_t vps_size;  // a refusal overwrites it with the ReasonCode
  const uint8_t* vps;
  uint32_t sps_size;
  const uint8_t* sps;
  uint32_t pps_size;
  const uint8_t* pps;
  const StreamTarget* target;  // read by CheckStreamParameterSets only
};
#pragma pack(pop)

// Why parameter sets were refused. "Invalid" stands for a null pointer, no NAL unit of that type
// with layer and temporal id 0, a set that ends early, a value outside the standard's range or too
// large for some decoders (an Exp-Golomb code above 2^21 - 2), and an extension that is in use.
enum ReasonCode : uint32_t {
  kReasonNone = 0,

  kReasonVpsInvalid = 1,
  kReasonVpsSubLayers = 2,  // more than one sub-layer, or no temporal nesting
  kReasonVpsHrdCount = 3,   // more than one set of HRD parameters
  kReasonVpsCpbCount = 4,   // more than two coded picture buffers
  kReasonVpsFrameRate = 5,  // not the target's, or with a term of 0

  kReasonProfileSpace = 33,  // not 0
  kReasonProfile = 34,       // not Main
  kReasonLevelUnknown = 35,
  kReasonLevelTooLow = 36,  // for the target; tested only with kLevelAuto
  kReasonTier = 37,         // High, while the encoder is set to Main

  kReasonSpsInvalid = 65,
  kReasonSpsSubLayers = 66,        // more than one sub-layer, or no temporal nesting
  kReasonSpsProfileMismatch = 67,  // profile, tier or level differ from the VPS's
  kReasonSpsChromaFormat = 68,     // not 4:2:0
  kReasonSpsBitDepth = 69,         // not 8
  kReasonSpsPocLength = 70,        // more than 16 bits
  kReasonSpsCtbSize = 71,          // CTBs of 8 x 8
  kReasonSpsTransformSize = 72,    // the largest TB is below a quarter CTB or the smallest CB
  kReasonSpsInterTransformDepth = 73,
  kReasonSpsIntraTransformDepth = 74,
  kReasonSpsScalingListData = 75,
  kReasonSpsPcm = 77,
  kReasonSpsLongTermPictures = 78,
  kReasonSpsVpsId = 80,         // names another VPS
  kReasonSpsAspectRatio = 81,   // not the target's, or absent though required
  kReasonSpsPictureSize = 82,   // the cropped size is not the target's
  kReasonSpsDpbSize = 83,       // above the VPS's
  kReasonSpsReorderCount = 84,  // above the VPS's
  kReasonSpsLatency = 85,       // above the VPS's

  kReasonVuiFixedTiles = 97,
  kReasonVuiMotionOverBoundaries = 98,  // vectors may not point outside the picture
  kReasonVuiBytesPerPicture = 99,       // max_bytes_per_pic_denom above 2
  kReasonVuiBitsPerCu = 100,            // max_bits_per_min_cu_denom above 1
  kReasonVuiFrameRate = 102,            // not the target's, or with a term of 0

  // 130, 132, 134 and 135 name the features that an import switches off; they refuse nothing.
  kReasonPpsInvalid = 129,
  kReasonPpsSignDataHiding = 130,
  kReasonPpsConstrainedIntra = 131,
  kReasonPpsTransformSkip = 132,
  kReasonPpsChromaQpOffsets = 134,  // Cb and Cr differ
  kReasonPpsWeightedPrediction = 135,
  kReasonPpsTransquantBypass = 136,
  kReasonPpsTileLoopFilter = 137,  // no filtering across tiles
  kReasonPpsScalingListData = 140,
  kReasonPpsSpsId = 142,           // names another SPS
  kReasonPpsReferenceCount = 143,  // a default reference count above the DPB size
  kReasonPpsTilesWithWavefront = 144,
  kReasonPpsTileColumns = 145,  // more than one, or narrower than 256 samples
  kReasonPpsTileRows = 146,     // more than 8, or one lower than 64 samples
};

// ---- The encoder ----

// A table of 65 slots, numbered in the comments; the order is the binary interface. There is no
// virtual destructor and no overload, since compilers disagree on where those go in the table.
// Methods that give an int32_t for "accepted" give 1 or 0. Reserved slots read no argument.
class IMPEGVideoEncoder {
 public:
  static constexpr uint32_t kFreeMemory = 1;

  // 0. Closes the encoder if it is open and destroys it; with kFreeMemory in `flags` it also frees
  // the object's memory. EncoderPtr does this.
  virtual void Destroy(uint32_t flags) = 0;

  // 1, 2. Whether `id` is on the list of known, or of settable, parameter ids: 1 or 0. Both lists
  // hold every ParameterId, and further ids that SetParameter refuses.
  virtual int32_t IsParameterSupported(uint32_t id) = 0;
  virtual int32_t IsParameterSettable(uint32_t id) = 0;

  // 3. Starts a new stream with the current settings, closing an open one first. Gives kResultFail
  // and stays closed when
  //   - a side of the picture is 0 or above kMaxPictureSide, or the aligned picture has more than
  //     kMaxAlignedPictureArea samples;
  //   - imported parameter sets are for another picture size, or their DPB size, reorder count,
  //     latency limit or POC length cannot carry the GOP pattern (under a DPB of one picture, which
  //     needs a pattern of 'I' alone, all pictures are I pictures whatever pattern is set later);
  //   - a thread cannot be started.
  // When memory runs out it stays closed and throws a `const char*` that says so; the text lasts
  // until the same thread's next such failure. It is a GCC exception: hosts built by GCC or Clang
  // on Linux catch it, and on Windows those built by MinGW-w64's GCC, as the DLL is. A host built
  // by MSVC cannot catch it as a C++ exception, so there it ends the process. Such a host makes it
  // unlikely by giving SetThreadCountForMemory the memory it can spare and not opening after
  // kResultNothingFits, or avoids it by building the library with MSVC, which has not been tried.
  virtual Result Open(uint32_t unused) = 0;

  // 4. Ends the encode and frees its threads and buffers. Pictures that can be coded are coded and
  // delivered first, but B pictures that still wait for their following I or P picture are dropped:
  // call Flush to keep them. Does nothing to a closed encoder.
  virtual void Close() = 0;

  // 5. Returns when every submitted picture has been delivered; the last of any waiting B pictures
  // becomes a P picture. No more pictures are taken until the next Open. Does nothing unless open.
  virtual void Flush() = 0;

  virtual Result Reserved6() = 0;  // gives 0

  // 7. Submits the next picture in display order, and blocks while the encoder is full. `picture`
  // is copied during the call: the luma plane, then Cb, then Cr, without gaps, for the size that
  // GetAlignedPictureSize gives, with the visible picture at the top left. `user_value` comes back
  // with its access unit. `scene_score` is read only with SetAdaptiveGop.
  // Gives kResultFail for a null picture, when the encoder is closed or flushed, and once memory
  // has run out during this encode, after which nothing more is delivered.
  virtual Result EncodeFrame(const uint8_t* picture, uint64_t unused1, uint64_t unused2,
                             uint64_t user_value, uint64_t unused3, int32_t scene_score) = 0;

  // 8. Takes effect at once: it waits for a running call of the previous callback, which is then
  // not called again. Without a callback (the default) the access units are dropped.
  virtual void SetOutputCallback(void* context, OutputCallback callback) = 0;

  virtual Result Reserved9() = 0;   // gives 0
  virtual Result Reserved10() = 0;  // gives 0
  virtual Result Reserved11() = 0;  // gives 0

  // 12. The picture types in display order, read cyclically: 1 to 399 of 'I', 'P' and 'B' with at
  // least one 'I'. Gives whether it was accepted. Until one is, IBBPBBPBBPBBPBB applies. The first
  // picture after Open is an IDR picture whatever the pattern says. Takes effect at once, but a B
  // picture that would make a longer run than the encode was opened with is coded as a P picture.
  virtual int32_t SetGopPattern(const char* pattern) = 0;

  // 13. Writes the accepted pattern, or the empty string, into kGopPatternCapacity bytes. Gives 0.
  virtual Result GetGopPattern(char* pattern) = 0;

  // 14. Pictures per second, default 29.97. Ignored unless positive and finite. Only the spacing of
  // IDR pictures follows a change during an encode.
  virtual void SetFrameRate(float frame_rate) = 0;

  // 15. Width over height of the displayed picture, such as 1.33 or 1.78; gives `ratio` back. With
  // the default 0 the stream has no VUI at all. During an encode a new ratio takes effect at the
  // next IDR picture. Imported parameter sets keep their own. Customary ratios are rounded: 1.33 to
  // 1.34 is 4:3, 1.77 to 1.78 is 16:9 (both with the overscan of Table E-1 at its picture sizes),
  // 2.33 to 2.40 is 64:27, 2.66 to 2.67 is 8:3 and 3.55 to 3.56 is 32:9.
  virtual float SetDisplayAspectRatio(float ratio) = 0;

  // 16. The average bits per second; 0 (default) codes at constant QP. Gives `bitrate` back.
  // Pictures of at most two CTU rows or columns are too small to steer: their I and P pictures keep
  // QP 26 whatever the bit rate.
  virtual uint32_t SetBitrate(uint32_t bitrate) = 0;

  // 17. The QPs used without a bit rate, clipped to 0..51; default 28, 29 and 30.
  virtual void SetConstantQp(int32_t i_qp, int32_t p_qp, int32_t b_qp) = 0;

  // 18. The size of the visible picture; odd sizes are coded one larger. There is no default. Gives
  // 0: it is Open that refuses a size.
  virtual Result SetPictureSize(uint32_t width, uint32_t height) = 0;

  virtual Result Reserved19() = 0;  // gives 0

  // 20. The size of the luma plane that EncodeFrame reads: the picture size rounded up to multiples
  // of 64. Between Open and Close it is that of the running encode. Gives 0.
  virtual Result GetAlignedPictureSize(uint32_t* width, uint32_t* height) = 0;

  // 21, 22. Levels below 6 (default 0) select the fast analysis, the others the thorough one.
  virtual void SetSpeedLevel(int32_t level) = 0;
  virtual int32_t GetSpeedLevel() = 0;

  virtual Result Reserved23() = 0;  // gives 0

  // 24. Nonzero marks the source as interlaced; pictures are still coded as frames. Gives 1.
  virtual int32_t SetInterlaced(int32_t interlaced) = 0;

  // 25. The peak bits per second for rate control; 0 (default) means the average.
  virtual void SetMaxBitrate(uint32_t max_bitrate, uint32_t unused) = 0;

  virtual uint32_t SetReserved26(int32_t value) = 0;  // no effect; gives the magnitude of `value`
  virtual void SetReserved27(uint32_t value) = 0;     // no effect
  virtual void Reserved28() = 0;
  virtual void Reserved29() = 0;

  // 30. 0 switches the deblocking filter off; it is on by default.
  virtual void SetDeblocking(uint32_t enabled) = 0;

  virtual void Reserved31() = 0;

  // 32. An I picture of the pattern becomes an IDR picture when waiting one more pattern length
  // would put more than this time between IDR pictures; the others start open GOPs. Default 3000.
  // Takes effect at once.
  virtual void SetIdrInterval(int32_t milliseconds) = 0;

  virtual void Reserved33() = 0;
  virtual void Reserved34() = 0;
  virtual void Reserved35() = 0;
  virtual void Reserved36() = 0;

  // 37. Writes the number of reference lists, which is 2 under any parameter sets. Gives 0.
  virtual Result GetReferenceListCount(uint32_t* count) = 0;

  virtual int32_t SetReserved38(uint32_t value) = 0;  // no effect; gives 1 for 0 to 5, else 0
  virtual void Reserved39() = 0;

  // 40. Byte 0: nonzero for the High tier. Byte 1: the level_idc or kLevelAuto. Byte 2: nonzero
  // makes CheckStreamParameterSets insist on a signalled aspect ratio. See pack_level_and_tier.
  // A level is written as set, even when the stream exceeds it. The default, level_idc 30 (level 1)
  // in the High tier, suits hardly any stream, so most hosts want kLevelAuto.
  virtual void SetProfileLevelTier(uint32_t packed) = 0;

  // 41. Wavefront coding (default on) spreads the CTU rows of a picture over threads. Without it
  // one thread codes a picture, as up to eight slices.
  virtual void SetWpp(uint8_t enabled) = 0;

  // 42. Makes the middle one of three or more B pictures a reference for the others; default off.
  virtual void SetBPyramid(uint8_t enabled) = 0;

  // 43. The sample adaptive offset filter; default off.
  virtual void SetSao(uint8_t enabled) = 0;

  // 44. The standard's default scaling lists; default off.
  virtual void SetScalingLists(uint8_t enabled) = 0;

  // 45. Whether `headers->target` can be coded under the given parameter sets, with the level and
  // tier now set: kResultOk, or kResultFail with the ReasonCode in `headers->vps_size`. Without a
  // target the code is kReasonNone. An SPS without a VUI counts as signalling square samples.
  // Changes nothing in the encoder. Throws as Open does when memory runs out.
  virtual Result CheckStreamParameterSets(StreamHeaders* headers) = 0;

  // 46. Makes every later Open continue the stream that these parameter sets belong to: they decide
  // the level, block sizes and coding tools, and each I picture repeats their bytes. Where the PPS
  // asks for sign data hiding, transform skip, weighted prediction or unequal chroma QP offsets (or
  // offsets above 6 with a negative tC offset, which not every decoder deblocks alike), a second
  // PPS without them follows, under the next id, and the pictures use that one.
  // Gives whether they were accepted. A refusal puts the ReasonCode in `headers->vps_size` and
  // withdraws any earlier import. Between Open and Close the call is refused, with kReasonNone, and
  // changes nothing in the encoder. Throws as Open does when memory runs out.
  virtual int32_t UseStreamParameterSets(StreamHeaders* headers) = 0;

  virtual Result Reserved47() = 0;                // gives kResultFail
  virtual Result Reserved48() = 0;                // gives 0
  virtual Result Reserved49() = 0;                // gives 0
  virtual Result Reserved50() = 0;                // gives 0
  virtual void SetReserved51(uint8_t value) = 0;  // no effect

  // 52. The thread count, capped at kMaxThreadCount; 0 (default) means the number of processors.
  // Gives whether it was accepted: not when negative, nor between Open and Close.
  // With wavefront coding Open splits the count into fewer frame threads, which code a picture
  // each, and more row workers (8 gives 4 and 16), and keeps the number of frame threads as the new
  // count. A second Open thus splits again (4 gives 3 and 8) unless the count has been set anew.
  virtual int32_t SetThreadCount(int32_t count) = 0;

  // 53. Sets the largest thread count, up to the number of processors, whose estimated memory for
  // this picture size is below `limit_mb`, and writes that estimate. Gives kResultOk;
  // kResultNothingFits after setting one thread; kResultFail when a size is not positive;
  // kResultNotImplemented unless both `zero` arguments are 0. Between Open and Close the count
  // stays as it is, and kResultFail takes the place of kResultOk.
  virtual Result SetThreadCountForMemory(uint32_t limit_mb, int32_t width, int32_t height,
                                         int32_t zero1, uint8_t zero2, int32_t* estimate_mb) = 0;

  // 54. The thread count; after Open, the number of frame threads. Gives 0.
  virtual Result GetThreadCount(uint32_t* count) = 0;

  virtual Result Reserved55() = 0;  // gives kResultFail

  // 56. Lets EncodeFrame's scene score place the I pictures, all of them IDR pictures; default off.
  // A score of 7 or more (3 or more after the first 124 pictures) is a cut, which is followed when
  // the GOP, the cut included, has the length of the accepted pattern; the 250th picture of a GOP
  // starts a new one in any case. The pattern's longest B run (default 2) spaces the P pictures.
  virtual void SetAdaptiveGop(uint8_t enabled) = 0;

  virtual void Reserved57() = 0;
  virtual void Reserved58() = 0;
  virtual void Reserved59() = 0;
  virtual void Reserved60() = 0;
  virtual void Reserved61() = 0;

  // 62. Writes and gives the number of access units since the last Open whose callback has returned
  // (or that were dropped for want of one). The callback may call it.
  virtual int64_t GetFramesDelivered(int64_t* count) = 0;

  // 63. Gives 1 when `id` is a ParameterId, `data` is not null and `size` is exactly that of the
  // id's type, even when the value is ignored; else 0.
  virtual int32_t SetParameter(uint32_t id, const void* data, uint32_t size) = 0;

  virtual Result Reserved64() = 0;  // gives 0

 protected:
  ~IMPEGVideoEncoder() = default;
};

struct EncoderDeleter {
  void operator()(IMPEGVideoEncoder* encoder) const {
    encoder->Destroy(IMPEGVideoEncoder::kFreeMemory);
  }
};
using EncoderPtr = std::unique_ptr<IMPEGVideoEncoder, EncoderDeleter>;

// For hosts that load the library at run time: the name and the type of its only export.
inline constexpr char kFactoryName[] = "DidaviDEDORIZurodar";
using Factory = IMPEGVideoEncoder* (*)();

}  // namespace rizid

// A new, closed encoder with the default settings, or null when memory has run out.
extern "C" RIZID_EXPORT rizid::IMPEGVideoEncoder* DidaviDEDORIZurodar();
