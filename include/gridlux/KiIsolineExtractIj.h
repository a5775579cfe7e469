// Public isoline extractor of structured surface meshes (regular, rectilinear, curvilinear).
#pragma once

#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"

/// The isolines of KiIsolineExtractUnstructured on a surface mesh addressed by (i, j): cell
/// (i, j) is the quadrangle i + ni j, node (i, j) the node i + (ni + 1) j. Results, caching,
/// callbacks and bad-input rules are those of KiIsolineExtractUnstructured on these quadrangles.
///
/// What the application provides:
/// - Required: the topology's getNumCellsI, getNumCellsJ and getTimeStamp; the geometry's
///   getTimeStamp and coordinates (regular: getMin and getMax, a flat box; rectilinear: getX and
///   getY, and optionally getNormal ((0, 0, 1)) and getDistance (0); curvilinear: getCoord (i, j));
///   the scalar set's get (i, j), getBinding, getMax and getTimeStamp.
/// - Optional, with the interfaces' defaults otherwise: the topology's hasDeadCells and isDead (i,
///   j) (no dead cell); a cell filter (acceptCell (i, j), getTimeStamp); for extractScalarSet and
///   extractVec3Set, the data sets' get (i, j), getBinding, getName and getTimeStamp.
/// - Threads: with `parallel`, the scalar set's get, the topology's isDead, the cell filter's
///   acceptCell and the geometry's coordinates may be read from several threads at once; every
///   other call comes from the calling thread. `parallel` is honoured; the result is identical to
///   the serial one.
/// - Result: one KiLineMeshUnstructured per distinct level, owned by the extractor. Data-set
///   mappings are announced: each refill is bracketed by a (false, false, true) callback. Throws
///   std::length_error when the block's counts overflow size_t.
class GRIDLUX_API KiIsolineExtractIj : public virtual KiBaseExtractor {
 public:
  KiIsolineExtractIj() = default;
  KiIsolineExtractIj(const KiIsolineExtractIj&) {}
  KiIsolineExtractIj& operator=(const KiIsolineExtractIj&) { return *this; }
  ~KiIsolineExtractIj() override = default;

  /// A new extractor, owned by the caller; the mesh is borrowed and must outlive it. parallel runs
  /// the extraction on the module's threads, as KiIsolineExtractUnstructured does.
  static KiIsolineExtractIj* getNewInstance(const KiSurfaceMeshRegular& mesh,
                                            bool parallel = false);
  /// The rectilinear twin.
  static KiIsolineExtractIj* getNewInstance(const KiSurfaceMeshRectilinear& mesh,
                                            bool parallel = false);
  /// The curvilinear twin.
  static KiIsolineExtractIj* getNewInstance(const KiSurfaceMeshCurvilinear& mesh,
                                            bool parallel = false);

  /// See KiIsolineExtractUnstructured::extractIsoline; isovalues is rewritten in place.
  virtual const std::vector<const KiLineMeshUnstructured*>& extractIsoline(
      std::vector<double>& isovalues, const KiScalardSetIj& scalars,
      const KiCellFilterIj* cellFilter = nullptr) = 0;
  /// See KiIsolineExtractUnstructured::extractScalarSet.
  virtual const std::vector<const KiScalardSetI*>& extractScalarSet(
      const KiScalardSetIj& dataSet) = 0;
  /// See KiIsolineExtractUnstructured::extractVec3Set.
  virtual const std::vector<const KiVec3dSetI*>& extractVec3Set(const KiVec3dSetIj& dataSet) = 0;
  /// The meshes of the last extraction without recomputation (empty before the first).
  virtual const std::vector<const KiLineMeshUnstructured*>& getExtract() const = 0;
};
