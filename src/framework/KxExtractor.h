// Implementation base of every extractor: the current callback and the module start.
#pragma once

#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiExtractorCallback.h"

// The callback used while the application has set none: it does nothing.
class KxDefaultExtractorCallback : public KiExtractorCallback {
 public:
  void beginCallback(bool, bool, bool) override {}
  void endCallback(bool, bool, bool) override {}
};

// Derived extractors call beginCallback just before and endCallback just after a recomputation
// of their result, with equal flags, and call neither when nothing changed.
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
  void beginCallback(bool geometryChanged, bool topologyChanged, bool dataSetChanged) const {
    m_callback->beginCallback(geometryChanged, topologyChanged, dataSetChanged);
  }
  void endCallback(bool geometryChanged, bool topologyChanged, bool dataSetChanged) const {
    m_callback->endCallback(geometryChanged, topologyChanged, dataSetChanged);
  }

 private:
  KiExtractorCallback* m_callback;
  KxDefaultExtractorCallback m_defaultCallback;
};
