// Regular volume geometry seen by (i, j, k).
#pragma once

#include <cstddef>

#include "structured/KeGeometryIjkRegular.h"
#include "structured/KxGeometryAdaptor.h"

// Coordinates from a grid computed at construction and by update from the regular box and the
// cell counts; the application is not called by getCoord.
class KxGeometryIjkFromVolumeRegular : public KxGeometryIjkAdaptor {
 public:
  KxGeometryIjkFromVolumeRegular(const KiGeometryRegular& geometry, std::size_t ni, std::size_t nj,
                                 std::size_t nk);
  KxGeometryIjkFromVolumeRegular(const KxGeometryIjkFromVolumeRegular& other);
  ~KxGeometryIjkFromVolumeRegular() override = default;

  /// Recomputes the grid from the current box and the given counts.
  void update(std::size_t ni, std::size_t nj, std::size_t nk) override;
  KbVec3<double> getCoord(std::size_t i, std::size_t j, std::size_t k) const override;
  const KeGeometryIjkRegular& getGrid() const { return m_grid; }

 private:
  const KiGeometryRegular* m_regular;
  KeGeometryIjkRegular m_grid;
};
