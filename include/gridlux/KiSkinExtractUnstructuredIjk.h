// Skin of unstructured-ijk and hexahedron-ijk volume meshes.
#pragma once

#include "gridlux/Export.h"
#include "gridlux/KiBaseExtractor.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"

class KiTessellator;

/// Extracts the skin of a block of explicit cells addressed by (i, j, k): every facet of an
/// accepted, live cell whose neighbour across it is outside the block, refused, dead, missing
/// (a null cell) or does not list the same nodes. No face table is built: a facet can only be
/// shared with the cell next to it. Result nodes are the input nodes the skin uses, renumbered
/// in order of first use; every polygon remembers its source cell i + j ni + k ni nj. Every
/// polygon keeps its cell's facet order, so its right-hand normal points into that cell. For an
/// unstructured-ijk mesh the first live cell places the facets on the block sides by the
/// iso-parametric coordinates of their nodes and every cell must number its facets alike: when
/// that cell has other than one facet per block side (a facet on no side, two on one side, an
/// empty facet), or a cell has more than six facets, extractSkin throws std::invalid_argument
/// naming the cell before the result changes.
///
/// Repeated requests recompute only what changed: nothing when topology, geometry and cell
/// filter are unchanged, the node coordinates alone when only the geometry changed. A cell that
/// names a node id outside the topology's range makes extractSkin throw std::out_of_range before
/// the result changes. Results belong to the extractor and stay valid until the next extraction
/// or its deletion; the mesh, filters and data sets are borrowed. One thread at a time.
///
/// What the application provides:
/// - Required: for an unstructured-ijk mesh, the topology's getNumCellsI, getNumCellsJ,
///   getNumCellsK, getCell (i, j, k), getEndNodeId and getTimeStamp, the geometry's getCoord and
///   getTimeStamp, and each cell's getNumNodes, getNodeIndex, getNumFacets, appendNodesIndexOfFacet
///   and getIsoParametricCoord (read on the first live cell to map its facets to the block's
///   sides); or, for a hexahedron-ijk mesh, the topology's getNumCellsI, getNumCellsJ,
///   getNumCellsK, getCellNodeIds, getEndNodeId and getTimeStamp, the geometry's getCoord and
///   getTimeStamp (the library makes the hexahedra).
/// - Optional, with the interfaces' defaults otherwise: the topology's getBeginNodeId (0),
///   hasDeadCells and isDead (i, j, k) (no dead cell); a cell filter (acceptCell (i, j, k),
///   getTimeStamp); for the data sets, their get (i, j, k), getBinding, getName and
///   getTimeStamp (per cell), or by node id (per node).
/// - Threads: `parallel` is honoured. Serially every call comes from the calling thread and
///   getCell may return one object, refilled by every call. With `parallel`, a block of 4096 cells
///   or more is walked in slabs on the module's threads, so getCell (getCellNodeIds for a
///   hexahedron-ijk mesh), isDead and acceptCell are called from several threads at once (getCell
///   then returns an object per thread, or stored cells); node numbering and faces are the serial
///   run's. The tessellator is ignored: the skin is untessellated.
/// - Result: a KiSurfaceMeshUnstructured owned by the extractor. Data-set mappings are carried
///   without any callback. Throws std::length_error when the block's counts overflow size_t.
class GRIDLUX_API KiSkinExtractUnstructuredIjk : public virtual KiBaseExtractor {
 public:
  KiSkinExtractUnstructuredIjk() = default;
  KiSkinExtractUnstructuredIjk(const KiSkinExtractUnstructuredIjk&) = default;
  KiSkinExtractUnstructuredIjk& operator=(const KiSkinExtractUnstructuredIjk&) { return *this; }

  /// A new skin extractor of an unstructured-ijk mesh, owned by the caller; the tessellator is
  /// ignored.
  static KiSkinExtractUnstructuredIjk* getNewInstance(const KiVolumeMeshUnstructuredIjk& mesh,
                                                      bool parallel = false,
                                                      KiTessellator* tessellator = nullptr);
  /// A new skin extractor of a hexahedron-ijk mesh, owned by the caller; the tessellator is
  /// ignored.
  static KiSkinExtractUnstructuredIjk* getNewInstance(const KiVolumeMeshHexahedronIjk& mesh,
                                                      bool parallel = false,
                                                      KiTessellator* tessellator = nullptr);

  /// The skin of the cells the filter accepts (null: every cell); dead cells never take part.
  virtual const KiSurfaceMeshUnstructured& extractSkin(
      const KiCellFilterIjk* cellFilter = nullptr) = 0;
  /// A PER_CELL set: one value per skin polygon, its source cell's. Another binding prints
  /// "Extraction of dataset of type KiScalardSetIjk must have a binding PER_CELL" and throws
  /// KxExtractError.
  virtual const KiScalardSetI& extractScalarSet(const KiScalardSetIjk& dataSet) = 0;
  /// A PER_NODE set: one value per skin node, its input node's. Another binding prints
  /// "Extraction of dataset of type KiScalardSetI must have a binding PER_NODE" and throws
  /// KxExtractError.
  virtual const KiScalardSetI& extractScalarSet(const KiScalardSetI& dataSet) = 0;
  /// The vector twin of the KiScalardSetIjk form ("... KiVec3dSetIjk must have a binding
  /// PER_CELL").
  virtual const KiVec3dSetI& extractVec3Set(const KiVec3dSetIjk& dataSet) = 0;
  /// The vector twin of the KiScalardSetI form ("... KiVec3dSetI must have a binding PER_NODE").
  virtual const KiVec3dSetI& extractVec3Set(const KiVec3dSetI& dataSet) = 0;
  /// The last skin (empty before the first), without recomputation.
  virtual const KiSurfaceMeshUnstructured& getExtract() const = 0;
};
