// A streamline: a polyline that also keeps the input cell of each point.
#pragma once

#include <cstddef>
#include <ostream>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KeXtractedLineMeshCurvilinear.h"

/// One cell id per point (UNDEFINED_ID, all bits set, for a seed outside the mesh): the id of the
/// input cell that held the point when it was appended. Cell ids and points always have the same
/// count.
class GRIDLUX_API KeStreamlineMesh : public KeXtractedLineMeshCurvilinear {
 public:
  /// An empty line with room for capacity points (nothing reserved when 0).
  explicit KeStreamlineMesh(std::size_t capacity = 0);
  /// Deep copy, cell ids included.
  KeStreamlineMesh(const KeStreamlineMesh&) = default;
  ~KeStreamlineMesh() override = default;

  /// A deep copy owned by the caller.
  KeStreamlineMesh* getNewClone() const override;
  /// The line clear, and no cell id.
  void clear() override;
  /// Appends the point and its cell id.
  void addPoint(const KbVec3<double>& point, std::size_t cellId) override;

  const std::vector<std::size_t>& getCellIds() const { return m_cellIds; }

 protected:
  /// "# KeStreamlineMesh", then the polyline dump.
  std::ostream& toStream(std::ostream& os) const override;

 private:
  std::vector<std::size_t> m_cellIds;
};
