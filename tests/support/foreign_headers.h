// Parameter sets as another encoder might have written them.
#pragma once

#include <functional>

#include "records/parameter_sets.h"
#include "rizid/rizid.h"
#include "support/settings.h"
#include "support/stream.h"

namespace rizid::test {

// One NAL unit each, with its start code.
struct HeaderBytes {
  Bytes vps;
  Bytes sps;
  Bytes pps;

  // Points into this object.
  StreamHeaders request(const StreamTarget* target = nullptr) const;

  friend bool operator==(const HeaderBytes&, const HeaderBytes&) = default;
};

struct ParameterSets {
  VideoParameterSet& vps;
  SequenceParameterSet& sps;
  PictureParameterSet& pps;
};

using HeaderEdit = std::function<void(ParameterSets)>;

// Writes sets that suit the size, frame rate and coding tools of `settings` and B runs of up to
// four pictures, after `edit` has changed them. Their block sizes are the encoder's defaults.
HeaderBytes write_foreign_headers(const Settings& settings, const HeaderEdit& edit);

// The sets with which a stream of this encoder begins.
HeaderBytes first_headers_of(const Stream& stream);

}  // namespace rizid::test
