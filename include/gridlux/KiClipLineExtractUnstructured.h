// Public clip line extractor of unstructured surface meshes.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"

class KiTessellator;

/// The line where a plane cuts a surface mesh, with data sets carried onto it.
///
/// The line is the isoline at 0 of the plane's signed function (n.P - distance, n as given)
/// evaluated at every node, so it has the isolines' nodes on cut edges, polylines, data-set
/// carrying and bad-input rules (KiIsolineExtractUnstructured). The same plane, mesh and filter
/// return the previous line without callback; a new plane or a moved or changed mesh rebuilds it
/// (true, true, false). A NaN parameter gives an empty line. Before the first extraction the
/// results are empty.
///
/// What the application provides:
/// - Required: the mesh's getTopology and getGeometry; the topology's getNumCells, getCell,
///   getEndNodeId and getTimeStamp; each cell's getNumNodes, getNumEdges and getNodeIndex (as for
///   KiIsolineExtractUnstructured); the geometry's getCoord and getTimeStamp.
/// - Optional, with the interfaces' defaults otherwise: the topology's getBeginNodeId (0),
///   hasDeadCells and isDead (no dead cell); a cell filter (acceptCell, getTimeStamp); for
///   extractScalarSet and extractVec3Set, the data sets' get, getBinding, getName and getTimeStamp.
/// - Called from several threads at once by an extractor made with `parallel`: the geometry's
///   getCoord, the topology's getCell and isDead, the cell filter's acceptCell, and each cell's
///   getNumNodes, getNumEdges and getNodeIndex. Every other call comes from the calling thread.
/// - getCell may return one object per thread (one in all for a serial extraction), refilled by
///   every call: each thread finishes with a cell before it asks for the next.
/// - `parallel` is honoured (the result is identical to the serial one); the tessellator is
///   ignored: the line is untessellated.
/// - Result: a KiLineMeshUnstructured owned by the extractor. Data-set mappings are announced: each
///   refill is bracketed by a (false, false, true) callback.
class GRIDLUX_API KiClipLineExtractUnstructured : public virtual KiBaseExtractor {
 public:
  KiClipLineExtractUnstructured() = default;
  KiClipLineExtractUnstructured(const KiClipLineExtractUnstructured&) {}
  KiClipLineExtractUnstructured& operator=(const KiClipLineExtractUnstructured&) { return *this; }
  ~KiClipLineExtractUnstructured() override = default;

  /// A new extractor on mesh, owned by the caller; the mesh is borrowed and must outlive it.
  /// @param parallel compute the plane's node values and the line on the module's threads, as
  ///        KiIsolineExtractUnstructured does; the result is identical to the serial one.
  /// @param tessellator ignored.
  static KiClipLineExtractUnstructured* getNewInstance(const KiSurfaceMeshUnstructured& mesh,
                                                       bool parallel = false,
                                                       KiTessellator* tessellator = nullptr);

  /// The clip line of the plane n.P = distance over the live cells that cellFilter accepts (all
  /// when null). @return the line mesh, owned by the extractor.
  virtual const KiLineMeshUnstructured& extractClipLine(
      const KbVec3<double>& normal, double distance, const KiCellFilterI* cellFilter = nullptr) = 0;
  /// Carries a scalar set onto the last line (see KiIsolineExtractUnstructured).
  virtual const KiScalardSetI& extractScalarSet(const KiScalardSetI& dataSet) = 0;
  /// The vector twin of extractScalarSet.
  virtual const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& dataSet) = 0;
  /// The last line without recomputation.
  virtual const KiLineMeshUnstructured& getExtract() const = 0;
};
