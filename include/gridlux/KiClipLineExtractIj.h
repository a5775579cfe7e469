// Public clip line extractor of structured surface meshes (regular, rectilinear, curvilinear).
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"

class KiTessellator;

/// The clip line of KiClipLineExtractUnstructured on a surface mesh addressed by (i, j): cell
/// (i, j) is the quadrangle i + ni j, node (i, j) the node i + (ni + 1) j.
///
/// What the application provides:
/// - Required: the topology's getNumCellsI, getNumCellsJ and getTimeStamp; the geometry's
///   getTimeStamp and coordinates (regular: getMin and getMax, a flat box; rectilinear: getX and
///   getY, and optionally getNormal ((0, 0, 1)) and getDistance (0); curvilinear: getCoord (i, j)).
/// - Optional, with the interfaces' defaults otherwise: the topology's hasDeadCells and isDead (i,
///   j) (no dead cell); a cell filter (acceptCell (i, j), getTimeStamp); for extractScalarSet and
///   extractVec3Set, the data sets' get (i, j), getBinding, getName and getTimeStamp.
/// - Threads: with `parallel`, the topology's isDead, the cell filter's acceptCell and the
///   geometry's coordinates may be read from several threads at once; every other call comes from
///   the calling thread. `parallel` is honoured (the result is identical to the serial one); the
///   tessellator is ignored: the line is untessellated.
/// - Result: a KiLineMeshUnstructured owned by the extractor. Data-set mappings are announced: each
///   refill is bracketed by a (false, false, true) callback. Throws std::length_error when the
///   block's counts overflow size_t.
class GRIDLUX_API KiClipLineExtractIj : public virtual KiBaseExtractor {
 public:
  KiClipLineExtractIj() = default;
  KiClipLineExtractIj(const KiClipLineExtractIj&) {}
  KiClipLineExtractIj& operator=(const KiClipLineExtractIj&) { return *this; }
  ~KiClipLineExtractIj() override = default;

  /// A new extractor, owned by the caller; the mesh is borrowed and must outlive it. parallel runs
  /// the extraction on the module's threads, as KiClipLineExtractUnstructured does; the
  /// tessellator is ignored.
  static KiClipLineExtractIj* getNewInstance(const KiSurfaceMeshRegular& mesh,
                                             bool parallel = false,
                                             KiTessellator* tessellator = nullptr);
  /// The curvilinear twin.
  static KiClipLineExtractIj* getNewInstance(const KiSurfaceMeshCurvilinear& mesh,
                                             bool parallel = false,
                                             KiTessellator* tessellator = nullptr);
  /// The rectilinear twin.
  static KiClipLineExtractIj* getNewInstance(const KiSurfaceMeshRectilinear& mesh,
                                             bool parallel = false,
                                             KiTessellator* tessellator = nullptr);

  /// See KiClipLineExtractUnstructured::extractClipLine.
  virtual const KiLineMeshUnstructured& extractClipLine(
      const KbVec3<double>& normal, double distance,
      const KiCellFilterIj* cellFilter = nullptr) = 0;
  /// See KiClipLineExtractUnstructured::extractScalarSet.
  virtual const KiScalardSetI& extractScalarSet(const KiScalardSetIj& dataSet) = 0;
  /// The vector twin of extractScalarSet.
  virtual const KiVec3dSetI& extractVec3Set(const KiVec3dSetIj& dataSet) = 0;
  /// The last line without recomputation.
  virtual const KiLineMeshUnstructured& getExtract() const = 0;
};
