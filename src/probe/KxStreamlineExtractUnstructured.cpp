// Streamline extractors of unstructured volume and surface meshes.
#include "probe/KxStreamlineExtractUnstructured.h"

#include <memory>

#include "framework/KxNodeIdRange.h"

#include "probe/KxPointProbeSurfaceUnstructured.h"
#include "probe/KxPointProbeVolumeUnstructured.h"

// Creates the streamline extractors of unstructured volume and surface meshes and sets how far a
// trace steps in the current cell. The shared base keeps a reference to the mesh, so the mesh must
// outlive the extractor, and each derived constructor then installs the probe that finds cells.
// The surface kind adds a scan of its connectivity, which stops at the first node id out of range.
KiStreamlineExtractUnstructured* KiStreamlineExtractUnstructured::getNewInstance(
    const KiVolumeMeshUnstructured& mesh, bool parallel) {
  return new KxStreamlineExtractUnstructuredVolume(mesh, parallel);
}

KiStreamlineExtractUnstructured* KiStreamlineExtractUnstructured::getNewInstance(
    const KiSurfaceMeshUnstructured& mesh, bool) {
  // The flag is dropped because the surface extractor takes none.
  return new KxStreamlineExtractUnstructuredSurface(mesh);
}

KxStreamlineExtractUnstructured::KxStreamlineExtractUnstructured(const KiMeshUnstructuredI& mesh)
    : m_mesh(mesh) {
  m_changes.watchMesh(&mesh.getTopology(), &mesh.getGeometry());
}

double KxStreamlineExtractUnstructured::computeStepLength() {
  // The probe must stand in a cell by now, since its current cell id picks the cell to measure. A
  // null cell counts as size 1, which makes the step equal to the factor.
  const KiCell* cell = m_mesh.getTopology().getCell(m_probe->getCellId());
  const double size = cell != nullptr ? cell->getRelativeSize(&m_mesh.getGeometry()) : 1.0;
  return size * getStepLengthFactor();
}

KxStreamlineExtractUnstructuredVolume::KxStreamlineExtractUnstructuredVolume(
    const KiVolumeMeshUnstructured& mesh, bool parallel)
    : KxStreamlineExtractUnstructured(mesh) {
  m_probe = std::make_unique<KxPointProbeVolumeUnstructured>(mesh, parallel);
}

KxStreamlineExtractUnstructuredSurface::KxStreamlineExtractUnstructuredSurface(
    const KiSurfaceMeshUnstructured& mesh)
    : KxStreamlineExtractUnstructured(mesh) {
  m_probe = std::make_unique<KxPointProbeSurfaceUnstructured>(mesh);
}

// Walks all nodes of all cells, so its cost grows with the whole mesh and not with the part that
// the lines cross. Null cells are passed over.
void KxStreamlineExtractUnstructuredSurface::checkChangedMesh() {
  const KiTopologyExplicitI& topology = m_mesh.getTopology();
  const KxNodeIdRange range(topology);
  const std::size_t numCells = topology.getNumCells();
  for (std::size_t c = 0; c < numCells; ++c) {
    const KiCell* cell = topology.getCell(c);
    if (cell == nullptr) continue;
    for (std::size_t n = 0; n < cell->getNumNodes(); ++n) {
      const std::size_t id = cell->getNodeIndex(n);
      if (!range.contains(id)) range.throwOutside(c, id);
    }
  }
}
