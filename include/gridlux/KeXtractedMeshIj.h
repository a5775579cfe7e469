// The data-set part of every structured result mesh: its attached two-index scalar and vector
// sets.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeDataSetCollection.h"
#include "gridlux/KeXMeshIj.h"
#include "gridlux/KeXtractedDataSetIj.h"
#include "gridlux/KiDataSet.h"

/// Two-index scalar and vector result sets attached to a structured result mesh, each
/// collection ordered by name and then binding (at most one set per pair).
///
/// The mesh is its own Ij topology; the cell counts and the stamp are left to the derived result
/// surfaces. Cleared, not destroyed, between extractions: clearDataSets empties the values and
/// extents but keeps the sets attached, so that a later request refills the same objects. The
/// mesh owns its sets; copies are deep.
/// @tparam TS scalar value type, TV vector value type.
template <typename TS, typename TV>
class GRIDLUX_API KeXtractedMeshIj : public KeXTopologyIj, public virtual KeXMeshIj {
 public:
  using ScalarSet = KeXtractedScalarSetIj<TS>;
  using Vec3Set = KeXtractedVec3SetIj<TV>;

  KeXtractedMeshIj() = default;
  /// Deep copy of every attached set (same values, extents, stamps and caches).
  KeXtractedMeshIj(const KeXtractedMeshIj&) = default;
  ~KeXtractedMeshIj() override = default;

  /// Vector set i in (name, binding) order; null when i >= getNumVec3Sets(). Owned by the mesh.
  virtual const KiDataSetIj<TV>* getVec3Set(std::size_t i) const { return m_vec3Sets.get(i); }
  /// Scalar set i in (name, binding) order; null when i >= getNumScalarSets(). Owned by the mesh.
  virtual const KiDataSetIj<TS>* getScalarSet(std::size_t i) const { return m_scalarSets.get(i); }
  virtual std::size_t getNumVec3Sets() const { return m_vec3Sets.size(); }
  virtual std::size_t getNumScalarSets() const { return m_scalarSets.size(); }

  /// The attached scalar set of that name and binding, created empty and attached when there is
  /// none (an existing set is returned with its values and stamps untouched). Owned by the mesh.
  ScalarSet* addScalarSet(const std::string& name, KiDataSet::DataBinding binding) {
    return m_scalarSets.add(name, binding);
  }
  /// The vector twin of addScalarSet.
  Vec3Set* addVec3Set(const std::string& name, KiDataSet::DataBinding binding) {
    return m_vec3Sets.add(name, binding);
  }

  /// Empties every attached scalar set (values and extents gone, a new stamp each).
  void clearScalarSets() { m_scalarSets.clearValues(); }
  /// Empties every attached vector set (values and extents gone, a new stamp each).
  void clearVec3Sets() { m_vec3Sets.clearValues(); }
  /// clearScalarSets, then clearVec3Sets.
  void clearDataSets() {
    clearScalarSets();
    clearVec3Sets();
  }

  /// "# num scalar sets", the count, each set after "# scalar set #" and its index, then the
  /// same for the vector sets.
  std::ostream& toStreamDataSets(std::ostream& os) const {
    return keWriteDataSets(os, m_scalarSets, m_vec3Sets);
  }

  /// The mesh itself as its Ij topology.
  const KiTopologyIj& getTopology() const override { return *this; }

 protected:
  /// The data sets alone.
  std::ostream& toStream(std::ostream& os) const override { return toStreamDataSets(os); }

 private:
  KeDataSetCollection<ScalarSet> m_scalarSets;
  KeDataSetCollection<Vec3Set> m_vec3Sets;
};
