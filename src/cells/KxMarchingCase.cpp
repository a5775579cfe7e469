// Marching cases: strip and face lists, rotations and complements of the four linear volume cells.
#include "cells/KxMarchingCase.h"

#include <cstddef>
#include <utility>

namespace {

// Edge tables: edge e joins first[e] to second[e].
constexpr int kHexaFirst[12] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3};
// Read together with kHexaFirst: edges 0 to 3 run round nodes 0 to 3, edges 4 to 7 round nodes 4
// to 7, and edges 8 to 11 join node n to node n + 4.
constexpr int kHexaSecond[12] = {1, 2, 3, 0, 5, 6, 7, 4, 4, 5, 6, 7};
constexpr int kTetraFirst[6] = {0, 1, 0, 0, 1, 2};
// Edge 2 joins 0 to 2 and edges 3 to 5 lead from nodes 0, 1 and 2 to node 3.
constexpr int kTetraSecond[6] = {1, 2, 2, 3, 3, 3};
constexpr int kPyramidFirst[8] = {0, 1, 2, 3, 0, 1, 2, 3};
// Edges 0 to 3 close the base, and edges 4 to 7 rise from the base nodes to the apex, node 4.
constexpr int kPyramidSecond[8] = {1, 2, 3, 0, 4, 4, 4, 4};
constexpr int kWedgeFirst[9] = {0, 1, 2, 3, 4, 5, 0, 1, 2};
// Edges 0 to 2 and 3 to 5 are the two triangles; edges 6 to 8 join node n to node n + 3.
constexpr int kWedgeSecond[9] = {1, 2, 0, 4, 5, 3, 3, 4, 5};

// Generators: images of the nodes, then images of the edges they induce.
constexpr int kHexaN1[8] = {4, 0, 3, 7, 5, 1, 2, 6};
// Must agree with kHexaN1 and the edge tables, or case ids and polygons would turn differently.
// Edge 0 joins nodes 0 and 1, whose images are 4 and 0; those are joined by edge 8, hence the
// first entry.
constexpr int kHexaE1[12] = {8, 3, 11, 7, 9, 1, 10, 5, 4, 0, 2, 6};
constexpr int kHexaN2[8] = {3, 2, 6, 7, 0, 1, 5, 4};
constexpr int kHexaE2[12] = {2, 10, 6, 11, 0, 9, 4, 8, 3, 1, 5, 7};
constexpr int kHexaN3[8] = {3, 0, 1, 2, 7, 4, 5, 6};
constexpr int kHexaE3[12] = {3, 0, 1, 2, 7, 4, 5, 6, 11, 8, 9, 10};

constexpr int kTetraN1[4] = {0, 3, 1, 2};
constexpr int kTetraE1[6] = {3, 4, 0, 2, 5, 1};
constexpr int kTetraN2[4] = {2, 1, 3, 0};
constexpr int kTetraE2[6] = {1, 4, 5, 2, 0, 3};
constexpr int kTetraN3[4] = {3, 0, 2, 1};
constexpr int kTetraE3[6] = {3, 2, 5, 4, 0, 1};

constexpr int kPyramidN1[5] = {1, 2, 3, 0, 4};
constexpr int kPyramidE1[8] = {1, 2, 3, 0, 5, 6, 7, 4};

constexpr int kWedgeN2[6] = {4, 3, 5, 1, 0, 2};
constexpr int kWedgeE2[9] = {3, 5, 4, 0, 2, 1, 7, 6, 8};
constexpr int kWedgeN3[6] = {1, 2, 0, 4, 5, 3};
constexpr int kWedgeE3[9] = {1, 2, 0, 4, 5, 3, 7, 8, 6};

template <std::size_t N>
int lookup(const int (&table)[N], int e) {
  // The sign is tested before the cast, which would turn a negative e into a large index. The -1
  // past the last edge also matters to KxMarchingFaceRule, which counts and scans edges until it
  // meets it.
  return (e >= 0 && static_cast<std::size_t>(e) < N) ? table[e] : -1;
}

}  // namespace

// Separators and numbers that are not edges of the cell stay as they are.
std::int32_t KxMarchingCase::turnEdge(const Generator& g, std::int32_t e) {
  return (e >= 0 && static_cast<std::size_t>(e) < g.numEdges) ? g.edgeImage[e] : e;
}

// A new case has no polygons; the three lists stay empty until setEdgeStripSet is called.
KxMarchingCase::KxMarchingCase(std::uint8_t aBaseCase, std::uint8_t aCaseId)
    : caseId(aCaseId), baseCase(aBaseCase) {}

KxMarchingCase::~KxMarchingCase() = default;

void KxMarchingCase::setEdgeStripSet(const std::vector<std::int32_t>& strips) {
  edgeStripSet = strips;
  // The order matters: faces are derived from the strips, and node pairs from the faces.
  edgeFaceSet = stripsToFaces(edgeStripSet);
  rebuildNodeFaceSet();
}

std::vector<std::int32_t> KxMarchingCase::stripsToFaces(const std::vector<std::int32_t>& strips) {
  // Applied polygon by polygon, so every layout of the tables (and any other) gets its boundary
  // order, not only those a fixed position rule would cover.
  std::vector<std::int32_t> faces;
  faces.reserve(strips.size());
  forEachPolygon(strips, [&](std::size_t begin, std::size_t end) {
    // Separators are copied one for one, so the result has the length of the input and its
    // polygons start at the same positions. An empty list is visited as one empty polygon and
    // stays empty.
    if (begin > 0) faces.push_back(-1);
    for (std::size_t p : boundaryOrder(end - begin)) faces.push_back(strips[begin + p]);
  });
  return faces;
}

// Walks up one side of the strip through the odd positions and back down the other through the
// even ones. For k = 5 the order is 0, 1, 3, 4, 2; for k = 4 it is 0, 1, 3, 2.
std::vector<std::size_t> KxMarchingCase::boundaryOrder(std::size_t k) {
  // s0, s1, s3, s5, ..., then the even positions falling back to s2.
  std::vector<std::size_t> order;
  if (k == 0) return order;
  order.push_back(0);
  for (std::size_t i = 1; i < k; i += 2) order.push_back(i);
  // Starts at the largest even position below k. Stepping down by 2 from an even number lands on 0
  // and ends the loop, so the unsigned index cannot wrap.
  for (std::size_t i = (k - 1) - ((k - 1) % 2); k > 2 && i >= 2; i -= 2) order.push_back(i);
  return order;
}

std::vector<std::int32_t> KxMarchingCase::reverseStrips(const std::vector<std::int32_t>& strips) {
  std::vector<std::int32_t> out(strips);
  forEachPolygon(out, [&](std::size_t begin, std::size_t end) {
    // Swapping pairs keeps a valid strip and reverses its boundary. Strip a b c d has boundary a b
    // d c; it becomes a c b d, with boundary a c d b. An unpaired last entry stays in place.
    for (std::size_t i = begin + 1; i + 1 < end; i += 2) std::swap(out[i], out[i + 1]);
  });
  return out;
}

void KxMarchingCase::rotate(const Generator& g, int n) {
  for (int step = 0; step < n; ++step) {
    // The turned id is gathered in a fresh variable, since moving bits within caseId would mix
    // moved and unmoved nodes. Under hexahedron generator 3, id 3 (nodes 0 and 1) becomes nodes 3
    // and 0, id 9.
    std::uint8_t id = 0;
    for (int i = 0; i < getNumNodes(); ++i) {
      if (caseId & (1u << i)) id = static_cast<std::uint8_t>(id | (1u << g.nodeImage[i]));
    }
    caseId = id;
    for (std::int32_t& e : edgeStripSet) e = turnEdge(g, e);
    // Renumbering edges does not change their positions, so the face list can be turned directly
    // instead of being derived again from the strips.
    for (std::int32_t& e : edgeFaceSet) e = turnEdge(g, e);
  }
  // Once after the loop is enough, because the node pairs depend on the final edges and not on the
  // steps between.
  rebuildNodeFaceSet();
}

// Swapping the flagged side also swaps the side the polygons must face, so the strips are reversed
// along with the id. baseCase is kept, which leaves the case in its family.
void KxMarchingCase::complement() {
  caseId = getComplementCaseId();
  edgeStripSet = reverseStrips(edgeStripSet);
  edgeFaceSet = stripsToFaces(edgeStripSet);
  rebuildNodeFaceSet();
}

void KxMarchingCase::rebuildNodeFaceSet() {
  nodeFaceSet.clear();
  // An upper bound: an edge takes two entries, a separator one. Hexahedron faces 8, -1, 0 become
  // 0, 4, -1, 0, 1, so positions here do not match those in edgeFaceSet.
  nodeFaceSet.reserve(2 * edgeFaceSet.size());
  for (std::int32_t e : edgeFaceSet) {
    if (e == -1) {
      nodeFaceSet.push_back(-1);
    } else {
      nodeFaceSet.push_back(getEdgeFirstNode(e));
      nodeFaceSet.push_back(getEdgeSecondNode(e));
    }
  }
}

// Hexahedron.
KxMarchingCase* KxMarchingHexaCase::getNewRotation1(int n) const {
  // The edge count is taken from the table's own size, which keeps turnEdge within its bounds.
  return newTurned(*this, Generator{kHexaN1, kHexaE1, sizeof(kHexaE1) / sizeof(int)}, n);
}
KxMarchingCase* KxMarchingHexaCase::getNewRotation2(int n) const {
  return newTurned(*this, Generator{kHexaN2, kHexaE2, sizeof(kHexaE2) / sizeof(int)}, n);
}
KxMarchingCase* KxMarchingHexaCase::getNewRotation3(int n) const {
  return newTurned(*this, Generator{kHexaN3, kHexaE3, sizeof(kHexaE3) / sizeof(int)}, n);
}
KxMarchingCase* KxMarchingHexaCase::getNewComplement() const { return newComplement(*this); }
int KxMarchingHexaCase::getEdgeFirstNode(int e) const { return lookup(kHexaFirst, e); }
int KxMarchingHexaCase::getEdgeSecondNode(int e) const { return lookup(kHexaSecond, e); }
std::uint8_t KxMarchingHexaCase::getComplementCaseId() const {
  // The operand is promoted to int before ~, so the mask cuts the result back to the eight node
  // bits: 9 becomes 246.
  return static_cast<std::uint8_t>(~caseId & 255);
}

// Tetrahedron.
KxMarchingCase* KxMarchingTetraCase::getNewRotation1(int n) const {
  return newTurned(*this, Generator{kTetraN1, kTetraE1, sizeof(kTetraE1) / sizeof(int)}, n);
}
KxMarchingCase* KxMarchingTetraCase::getNewRotation2(int n) const {
  return newTurned(*this, Generator{kTetraN2, kTetraE2, sizeof(kTetraE2) / sizeof(int)}, n);
}
KxMarchingCase* KxMarchingTetraCase::getNewRotation3(int n) const {
  return newTurned(*this, Generator{kTetraN3, kTetraE3, sizeof(kTetraE3) / sizeof(int)}, n);
}
KxMarchingCase* KxMarchingTetraCase::getNewComplement() const { return newComplement(*this); }
int KxMarchingTetraCase::getEdgeFirstNode(int e) const { return lookup(kTetraFirst, e); }
int KxMarchingTetraCase::getEdgeSecondNode(int e) const { return lookup(kTetraSecond, e); }
std::uint8_t KxMarchingTetraCase::getComplementCaseId() const {
  // The mask keeps four node bits, so flagging node 0 alone (1) turns into nodes 1 to 3 (14).
  return static_cast<std::uint8_t>(~caseId & 15);
}

// Pyramid: only the turn about the apex axis keeps the cell.
KxMarchingCase* KxMarchingPyramidCase::getNewRotation1(int n) const {
  return newTurned(*this, Generator{kPyramidN1, kPyramidE1, sizeof(kPyramidE1) / sizeof(int)}, n);
}
// Callers have to test for null before using the result of this turn or the next.
KxMarchingCase* KxMarchingPyramidCase::getNewRotation2(int) const { return nullptr; }
KxMarchingCase* KxMarchingPyramidCase::getNewRotation3(int) const { return nullptr; }
KxMarchingCase* KxMarchingPyramidCase::getNewComplement() const { return newComplement(*this); }
int KxMarchingPyramidCase::getEdgeFirstNode(int e) const { return lookup(kPyramidFirst, e); }
int KxMarchingPyramidCase::getEdgeSecondNode(int e) const { return lookup(kPyramidSecond, e); }
std::uint8_t KxMarchingPyramidCase::getComplementCaseId() const {
  // Five node bits: the apex alone (16) becomes the four base nodes (15).
  return static_cast<std::uint8_t>(~caseId & 31);
}

// Wedge: no generator 1.
KxMarchingCase* KxMarchingWedgeCase::getNewRotation1(int) const { return nullptr; }
KxMarchingCase* KxMarchingWedgeCase::getNewRotation2(int n) const {
  // Generator 2 is a half turn, so n = 2 restores the case; for generator 3 below it takes n = 3.
  return newTurned(*this, Generator{kWedgeN2, kWedgeE2, sizeof(kWedgeE2) / sizeof(int)}, n);
}
KxMarchingCase* KxMarchingWedgeCase::getNewRotation3(int n) const {
  return newTurned(*this, Generator{kWedgeN3, kWedgeE3, sizeof(kWedgeE3) / sizeof(int)}, n);
}
KxMarchingCase* KxMarchingWedgeCase::getNewComplement() const { return newComplement(*this); }
int KxMarchingWedgeCase::getEdgeFirstNode(int e) const { return lookup(kWedgeFirst, e); }
int KxMarchingWedgeCase::getEdgeSecondNode(int e) const { return lookup(kWedgeSecond, e); }
std::uint8_t KxMarchingWedgeCase::getComplementCaseId() const {
  // Six node bits: one whole triangle (7) becomes the other (56).
  return static_cast<std::uint8_t>(~caseId & 63);
}
