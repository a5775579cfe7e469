// Carrying an input data set onto a result data set: the stamp test and the refill, shared by the
// extractors and by the result builders that refill without any callback.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

// Whether carrying a data set onto a result announces the refill to the callback.
enum class KxCarryCallback { Announce, Silent };

// result is a result data set with matchesInputStamps/setInputStamps; topologyStamp is the result
// mesh's. True when result already holds input's values for it.
template <typename Result, typename Input>
bool kxIsCarried(const Result& result, const Input& input, std::size_t topologyStamp) {
  return result.matchesInputStamps(topologyStamp, input.getTimeStamp());
}

// fill() refills result, then the stamps are recorded; a throwing fill leaves result matching no
// stamps.
template <typename Result, typename Fill>
void kxRefillDataSet(Result& result, std::size_t topologyStamp, std::size_t inputStamp,
                     Fill&& fill) {
  try {
    std::forward<Fill>(fill)();
  } catch (...) {
    result.setInputStamps(SIZE_MAX, SIZE_MAX);
    throw;
  }
  result.setInputStamps(topologyStamp, inputStamp);
}

// The carry of a result builder, which has no callback to announce with: only Silent is accepted
// (an extractor announces through KxExtractor::carryDataSet). Refills result unless it is carried.
template <KxCarryCallback Policy, typename Result, typename Input, typename Fill>
Result& kxCarryDataSet(Result& result, const Input& input, std::size_t topologyStamp, Fill&& fill) {
  static_assert(Policy == KxCarryCallback::Silent, "only an extractor announces a refill");
  const std::size_t inputStamp = input.getTimeStamp();
  if (!result.matchesInputStamps(topologyStamp, inputStamp))
    kxRefillDataSet(result, topologyStamp, inputStamp, std::forward<Fill>(fill));
  return result;
}
