// Diagonal faces shared between cells: whatever the cell types and the way the shared face is
// numbered in each, the cut edges on the face are joined the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "MarchingTableChecks.h"
#include "gridlux/KxHexahedronCellExtract.h"
#include "gridlux/KxPyramidCellExtract.h"
#include "gridlux/KxWedgeCellExtract.h"

namespace test_kx_marching_face_rule {

namespace {

using namespace marching_checks;
using Edge = std::pair<int, int>;
using Link = std::pair<Edge, Edge>;

Edge edge(int a, int b) { return a < b ? Edge(a, b) : Edge(b, a); }
Link link(Edge a, Edge b) { return a < b ? Link(a, b) : Link(b, a); }

struct Kernel {
  const RefCell& cell;
  void (*topology)(unsigned char, EdgePairs&);
};

}  // namespace

// Every quadrilateral face of the hexahedron, pyramid and wedge is labelled in all eight ways
// as a shared face G0 G1 G2 G3. For every case, the pairs of consecutive polygon edges lying on
// that face, written in G labels, must depend only on the flags of G0..G3: otherwise two cells
// meeting there (of any two types) can leave a crack.
TEST(KxMarchingFaceRule, SharedQuadrilateralFacesAreJoinedAlikeInEveryCellType) {
  const Kernel kernels[] = {{hexahedron(), &KxHexahedronCellExtract::getIsosurfTopology},
                            {pyramid(), &KxPyramidCellExtract::getIsosurfTopology},
                            {wedge(), &KxWedgeCellExtract::getIsosurfTopology}};
  std::map<unsigned, std::set<Link>> seenByFlags;
  std::size_t diagonalFacesSeen = 0;
  for (const Kernel& k : kernels) {
    const std::size_t numNodes = k.cell.nodes.size();
    for (const auto& face : k.cell.faces) {
      if (face.size() != 4) continue;
      for (int turn = 0; turn < 4; ++turn) {
        for (bool reversed : {false, true}) {
          // label[node] = G index of a face node, -1 off the face.
          std::vector<int> label(numNodes, -1);
          for (int g = 0; g < 4; ++g) {
            const int pos = reversed ? (turn - g + 8) % 4 : (turn + g) % 4;
            label[face[static_cast<std::size_t>(pos)]] = g;
          }
          for (unsigned id = 0; id < (1u << numNodes); ++id) {
            unsigned faceFlags = 0;
            for (std::size_t n = 0; n < numNodes; ++n) {
              if (label[n] >= 0 && ((id >> n) & 1u)) faceFlags |= 1u << label[n];
            }
            EdgePairs pairs;
            k.topology(static_cast<unsigned char>(id), pairs);
            std::set<Link> links;
            for (const EdgePairs& poly : splitPolygons(pairs)) {
              for (std::size_t i = 0; i < poly.size(); ++i) {
                const auto& a = poly[i];
                const auto& b = poly[(i + 1) % poly.size()];
                const bool onFace = label[a.first] >= 0 && label[a.second] >= 0 &&
                                    label[b.first] >= 0 && label[b.second] >= 0;
                if (onFace) {
                  links.insert(link(edge(label[a.first], label[a.second]),
                                    edge(label[b.first], label[b.second])));
                }
              }
            }
            if (faceFlags == 5 || faceFlags == 10) ++diagonalFacesSeen;
            auto found = seenByFlags.emplace(faceFlags, links);
            ASSERT_EQ(found.first->second, links)
                << k.cell.name << " case " << id << " face flags " << faceFlags;
          }
        }
      }
    }
  }
  EXPECT_EQ(seenByFlags.size(), 16u);
  EXPECT_GT(diagonalFacesSeen, 0u);
  // The diagonal patterns: the cut edges are joined around the flagged corners.
  EXPECT_EQ(seenByFlags[5],
            (std::set<Link>{link(edge(3, 0), edge(0, 1)), link(edge(1, 2), edge(2, 3))}));
  EXPECT_EQ(seenByFlags[10],
            (std::set<Link>{link(edge(0, 1), edge(1, 2)), link(edge(2, 3), edge(3, 0))}));
}

}  // namespace test_kx_marching_face_rule
