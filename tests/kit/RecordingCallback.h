// An extractor callback that records every begin and end call with its flags.
#pragma once

#include <array>
#include <cstddef>
#include <tuple>
#include <utility>
#include <vector>

#include "gridlux/KiExtractorCallback.h"

namespace app {

/// Records the calls in order as (begin?, geometry, topology, data set).
class RecordingCallback : public KiExtractorCallback {
 public:
  using Call = std::array<bool, 4>;
  /// The flags (geometry, topology, data set) of one call.
  using Flags = std::tuple<bool, bool, bool>;
  std::vector<Call> calls;

  void beginCallback(bool g, bool t, bool d) override { calls.push_back({true, g, t, d}); }
  void endCallback(bool g, bool t, bool d) override { calls.push_back({false, g, t, d}); }

  std::size_t numBegins() const { return count(true); }
  std::size_t numEnds() const { return count(false); }

  /// The calls since the last take, then forgets them.
  std::vector<Call> take() { return std::exchange(calls, {}); }
  /// The flags of the begin calls since the last take, then forgets the calls. End calls that do
  /// not repeat the begin calls' flags show as one more entry (false, false, false).
  std::vector<Flags> takeBegins() {
    std::vector<Flags> begins, ends;
    for (const Call& c : take()) (c[0] ? begins : ends).emplace_back(c[1], c[2], c[3]);
    if (begins != ends) {
      ends = begins;
      ends.emplace_back(false, false, false);
      return ends;
    }
    return begins;
  }
  /// The flags of the last begin call, all false when there was none.
  Call lastBegin() const {
    for (auto c = calls.rbegin(); c != calls.rend(); ++c)
      if ((*c)[0]) return *c;
    return {false, false, false, false};
  }

 private:
  std::size_t count(bool begin) const {
    std::size_t n = 0;
    for (const Call& c : calls) n += c[0] == begin ? 1 : 0;
    return n;
  }
};

/// One begin/end pair with these flags.
inline std::vector<RecordingCallback::Call> callPair(bool g, bool t, bool d) {
  return {{true, g, t, d}, {false, g, t, d}};
}

}  // namespace app
