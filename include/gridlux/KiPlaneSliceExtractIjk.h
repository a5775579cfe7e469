// Public plane slice extractor of regular, rectilinear and curvilinear volume meshes.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"

class KiTessellator;

/// Cuts a structured volume mesh by a plane and carries (i, j, k) data sets onto the cut.
///
/// The slice's nodes lie on edges of the mesh's hexahedra; cell (i, j, k) is the result cells'
/// parent cell i + j ni + k ni nj. Results, caching and callbacks are those of the unstructured
/// slice of the same cells; the mesh may be resized or moved between calls. Never tessellated:
/// the factories accept a tessellator and ignore it; `parallel` is honoured. One application
/// thread at a time.
///
/// What the application provides:
/// - Required: the topology's getNumCellsI, getNumCellsJ, getNumCellsK and getTimeStamp; the
///   geometry's getTimeStamp and coordinates (regular: getMin and getMax, the box; rectilinear:
///   getX, getY and getZ; curvilinear: getCoord (i, j, k)) (the plane's signed function is
///   evaluated at every node; on a regular grid, at the nodes of each row near the plane).
/// - Optional, with the interfaces' defaults otherwise: the topology's hasDeadCells and isDead (i,
///   j, k) (no dead cell); a cell filter (acceptCell (i, j, k), getTimeStamp); for extractScalarSet
///   and extractVec3Set, the data sets' get (i, j, k), getBinding, getName and getTimeStamp.
/// - Threads: with `parallel`, the topology's counts and isDead (i, j, k), the geometry's
///   coordinates, the cell filter's acceptCell (i, j, k) and the data sets' get (i, j, k) are
///   called from several threads at once; otherwise every call comes from the calling thread.
///   `parallel` is honoured, the result identical to the serial one; the tessellator is ignored:
///   the result is untessellated.
/// - Result: a KiSurfaceMeshUnstructured owned by the extractor. Data-set mappings are announced:
///   each refill is bracketed by a (false, false, true) callback. Throws std::length_error when the
///   block's counts overflow size_t.
class GRIDLUX_API KiPlaneSliceExtractIjk : public virtual KiBaseExtractor {
 public:
  KiPlaneSliceExtractIjk() = default;
  KiPlaneSliceExtractIjk(const KiPlaneSliceExtractIjk&) {}
  KiPlaneSliceExtractIjk& operator=(const KiPlaneSliceExtractIjk&) { return *this; }
  ~KiPlaneSliceExtractIjk() override = default;

  /// A new extractor on mesh (borrowed, must outlive it), owned by the caller.
  /// @param parallel run on the module's threads; the result is identical to the serial one.
  static KiPlaneSliceExtractIjk* getNewInstance(const KiVolumeMeshRegular& mesh, bool parallel,
                                                KiTessellator* tessellator = nullptr);
  /// @copydoc getNewInstance(const KiVolumeMeshRegular&, bool, KiTessellator*)
  static KiPlaneSliceExtractIjk* getNewInstance(const KiVolumeMeshRectilinear& mesh, bool parallel,
                                                KiTessellator* tessellator = nullptr);
  /// @copydoc getNewInstance(const KiVolumeMeshRegular&, bool, KiTessellator*)
  static KiPlaneSliceExtractIjk* getNewInstance(const KiVolumeMeshCurvilinear& mesh, bool parallel,
                                                KiTessellator* tessellator = nullptr);

  /// The plane slice: the surface where n.P equals distance (n as given, not normalised).
  /// Only the cells that cellFilter accepts (all when null) and that are not dead are cut. A NaN
  /// parameter gives an empty slice.
  /// @return the result mesh, owned by the extractor.
  virtual const KiSurfaceMeshUnstructured& extractPlaneSlice(
      const KbVec3<double>& normal, double distance,
      const KiCellFilterIjk* cellFilter = nullptr) = 0;

  /// Carries a set of either binding onto the last slice: per-node values interpolated along
  /// the cut edges, per-cell values from each polygon's parent cell.
  /// @return the result set, owned by the result mesh.
  virtual const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& scalarSet) = 0;
  /// The vector twin of extractScalarSet.
  virtual const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& vec3Set) = 0;

  /// The last slice without recomputation (an empty mesh before the first extraction).
  virtual const KiSurfaceMeshUnstructured& getExtract() const = 0;
};
