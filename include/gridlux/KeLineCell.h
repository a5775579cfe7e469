// The two-node line cell of the explicit line topologies of line results.
#pragma once

#include <cstddef>
#include <ostream>

#include "gridlux/Export.h"
#include "gridlux/KeXCell.h"
#include "gridlux/KiGeometry.h"

/// A segment between two node ids; a small value object stored by value in line topologies.
class GRIDLUX_API KeLineCell : public KeXLineCell {
 public:
  KeLineCell(std::size_t node0, std::size_t node1) : m_node0(node0), m_node1(node1) {}
  KeLineCell(const KeLineCell&) = default;
  KeLineCell& operator=(const KeLineCell&) = default;
  ~KeLineCell() override = default;

  std::size_t getNumEdges() const override { return 1; }
  std::size_t getNumNodes() const override { return 2; }
  /// node0 for i = 0, node1 for i = 1. Any other i is a caller error caught by an assertion;
  /// without assertions it answers node1.
  std::size_t getNodeIndex(std::size_t i) const override;
  /// Euclidean distance of the two nodes in meshGeometry.
  double getLength(const KiGeometryI* meshGeometry) const override;

 protected:
  /// "KeLineCell (" node0 "," node1 ")", no blanks and no line end.
  std::ostream& toStream(std::ostream& os) const override;

 private:
  std::size_t m_node0;
  std::size_t m_node1;
};
