// Skin of an unstructured volume mesh: the faces that belong to exactly one cell.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"
#include "gridlux/KiTessellator.h"

/// Extracts the skin of an unstructured volume mesh of any cell kind: every facet of every
/// accepted, live cell that no other accepted cell shares (two facets are the same face when they
/// have the same set of node ids). The result is recomputed only when an input changed: a
/// geometry change alone only moves the result's nodes. Skin faces turn their right-hand normals
/// into the cell that owns them, as the cell's facet node lists do: the sub-triangles of a split
/// facet are turned where they run against that list.
///
/// Results are owned by the extractor and stay valid until the next extraction of the same kind or
/// the extractor's deletion. The mesh, cell filters, data sets and tessellator passed in are
/// borrowed and must outlive their use. One application thread at a time.
///
/// What the application provides:
/// - Required: the mesh's getTopology and getGeometry; the topology's getNumCells, getCell,
///   getEndNodeId and getTimeStamp; each cell's getNumNodes, getNodeIndex, getNumFacets and
///   appendNodesIndexOfFacet; the geometry's getCoord and getTimeStamp.
/// - Optional, with the interfaces' defaults otherwise: the topology's getBeginNodeId (0),
///   hasDeadCells and isDead (no dead cell); a cell's getSubTriangleNodesIndex (a facet is one
///   polygon), getIsoParametricCoord and getWeight (read for nodes that a tessellator creates
///   inside a facet); a cell filter (acceptCell, getTimeStamp); a tessellator; for
///   extractScalarSet and extractVec3Set, the set's get, getBinding, getName and getTimeStamp.
/// - Called from several threads at once by the parallel passes: the topology's getCell and
///   isDead, the cell filter's acceptCell, each cell's getNumNodes, getNodeIndex, getNumFacets,
///   appendNodesIndexOfFacet and getSubTriangleNodesIndex (face pass, owner check, skin faces),
///   and the geometry's getCoord (the tessellation of the skin). Every other call comes from the
///   calling thread.
/// - getCell may return one object per thread (one in all for a serial extraction), refilled by
///   every call: each thread finishes with a cell before it asks for the next. The skin faces
///   keep the object of their cell for the tessellator, so a topology whose cells have facets
///   with sub-triangles, or whose skin goes to a tessellator that creates nodes, must return
///   stable objects (one per cell, unchanged while the skin is in use).
/// - Every node id a cell names lies in [getBeginNodeId, getEndNodeId); otherwise extractSkin
///   throws std::out_of_range (see there).
/// - `parallel` is honoured; the result is identical to the serial one.
/// - Result: a KiSurfaceMeshUnstructured (extractLineSkin: a KiLineMeshUnstructured) owned by the
///   extractor. Data-set mappings are carried without any callback.
class GRIDLUX_API KiSkinExtractUnstructured : public virtual KiBaseExtractor {
 public:
  KiSkinExtractUnstructured() = default;
  KiSkinExtractUnstructured(const KiSkinExtractUnstructured&) = default;
  KiSkinExtractUnstructured& operator=(const KiSkinExtractUnstructured&) { return *this; }

  /// A new skin extractor, owned by the caller.
  /// @param mesh the volume mesh (borrowed)
  /// @param parallel run the face pass as a parallel loop on the module's task scheduler; the
  ///        application's const interfaces (geometry, topology, cells, data sets, cell filter)
  ///        may then be called from several threads at once, and must allow it
  ///        (the list above says which calls)
  /// @param tessellator turns skin faces into result cells (borrowed); null: the extractor
  ///        creates and owns a basic one
  static KiSkinExtractUnstructured* getNewInstance(const KiVolumeMeshUnstructured& mesh,
                                                   bool parallel = false,
                                                   KiTessellator* tessellator = nullptr);

  /// The skin of the cells the filter accepts (null: every cell); dead cells never take part.
  /// Exceptions of the application's objects pass through and leave the extractor ready to
  /// repeat the work.
  /// @throw std::out_of_range when an accepted cell names a node id outside [getBeginNodeId,
  ///        getEndNodeId) (the message names the lowest such cell and its id), before the
  ///        result, the stamps or the callback change: the previous skin stays valid, and the
  ///        next call after the mesh is repaired extracts it
  virtual const KiSurfaceMeshUnstructured& extractSkin(
      const KiCellFilterI* cellFilter = nullptr) = 0;
  /// The distinct edges of the skin faces, each once (the inner edges of facets split into
  /// sub-triangles excluded), as line cells. Shares the face pass with extractSkin: after
  /// extractSkin with unchanged inputs no new face pass runs. Owned by the extractor.
  virtual const KiLineMeshUnstructured& extractLineSkin(
      const KiCellFilterI* cellFilter = nullptr) = 0;
  /// Carries a scalar set onto the last skin of extractSkin: PER_NODE values at the skin nodes,
  /// any other binding one value per skin cell from its source cell. The result set is owned by
  /// the skin and refilled only when the skin or the input set changed.
  virtual const KiScalardSetI& extractScalarSet(const KiScalardSetI& dataSet) = 0;
  /// The vector twin of extractScalarSet.
  virtual const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& dataSet) = 0;
  /// The last skin of extractSkin (empty before the first), without recomputation.
  virtual const KiSurfaceMeshUnstructured& getExtract() const = 0;
};
