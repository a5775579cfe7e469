// Curvilinear surface geometry seen through one node id; base of the regular and rectilinear views.
#pragma once

#include <cstddef>

#include "gridlux/KiGeometry.h"
#include "gridlux/KxIToIj.h"
#include "structured/KxGeometryAdaptor.h"

// Node id i + j (ni + 1) is answered with getCoord (i, j), a virtual call that the derived views
// override. The stride changes only in construction and update. Ids are not checked.
class KxGeometryIFromIj : public virtual KiGeometryIj, public KxGeometryIAdaptor, public KxIToIj {
 public:
  /// nj is accepted for symmetry with update and not used.
  KxGeometryIFromIj(const KiGeometryIj& geometry, std::size_t ni, std::size_t nj);
  ~KxGeometryIFromIj() override = default;

  /// Re-reads the cell counts of the mesh.
  virtual void update(std::size_t ni, std::size_t nj);

  KbVec3<double> getCoord(std::size_t nodeId) const override;
  KbVec3<double> getCoord(std::size_t i, std::size_t j) const override;

  using KxGeometryIAdaptor::getMax;
  using KxGeometryIAdaptor::getMin;
  using KxGeometryIAdaptor::getTimeStamp;

 protected:
  /// For the derived views, which answer getCoord (i, j) themselves.
  KxGeometryIFromIj(const KiGeometry& adapted, std::size_t ni, std::size_t nj);

 private:
  const KiGeometryIj* m_ij;
};
