// Public isosurface extractor of unstructured volume meshes.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"

class KiTessellator;

/// Extracts the surface where a per-node scalar field equals a level, and carries data sets
/// onto it.
///
/// Every result node lies on an input edge whose two end values lie on both sides of the level;
/// a cut edge shared by several cells gives one node. Cells that decompose themselves into
/// sub-tetrahedra (quadratic and polyhedral cells) are cut tetrahedron by tetrahedron. A level
/// equal to some node values is first moved off them by a small step, so that no result node
/// lies on an input node.
///
/// Repeated requests recompute only what changed: nothing when the level, the field, the
/// topology, the geometry, the cell filter and the tessellator are unchanged; the node
/// coordinates alone when only the geometry changed; everything otherwise. Results belong to
/// the extractor and stay valid until the next extraction or its deletion.
///
/// One application thread at a time. With the parallel path, the search for crossing cells
/// reads the topology, its cells and the cell filter from several threads at once.
class GRIDLUX_API KiIsosurfExtractUnstructured : public virtual KiBaseExtractor {
 public:
  KiIsosurfExtractUnstructured() = default;
  KiIsosurfExtractUnstructured(const KiIsosurfExtractUnstructured&) {}
  KiIsosurfExtractUnstructured& operator=(const KiIsosurfExtractUnstructured&) { return *this; }
  ~KiIsosurfExtractUnstructured() override = default;

  /// A new extractor on mesh, owned by the caller.
  /// @param mesh borrowed; must outlive the extractor.
  /// @param parallel search the crossing cells in parallel on the module's threads; the result
  ///        is identical to the serial one (same cells, order, node numbering and coordinates).
  /// @param tessellator borrowed application tessellator, or null: without one the result is
  ///        the polygons before tessellation (triangles to hexagons), with one it is that
  ///        tessellator's output.
  static KiIsosurfExtractUnstructured* getNewInstance(const KiVolumeMeshUnstructured& mesh,
                                                      bool parallel,
                                                      KiTessellator* tessellator = nullptr);

  /// The isosurface of scalarSet at isovalue, over the cells that cellFilter accepts (all when
  /// null) and that are not dead.
  /// A set not bound per node, a NaN isovalue or an isovalue outside the data give an empty
  /// surface.
  /// @return the result mesh, owned by the extractor.
  virtual const KiSurfaceMeshUnstructured& extractIsosurf(
      double isovalue, const KiScalardSetI& scalarSet,
      const KiCellFilterI* cellFilter = nullptr) = 0;

  /// Carries a scalar set onto the last result and attaches it there under the set's name and
  /// binding (an attached set of that name and binding is refilled, not duplicated). Per-node
  /// values are interpolated along the cut edges; any other binding takes each result cell's
  /// value from its parent cell.
  /// @return the result set, owned by the result mesh.
  virtual const KiScalardSetI& extractScalarSet(const KiScalardSetI& scalarSet) = 0;
  /// The vector twin of extractScalarSet.
  virtual const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& vec3Set) = 0;

  /// The last result without recomputation (an empty mesh before the first extraction).
  virtual const KiSurfaceMeshUnstructured& getExtract() const = 0;
};
