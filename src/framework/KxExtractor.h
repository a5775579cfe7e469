// Implementation base of every extractor: the module start, the current callback, and the update
// protocol (work between the callback pair, stamps recorded only on success, data sets carried).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "framework/KxChangeTracker.h"
#include "framework/KxDataSetCarry.h"
#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiExtractorCallback.h"

// The callback used while the application has set none: it does nothing.
class KxDefaultExtractorCallback : public KiExtractorCallback {
 public:
  void beginCallback(bool, bool, bool) override {}
  void endCallback(bool, bool, bool) override {}
};

// The flags a recomputation announces to the callback.
struct KxCallbackFlags {
  bool geometryChanged;
  bool topologyChanged;
  bool dataSetChanged;

  // New node coordinates only, new cells, or a refilled data set.
  static constexpr KxCallbackFlags nodesMoved() { return {true, false, false}; }
  static constexpr KxCallbackFlags cellsChanged() { return {true, true, false}; }
  static constexpr KxCallbackFlags dataSetRefilled() { return {false, false, true}; }
  // The flags of a tracked change: MoveNodes moves nodes, anything stronger changes cells.
  static constexpr KxCallbackFlags of(KxChange change) {
    return change == KxChange::MoveNodes ? nodesMoved() : cellsChanged();
  }
};

// Derived extractors recompute through runUpdate, which brackets the work with the callback pair
// (equal flags); nothing is announced when nothing changed.
class KxExtractor : public virtual KiBaseExtractor {
 public:
  // Starts the module when it is stopped; such a start is never matched by a finish here.
  KxExtractor();
  KxExtractor(const KxExtractor&) = delete;
  KxExtractor& operator=(const KxExtractor&) = delete;
  ~KxExtractor() override = default;

  void setExtractorCallback(KiExtractorCallback* callback) override;

  // Never null.
  KiExtractorCallback* getCallback() const { return m_callback; }

 protected:
  // Runs work between beginCallback and endCallback with flags. When work returns, tracker (if
  // any) records the current stamps and values. When it throws, tracker forgets its record, so
  // the next request recomputes, endCallback still closes the pair, and the exception goes on.
  template <typename Work>
  void runUpdate(KxChangeTracker* tracker, KxCallbackFlags flags, Work&& work) {
    beginCallback(flags.geometryChanged, flags.topologyChanged, flags.dataSetChanged);
    try {
      std::forward<Work>(work)();
    } catch (...) {
      if (tracker != nullptr) tracker->invalidate();
      endCallback(flags.geometryChanged, flags.topologyChanged, flags.dataSetChanged);
      throw;
    }
    if (tracker != nullptr) tracker->record();
    endCallback(flags.geometryChanged, flags.topologyChanged, flags.dataSetChanged);
  }

  // Carries input onto result, a result data set with matchesInputStamps/setInputStamps: unless
  // result already holds the values for topologyStamp (the result mesh's) and input's stamp,
  // fill() refills it and the stamps are recorded; callback says whether the refill is announced
  // (dataSetRefilled). A throwing fill leaves result matching no stamps.
  template <typename Result, typename Input, typename Fill>
  const Result& carryDataSet(Result& result, const Input& input, std::size_t topologyStamp,
                             KxCarryCallback callback, Fill&& fill) {
    const std::size_t inputStamp = input.getTimeStamp();
    if (result.matchesInputStamps(topologyStamp, inputStamp)) return result;
    auto refill = [&] { kxRefillDataSet(result, topologyStamp, inputStamp, fill); };
    if (callback == KxCarryCallback::Announce) {
      runUpdate(nullptr, KxCallbackFlags::dataSetRefilled(), refill);
    } else {
      refill();
    }
    return result;
  }

 private:
  void beginCallback(bool geometryChanged, bool topologyChanged, bool dataSetChanged) const {
    m_callback->beginCallback(geometryChanged, topologyChanged, dataSetChanged);
  }
  void endCallback(bool geometryChanged, bool topologyChanged, bool dataSetChanged) const {
    m_callback->endCallback(geometryChanged, topologyChanged, dataSetChanged);
  }

  KiExtractorCallback* m_callback;
  KxDefaultExtractorCallback m_defaultCallback;
};
