// Streamline extractors of regular, rectilinear and curvilinear volume meshes.
#pragma once

#include <vector>

#include "gridlux/KiStreamlineExtractIjk.h"
#include "probe/KxPointProbeIjk.h"
#include "probe/KxPointProbeVolumeCurvilinear.h"
#include "probe/KxPointProbeVolumeRectilinear.h"
#include "probe/KxPointProbeVolumeRegular.h"
#include "probe/KxStreamlineExtractBase.h"
#include "structured/KxGeometryIFromIjk.h"
#include "structured/KxGeometryIFromVolumeRectilinear.h"
#include "structured/KxVolumeTopologyExplicitIjk.h"

// Brings the probe's view of the mesh up to date when the mesh changed or the last recomputation
// had a cell filter; the common extraction records the stamps afterwards.
template <typename Probe>
void kxUpdateProbeView(const KxChangeTracker& changes, Probe& probe) {
  if (changes.isChanged(KxInput::Topology) || changes.isChanged(KxInput::Geometry) ||
      changes.recordedStamp(KxInput::CellFilter) != SIZE_MAX) {
    probe.update();
  }
}

// `parallel` goes to the probe, whose octree build (curvilinear meshes) honours it.
class KxStreamlineExtractIjk
    : public KxStreamlineExtractOf<KiStreamlineExtractIjk, KxPointProbeIjk> {
 public:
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
};

// One cell size for the whole mesh, computed at construction: a later change of the mesh does
// not update it.
class KxStreamlineExtractRegular : public KxStreamlineExtractIjk {
 public:
  explicit KxStreamlineExtractRegular(const KiVolumeMeshRegular& mesh, bool parallel = false);
  double getCellSize() const { return m_cellSize; }

 protected:
  double computeStepLength() override { return m_cellSize * getStepLengthFactor(); }

 private:
  double m_cellSize = 0;
};

// The step follows the longest edge of the current cell, the implicit hexahedron over Geometry,
// the explicit view of the mesh's geometry.
template <typename Mesh, typename Probe, typename Geometry>
class KxStreamlineExtractImplicit : public KxStreamlineExtractIjk {
 public:
  explicit KxStreamlineExtractImplicit(const Mesh& mesh, bool parallel = false) : m_mesh(mesh) {
    setUp<Probe>(mesh, parallel);
  }

 protected:
  double computeStepLength() override {
    const KiTopologyIjk& topology = m_mesh.getTopology();
    const Geometry geometry(m_mesh.getGeometry(), topology.getNumCellsI(), topology.getNumCellsJ(),
                            topology.getNumCellsK());
    std::size_t i, j, k;
    m_probe->getCellId(i, j, k);
    const KxImplicitHexahedra view(topology);
    return view.getCell(i, j, k)->getRelativeSize(&geometry) * getStepLengthFactor();
  }

 private:
  const Mesh& m_mesh;
};

using KxStreamlineExtractRectilinear =
    KxStreamlineExtractImplicit<KiVolumeMeshRectilinear, KxPointProbeVolumeRectilinear,
                                KxGeometryIFromVolumeRectilinear>;
using KxStreamlineExtractCurvilinear =
    KxStreamlineExtractImplicit<KiVolumeMeshCurvilinear, KxPointProbeVolumeCurvilinear,
                                KxGeometryIFromIjk>;
