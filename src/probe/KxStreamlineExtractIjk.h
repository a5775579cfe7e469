// Streamline extractors of regular, rectilinear and curvilinear volume meshes.
#pragma once

#include <vector>

#include "gridlux/KiStreamlineExtractIjk.h"
#include "probe/KxPointProbeIjk.h"
#include "probe/KxStreamlineExtractBase.h"

// Brings the probe's view of the mesh up to date when the mesh changed or the last recomputation
// had a cell filter; the common extraction records the stamps afterwards.
template <typename Probe>
void kxUpdateProbeView(const KxChangeTracker& changes, Probe& probe) {
  if (changes.isChanged(KxInput::Topology) || changes.isChanged(KxInput::Geometry) ||
      changes.recordedStamp(KxInput::CellFilter) != SIZE_MAX) {
    probe.update();
  }
}

class KxStreamlineExtractIjk : public virtual KiStreamlineExtractIjk,
                               public KxStreamlineExtractBase<KxPointProbeIjk> {
 public:
  using Lines = KiStreamlineExtractIjk::Lines;
  using ScalarSets = KiStreamlineExtractIjk::ScalarSets;
  using Vec3Sets = KiStreamlineExtractIjk::Vec3Sets;

  const Lines& extractStreamline(const KiVec3dSetIjk& vectors,
                                 const std::vector<KbVec3<double>>& seeds,
                                 const KiCellFilterIjk* cellFilter) override {
    kxUpdateProbeView(m_changes, *m_probe);
    return extractLines(vectors, seeds, cellFilter);
  }
  const ScalarSets& extractScalarSet(const KiScalardSetIjk& set) override {
    return computeScalarSets(set);
  }
  const Vec3Sets& extractVec3Set(const KiVec3dSetIjk& set) override { return computeVec3Sets(set); }
  const Lines& getExtract() const override { return getExtractLines(); }
};

// One cell size for the whole mesh, computed at construction: a later change of the mesh does
// not update it.
class KxStreamlineExtractRegular : public KxStreamlineExtractIjk {
 public:
  explicit KxStreamlineExtractRegular(const KiVolumeMeshRegular& mesh);
  double getCellSize() const { return m_cellSize; }

 protected:
  double computeStepLength() override { return m_cellSize * getStepLengthFactor(); }

 private:
  double m_cellSize = 0;
};

// The step follows the longest edge of the current cell.
class KxStreamlineExtractRectilinear : public KxStreamlineExtractIjk {
 public:
  explicit KxStreamlineExtractRectilinear(const KiVolumeMeshRectilinear& mesh);

 protected:
  double computeStepLength() override;

 private:
  const KiVolumeMeshRectilinear& m_mesh;
};

// The step follows the longest edge of the current cell.
class KxStreamlineExtractCurvilinear : public KxStreamlineExtractIjk {
 public:
  explicit KxStreamlineExtractCurvilinear(const KiVolumeMeshCurvilinear& mesh);

 protected:
  double computeStepLength() override;

 private:
  const KiVolumeMeshCurvilinear& m_mesh;
};
