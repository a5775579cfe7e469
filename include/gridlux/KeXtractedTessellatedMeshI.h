// Common part of the tessellated result meshes: output nodes, their provenance, data sets.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeXTessellationGeometryI.h"
#include "gridlux/KeXtractedMeshUnstructured.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"

/// A result mesh filled by a tessellator. Besides its nodes and cells it remembers, for every
/// output cell and every node the tessellator created, the input cell it came from, so that
/// input data sets can be carried onto it. It borrows the input topology, which must outlive it.
/// One thread at a time.
class GRIDLUX_API KeXtractedTessellatedMeshI
    : public KeXtractedMeshUnstructured<double, KbVec3<double>>,
      public virtual KiMeshUnstructuredI {
 public:
  /// @param sourceTopology explicit topology of the input mesh (borrowed)
  explicit KeXtractedTessellatedMeshI(const KiTopologyExplicitI& sourceTopology);
  /// Deep copy of nodes, lists and data sets; the input topology is shared.
  KeXtractedTessellatedMeshI(const KeXtractedTessellatedMeshI& other);
  KeXtractedTessellatedMeshI& operator=(const KeXtractedTessellatedMeshI&) = delete;
  ~KeXtractedTessellatedMeshI() override;

  /// Number of output nodes.
  virtual std::size_t getGeometrySize() const;
  /// Re-reads the output nodes from moved input nodes: nodes that copy an input node take its
  /// coordinate; nodes created inside a cell are re-evaluated with that cell's shape functions
  /// at their parametric coordinate. Cells, lists and data sets are untouched; new geometry stamp.
  virtual void updateGeometry(const KiGeometryI& inputGeometry);

  const KiGeometryI& getGeometry() const override;

  /// Fills result with the input carried onto the mesh: PER_NODE values per output node
  /// (copied from source nodes, interpolated at created nodes), any other binding one value per
  /// output cell taken from its source cell.
  /// @throw std::out_of_range when the mesh's lists do not cover its cells
  void interpolateScalarSet(const KiScalardSetI& input, KeXtractedScalarSetI<double>& result) const;
  /// Vector twin of interpolateScalarSet.
  void interpolateVec3Set(const KiVec3dSetI& input,
                          KeXtractedVec3SetI<KbVec3<double>>& result) const;
  /// The set of the input's name and binding attached to this mesh (created when missing),
  /// refilled through interpolateScalarSet unless it already holds the values of the current
  /// topology and of this input stamp. Owned by the mesh.
  const KeXtractedScalarSetI<double>& mapScalarSet(const KiScalardSetI& input);
  /// Vector twin of mapScalarSet.
  const KeXtractedVec3SetI<KbVec3<double>>& mapVec3Set(const KiVec3dSetI& input);

  const KeXTessellationGeometryI& getTessellationGeometry() const { return *m_geometry; }
  const KiTopologyExplicitI& getSourceTopology() const { return *m_sourceTopology; }
  /// Source input cell of each node appended while a cell was tessellated; may be shorter than
  /// the node list (empty with the basic tessellator).
  const std::vector<std::size_t>& getNodeSourceCells() const { return m_nodeSourceCells; }
  /// Source input cell of each output cell.
  const std::vector<std::size_t>& getCellSourceCells() const { return m_cellSourceCells; }

 protected:
  /// Geometry dump, line end, topology dump, line end, data sets.
  std::ostream& toStream(std::ostream& os) const override;

  /// Moves the output nodes to where the input puts them, without taking a stamp.
  void moveNodesToInput(const KiGeometryI& inputGeometry);
  /// The source cell of an index. @throw std::logic_error when the topology has no such cell
  const KiCell& getSourceCell(std::size_t cellIndex) const;

  const KiTopologyExplicitI* m_sourceTopology;
  std::unique_ptr<KeXTessellationGeometryI> m_geometry;
  std::vector<std::size_t> m_nodeSourceCells;
  std::vector<std::size_t> m_cellSourceCells;
};
