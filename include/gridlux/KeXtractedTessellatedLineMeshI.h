// Tessellated line result: the mesh returned by the line skin and the tessellated-line extractor.
#pragma once

#include <cstddef>
#include <ostream>

#include "gridlux/Export.h"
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

  const KeXTessellationLineTopologyI& getTessellationTopology() const { return m_topology; }

 protected:
  std::ostream& toStream(std::ostream& os) const override;

 private:
  void tessellateCell(KiTessellator& tessellator, const KiLineCell* cell, const KiCell* parent,
                      std::size_t source);

  KeXTessellationLineTopologyI m_topology;
};
