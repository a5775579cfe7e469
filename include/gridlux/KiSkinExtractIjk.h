// Skin of structured and vertex-hexahedron volume meshes.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"

class KiTessellator;

/// Extracts the skin of a block of hexahedra addressed by (i, j, k): the faces that separate an
/// accepted, live cell from the outside or from a refused or dead cell.
///
/// Every face turns its right-hand normal into the cell that owns it. Regular, rectilinear and
/// curvilinear meshes give four nodes of its own to every face; a change of the geometry alone
/// only recomputes the coordinates. Vertex-hexahedron meshes also
/// keep the faces between neighbours whose corners differ, merge exactly equal corner positions
/// into one node, drop collapsed edges and rebuild on any change; a NaN corner makes extractSkin
/// throw std::invalid_argument naming the cell and leaves the skin empty.
///
/// Results belong to the extractor and stay valid until the next extraction or its deletion;
/// the mesh, filters and data sets are borrowed. One thread at a time.
///
/// What the application provides:
/// - Required: the topology's getNumCellsI, getNumCellsJ, getNumCellsK and getTimeStamp; the
///   geometry's getTimeStamp and coordinates (regular: getMin and getMax, the box; rectilinear:
///   getX, getY and getZ; curvilinear: getCoord (i, j, k)); for a vertex-hexahedron mesh, the
///   topology's counts and stamp and the geometry's getCellCoords (corners in the order given
///   there) and getTimeStamp.
/// - Optional, with the interfaces' defaults otherwise: the topology's hasDeadCells and isDead (i,
///   j, k) (no dead cell); a cell filter (acceptCell (i, j, k), getTimeStamp); for extractScalarSet
///   and extractVec3Set, the data sets' get (i, j, k), getBinding, getName and getTimeStamp.
/// - Threads: `parallel` is honoured. With it, a block of 4096 cells or more is walked in parts
///   on the module's threads, which call acceptCell, isDead, the coordinates (getCoord, getX, getY,
///   getZ or getCellCoords) at once; the skin (faces, node numbering, parents) is the serial
///   run's. Data-set mappings run on the calling thread. The tessellator is ignored: the skin is
///   untessellated.
/// - Result: a KiSurfaceMeshUnstructured owned by the extractor. Data-set mappings are carried
///   without any callback. Throws std::length_error when the block's counts overflow size_t.
class GRIDLUX_API KiSkinExtractIjk : public virtual KiBaseExtractor {
 public:
  KiSkinExtractIjk() = default;
  KiSkinExtractIjk(const KiSkinExtractIjk&) = default;
  KiSkinExtractIjk& operator=(const KiSkinExtractIjk&) { return *this; }

  /// New extractors owned by the caller; the tessellator is ignored.
  static KiSkinExtractIjk* getNewInstance(const KiVolumeMeshRegular& mesh, bool parallel = false,
                                          KiTessellator* tessellator = nullptr);
  static KiSkinExtractIjk* getNewInstance(const KiVolumeMeshRectilinear& mesh,
                                          bool parallel = false,
                                          KiTessellator* tessellator = nullptr);
  static KiSkinExtractIjk* getNewInstance(const KiVolumeMeshCurvilinear& mesh,
                                          bool parallel = false,
                                          KiTessellator* tessellator = nullptr);
  static KiSkinExtractIjk* getNewInstance(const KiVolumeMeshVertexHexahedronIjk& mesh,
                                          bool parallel = false,
                                          KiTessellator* tessellator = nullptr);

  /// The skin of the cells the filter accepts (null: every cell); dead cells never take part.
  virtual const KiSurfaceMeshUnstructured& extractSkin(
      const KiCellFilterIjk* cellFilter = nullptr) = 0;
  /// Carries a set onto the last skin: PER_NODE values at the skin nodes (structured meshes),
  /// any other binding one value per face from its parent cell. The vertex-hexahedron skin
  /// accepts PER_CELL sets only: another binding prints "Extraction of dataset of type
  /// KiScalardSetIjk must have a binding PER_CELL" and throws KxExtractError.
  virtual const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& dataSet) = 0;
  /// The vector twin of extractScalarSet.
  virtual const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& dataSet) = 0;
  /// The last skin (empty before the first), without recomputation.
  virtual const KiSurfaceMeshUnstructured& getExtract() const = 0;
};
