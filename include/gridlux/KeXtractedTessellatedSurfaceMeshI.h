// Tessellated surface result: the mesh returned by the skin, isosurface and cell extractors.
#pragma once

#include <cstddef>
#include <ostream>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeXMeshUnstructured.h"
#include "gridlux/KeXTessellationTopologyI.h"
#include "gridlux/KeXtractedTessellatedMeshI.h"
#include "gridlux/KiCellFilter.h"

class KiTessellator;
class KeSurfaceTopologyBeforeTessellationI;
class KxPolygonRuns;

/// Surface form of the tessellated mesh. It can also be shrunk: every cell then gets its own
/// copies of its nodes, moved towards the centre of its source cell by a factor (1 leaves them,
/// 0 puts them on the centre). One thread at a time.
class GRIDLUX_API KeXtractedTessellatedSurfaceMeshI : public KeXtractedTessellatedMeshI,
                                                      public virtual KeXSurfaceMeshUnstructured {
 public:
  /// @param sourceTopology explicit topology of the input mesh (borrowed)
  explicit KeXtractedTessellatedSurfaceMeshI(const KiTopologyExplicitI& sourceTopology);
  /// Deep copy; the copy's topology takes a new stamp, its geometry keeps the source's.
  KeXtractedTessellatedSurfaceMeshI(const KeXtractedTessellatedSurfaceMeshI& other);
  ~KeXtractedTessellatedSurfaceMeshI() override;

  const KiSurfaceTopologyExplicitI& getTopology() const override;
  /// A deep copy owned by the caller.
  KeXtractedTessellatedSurfaceMeshI* getNewClone() const override;
  std::size_t getGeometrySize() const override;
  /// As the base; a shrunk mesh is shrunk again by its factor, so it stays shrunk.
  void updateGeometry(const KiGeometryI& inputGeometry) override;

  /// Empties the mesh: data sets keep attached but lose their values; nodes, cells and lists
  /// emptied (new stamps); not shrunk, factor 1.
  void clear();
  /// Empties the mesh, then runs the tessellator over the cells before tessellation, recording
  /// the parent cell index of every output cell and created node. Tessellator errors propagate.
  void tessellate(KiTessellator& tessellator, const KeSurfaceTopologyBeforeTessellationI& cells);
  /// As above over the cells of an input surface topology that the filter accepts (null: all);
  /// each cell is its own parent and its own index is the source cell.
  /// @throw std::logic_error when the topology gives a null cell
  void tessellate(KiTessellator& tessellator, const KiSurfaceTopologyExplicitI& cells,
                  const KiCellFilterI* cellFilter);
  /// Replaces the mesh by cells and nodes built elsewhere (as a basic tessellator would write
  /// them): cell k lists nodeIds from cellOffsets[k] to the next offset and comes from input cell
  /// cellSourceCells[k]; node i sits at coords[i] and copies input node sourceNodes[i]. No node
  /// source cell, not shrunk; data sets keep attached but lose their values.
  /// @throw std::invalid_argument when offsets are out of order or the lists' sizes disagree
  void assignTessellation(std::vector<std::size_t> nodeIds, std::vector<std::size_t> cellOffsets,
                          std::vector<std::size_t> cellSourceCells,
                          std::vector<KbVec3<double>> coords, std::vector<std::size_t> sourceNodes);
  /// Gives every cell its own node copies at factor * p + (1 - factor) * centre of its source cell.
  /// New geometry and topology stamps; the cell count and the cell source cells stay.
  void buildShrunkMesh(const KiGeometryI& inputGeometry, double factor);
  /// The mesh that tessellate with a basic tessellator followed by buildShrunkMesh gives, built in
  /// one pass without the unshrunk intermediate: every cell (or each of its sub-triangles) with its
  /// own copies of the input nodes it lists, at factor * p + (1 - factor) * centre of its parent.
  /// With parallel, the cells are read and the copies written in runs of cells on the module's
  /// arena (cells, geometry and source topology are then read from several threads at once);
  /// the result is the serial one to the bit.
  /// @throw std::out_of_range when a cell reports more sub-triangles than it wrote
  void tessellateShrunk(const KeSurfaceTopologyBeforeTessellationI& cells,
                        const KiGeometryI& inputGeometry, double factor, bool parallel = false);
  /// The same from polygons handed over in runs (their sources and input node ids): with
  /// parallel, the runs are read and written on the module's arena.
  /// @throw std::logic_error when a run gives other counts than it announced
  void tessellateShrunk(const KxPolygonRuns& runs, const KiGeometryI& inputGeometry, double factor,
                        bool parallel = false);
  /// Applies a new factor: builds the shrunk copy when the mesh is not shrunk yet, otherwise moves
  /// the copies in place (new geometry stamp, topology unchanged).
  void shrink(const KiGeometryI& inputGeometry, double factor);

  bool isShrunk() const { return m_shrunk; }
  double getShrinkFactor() const { return m_shrinkFactor; }
  const KeXTessellationTopologyI& getTessellationTopology() const { return m_topology; }

 protected:
  std::ostream& toStream(std::ostream& os) const override;

 private:
  /// Moves every node copy to g * p + (1 - g) * centre of its cell's source cell.
  void scaleTowardsCentres(const KiGeometryI& inputGeometry, double g);
  /// The run-by-run body of tessellateShrunk (serial or over the arena), after the mesh is
  /// emptied.
  void writeShrunk(const KxPolygonRuns& runs, const KiGeometryI& inputGeometry, double factor);
  /// Tessellates one cell and records source as the source cell of every node and cell it adds;
  /// the node list grows to expectedNodes at once.
  void tessellateCell(KiTessellator& tessellator, const KiSurfaceCell* cell, const KiCell* parent,
                      std::size_t source, std::size_t expectedNodes = 0);
  /// Reserves the output as the accepted cells announce it (each whole or its sub-triangles, over
  /// the input nodes they list): exact for a tessellator that splits no further. Returns the
  /// number of those nodes.
  std::size_t reserveFor(const KiSurfaceTopologyExplicitI& cells, const KiCellFilterI* cellFilter);

  KeXTessellationTopologyI m_topology;
  bool m_shrunk = false;
  double m_shrinkFactor = 1.0;
};
