// Per-cell-to-per-node conversion of hexahedron-ijk meshes through an unstructured view.
#include "results/KxPerCellToPerNodeExtractUnstructuredIjk.h"

#include <memory>

// Converts through an unstructured view of the ijk mesh: the constructor gives the front end a
// lambda that builds the unstructured extractor on that view, and both extract calls refresh the
// view before handing the set on.
KiPerCellToPerNodeExtractUnstructuredIjk* KiPerCellToPerNodeExtractUnstructuredIjk::getNewInstance(
    const KiVolumeMeshHexahedronIjk& mesh, bool parallel) {
  return new KxPerCellToPerNodeExtractUnstructuredIjk(mesh, parallel);
}

KxPerCellToPerNodeExtractUnstructuredIjk::KxPerCellToPerNodeExtractUnstructuredIjk(
    const KiVolumeMeshHexahedronIjk& mesh, bool parallel)
    : KxBlockFrontEnd(
          mesh, parallel,
          [](const KiVolumeMeshUnstructured& view, bool parallelEngine) {
            return std::make_unique<KxPerCellToPerNodeExtractUnstructured>(view, parallelEngine);
          },
          true, false) {}

KxPerCellToPerNodeExtractUnstructuredIjk::~KxPerCellToPerNodeExtractUnstructuredIjk() = default;

const KiScalardSetI& KxPerCellToPerNodeExtractUnstructuredIjk::extractScalarSet(
    const KiScalardSetIjk& scalarSet) {
  // The refresh must come first, or the set would be averaged over the cells of an older topology.
  refreshView();
  return extractSet<double>(scalarSet);
}

const KiVec3dSetI& KxPerCellToPerNodeExtractUnstructuredIjk::extractVec3Set(
    const KiVec3dSetIjk& vec3Set) {
  // Same order as for scalars, view first and set second.
  refreshView();
  return extractSet<KbVec3<double>>(vec3Set);
}
