// Curvilinear volume geometry seen through one node id; base of the regular and rectilinear views.
#pragma once

#include <cstddef>

#include "framework/KxIdRunReader.h"
#include "gridlux/KiGeometry.h"
#include "gridlux/KxIToIjk.h"
#include "structured/KxGeometryAdaptor.h"

// Node id i + j (ni + 1) + k (ni + 1)(nj + 1) is answered with getCoord (i, j, k), a virtual call
// that the derived views override. The strides change only in construction and update. Ids are
// not checked. A run of ids costs one split and one getCoord (i, j, k) per id.
class KxGeometryIFromIjk : public virtual KiGeometryIjk,
                           public KxGeometryIAdaptor,
                           public KxIToIjk,
                           public KxCoordRunReader {
 public:
  /// nk is accepted for symmetry with update and not used.
  KxGeometryIFromIjk(const KiGeometryIjk& geometry, std::size_t ni, std::size_t nj, std::size_t nk);
  KxGeometryIFromIjk(const KxGeometryIFromIjk& other);
  ~KxGeometryIFromIjk() override = default;

  /// Re-reads the cell counts of the mesh.
  virtual void update(std::size_t ni, std::size_t nj, std::size_t nk);

  KbVec3<double> getCoord(std::size_t nodeId) const override;
  KbVec3<double> getCoord(std::size_t i, std::size_t j, std::size_t k) const override;
  void getCoordRun(std::size_t first, std::size_t count, KbVec3<double>* coords) const override;

  using KxGeometryIAdaptor::getMax;
  using KxGeometryIAdaptor::getMin;
  using KxGeometryIAdaptor::getTimeStamp;

 protected:
  /// For the derived views, which answer getCoord (i, j, k) themselves.
  KxGeometryIFromIjk(const KiGeometry& adapted, std::size_t ni, std::size_t nj, std::size_t nk);

 private:
  const KiGeometryIjk* m_ijk;
};
