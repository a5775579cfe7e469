// Implementation base of the per-cell-to-per-node extractors: the borrowed mesh and the driver
// shared by every mesh kind (binding check, then the announced carry of the set).
#pragma once

#include <cstddef>
#include <iostream>
#include <string>
#include <utility>

#include "framework/KxExtractor.h"
#include "gridlux/KeDataSetCollection.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KxExtractError.h"

// Mesh is the mesh interface the conversion reads (unstructured, ijk or ij); only its topology
// is used.
template <typename Mesh>
class KxPerCellToPerNodeExtract : public virtual KxExtractor {
 public:
  explicit KxPerCellToPerNodeExtract(const Mesh& mesh) : m_mesh(mesh) {}
  ~KxPerCellToPerNodeExtract() override = default;

 protected:
  // Converts input into the result set of its name in results. compute () gathers the node
  // values from the mesh and the input into a local object (it may throw: nothing has changed
  // then); write (set, values) stores them in the result between the two callbacks.
  template <typename Set, typename Input, typename Compute, typename Write>
  const Set& convert(KeDataSetCollection<Set>& results, const Input& input, Compute&& compute,
                     Write&& write) {
    if (input.getBinding() != KiDataSet::PER_CELL) {
      std::cout << "Convertion of dataset must have a PER_CELL binding" << std::endl;
      throw KxExtractError();
    }
    const std::string name = input.getName();
    const std::size_t topologyStamp = m_mesh.getTopology().getTimeStamp();
    const Set* existing = find(results, name);
    if (existing && kxIsCarried(*existing, input, topologyStamp)) return *existing;
    auto values = compute(input);
    Set& result = *results.add(name, KiDataSet::PER_NODE);
    return carryDataSet(result, input, topologyStamp, KxCarryCallback::Announce,
                        [&] { write(result, std::move(values)); });
  }

  const Mesh& m_mesh;

 private:
  // The per-node result of that name, or null; never creates one.
  template <typename Set>
  static const Set* find(const KeDataSetCollection<Set>& results, const std::string& name) {
    for (const auto& set : results) {
      if (set->getBinding() == KiDataSet::PER_NODE && set->getName() == name) return set.get();
    }
    return nullptr;
  }
};
