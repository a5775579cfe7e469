// Regular volume geometry seen through one node id.
#pragma once

#include <cstddef>

#include "structured/KxGeometryIFromIjk.h"
#include "structured/KxGeometryIjkFromVolumeRegular.h"

// Coordinates from a regular grid computed at construction and by update; getCoord does not call
// the application.
class KxGeometryIFromVolumeRegular : public KxGeometryIFromIjk {
 public:
  KxGeometryIFromVolumeRegular(const KiGeometryRegular& geometry, std::size_t ni, std::size_t nj,
                               std::size_t nk);
  KxGeometryIFromVolumeRegular(const KxGeometryIFromVolumeRegular& other);
  ~KxGeometryIFromVolumeRegular() override = default;

  void update(std::size_t ni, std::size_t nj, std::size_t nk) override;
  // By id without the virtual call by (i, j, k).
  KbVec3<double> getCoord(std::size_t nodeId) const override;
  KbVec3<double> getCoord(std::size_t i, std::size_t j, std::size_t k) const override;
  // The grid's arithmetic inline, without a call per node.
  void getCoordRun(std::size_t first, std::size_t count, KbVec3<double>* coords) const override;
  // The origin and steps getCoord computes from.
  const KeGeometryIjkRegular& getGrid() const { return m_grid.getGrid(); }

 private:
  KxGeometryIjkFromVolumeRegular m_grid;
};
