// Root of every public extractor interface.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KiExtractorCallback.h"

/// Virtual base of every extractor interface, so that one extractor object has one callback.
///
/// What the application provides to each extractor (required and optional operations, calls from
/// several threads, what getCell may return, whether `parallel` is honoured, the result type and
/// whether data-set mappings are announced) is listed in that extractor's header.
class GRIDLUX_API KiBaseExtractor {
 public:
  KiBaseExtractor() = default;
  KiBaseExtractor(const KiBaseExtractor&) = default;
  KiBaseExtractor& operator=(const KiBaseExtractor&) = default;
  virtual ~KiBaseExtractor() = default;

  /// Makes callback the observer of later recomputations; null selects the built-in observer
  /// that does nothing. The callback is borrowed: it must stay valid until it is replaced or the
  /// extractor is deleted. The previous callback is neither told nor deleted.
  virtual void setExtractorCallback(KiExtractorCallback* callback) = 0;
};
