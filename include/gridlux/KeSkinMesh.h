// The surface result of the skin of structured volume meshes.
#pragma once

#include <cstddef>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KePolygonCell.h"
#include "gridlux/KePolygonsSetI.h"
#include "gridlux/KeXtractedSurfaceMeshI.h"

/// A polygon surface result that also remembers, for every face, the input node ids of its
/// corners and the input cell it bounds. The structured skins fill it with faces whose right-hand
/// normals point into those cells.
///
/// The inherited polygon set holds the result faces (what getTopology() shows); skinFaces holds
/// the same faces, in the same order, over input node ids; skinSourceCells holds one parent
/// input cell per face. addSkinFace keeps the three aligned.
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

  /// Appends one face: the result polygon to the mesh's topology, the same polygon over input
  /// node ids to skinFaces and its parent cell to skinSourceCells. No stamp; the caller sets the
  /// node-id ranges and stamps at the end of the batch.
  void addSkinFace(const KePolygonCell& face, const KePolygonCell& inputFace,
                   std::size_t sourceCell);
  /// As above, moving the two polygons in.
  void addSkinFace(KePolygonCell&& face, KePolygonCell&& inputFace, std::size_t sourceCell);

  /// Resizes the coordinates to n, new ones (0,0,0), with a new geometry stamp and the box
  /// invalid, and returns their storage for the owner to fill before the mesh is read again;
  /// distinct entries may be written from several threads at once.
  KbVec3<double>* resizeCoordsForWrite(std::size_t n);

  /// The faces over input node ids, aligned with the mesh's cells.
  const KePolygonsSetI& getSkinFaces() const { return m_skinFaces; }
  KePolygonsSetI& getSkinFaces() { return m_skinFaces; }
  /// One parent input cell per face, aligned with the mesh's cells.
  const std::vector<std::size_t>& getSkinSourceCells() const { return m_skinSourceCells; }
  std::vector<std::size_t>& getSkinSourceCells() { return m_skinSourceCells; }

 private:
  std::vector<std::size_t> m_skinSourceCells;
  KePolygonsSetI m_skinFaces;
};
