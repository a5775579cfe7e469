// Point probe of regular volume meshes: the cell follows from the coordinates by arithmetic.
#pragma once

#include <cstddef>

#include "probe/KxPointProbeIjk.h"

// The box is read at every query; hints are ignored; dead or refused cells holding the point give
// "not found" without looking further.
class KxPointProbeVolumeRegular : public KxPointProbeIjk {
 public:
  explicit KxPointProbeVolumeRegular(const KiVolumeMeshRegular& mesh);
  ~KxPointProbeVolumeRegular() override;

  bool probe(const KbVec3<double>& point, const KiCellFilterIjk* cellFilter = nullptr) override;
  bool probeFromCell(const KbVec3<double>& point, std::size_t i, std::size_t j, std::size_t k,
                     const KiCellFilterIjk* cellFilter = nullptr) override;
  const KiMeshIjk* getMesh() const override;

  // Cell of x among n equal cells over [min, max], with its local coordinate; x equal to max, or
  // below it by less than the rounding of the position, is in the last cell at 1. UNDEFINED_ID
  // (local untouched) outside, for n = 0, and when x, min or max is NaN or the position is not
  // finite.
  static std::size_t locateOnAxis(double x, std::size_t n, double min, double max, double& local);

 private:
  const KiVolumeMeshRegular* m_mesh;
};
