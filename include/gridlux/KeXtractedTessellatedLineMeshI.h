// Tessellated line result: the mesh returned by the line skin and the tessellated-line extractor.
#pragma once

#include <cstddef>
#include <ostream>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeXMeshUnstructured.h"
#include "gridlux/KeXTessellationLineTopologyI.h"
#include "gridlux/KeXtractedTessellatedMeshI.h"
#include "gridlux/KiCellFilter.h"

class KiTessellator;
class KeLineTopologyBeforeTessellationI;

/// Line form of the tessellated mesh. One thread at a time.
class GRIDLUX_API KeXtractedTessellatedLineMeshI : public KeXtractedTessellatedMeshI,
                                                   public virtual KeXLineMeshUnstructured {
 public:
  /// @param sourceTopology explicit topology of the input mesh (borrowed)
  explicit KeXtractedTessellatedLineMeshI(const KiTopologyExplicitI& sourceTopology);
  /// Deep copy; the copy's topology takes a new stamp and views its own ids.
  KeXtractedTessellatedLineMeshI(const KeXtractedTessellatedLineMeshI& other);
  ~KeXtractedTessellatedLineMeshI() override;

  const KiLineTopologyExplicitI& getTopology() const override;
  const KiGeometryI& getGeometry() const override;
  /// A deep copy owned by the caller.
  KeXtractedTessellatedLineMeshI* getNewClone() const override;

  /// Empties the mesh: data sets keep attached but lose their values; nodes, cells and lists
  /// emptied (new stamps).
  void clear();
  /// Empties the mesh, then runs the tessellator over the line cells before tessellation,
  /// recording the parent cell index of every output cell and created node.
  void tessellate(KiTessellator& tessellator, const KeLineTopologyBeforeTessellationI& cells);
  /// As above over the cells of an input line topology that the filter accepts (null: all); each
  /// cell is its own parent and its own index is the source cell.
  /// @throw std::logic_error when the topology gives a null cell
  void tessellate(KiTessellator& tessellator, const KiLineTopologyExplicitI& cells,
                  const KiCellFilterI* cellFilter);
  /// Replaces the mesh by segments and nodes built elsewhere (as a basic tessellator would write
  /// them): segment k lists the two ids of nodeIds from cellOffsets[k] and comes from input cell
  /// cellSourceCells[k]; node i sits at coords[i] and copies input node sourceNodes[i]. No node
  /// source cell; data sets keep attached but lose their values.
  /// @throw std::invalid_argument when a segment has other than two ids or the lists' sizes
  /// disagree (nothing changed then)
  void assignTessellation(std::vector<std::size_t> nodeIds, std::vector<std::size_t> cellOffsets,
                          std::vector<std::size_t> cellSourceCells,
                          std::vector<KbVec3<double>> coords, std::vector<std::size_t> sourceNodes);

  const KeXTessellationLineTopologyI& getTessellationTopology() const { return m_topology; }

 protected:
  std::ostream& toStream(std::ostream& os) const override;

 private:
  void tessellateCell(KiTessellator& tessellator, const KiLineCell* cell, const KiCell* parent,
                      std::size_t source);

  KeXTessellationLineTopologyI m_topology;
};
