// Shared pieces of the result volume cells.
#include "results/KxResultVolumeCellTools.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>
#include <string>

namespace result_cell {

// Gives the volume cells their checks, facet rows and marching ids, and rebuilds local node orders
// from another cell's facets. The four rebuilding functions read the source through a FacetReader,
// which turns missing or inconsistent facets into exceptions. They take one facet as the first
// local nodes and find the rest from a second one; for hexahedra and wedges that one is first
// rotated to start over node 0. Nothing is kept between calls.
void checkIndex(std::size_t index, std::size_t count, const char* cellType, const char* what) {
  assert(index < count);
  if (index >= count) {
    throw std::out_of_range(std::string(cellType) + ": " + what + " " + std::to_string(index) +
                            " out of range (" + std::to_string(count) + ")");
  }
}

std::size_t appendFacet(const std::size_t* nodeIds, const std::size_t* row, std::size_t places,
                        std::vector<std::size_t>& facetNodes) {
  // The bound is tested before row[n] is read, so a full row needs no end mark. With places 4 and
  // a row of 0, 2, 1, kNoNode, three ids are appended and 3 is returned.
  std::size_t n = 0;
  while (n < places && row[n] != kNoNode) facetNodes.push_back(nodeIds[row[n++]]);
  return n;
}

unsigned char marchingCaseId(const std::size_t* nodeIds, std::size_t n,
                             const std::vector<bool>& nodeFlags, std::size_t beginNodeId,
                             const char* cellType) {
  // With n = 4 and the nodes at places 0 and 2 flagged, caseId becomes 1 + 4 = 5; with all four
  // flagged it reaches 15 and 0 is returned. The result has eight bits, so n must not exceed 8.
  unsigned caseId = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t id = nodeIds[i];
    // Comparing with beginNodeId first keeps the unsigned subtraction from wrapping.
    const bool covered = id >= beginNodeId && id - beginNodeId < nodeFlags.size();
    assert(covered);
    if (!covered) {
      throw std::out_of_range(std::string(cellType) + ": node id " + std::to_string(id) +
                              " not covered by the node flags from " + std::to_string(beginNodeId));
    }
    if (nodeFlags[id - beginNodeId]) caseId |= 1u << i;
  }
  // Every node flagged crosses nothing, like no node flagged.
  return caseId == (1u << n) - 1 ? 0 : static_cast<unsigned char>(caseId);
}

void copyRange(const std::size_t* first, const std::size_t* last, std::size_t* nodeIds,
               std::size_t n, const char* cellType) {
  // Null and reversed ranges are refused before the length is converted to unsigned; a null pair
  // fails even for n = 0.
  if (first == nullptr || last == nullptr || last < first ||
      static_cast<std::size_t>(last - first) != n) {
    throw std::invalid_argument(std::string(cellType) + ": a node range of exactly " +
                                std::to_string(n) + " ids is needed");
  }
  std::copy(first, last, nodeIds);
}

void checkWeights(const std::vector<double>& weights, std::size_t n, const char* cellType) {
  assert(weights.size() >= n);
  if (weights.size() < n) {
    throw std::out_of_range(std::string(cellType) + ": weights hold " +
                            std::to_string(weights.size()) + " entries, " + std::to_string(n) +
                            " needed");
  }
}

namespace {

using Ids = std::vector<std::size_t>;

// Reads one facet of the source, replacing ids.
class FacetReader {
 public:
  FacetReader(const KiVolumeCell* source, const char* cellType)
      : m_source(source), m_cellType(cellType) {
    // Must precede the next line, which calls through source.
    if (!source) fail("null source cell");
    m_numFacets = source->getNumFacets();
  }

  std::size_t numFacets() const { return m_numFacets; }

  const Ids& read(std::size_t facet, Ids& ids) const {
    if (facet >= m_numFacets) fail("source cell has no facet " + std::to_string(facet));
    // The source appends to ids, so it has to be empty for the count comparison below to hold.
    ids.clear();
    const std::size_t n = m_source->appendNodesIndexOfFacet(facet, ids);
    if (n != ids.size()) {
      fail("source facet " + std::to_string(facet) + " reports " + std::to_string(n) +
           " nodes but appends " + std::to_string(ids.size()));
    }
    return ids;
  }

  // Reads a facet that must have exactly n nodes.
  const Ids& read(std::size_t facet, Ids& ids, std::size_t n) const {
    read(facet, ids);
    if (ids.size() != n) {
      fail("source facet " + std::to_string(facet) + " has " + std::to_string(ids.size()) +
           " nodes, " + std::to_string(n) + " expected");
    }
    return ids;
  }

  [[noreturn]] void fail(const std::string& what) const {
    throw std::invalid_argument(std::string(m_cellType) + ": " + what);
  }

 private:
  const KiVolumeCell* m_source;
  const char* m_cellType;
  std::size_t m_numFacets = 0;
};

bool contains(const Ids& ids, std::size_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The first id of b that a lacks; the last id of b when a holds them all.
std::size_t firstNotIn(const Ids& b, const Ids& a) {
  for (std::size_t id : b) {
    if (!contains(a, id)) return id;
  }
  // b must not be empty; the callers read it with exactly three nodes.
  return b.back();
}

// Rotates top so that it starts at the node joined by an edge to bottom[0], found in a side
// facet (any facet below facetEnd other than the two caps): there the neighbour of bottom[0]
// that lies in top is that node. A source without such a side facet keeps top as read.
void rotateTopToBottom(const FacetReader& reader, std::size_t facetEnd, std::size_t bottomFacet,
                       std::size_t topFacet, const Ids& bottom, Ids& top) {
  Ids side;
  for (std::size_t f = 0; f < std::min(facetEnd, reader.numFacets()); ++f) {
    if (f == bottomFacet || f == topFacet) continue;
    reader.read(f, side);
    const auto at = std::find(side.begin(), side.end(), bottom[0]);
    if (at == side.end()) continue;
    const std::size_t p = static_cast<std::size_t>(at - side.begin());
    // The cyclic successor and predecessor; adding side.size() before subtracting 1 keeps the
    // index from going below zero. For a side of 7, 3, 2, 6 and p = 0 they are 3 and 6.
    const std::size_t neighbours[2] = {side[(p + 1) % side.size()],
                                       side[(p + side.size() - 1) % side.size()]};
    for (std::size_t candidate : neighbours) {
      const auto start = std::find(top.begin(), top.end(), candidate);
      // One neighbour normally runs along the bottom edge and the other leads up to the top; only
      // the latter passes both tests.
      if (start != top.end() && !contains(bottom, candidate)) {
        std::rotate(top.begin(), start, top.end());
        return;
      }
    }
  }
}

}  // namespace

void tetrahedronFromCell(const KiVolumeCell* source, std::size_t nodeIds[4]) {
  const FacetReader reader(source, "KeTetrahedronCell");
  Ids a, b;
  reader.read(0, a, 3);
  reader.read(1, b, 3);
  std::copy(a.begin(), a.end(), nodeIds);
  // The apex is the node of facet 1 that facet 0 lacks: facets 4, 7, 9 and 4, 9, 12 give the order
  // 4, 7, 9, 12.
  nodeIds[3] = firstNotIn(b, a);
}

void pyramidFromCell(const KiVolumeCell* source, std::size_t nodeIds[5]) {
  const FacetReader reader(source, "KePyramidCell");
  Ids a, b;
  std::size_t q = 0;
  for (std::size_t f = 0; f < 5; ++f) {
    q = f;
    if (reader.read(f, a).size() == 4) break;
  }
  // Without a break, a still holds facet 4, so its size tells whether a base was found.
  if (a.size() != 4) reader.fail("no quadrangular base among the first five source facets");
  // The facet after the base, wrapping from 4 to 0, must be a triangle; its node outside the base
  // is the apex.
  reader.read((q + 1) % 5, b, 3);
  std::copy(a.begin(), a.end(), nodeIds);
  nodeIds[4] = firstNotIn(b, a);
}

void hexahedronFromCell(const KiVolumeCell* source, std::size_t nodeIds[8]) {
  const FacetReader reader(source, "KeHexahedronCell");
  Ids a, b;
  reader.read(0, a, 4);
  // The top is the facet sharing no node with facet 0. Facets 1 to 4 are tested; if none
  // qualifies, facet 5 is taken without that test.
  std::size_t top = 5;
  for (std::size_t f = 1; f <= 4; ++f) {
    reader.read(f, b);
    if (std::none_of(b.begin(), b.end(), [&](std::size_t id) { return contains(a, id); })) {
      top = f;
      break;
    }
  }
  reader.read(top, b, 4);
  rotateTopToBottom(reader, 6, 0, top, a, b);
  std::copy(a.begin(), a.end(), nodeIds);
  // The caps are taken to wind in opposite directions, so after the node over 0 come those over 3,
  // 2 and 1. A bottom of 0, 1, 2, 3 and a rotated top of 4, 7, 6, 5 give 0 to 7 in order.
  nodeIds[4] = b[0];
  nodeIds[7] = b[1];
  nodeIds[6] = b[2];
  nodeIds[5] = b[3];
}

void wedgeFromCell(const KiVolumeCell* source, std::size_t nodeIds[6]) {
  const FacetReader reader(source, "KeWedgeCell");
  Ids facet, a, b;
  std::size_t bottom = 0, top = 0;
  // The first triangular facet becomes the bottom and the second the top; a filled b ends the
  // loop.
  for (std::size_t f = 0; f < 5 && b.empty(); ++f) {
    if (reader.read(f, facet).size() != 3) continue;
    if (a.empty()) {
      a = facet;
      bottom = f;
    } else {
      b = facet;
      top = f;
    }
  }
  if (b.empty()) reader.fail("fewer than two triangular facets among the first five");
  rotateTopToBottom(reader, 5, bottom, top, a, b);
  std::copy(a.begin(), a.end(), nodeIds);
  // Opposite winding again: a bottom of 0, 1, 2 and a rotated top of 3, 5, 4 give 0 to 5 in order.
  nodeIds[3] = b[0];
  nodeIds[5] = b[1];
  nodeIds[4] = b[2];
}

}  // namespace result_cell
