// Outline of unstructured volume and surface meshes.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"

class KiTessellator;

/// Extracts the outline of an unstructured mesh as a tessellated line mesh. For a volume mesh:
/// the skin edges at which two skin faces of the same accepted cell meet (a block of hexahedra
/// gives the twelve box edges split at the mesh nodes; concave edges and edges where faces of
/// two cells meet are left out). For a surface mesh: the edges used by exactly one accepted
/// face. The inner edges of faces split into sub-triangles are never drawn. A geometry change
/// alone moves the nodes of the same lines.
///
/// The result is owned by the extractor and stays valid until the next extraction or the
/// extractor's deletion. Meshes, filters, data sets and the tessellator are borrowed. One
/// application thread at a time.
///
/// What the application provides:
/// - Required: the mesh's getTopology and getGeometry; the topology's getNumCells, getCell,
///   getEndNodeId and getTimeStamp; each cell's getNumNodes and getNodeIndex, and for volume cells
///   getNumFacets and appendNodesIndexOfFacet; the geometry's getCoord and getTimeStamp.
/// - Optional, with the interfaces' defaults otherwise: the topology's getBeginNodeId (0),
///   hasDeadCells and isDead (no dead cell); a cell's getSubTriangleNodesIndex and
///   getSubTetrahedronNodesIndex (none: the cell is one piece); a cell filter (acceptCell,
///   getTimeStamp); a tessellator; for extractScalarSet and extractVec3Set, the data sets' get,
///   getBinding, getName and getTimeStamp.
/// - Threads: volume meshes: the parallel face pass calls the topology's getCell and isDead, the
///   filter's acceptCell and each cell's getNumFacets and appendNodesIndexOfFacet from several
///   threads at once, as KiSkinExtractUnstructured does; every other call, and every call for a
///   surface mesh, comes from the calling thread. getCell may return one object per thread,
///   refilled by every call.
/// - `parallel`: honoured for volume meshes; ignored for surface meshes (serial).
/// - Result: a KiLineMeshUnstructured owned by the extractor. Data-set mappings are announced by a
///   (false, false, true) callback for surface meshes, carried without any callback for volume
///   meshes.
class GRIDLUX_API KiOutlineExtractUnstructured : public virtual KiBaseExtractor {
 public:
  KiOutlineExtractUnstructured() = default;
  KiOutlineExtractUnstructured(const KiOutlineExtractUnstructured&) = default;
  KiOutlineExtractUnstructured& operator=(const KiOutlineExtractUnstructured&) { return *this; }

  /// A new volume outline extractor owned by the caller.
  /// @param parallel run the skin face pass as a parallel loop (the topology's getCell and
  ///        isDead, the filter's acceptCell and each cell's facet queries are then called from
  ///        several threads at once)
  /// @param tessellator turns line cells into the result (borrowed); null: an owned basic one
  static KiOutlineExtractUnstructured* getNewInstance(const KiVolumeMeshUnstructured& mesh,
                                                      bool parallel = false,
                                                      KiTessellator* tessellator = nullptr);
  /// A new surface outline extractor owned by the caller; the flag is ignored.
  static KiOutlineExtractUnstructured* getNewInstance(const KiSurfaceMeshUnstructured& mesh,
                                                      bool parallel = false,
                                                      KiTessellator* tessellator = nullptr);

  /// The outline of the cells the filter accepts (null: every cell); dead cells never take part.
  /// Recomputed only as far as the inputs changed.
  /// @throw std::out_of_range when an accepted cell names a node id outside the topology's
  ///        range, before the result, the stamps or the callback change
  virtual const KiLineMeshUnstructured& extractOutline(
      const KiCellFilterI* cellFilter = nullptr) = 0;
  /// Carries a set onto the last outline: PER_NODE values interpolated at the outline nodes, any
  /// other binding one value per line cell from its source cell. Refilled only when the outline
  /// or the set changed.
  virtual const KiScalardSetI& extractScalarSet(const KiScalardSetI& dataSet) = 0;
  /// The vector twin of extractScalarSet.
  virtual const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& dataSet) = 0;
  /// The last outline (empty before the first), without recomputation.
  virtual const KiLineMeshUnstructured& getExtract() const = 0;
};
