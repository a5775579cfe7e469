// Point probe of rectilinear volume meshes: a bisection per axis.
#pragma once

#include <cstddef>

#include "probe/KxPointProbeIjk.h"

// Coordinates may increase or decrease along each axis; a point exactly on interior grid line m
// is in cell m - 1 at local 1. Hints are ignored; dead or refused cells give "not found".
class KxPointProbeVolumeRectilinear : public KxPointProbeIjk {
 public:
  explicit KxPointProbeVolumeRectilinear(const KiVolumeMeshRectilinear& mesh);
  ~KxPointProbeVolumeRectilinear() override;

  bool probe(const KbVec3<double>& point, const KiCellFilterIjk* cellFilter = nullptr) override;
  bool probeFromCell(const KbVec3<double>& point, std::size_t i, std::size_t j, std::size_t k,
                     const KiCellFilterIjk* cellFilter = nullptr) override;
  const KiMeshIjk* getMesh() const override;

 private:
  const KiVolumeMeshRectilinear* m_mesh;
};
