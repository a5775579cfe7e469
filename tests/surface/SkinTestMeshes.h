// The skin tests' oracle: the faces used an odd number of times, as sorted node id lists. The
// meshes are the kit's list meshes (ListMesh.h).
#pragma once

#include <algorithm>
#include <cstddef>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "ListMesh.h"
#include "gridlux/Gridlux.h"

namespace skintest {

using app::Ids;

/// The node ids of a face as a sorted list: the identity of a face whatever its listing. Lists
/// of fewer than four ids are padded with zeros after sorting, as the face table keys them.
inline Ids faceKey(Ids ids) {
  std::sort(ids.begin(), ids.end());
  if (ids.size() < 4) ids.resize(4, 0);
  return ids;
}

/// Oracle: the faces used an odd number of times by the accepted cells, as sorted id lists
/// with their multiplicity left (1 per face).
inline std::multiset<Ids> oddFaces(const KiVolumeTopologyExplicitI& topo,
                                   const KiCellFilterI* filter) {
  std::map<Ids, std::size_t> count;
  Ids scratch;
  for (std::size_t c = 0; c < topo.getNumCells(); ++c) {
    if (filter && !filter->acceptCell(c)) continue;
    const KiVolumeCell* cell = topo.getCell(c);
    for (std::size_t f = 0; f < cell->getNumFacets(); ++f) {
      scratch.clear();
      cell->appendNodesIndexOfFacet(f, scratch);
      ++count[faceKey(scratch)];
    }
  }
  std::multiset<Ids> out;
  for (const auto& e : count)
    if (e.second % 2 == 1) out.insert(e.first);
  return out;
}

}  // namespace skintest
