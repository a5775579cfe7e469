// Public cell extractor of unstructured volume and surface meshes.
#pragma once

#include <cstddef>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"

class KiTessellator;

/// Shows chosen cells of an unstructured mesh as a surface: every facet of a chosen volume cell
/// (facets shared by two chosen cells included), or a chosen surface cell itself. Cells are
/// chosen by a cell filter or by a list of ids; dead cells are never chosen. Each cell can be
/// shrunk towards its centre by a factor f: every corner of every result cell (a facet, or a
/// triangle of a split facet) then gets a node copy of its own, shared with no other result cell
/// (a shrunk tetrahedron gives 4 facets of 3 copies, 12 nodes), at f p + (1 - f) c (p the node,
/// c the cell's centre); f = 1 keeps the cells as they are and shares the nodes of neighbouring
/// cells and facets. Any finite factor is accepted (0 puts every copy on its centre, values above
/// 1 push the copies outwards).
///
/// Repeated requests recompute only what changed: nothing when the cells, the factor, the
/// geometry and the tessellator are unchanged; the node copies alone when only the factor
/// changed; a new tessellation of the same cells when the geometry or the tessellator changed; a
/// new collection of the cells when the topology, the filter or the list changed, or when the
/// request switches between filter and list. Results belong to the extractor and stay valid until
/// its deletion; their contents change at the next extraction.
///
/// What the application provides:
/// - Required: the mesh's getTopology and getGeometry; the topology's getNumCells, getCell,
///   getEndNodeId and getTimeStamp; the cells' getNumNodes and getNodeIndex, and for volume cells
///   getNumFacets and appendNodesIndexOfFacet; the geometry's getCoord and getTimeStamp.
/// - Optional, with the interfaces' defaults otherwise: the topology's getBeginNodeId (0),
///   hasDeadCells and isDead (no dead cell); a cell's getCenter (the mean of its nodes) and, for a
///   facet, getSubTriangleNodesIndex (one polygon; quadratic facets need it); a cell filter
///   (acceptCell, getTimeStamp); a tessellator (volume meshes only); for extractScalarSet and
///   extractVec3Set, the data sets' get, getBinding, getName and getTimeStamp.
/// - Threads: made without `parallel`, every call comes from the calling thread (no loop of the
///   extraction runs elsewhere) and getCell may return one object, refilled by every call.
///   `parallel` is honoured: the chosen cells are then collected, and the shrunk node copies of
///   the own basic tessellator written, on the module's task arena; the topology's getCell,
///   isDead and cells, the filter's acceptCell, the cells' getCenter and the geometry's getCoord
///   may be called from several threads at once (getCell handing each thread a cell of its own);
///   the result is the serial one to the bit. A user tessellator, an unshrunk result, a change of
///   factor alone and the data sets run on the calling thread.
/// - The tessellator of a surface mesh's factory is ignored.
/// - Result: a KiSurfaceMeshUnstructured owned by the extractor. Data-set mappings are announced:
///   each refill is bracketed by a (false, false, true) callback.
class GRIDLUX_API KiCellExtractUnstructured : public virtual KiBaseExtractor {
 public:
  KiCellExtractUnstructured() = default;
  KiCellExtractUnstructured(const KiCellExtractUnstructured&) {}
  KiCellExtractUnstructured& operator=(const KiCellExtractUnstructured&) { return *this; }
  ~KiCellExtractUnstructured() override = default;

  /// A new extractor on a volume mesh, owned by the caller.
  /// @param mesh borrowed; must outlive the extractor.
  /// @param parallel collects the cells and writes the shrunk copies on the module's task arena;
  ///        without it the extraction runs on the calling thread.
  /// @param tessellator borrowed; turns the facets into result cells (quadratic facets into
  ///        linear ones). Null: the extractor creates and owns a basic one.
  static KiCellExtractUnstructured* getNewInstance(const KiVolumeMeshUnstructured& mesh,
                                                   bool parallel = false,
                                                   KiTessellator* tessellator = nullptr);
  /// A new extractor on a surface mesh, owned by the caller.
  /// @param mesh borrowed; must outlive the extractor.
  /// @param parallel as for a volume mesh.
  /// @param tessellator ignored: the extractor always uses a basic tessellator of its own.
  static KiCellExtractUnstructured* getNewInstance(const KiSurfaceMeshUnstructured& mesh,
                                                   bool parallel = false,
                                                   KiTessellator* tessellator = nullptr);

  /// The cells that cellFilter accepts (every cell when null), shrunk by shrinkFactor.
  /// @throw std::invalid_argument for a NaN or infinite factor (nothing changes)
  /// @throw std::out_of_range when a chosen cell names a node id outside the topology's
  ///        [getBeginNodeId, getEndNodeId): the message names the cell and the id; the previous
  ///        result and the extractor's state are kept
  /// @return the result mesh, owned by the extractor.
  virtual const KiSurfaceMeshUnstructured& extractCells(
      double shrinkFactor, const KiCellFilterI* cellFilter = nullptr) = 0;
  /// The cells of a list of ids, shrunk by shrinkFactor. Order and repeats do not matter; ids not
  /// below the cell count, ids the filter refuses and dead cells are left out without error.
  /// Throws as the filter form.
  virtual const KiSurfaceMeshUnstructured& extractCells(
      const std::vector<std::size_t>& cellIds, double shrinkFactor,
      const KiCellFilterI* cellFilter = nullptr) = 0;

  /// Carries a scalar set onto the last result and attaches it there under the set's name and
  /// binding (an attached set of that name and binding is refilled, not duplicated). PER_NODE
  /// values go to the result nodes from their source nodes, shrunk or not; any other binding
  /// gives each result cell the value of the cell it comes from. Refilled only when the result's
  /// cells or the set changed.
  /// @return the result set, owned by the result mesh.
  virtual const KiScalardSetI& extractScalarSet(const KiScalardSetI& scalarSet) = 0;
  /// The vector twin of extractScalarSet.
  virtual const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& vec3Set) = 0;

  /// The last result without recomputation (an empty mesh before the first extraction).
  virtual const KiSurfaceMeshUnstructured& getExtract() const = 0;
};
