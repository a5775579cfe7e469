// The skin extractor of unstructured volume meshes and its factory.
#include "surface/KxSkinExtractUnstructured.h"

// Serves the face skin and the line skin of one mesh from a shared extraction. Each extract call
// sets the mode and points the base at that result's tracker; the base then calls back buildResult
// or updateResultGeometry, which the mode sends to the face or line part. Mode and tracker must
// change together before extracting, or one result would be judged by the other's stamps.
KiSkinExtractUnstructured* KiSkinExtractUnstructured::getNewInstance(
    const KiVolumeMeshUnstructured& mesh, bool parallel, KiTessellator* tessellator) {
  return new KxSkinExtractUnstructured(mesh, parallel, tessellator);
}

// The shared base is virtual, so it is constructed here, with the constructor that makes no
// tracker of its own.
KxSkinExtractUnstructured::KxSkinExtractUnstructured(const KiVolumeMeshUnstructured& mesh,
                                                     bool parallel, KiTessellator* tessellator)
    : KxSkinExtractUnstructuredBase(mesh, parallel),
      KxFaceSkinExtractUnstructured(mesh, parallel, tessellator),
      KxLineSkinExtractUnstructured(mesh, parallel, tessellator) {
  watchInputs(m_faceChanges, mesh, tessellator);
  watchInputs(m_lineChanges, mesh, tessellator);
}

KxSkinExtractUnstructured::~KxSkinExtractUnstructured() {
  // The trackers are this class's: the shared base must not point at them past this point.
  setCurrentTracker(nullptr);
}

const KiSurfaceMeshUnstructured& KxSkinExtractUnstructured::extractSkin(
    const KiCellFilterI* cellFilter) {
  m_mode = Mode::FACE;
  setCurrentTracker(&m_faceChanges);
  extract(cellFilter);
  return getFaceResult();
}

const KiLineMeshUnstructured& KxSkinExtractUnstructured::extractLineSkin(
    const KiCellFilterI* cellFilter) {
  m_mode = Mode::LINE;
  setCurrentTracker(&m_lineChanges);
  return KxLineSkinExtractUnstructured::extractLineSkin(cellFilter);
}

const KiScalardSetI& KxSkinExtractUnstructured::extractScalarSet(const KiScalardSetI& dataSet) {
  return mapScalarSet(dataSet);
}

const KiVec3dSetI& KxSkinExtractUnstructured::extractVec3Set(const KiVec3dSetI& dataSet) {
  return mapVec3Set(dataSet);
}

// Returns the face result even when the last call was extractLineSkin.
const KiSurfaceMeshUnstructured& KxSkinExtractUnstructured::getExtract() const {
  return getFaceResult();
}

void KxSkinExtractUnstructured::buildResult(const KeSkinTopologyBeforeTessellationI& skinTopology) {
  if (m_mode == Mode::LINE) {
    KxLineSkinExtractUnstructured::buildResult(skinTopology);
  } else {
    KxFaceSkinExtractUnstructured::buildResult(skinTopology);
  }
}

// Only the current mode's result is moved; the other has its own tracker.
void KxSkinExtractUnstructured::updateResultGeometry() {
  if (m_mode == Mode::LINE) {
    KxLineSkinExtractUnstructured::updateResultGeometry();
  } else {
    KxFaceSkinExtractUnstructured::updateResultGeometry();
  }
}
