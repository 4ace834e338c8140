// A host that calls any slot at any time with any arguments. It keeps just enough of a model to
// know what the encoder owes it.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <limits>
#include <thread>
#include <tuple>

#include "abuse/rounds.h"
#include "support/decoders.h"
#include "support/random_headers.h"
#include "support/random_settings.h"
#include "support/recorder.h"

namespace rizid::test {
namespace {

using Encoder = IMPEGVideoEncoder;

// ---- Hostile arguments ----

// Converts to whichever integer a slot takes.
uint32_t any_number(Dice& dice) {
  // All candidates are drawn before one is picked, in the order written, as the elements of a
  // braced list are evaluated from left to right.
  return dice.pick<uint32_t>({0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, dice.word(),
                              dice.word() % 64, 4u << dice.between(0, 5), dice.word() % 1'000'000});
}

float any_float(Dice& dice) {
  using Limits = std::numeric_limits<float>;
  return dice.pick({0.f, -1.f, 1.33f, 1.78f, 25.f, 1e-6f, 1e6f, Limits::denorm_min(), Limits::max(),
                    Limits::infinity(), Limits::quiet_NaN()});
}

// Small, or one that Open refuses.
uint32_t any_side(Dice& dice) {
  // Most sides lie in 1..100, so that a random picture size is often one that can be encoded.
  if (!dice.one_in(8)) return dice.between(1, 100);
  return dice.pick<uint32_t>({0, kMaxPictureSide + 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF});
}

template <class T>
T* or_null(Dice& dice, T* pointer) {
  return dice.one_in(4) ? nullptr : pointer;
}

// `bytes` must not be empty, as its size is the divisor. Either one bit flips or the tail is cut
// off; with `at` = 0 the cut leaves nothing.
void damage(Dice& dice, Bytes& bytes) {
  const size_t at = dice.word() % bytes.size();
  if (dice.flag()) {
    bytes[at] ^= 1 << dice.between(0, 7);
  } else {
    bytes = Bytes(bytes.begin(), bytes.begin() + at);
  }
}

template <class Value, class... Parameters>
void call_with_numbers(Dice& dice, Encoder& encoder, Value (Encoder::*slot)(Parameters...)) {
  // The parameter types are deduced from the slot, and each gets its own number. The braces fix
  // the order in which the numbers are drawn, which a plain call would leave to the compiler. The
  // encoder comes first because std::apply invokes a member function on its first argument.
  const std::tuple<Encoder&, Parameters...> arguments{encoder,
                                                      static_cast<Parameters>(any_number(dice))...};
  std::apply(slot, arguments);
}

template <auto... kSlots>
void call_one_of(Dice& dice, Encoder& encoder) {
  using Call = void (*)(Dice&, Encoder&);
  // Slots differ in signature, so each is wrapped in a lambda without captures. These all convert
  // to the one type Call, which lets the dice pick among them.
  dice.pick<Call>({[](Dice& d, Encoder& e) { call_with_numbers(d, e, kSlots); }...})(dice, encoder);
}

// ---- Calls that the model need not know of ----

void call_idle_slot(Dice& dice, Encoder& encoder) {
  using E = Encoder;
  call_one_of<&E::IsParameterSupported, &E::IsParameterSettable, &E::Reserved6, &E::Reserved9,
              &E::Reserved10, &E::Reserved11, &E::Reserved19, &E::GetSpeedLevel, &E::Reserved23,
              &E::SetReserved26, &E::SetReserved27, &E::Reserved28, &E::Reserved29, &E::Reserved31,
              &E::Reserved33, &E::Reserved34, &E::Reserved35, &E::Reserved36, &E::SetReserved38,
              &E::Reserved39, &E::Reserved47, &E::Reserved48, &E::Reserved49, &E::Reserved50,
              &E::SetReserved51, &E::Reserved55, &E::Reserved57, &E::Reserved58, &E::Reserved59,
              &E::Reserved60, &E::Reserved61, &E::Reserved64>(dice, encoder);
}

void set_number(Dice& dice, Encoder& encoder) {
  using E = Encoder;
  // Results are ignored: a number may be accepted or refused, and `settings_` does not follow the
  // change.
  call_one_of<&E::SetBitrate, &E::SetConstantQp, &E::SetSpeedLevel, &E::SetInterlaced,
              &E::SetMaxBitrate, &E::SetDeblocking, &E::SetIdrInterval, &E::SetProfileLevelTier,
              &E::SetWpp, &E::SetBPyramid, &E::SetSao, &E::SetScalingLists, &E::SetThreadCount,
              &E::SetAdaptiveGop>(dice, encoder);
}

void set_ratio(Dice& dice, Encoder& encoder) {
  if (dice.flag()) {
    encoder.SetFrameRate(any_float(dice));
  } else {
    encoder.SetDisplayAspectRatio(any_float(dice));
  }
}

void set_picture_size(Dice& dice, Encoder& encoder) {
  // Drawn in a statement of its own, since the order in which arguments are evaluated is
  // unspecified and would change what the same dice produce.
  const uint32_t width = any_side(dice);
  encoder.SetPictureSize(width, any_side(dice));
}

void set_gop_pattern(Dice& dice, Encoder& encoder) {
  // Fills the whole capacity with no terminator, so the encoder has to stop looking there and
  // refuse it.
  const std::vector<char> unterminated(kGopPatternCapacity, 'I');
  const std::string valid = random_gop_pattern(dice);
  EXPECT_EQ(
      encoder.SetGopPattern(dice.pick<const char*>({nullptr, "", "PB", "Ib", unterminated.data()})),
      0);
  // Must be accepted whatever state the encoder is in, and replaces any earlier pattern.
  EXPECT_EQ(encoder.SetGopPattern(valid.c_str()), 1);
}

void set_parameter(Dice& dice, Encoder& encoder) {
  // Mixes arbitrary ids with ones at or near known parameters, as purely random ids would rarely
  // reach the code that reads the data.
  const uint32_t id =
      dice.pick<uint32_t>({any_number(dice), kParameterAllSubpelPlanes + dice.word() % 7,
                           kParameterMinCuSize + dice.word() % 4, kParameterColourDescription,
                           kParameterVideoSignalType});
  std::array<uint32_t, sizeof(VideoSignalTypeParameter) / 4> data;
  // The -1 turns into 0xFFFFFFFF, a size far beyond `data`, and 1 is not even a whole word. The
  // encoder must not read as much as it is told without checking.
  for (const uint32_t size : {0, 1, 4, 20, 32, -1}) {
    for (uint32_t& value : data) value = any_number(dice);
    encoder.SetParameter(id, or_null(dice, data.data()), size);
  }
}

void fit_threads_to_memory(Dice& dice, Encoder& encoder) {
  const std::array numbers{any_number(dice), any_number(dice), any_number(dice)};
  // The fourth argument is thus 0 seven times out of eight, and 1 otherwise.
  const bool zero = !dice.one_in(8);
  int32_t estimate = 0;
  encoder.SetThreadCountForMemory(numbers[0], numbers[1], numbers[2], !zero, 0,
                                  or_null(dice, &estimate));
}

void call_getters(Dice& dice, Encoder& encoder) {
  // Exactly as large as the capacity, so a pattern written with its terminator must fit in that.
  std::array<char, kGopPatternCapacity> pattern;
  uint32_t number = 0;
  int64_t count = 0;
  encoder.GetGopPattern(or_null(dice, pattern.data()));
  encoder.GetAlignedPictureSize(or_null(dice, &number), nullptr);
  encoder.GetReferenceListCount(or_null(dice, &number));
  encoder.GetThreadCount(or_null(dice, &number));
  encoder.GetFramesDelivered(or_null(dice, &count));
}

// ---- The host ----

class Host {
 public:
  // Settings and a callback are in place before the first act, though the callback may be null.
  explicit Host(Dice& dice) : dice_(dice) {
    change_all_settings();
    change_callback();
  }

  // An open encoder gets a frame in half of all acts, so that encodes grow long enough to matter.
  // Of the rest, a third go to calls that the model tracks and two thirds to those it ignores: 1/6
  // and 1/3 of all acts.
  void act() {
    if (state_ == State::kOpen && dice_.flag()) return submit();
    if (state_ != State::kOpen && dice_.one_in(5)) return open();
    if (dice_.one_in(3)) {
      (this->*dice_.pick({&Host::open, &Host::submit, &Host::submit, &Host::flush, &Host::close,
                          &Host::change_callback, &Host::change_all_settings,
                          &Host::offer_headers}))();
    } else {
      dice_.pick({call_idle_slot, set_number, set_number, set_number, set_ratio, set_picture_size,
                  set_gop_pattern, set_parameter, fit_threads_to_memory, call_getters})(dice_,
                                                                                        encoder());
    }
  }

 private:
  // Flushed differs from closed in that the encode has not ended: stream headers must still be
  // refused. It differs from open in that frames are refused too.
  enum class State { kClosed, kOpen, kFlushed };

  // The context of one SetOutputCallback, freed as soon as the next has returned.
  struct Listener {
    Host& host;
    // Slept in each callback, to vary how far delivery lags behind submission.
    std::chrono::milliseconds delay;
  };

  struct Delivery {
    int64_t coding_number;
    uint64_t user_value;
    bool intra;
    Bytes bytes;
  };

  Encoder& encoder() { return recorder_.encoder(); }

  static void receive(void* context, const uint8_t* data, uint32_t size, uint64_t user_value,
                      int32_t intra) {
    const Listener& listener = *static_cast<Listener*>(context);
    std::this_thread::sleep_for(listener.delay);
    // The count does not yet include the picture being delivered, so it is 0 for the first and
    // serves as an index in coding order. The bytes are copied because they are compared only
    // after the encode.
    listener.host.deliveries_.push_back({listener.host.encoder().GetFramesDelivered(nullptr),
                                         user_value, intra == 1, Bytes(data, data + size)});
  }

  void change_callback() {
    auto listener = std::make_unique<Listener>(
        Listener{*this, std::chrono::milliseconds(dice_.pick({0, 0, 1, 8}))});
    const bool deaf = dice_.one_in(8);
    // The new listener is registered while the old one is still alive. The assignment below frees
    // the old one, so the encoder must be done with it once this call returns.
    encoder().SetOutputCallback(listener.get(), deaf ? nullptr : receive);
    listener_ = std::move(listener);
    deaf_ = deaf;
    // Stays set until the encode has been checked: pictures lost to a null callback do not come
    // back when a real one is set.
    missed_some_ |= deaf;
  }

  void change_all_settings() {
    // Can happen during an encode as well. The limit of 100 keeps the pictures cheap to encode.
    settings_ = random_settings(dice_);
    settings_.width = std::min(settings_.width, 100);
    settings_.height = std::min(settings_.height, 100);
    apply_settings(encoder(), settings_);
  }

  void offer_headers() {
    HeaderBytes headers = random_foreign_headers(dice_, settings_);
    // Half of the time one of the three parameter sets is broken, so both good and bad headers are
    // offered.
    if (dice_.flag()) damage(dice_, *dice_.pick({&headers.vps, &headers.sps, &headers.pps}));
    const auto any_int = [&] { return static_cast<int32_t>(any_number(dice_)); };
    const StreamTarget target{any_int(),         any_int(), any_float(dice_), any_number(dice_),
                              any_number(dice_), 0,         any_int(),        any_int()};
    StreamHeaders request = headers.request(or_null(dice_, &target));
    if (dice_.one_in(16)) request.vps = nullptr;
    if (dice_.one_in(16)) request.sps = nullptr;
    if (dice_.one_in(16)) request.pps = nullptr;

    // The check gets its own copy, so nothing it might do to the request can affect the call after
    // it.
    StreamHeaders copy = request;
    encoder().CheckStreamParameterSets(or_null(dice_, &copy));
    const bool accepted = encoder().UseStreamParameterSets(or_null(dice_, &request));
    // Only one direction is certain: acceptance requires a closed encoder, but a closed one may
    // well refuse these headers.
    EXPECT_TRUE(!accepted || state_ == State::kClosed);
  }

  // The recorder is free to be read once Open has ended the previous encode: nothing is submitted.
  void open() {
    // Whether or not it succeeds, Open ends the previous encode, so the check follows in both
    // cases. A failed Open leaves the encoder closed.
    const bool opened = encoder().Open(any_number(dice_)) == kResultOk;
    check_ended_encode();
    state_ = opened ? State::kOpen : State::kClosed;
  }

  void submit() {
    // A null picture is refused in every state and must not count as submitted.
    EXPECT_EQ(encoder().EncodeFrame(nullptr, 0, 0, 0, 0, 0), kResultFail);
    if (state_ == State::kOpen) {
      // The number before the increment is the picture's display number, and the total is what
      // Flush has to deliver.
      EXPECT_EQ(recorder_.submit(settings_, submitted_++), kResultOk);
    } else {
      // A single byte stands in for a whole picture, so the encoder has to refuse by its state
      // before it reads any samples.
      const uint8_t too_small = 0;
      EXPECT_EQ(encoder().EncodeFrame(&too_small, 0, 0, 0, 0, 0), kResultFail);
    }
  }

  void flush() {
    // Also called on a closed encoder, where it merely has to return. After an earlier flush the
    // count below must still hold.
    encoder().Flush();
    if (state_ == State::kClosed) return;
    state_ = State::kFlushed;
    // Flush returns only when every picture is out. Pictures that met a null callback count as
    // delivered too.
    EXPECT_EQ(encoder().GetFramesDelivered(nullptr), submitted_);
  }

  void close() {
    encoder().Close();
    check_ended_encode();
    state_ = State::kClosed;
  }

  // What arrived before the first gap, if the host left one, has to be an exact stream.
  void check_ended_encode() {
    Stream stream = recorder_.take_recording().stream;
    // Without a gap, each recorded picture must have arrived.
    EXPECT_TRUE(missed_some_ || deliveries_.size() == stream.size());
    size_t count = 0;
    for (const Delivery& delivery : deliveries_) {
      // at() throws on a number outside the recording instead of reading past its end.
      CodedPicture& picture = stream.at(delivery.coding_number);
      EXPECT_EQ(delivery.user_value, static_cast<uint64_t>(picture.display_number));
      EXPECT_EQ(delivery.intra, picture.type == SliceType::kI);
      // Puts in what the host received, so the decoders judge the delivered bytes.
      picture.access_unit = delivery.bytes;
      // Counts the unbroken run from the start. Deliveries 0, 1 and 3 leave it at 2, as picture 3
      // is not stream[2], and no later one can match either.
      count += &picture == &stream[count];
    }
    // Pictures after a gap may refer to missing ones, so they are cut off before decoding. If
    // nothing is left, the decoders are not run.
    stream.resize(count);
    if (const Fault fault = count > 0 ? check_with_decoders(stream) : Fault()) {
      ADD_FAILURE() << *fault;
    }
    deliveries_.clear();
    submitted_ = 0;
    // A null callback stays in force for the next encode, which then starts out with a gap.
    missed_some_ = deaf_;
  }

  Dice& dice_;
  Settings settings_;  // the last that were set as a whole
  State state_ = State::kClosed;
  int submitted_ = 0;
  bool deaf_ = false;
  bool missed_some_ = false;
  std::vector<Delivery> deliveries_;  // the output thread's during an encode
  std::unique_ptr<Listener> listener_;
  // Being declared last also means being destroyed first, so a callback that arrives during its
  // destruction still finds the listener and the deliveries.
  Recorder recorder_;  // last: it is destroyed in whatever state the round has left it
};

// Each round has a Host of its own, so it also ends by destroying an encoder that may be open with
// frames under way.
TEST(Abuse, RandomCallSequences) {
  play_rounds(3, [](Dice& dice) {
    Host host(dice);
    for (int call = 0; call < 150; ++call) host.act();
  });
}

}  // namespace
}  // namespace rizid::test
