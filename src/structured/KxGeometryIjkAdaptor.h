// Base of the (i, j, k)-only geometry views: box and stamp of the adapted geometry, and update.
#pragma once

#include <cstddef>

#include "gridlux/KbVec3.h"
#include "gridlux/KiGeometry.h"

// Forwards getMin, getMax and getTimeStamp to the adapted geometry (borrowed); update re-reads the
// cell counts of the mesh and does nothing unless a view derives values from them.
class KxGeometryIjkAdaptor : public virtual KiGeometryIjk {
 public:
  explicit KxGeometryIjkAdaptor(const KiGeometry& adapted) : m_adapted(&adapted) {}
  KxGeometryIjkAdaptor(const KxGeometryIjkAdaptor& other) = default;
  KxGeometryIjkAdaptor& operator=(const KxGeometryIjkAdaptor&) = delete;
  ~KxGeometryIjkAdaptor() override = default;

  virtual void update(std::size_t /*ni*/, std::size_t /*nj*/, std::size_t /*nk*/) {}

  KbVec3<double> getMin() const override { return m_adapted->getMin(); }
  KbVec3<double> getMax() const override { return m_adapted->getMax(); }
  std::size_t getTimeStamp() const override { return m_adapted->getTimeStamp(); }

 protected:
  const KiGeometry* m_adapted;
};
