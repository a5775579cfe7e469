// Base of the geometry views: box and stamp of the adapted geometry.
#pragma once

#include <cstddef>

#include "gridlux/KbVec3.h"
#include "gridlux/KiGeometry.h"

// Forwards getMin, getMax and getTimeStamp to the adapted geometry (borrowed) on every call; the
// coordinates are left to the views. Interface is the geometry form the views give.
template <typename Interface>
class KxGeometryAdaptor : public virtual Interface {
 public:
  explicit KxGeometryAdaptor(const KiGeometry& adapted) : m_adapted(&adapted) {}
  KxGeometryAdaptor(const KxGeometryAdaptor& other) = default;
  KxGeometryAdaptor& operator=(const KxGeometryAdaptor&) = delete;
  ~KxGeometryAdaptor() override = default;

  KbVec3<double> getMin() const override { return m_adapted->getMin(); }
  KbVec3<double> getMax() const override { return m_adapted->getMax(); }
  std::size_t getTimeStamp() const override { return m_adapted->getTimeStamp(); }

 protected:
  const KiGeometry* m_adapted;
};

// Base of the one-id geometry views; getCoord (node id) is theirs.
using KxGeometryIAdaptor = KxGeometryAdaptor<KiGeometryI>;

// Base of the (i, j, k)-only geometry views; update re-reads the cell counts of the mesh and does
// nothing unless a view derives values from them.
class KxGeometryIjkAdaptor : public KxGeometryAdaptor<KiGeometryIjk> {
 public:
  using KxGeometryAdaptor<KiGeometryIjk>::KxGeometryAdaptor;

  virtual void update(std::size_t /*ni*/, std::size_t /*nj*/, std::size_t /*nk*/) {}
};
