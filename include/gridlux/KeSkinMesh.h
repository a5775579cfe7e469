// The surface result of the skin of structured volume meshes.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeCellsState.h"
#include "gridlux/KePolygonCell.h"
#include "gridlux/KePolygonsSetI.h"
#include "gridlux/KeXtractedSurfaceMeshI.h"

/// A polygon surface result that also remembers, for every face, the input node ids of its
/// corners and the input cell it bounds. The structured skins fill it with faces whose right-hand
/// normals point into those cells.
///
/// The faces live in a flat store: the input node ids of every corner in face order, one parent
/// input cell per face, and the result node ids, which default to the corner's position in that
/// order (face q of a quadrilateral skin uses 4q to 4q + 3). The polygon cells seen through
/// getTopology(), getCells() (also through KePolygonsSetI) and getSkinFaces() are made from the
/// store on first use (several threads may read at once) and stay until the next change.
/// skinFaces shows the same faces, in the same order, over input node ids; skinSourceCells holds
/// one parent input cell per face.
class GRIDLUX_API KeSkinMesh : public KeXtractedSurfaceMeshI {
 public:
  /// Empty, with fresh stamps for the mesh's parts and for skinFaces.
  KeSkinMesh() = default;
  /// Deep copy including skinFaces (with its stamp) and skinSourceCells; no new stamp.
  KeSkinMesh(const KeSkinMesh&) = default;
  ~KeSkinMesh() override = default;

  /// A new copy owned by the caller, with the same stamps.
  KeSkinMesh* getNewClone() const override;
  /// Empties the coordinates only (new geometry stamp, box invalid); cells, faces, parents and
  /// data sets stay. Used when only the input geometry changed.
  virtual void clearCoords();
  /// KeXtractedSurfaceMeshI::clear, then skinFaces cleared (its own new stamp, node ids 0), then
  /// skinSourceCells emptied.
  void clear() override;

  /// Result face cellId. @throw std::out_of_range when cellId >= getNumCells().
  const KiSurfaceCell* getCell(std::size_t cellId) const override;
  std::size_t getNumCells() const override { return m_skinSourceCells.size(); }
  /// The result faces in id order.
  const std::vector<KePolygonCell>& getCells() const override;

  /// Appends one face: the result polygon to the mesh's topology, the same polygon over input
  /// node ids to skinFaces and its parent cell to skinSourceCells. No stamp; the caller sets the
  /// node-id ranges and stamps at the end of the batch.
  void addSkinFace(const KePolygonCell& face, const KePolygonCell& inputFace,
                   std::size_t sourceCell);
  /// As above.
  void addSkinFace(KePolygonCell&& face, KePolygonCell&& inputFace, std::size_t sourceCell);

  /// Room for n more quadrilaterals in the face store; no stamp.
  void reserveQuads(std::size_t n);
  /// Appends n quadrilaterals (4 input node ids and one parent each) whose result node ids are
  /// their corner positions (4q to 4q + 3 in a skin of quadrilaterals only); no stamp.
  void appendQuads(const std::size_t* inputIds, const std::size_t* sourceCells, std::size_t n);
  /// Appends n coordinates; no stamp, box invalid.
  void appendCoords(const KbVec3<double>* coords, std::size_t n) {
    m_coords.insert(m_coords.end(), coords, coords + n);
    m_bboxValid = false;
  }
  /// The storage of a cleared skin resized to n quadrilaterals as appendQuads makes them, for the
  /// owner to fill before the mesh is read again (distinct faces from several threads at once):
  /// 4 input node ids and one parent per face.
  struct QuadStorage {
    std::size_t* inputIds;
    std::size_t* sourceCells;
  };
  QuadStorage resizeQuadsForWrite(std::size_t n);

  /// Resizes the coordinates to n, new ones (0,0,0), with a new geometry stamp and the box
  /// invalid, and returns their storage for the owner to fill before the mesh is read again;
  /// distinct entries may be written from several threads at once.
  KbVec3<double>* resizeCoordsForWrite(std::size_t n);

  /// The input node ids of every corner, in face order.
  const std::vector<std::size_t>& getSkinFaceNodeIds() const { return m_skinFaceNodeIds; }
  /// The result node id of corner position c (an index into getSkinFaceNodeIds()).
  std::size_t getResultNodeId(std::size_t c) const {
    return m_explicitResultIds ? m_resultNodeIds[c] : c;
  }

  /// The faces over input node ids, aligned with the mesh's cells.
  const KePolygonsSetI& getSkinFaces() const;
  KePolygonsSetI& getSkinFaces();
  /// skinFaces for the owner that sets its stamp and node-id range: its cells are made only by
  /// the accessors above.
  KePolygonsSetI& getWritableSkinFaces() { return m_skinFaces; }
  /// One parent input cell per face, aligned with the mesh's cells.
  const std::vector<std::size_t>& getSkinSourceCells() const { return m_skinSourceCells; }
  std::vector<std::size_t>& getSkinSourceCells() { return m_skinSourceCells; }

 private:
  // Appends a face of n corners; resultIds null: the corner positions.
  void appendFace(const std::size_t* inputIds, std::size_t n, const std::size_t* resultIds,
                  std::size_t sourceCell);
  std::size_t faceBegin(std::size_t q) const {
    return m_faceStarts.empty() ? q * m_faceSize : m_faceStarts[q];
  }
  // Brings the polygon cells of the topology and of skinFaces up to the flat store.
  void makeCells() const;

  std::vector<std::size_t> m_skinSourceCells;
  KePolygonsSetI m_skinFaces;
  // The flat store: input node ids per corner; the corner count shared by every face (then
  // m_faceStarts is empty) or the first corner of every face plus the end; the result node ids
  // per corner once one differs from its position.
  std::vector<std::size_t> m_skinFaceNodeIds;
  std::size_t m_faceSize = 4;
  std::vector<std::size_t> m_faceStarts;
  bool m_explicitResultIds = false;
  std::vector<std::size_t> m_resultNodeIds;
  // Whether the polygon cells match the store; makeCells runs under the mutex.
  mutable KeCellsState m_cellsState;
};
