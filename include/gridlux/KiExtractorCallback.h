// Observer that an extractor tells before and after it recomputes its result.
#pragma once

#include "gridlux/Export.h"

/// Implemented by the application and handed to KiBaseExtractor::setExtractorCallback.
/// Both operations are called on the thread that runs the extraction, never from inside a
/// parallel loop, with the same three flags: (true, false, false) when only node coordinates were
/// updated, (true, true, false) when the result's cells were rebuilt, (false, false, true) around
/// the mapping of a data set. Nothing is called when nothing changed.
class GRIDLUX_API KiExtractorCallback {
 public:
  KiExtractorCallback() = default;
  KiExtractorCallback(const KiExtractorCallback&) = default;
  KiExtractorCallback& operator=(const KiExtractorCallback&) = default;
  virtual ~KiExtractorCallback() = default;

  /// Called just before a recomputation.
  virtual void beginCallback(bool geometryChanged, bool topologyChanged, bool dataSetChanged) = 0;
  /// Called just after a recomputation, with the flags given to beginCallback.
  virtual void endCallback(bool geometryChanged, bool topologyChanged, bool dataSetChanged) = 0;
};
