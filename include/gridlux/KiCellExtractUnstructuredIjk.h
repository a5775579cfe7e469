// Public cell extractor of unstructured-ijk and hexahedron-ijk volume meshes.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KiCellExtractIjk.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"

class KiTessellator;

/// KiCellExtractIjk on explicit cells addressed by (i, j, k) over nodes addressed by one id: the
/// application's own cells (of any kind, quadratic ones through the tessellator) or hexahedra
/// given by their node ids. Per-cell data sets come by (i, j, k), per-node ones by node id.
///
/// What the application provides:
/// - Required: for an unstructured-ijk mesh, the topology's getNumCellsI, getNumCellsJ,
///   getNumCellsK, getCell (i, j, k), getEndNodeId and getTimeStamp, the geometry's getCoord and
///   getTimeStamp, and the cells' operations listed by KiCellExtractUnstructured; or, for a
///   hexahedron-ijk mesh, the topology's getNumCellsI, getNumCellsJ, getNumCellsK, getCellNodeIds,
///   getEndNodeId and getTimeStamp, the geometry's getCoord and getTimeStamp (the library makes the
///   hexahedra).
/// - Optional, with the interfaces' defaults otherwise: the topology's getBeginNodeId (0),
///   hasDeadCells and isDead (i, j, k) (no dead cell); a cell filter (acceptCell (i, j, k),
///   getTimeStamp); a tessellator; for the data sets, their get (i, j, k), getBinding,
///   getName and getTimeStamp (per cell), or by node id (per node).
/// - Threads: made without `parallel`, every call comes from the calling thread and getCell may
///   return one object, refilled by every call. `parallel` is honoured: the chosen cells are then
///   collected and their shrunk node copies written on the module's task arena, the application's
///   const interfaces may be called from several threads at once (getCell handing each thread a
///   cell of its own), and the result is the serial one to the bit. A user tessellator, an
///   unshrunk result, a change of factor alone and the data sets run on the calling thread.
/// - Result: a KiSurfaceMeshUnstructured owned by the extractor. Data-set mappings are announced:
///   each refill is bracketed by a (false, false, true) callback. Throws std::length_error when the
///   block's counts overflow size_t.
class GRIDLUX_API KiCellExtractUnstructuredIjk : public virtual KiCellExtractIjk {
 public:
  KiCellExtractUnstructuredIjk() = default;
  KiCellExtractUnstructuredIjk(const KiCellExtractUnstructuredIjk&) : KiCellExtractIjk() {}
  KiCellExtractUnstructuredIjk& operator=(const KiCellExtractUnstructuredIjk&) { return *this; }
  ~KiCellExtractUnstructuredIjk() override = default;

  /// A new extractor, owned by the caller; the mesh is borrowed and must outlive it.
  /// @param parallel collects the cells and writes the shrunk copies on the module's task arena.
  /// @param tessellator borrowed; turns the facets into result cells. Null: the extractor
  ///        creates and owns a basic one.
  static KiCellExtractUnstructuredIjk* getNewInstance(const KiVolumeMeshUnstructuredIjk& mesh,
                                                      bool parallel = false,
                                                      KiTessellator* tessellator = nullptr);
  /// The hexahedron-ijk twin.
  static KiCellExtractUnstructuredIjk* getNewInstance(const KiVolumeMeshHexahedronIjk& mesh,
                                                      bool parallel = false,
                                                      KiTessellator* tessellator = nullptr);

  using KiCellExtractIjk::extractScalarSet;
  using KiCellExtractIjk::extractVec3Set;
  /// A per-cell set by (i, j, k) carried onto each result cell.
  /// @throw KxExtractError, after a line on standard output, when the set is not PER_CELL; the
  ///        extractor is unchanged
  const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& scalarSet) override = 0;
  /// The vector twin. @throw KxExtractError when the set is not PER_CELL
  const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& vec3Set) override = 0;
  /// A per-node set by node id carried onto the result nodes.
  /// @throw KxExtractError, after a line on standard output, when the set is not PER_NODE
  virtual const KiScalardSetI& extractScalarSet(const KiScalardSetI& scalarSet) = 0;
  /// The vector twin. @throw KxExtractError when the set is not PER_NODE
  virtual const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& vec3Set) = 0;
};
