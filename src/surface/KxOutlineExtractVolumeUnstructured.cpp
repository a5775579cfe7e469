// Outlines of unstructured meshes: the factories and the volume form.
#include "surface/KxOutlineExtractVolumeUnstructured.h"

#include <memory>

#include "surface/KxOutlineExtractSurfaceUnstructured.h"

// Creates the outline extractor that fits the mesh type and implements the volume form on top of
// the line skin. The volume class only supplies its own edge rule as line topology; extraction and
// data set mapping are forwarded to the inherited code and m_lineResult.
KiOutlineExtractUnstructured* KiOutlineExtractUnstructured::getNewInstance(
    const KiVolumeMeshUnstructured& mesh, bool parallel, KiTessellator* tessellator) {
  return new KxOutlineExtractVolumeUnstructured(mesh, parallel, tessellator);
}

// The parallel flag is ignored, as the surface form has no parallel mode.
KiOutlineExtractUnstructured* KiOutlineExtractUnstructured::getNewInstance(
    const KiSurfaceMeshUnstructured& mesh, bool, KiTessellator* tessellator) {
  return new KxOutlineExtractSurfaceUnstructured(mesh, tessellator);
}

// The skin base is a virtual base, so this most derived class has to construct it itself.
KxOutlineExtractVolumeUnstructured::KxOutlineExtractVolumeUnstructured(
    const KiVolumeMeshUnstructured& mesh, bool parallel, KiTessellator* tessellator)
    : KxSkinExtractUnstructuredBase(mesh, parallel, tessellator),
      KxLineSkinExtractUnstructured(mesh, parallel, tessellator, false) {
  // Has to be set before the first extractLineSkin, since this topology decides which skin edges
  // stay.
  setLineTopology(std::make_unique<KeVolumeOutlineTopologyBeforeTessellationI>(mesh.getTopology()));
}

KxOutlineExtractVolumeUnstructured::~KxOutlineExtractVolumeUnstructured() = default;

const KiLineMeshUnstructured& KxOutlineExtractVolumeUnstructured::extractOutline(
    const KiCellFilterI* cellFilter) {
  return extractLineSkin(cellFilter);
}

const KiScalardSetI& KxOutlineExtractVolumeUnstructured::extractScalarSet(
    const KiScalardSetI& dataSet) {
  return m_lineResult.mapScalarSet(dataSet);
}

const KiVec3dSetI& KxOutlineExtractVolumeUnstructured::extractVec3Set(const KiVec3dSetI& dataSet) {
  return m_lineResult.mapVec3Set(dataSet);
}
