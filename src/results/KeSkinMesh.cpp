// The surface result of the structured skin.
#include "gridlux/KeSkinMesh.h"

#include <utility>

KeSkinMesh* KeSkinMesh::getNewClone() const { return new KeSkinMesh(*this); }

void KeSkinMesh::clearCoords() { KeXtractedGeometry::clear(); }

KbVec3<double>* KeSkinMesh::resizeCoordsForWrite(std::size_t n) {
  resizeCoords(n);
  return m_coords.data();
}

void KeSkinMesh::clear() {
  KeXtractedSurfaceMeshI::clear();
  m_skinFaces.clear();
  m_skinSourceCells.clear();
}

void KeSkinMesh::addSkinFace(const KePolygonCell& face, const KePolygonCell& inputFace,
                             std::size_t sourceCell) {
  KePolygonsSetI::addCell(face);
  m_skinFaces.addCell(inputFace);
  m_skinSourceCells.push_back(sourceCell);
}

void KeSkinMesh::addSkinFace(KePolygonCell&& face, KePolygonCell&& inputFace,
                             std::size_t sourceCell) {
  KePolygonsSetI::addCell(std::move(face));
  m_skinFaces.addCell(std::move(inputFace));
  m_skinSourceCells.push_back(sourceCell);
}
