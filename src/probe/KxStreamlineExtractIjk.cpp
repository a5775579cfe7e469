// Streamline extractors of regular, rectilinear and curvilinear volume meshes.
#include "probe/KxStreamlineExtractIjk.h"

// Picks the extractor class for each kind of structured mesh and gives the regular one its cell
// size. The factories hand back a plain pointer from new, typed as the public interface, so its
// release is up to the caller. The regular extractor measures its mesh here, while the other two
// measure the current cell whenever a step length is asked for.
KiStreamlineExtractIjk* KiStreamlineExtractIjk::getNewInstance(const KiVolumeMeshRegular& mesh,
                                                               bool parallel) {
  return new KxStreamlineExtractRegular(mesh, parallel);
}

KiStreamlineExtractIjk* KiStreamlineExtractIjk::getNewInstance(const KiVolumeMeshRectilinear& mesh,
                                                               bool parallel) {
  return new KxStreamlineExtractRectilinear(mesh, parallel);
}

KiStreamlineExtractIjk* KiStreamlineExtractIjk::getNewInstance(const KiVolumeMeshCurvilinear& mesh,
                                                               bool parallel) {
  return new KxStreamlineExtractCurvilinear(mesh, parallel);
}

KxStreamlineExtractRegular::KxStreamlineExtractRegular(const KiVolumeMeshRegular& mesh,
                                                       bool parallel) {
  setUp<KxPointProbeVolumeRegular>(mesh, parallel);
  const KiTopologyIjk& topology = mesh.getTopology();
  const KiGeometryRegular& geometry = mesh.getGeometry();
  const KbVec3<double> min = geometry.getMin();
  const KbVec3<double> max = geometry.getMax();
  const double n[3] = {static_cast<double>(topology.getNumCellsI()),
                       static_cast<double>(topology.getNumCellsJ()),
                       static_cast<double>(topology.getNumCellsK())};
  // The largest of the three cell edges wins. A box of 10 x 4 x 6 with 5, 4 and 2 cells has edges
  // 2, 1 and 3, so the size is 3.
  for (int a = 0; a < 3; ++a) {
    const double size = (max[a] - min[a]) / n[a];
    if (size > m_cellSize) m_cellSize = size;
  }
}
