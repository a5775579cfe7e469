// Public conversion of polyhedral volume meshes into meshes of linear cells.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeVolumeMeshUnstructured.h"
#include "gridlux/KeXtractedDataSetI.h"
#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"

/// Turns an unstructured volume mesh whose cells may be any polyhedra into a mesh of linear
/// tetrahedra, pyramids, wedges and hexahedra.
///
/// Input nodes keep their ids; a cell that already has one of the four linear shapes (node
/// count, facet count and facet sizes) is copied; every other cell is split around a new node at
/// its centroid: a triangle or quadrangle facet gives a tetrahedron or a pyramid with the
/// centroid as apex, and a facet of five or more nodes is fanned into triangles around a new
/// node at its centre, each joined to the centroid. Two cells whose facets have the same set of
/// node ids share that facet's centre, whatever node and sense their lists start from. New nodes
/// take ids from the input's end node id upward: per split cell, in cell order, its centroid and
/// then the centres it created, in facet order. Result cells follow the input cells, keep the
/// turning sense of their facet and put the centroid last.
///
/// Data sets map onto the last result: per node, input nodes keep their values (ids below the
/// input's begin node id get 0) and a new node takes the mean of its cell's or facet's node
/// values (0 for an empty list); per cell, each result cell takes the value of the input cell it
/// comes from.
///
/// No tessellator and no parallel path. One application thread at a time.
///
/// What the application provides:
/// - Required: the mesh's getTopology and getGeometry; the topology's getNumCells, getCell,
///   getEndNodeId and getTimeStamp; each cell's getNumNodes, getNodeIndex, getNumFacets and
///   appendNodesIndexOfFacet; the geometry's getCoord and getTimeStamp.
/// - Optional, with the interfaces' defaults otherwise: the topology's getBeginNodeId (0); a cell's
///   getCenter (the mean of its nodes, read at the centroid of a split cell); for extractScalarSet
///   and extractVec3Set, the data sets' get, getBinding, getName and getTimeStamp.
/// - Threads: every call comes from the calling thread. getCell may return one object, refilled by
///   every call. `parallel` is ignored: the extraction is serial.
/// - Result: a KeVolumeMeshUnstructured owned by the extractor. Data-set mappings are announced:
///   each refill is bracketed by a (false, false, true) callback.
class GRIDLUX_API KiPolyhedralToMixVolumeExtract : public virtual KiBaseExtractor {
 public:
  KiPolyhedralToMixVolumeExtract() = default;
  KiPolyhedralToMixVolumeExtract(const KiPolyhedralToMixVolumeExtract&) {}
  KiPolyhedralToMixVolumeExtract& operator=(const KiPolyhedralToMixVolumeExtract&) { return *this; }
  ~KiPolyhedralToMixVolumeExtract() override = default;

  /// A new converter of mesh, owned by the caller.
  /// @param mesh borrowed; it and the topology and geometry it gives now must outlive the
  ///        converter.
  /// @param parallel accepted and ignored: the conversion is serial.
  static KiPolyhedralToMixVolumeExtract* getNewInstance(const KiVolumeMeshUnstructured& mesh,
                                                        bool parallel = false);

  /// Converts the cells the filter accepts (all cells for null; dead cells are not refused) and
  /// returns the result, owned by the converter and refilled in place by later calls. Nothing is
  /// redone while the topology, geometry and filter stamps are those of the last conversion; a
  /// change of any of them converts again. The callback is never called. A null cell gives
  /// nothing; a cell without facets gives only its centroid; a facet of fewer than three nodes
  /// gives no cell.
  /// @throw std::out_of_range naming the cell and the id when an accepted cell names a node id
  ///        outside the topology's [getBeginNodeId, getEndNodeId); the result, its data sets
  ///        and the stamps then stay as they were, as after any exception of the application.
  virtual const KeVolumeMeshUnstructured& extractMixVolume(
      const KiCellFilterI* cellFilter = nullptr) = 0;
  /// The set mapped onto the last result, attached to it under the input's name and binding
  /// (PER_NODE maps node by node, any other binding cell by cell). It is refilled, between
  /// beginCallback and endCallback (false, false, true), unless it was last filled from this
  /// input stamp for this result. Before any conversion a PER_NODE set holds the input's node
  /// values and a PER_CELL set no value.
  /// @throw std::out_of_range when a cell the last result comes from is no longer in the
  ///        topology, or names a node id outside the node range of that conversion; an attached
  ///        set then keeps its values and stamps (a new one stays attached, empty) and the
  ///        callback is not called.
  virtual const KeXtractedScalarSetI<double>& extractScalarSet(const KiScalardSetI& dataSet) = 0;
  /// The vector twin of extractScalarSet, component by component.
  virtual const KeXtractedVec3SetI<KbVec3<double>>& extractVec3Set(const KiVec3dSetI& dataSet) = 0;
  /// The result of the last conversion (empty before the first), without recomputation.
  virtual const KeVolumeMeshUnstructured& getExtract() const = 0;
};
