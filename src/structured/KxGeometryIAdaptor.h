// Base of the one-id geometry views: box and stamp of the adapted geometry.
#pragma once

#include <cstddef>

#include "gridlux/KbVec3.h"
#include "gridlux/KiGeometry.h"

// Forwards getMin, getMax and getTimeStamp to the adapted geometry (borrowed) on every call;
// getCoord (node id) is left to the views.
class KxGeometryIAdaptor : public virtual KiGeometryI {
 public:
  explicit KxGeometryIAdaptor(const KiGeometry& adapted) : m_adapted(&adapted) {}
  KxGeometryIAdaptor(const KxGeometryIAdaptor& other) = default;
  KxGeometryIAdaptor& operator=(const KxGeometryIAdaptor&) = delete;
  ~KxGeometryIAdaptor() override = default;

  KbVec3<double> getMin() const override { return m_adapted->getMin(); }
  KbVec3<double> getMax() const override { return m_adapted->getMax(); }
  std::size_t getTimeStamp() const override { return m_adapted->getTimeStamp(); }

 protected:
  const KiGeometry* m_adapted;
};
