// The surface result of the structured skin.
#include "gridlux/KeSkinMesh.h"

#include <utility>

// Stores skin faces as flat arrays of input node ids and source cells, and makes polygon cells of
// them only when a reader asks. Adding faces lowers the ready flag; the cell getters and cloning
// go through makeCells, which builds what is still lacking. Faces share one size until a different
// one arrives, and result node ids are simply corner positions until a face brings others.
KeSkinMesh* KeSkinMesh::getNewClone() const {
  // The copy's polygon cells are the source's, complete.
  makeCells();
  return new KeSkinMesh(*this);
}

void KeSkinMesh::clearCoords() { KeXtractedGeometry::clear(); }

KbVec3<double>* KeSkinMesh::resizeCoordsForWrite(std::size_t n) {
  resizeCoords(n);
  return m_coords.data();
}

void KeSkinMesh::clear() {
  KeXtractedSurfaceMeshI::clear();
  m_skinFaces.clear();
  m_skinSourceCells.clear();
  m_skinFaceNodeIds.clear();
  m_faceSize = 4;
  m_faceStarts.clear();
  m_explicitResultIds = false;
  m_resultNodeIds.clear();
  // With no faces stored there is nothing left to build.
  m_cellsState.ready.store(true, std::memory_order_relaxed);
}

void KeSkinMesh::reserveQuads(std::size_t n) {
  m_skinFaceNodeIds.reserve(m_skinFaceNodeIds.size() + 4 * n);
  m_skinSourceCells.reserve(m_skinSourceCells.size() + n);
}

void KeSkinMesh::appendQuads(const std::size_t* inputIds, const std::size_t* sourceCells,
                             std::size_t n) {
  // The bulk copy below needs four corners per face and positional result ids. Otherwise each quad
  // goes through appendFace, which keeps the start and id lists in step.
  if (m_explicitResultIds || (m_faceSize != 4 && !m_skinSourceCells.empty())) {
    for (std::size_t q = 0; q < n; ++q) appendFace(inputIds + 4 * q, 4, nullptr, sourceCells[q]);
    return;
  }
  m_faceSize = 4;
  m_skinFaceNodeIds.insert(m_skinFaceNodeIds.end(), inputIds, inputIds + 4 * n);
  m_skinSourceCells.insert(m_skinSourceCells.end(), sourceCells, sourceCells + n);
  // Writers change the arrays without taking the mutex, so they must not overlap with readers.
  if (n > 0) m_cellsState.ready.store(false, std::memory_order_relaxed);
}

KeSkinMesh::QuadStorage KeSkinMesh::resizeQuadsForWrite(std::size_t n) {
  m_faceSize = 4;
  m_skinFaceNodeIds.resize(4 * n);
  m_skinSourceCells.resize(n);
  m_cellsState.ready.store(n == 0, std::memory_order_relaxed);
  // The caller fills 4n node ids and n source cells through these pointers before cells are read;
  // a later reallocation of the arrays invalidates them.
  return {m_skinFaceNodeIds.data(), m_skinSourceCells.data()};
}

void KeSkinMesh::appendFace(const std::size_t* inputIds, std::size_t n,
                            const std::size_t* resultIds, std::size_t sourceCell) {
  const std::size_t numFaces = m_skinSourceCells.size(), first = m_skinFaceNodeIds.size();
  if (numFaces == 0) {
    m_faceSize = n;
  } else if (m_faceStarts.empty() && n != m_faceSize) {
    // The first face of another size switches to explicit starts. Two quads followed by a triangle
    // give 0, 4, 8 here, and 11 is added below; face size 0 then marks mixed sizes.
    for (std::size_t q = 0; q <= numFaces; ++q) m_faceStarts.push_back(q * m_faceSize);
    m_faceSize = 0;
  }
  bool positional = true;
  for (std::size_t c = 0; resultIds != nullptr && c < n; ++c) {
    // Positional means that each id equals its corner's index in the flat array: with 8 corners
    // stored, a triangle with ids 8, 9, 10 needs no id list.
    positional = positional && resultIds[c] == first + c;
  }
  if (!positional && !m_explicitResultIds) {
    m_resultNodeIds.reserve(first + n);
    // Earlier corners get their implied ids written out, so that the list stays indexed by corner.
    for (std::size_t c = 0; c < first; ++c) m_resultNodeIds.push_back(c);
    m_explicitResultIds = true;
  }
  if (m_explicitResultIds) {
    for (std::size_t c = 0; c < n; ++c) {
      m_resultNodeIds.push_back(resultIds != nullptr ? resultIds[c] : first + c);
    }
  }
  m_skinFaceNodeIds.insert(m_skinFaceNodeIds.end(), inputIds, inputIds + n);
  if (!m_faceStarts.empty()) m_faceStarts.push_back(first + n);
  m_skinSourceCells.push_back(sourceCell);
  m_cellsState.ready.store(false, std::memory_order_relaxed);
}

void KeSkinMesh::addSkinFace(const KePolygonCell& face, const KePolygonCell& inputFace,
                             std::size_t sourceCell) {
  const std::vector<std::size_t>& in = inputFace.getNodeIndices();
  const std::vector<std::size_t>& out = face.getNodeIndices();
  // The store keeps one corner count per face: the input polygon's.
  std::vector<std::size_t> result(out);
  result.resize(in.size());
  appendFace(in.data(), in.size(), result.data(), sourceCell);
}

void KeSkinMesh::addSkinFace(KePolygonCell&& face, KePolygonCell&& inputFace,
                             std::size_t sourceCell) {
  // The arguments are not moved from: their ids are copied into the flat arrays.
  addSkinFace(static_cast<const KePolygonCell&>(face), static_cast<const KePolygonCell&>(inputFace),
              sourceCell);
}

void KeSkinMesh::makeCells() const {
  // Pairs with the release store at the end: a thread that sees true also sees the finished cells,
  // without locking.
  if (m_cellsState.ready.load(std::memory_order_acquire)) return;
  const std::lock_guard<std::mutex> lock(m_cellsState.mutex);
  // Another thread may have built the cells while this one waited for the mutex.
  if (m_cellsState.ready.load(std::memory_order_relaxed)) return;
  auto& topology = const_cast<KePolygonsSetI&>(static_cast<const KePolygonsSetI&>(*this));
  auto& inputs = const_cast<KePolygonsSetI&>(m_skinFaces);
  const std::size_t numFaces = m_skinSourceCells.size();
  const std::size_t* ids = m_skinFaceNodeIds.data();
  // Starts at the number of cells already built: with 100 built and 130 faces stored, only 100 to
  // 129 are added.
  for (std::size_t q = topology.KePolygonsSetI::getNumCells(); q < numFaces; ++q) {
    const std::size_t b = faceBegin(q), e = faceBegin(q + 1);
    std::vector<std::size_t> out(e - b);
    for (std::size_t c = b; c < e; ++c) out[c - b] = getResultNodeId(c);
    topology.addCell(KePolygonCell(std::move(out)));
  }
  // Counted separately from the result cells, so a build cut short by an exception resumes without
  // duplicates.
  for (std::size_t q = inputs.getNumCells(); q < numFaces; ++q) {
    inputs.addPolygon(ids + faceBegin(q), ids + faceBegin(q + 1));
  }
  m_cellsState.ready.store(true, std::memory_order_release);
}

const KiSurfaceCell* KeSkinMesh::getCell(std::size_t cellId) const {
  makeCells();
  // The qualified name avoids calling this override again without end.
  return KePolygonsSetI::getCell(cellId);
}

const std::vector<KePolygonCell>& KeSkinMesh::getCells() const {
  makeCells();
  return KePolygonsSetI::getCells();
}

const KePolygonsSetI& KeSkinMesh::getSkinFaces() const {
  makeCells();
  return m_skinFaces;
}

KePolygonsSetI& KeSkinMesh::getSkinFaces() {
  makeCells();
  return m_skinFaces;
}
