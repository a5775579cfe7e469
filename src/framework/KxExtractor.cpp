// Extractor base: module start and callback selection.
#include "framework/KxExtractor.h"

#include "gridlux/KiGridlux.h"

KxExtractor::KxExtractor() : m_callback(&m_defaultCallback) {
  if (!KiGridlux::isInitialized()) KiGridlux::init(nullptr);
}

void KxExtractor::setExtractorCallback(KiExtractorCallback* callback) {
  m_callback = callback != nullptr ? callback : &m_defaultCallback;
}
