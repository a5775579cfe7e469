// An owning collection of result data sets, one per (name, binding), kept in that order.
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>

#include "gridlux/KeXtractedDataSet.h"
#include "gridlux/KiDataSet.h"

/// Owns its sets and keeps them ordered by KeDataSetLess (name, then binding), so it holds at
/// most one set per (name, binding). Result meshes keep one for their scalar sets and one for
/// their vector sets; copies are deep.
/// @tparam Set a result set class constructible from (name, binding), with a clear() that
///         empties its values.
template <typename Set>
class KeDataSetCollection {
  struct Less {
    bool operator()(const std::unique_ptr<Set>& a, const std::unique_ptr<Set>& b) const {
      return KeDataSetLess()(a.get(), b.get());
    }
  };
  using Container = std::set<std::unique_ptr<Set>, Less>;

 public:
  KeDataSetCollection() = default;
  /// Deep copy: every set copied by its copy constructor (same values, stamps and caches).
  KeDataSetCollection(const KeDataSetCollection& other) {
    for (const std::unique_ptr<Set>& s : other.m_sets)
      m_sets.insert(m_sets.end(), std::make_unique<Set>(*s));
  }
  KeDataSetCollection(KeDataSetCollection&&) noexcept = default;
  KeDataSetCollection& operator=(KeDataSetCollection other) noexcept {
    m_sets.swap(other.m_sets);
    return *this;
  }
  ~KeDataSetCollection() = default;

  /// The set of that name and binding, created empty and attached when there is none. The
  /// collection keeps ownership; the pointer stays valid while the set is attached.
  Set* add(const std::string& name, KiDataSet::DataBinding binding) {
    std::unique_ptr<Set> fresh = std::make_unique<Set>(name, binding);
    const auto it = m_sets.lower_bound(fresh);
    if (it != m_sets.end() && !Less()(fresh, *it)) return it->get();
    return m_sets.insert(it, std::move(fresh))->get();
  }

  /// Number of attached sets.
  std::size_t size() const { return m_sets.size(); }

  /// Set i in collection order; null when i >= size(). Walks the collection.
  Set* get(std::size_t i) const {
    if (i >= m_sets.size()) return nullptr;
    auto it = m_sets.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(i));
    return it->get();
  }

  /// Empties the values of every set (each takes a new stamp); the sets stay attached, in order.
  void clearValues() {
    for (const std::unique_ptr<Set>& s : m_sets) s->clear();
  }

  /// Iteration in collection order over const std::unique_ptr<Set>.
  typename Container::const_iterator begin() const { return m_sets.begin(); }
  typename Container::const_iterator end() const { return m_sets.end(); }

 private:
  Container m_sets;
};

/// The data-set dump of every result mesh: "# num scalar sets", the count, each scalar set after
/// "# scalar set #" and its index, then the same for the vector sets ("# num vector sets",
/// "# vector set #"), each set in collection order through its own dump.
template <typename ScalarSet, typename Vec3Set>
std::ostream& keWriteDataSets(std::ostream& os, const KeDataSetCollection<ScalarSet>& scalarSets,
                              const KeDataSetCollection<Vec3Set>& vec3Sets) {
  os << "# num scalar sets" << std::endl << scalarSets.size() << std::endl;
  std::size_t i = 0;
  for (const auto& s : scalarSets) {
    os << "# scalar set #" << i++ << std::endl << static_cast<const KiDataSet&>(*s);
  }
  os << "# num vector sets" << std::endl << vec3Sets.size() << std::endl;
  i = 0;
  for (const auto& s : vec3Sets) {
    os << "# vector set #" << i++ << std::endl << static_cast<const KiDataSet&>(*s);
  }
  return os;
}
