// Every skin of a block mesh against the unstructured skin of the same hexahedra, on random
// blocks with refused and dead cells.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "IjkSkinTestMeshes.h"
#include "gridlux/KiSkinExtractIjk.h"
#include "gridlux/KiSkinExtractUnstructuredIjk.h"

namespace test_ijk_skin_oracle {

namespace {

using namespace ijkskin;

// Draws small random blocks with dead and refused cells and requires six skin extractors to return
// the faces of the unstructured skin over the same hexahedra. Each round first builds the expected
// faces from one acceptance rule, once on straight and once on bent node positions. It then gives
// the same dead cells to the topologies and the same filter to the extractors. The extractors are
// declared after the meshes they were made from, so they are destroyed first.
TEST(IjkSkins, EverySkinHasTheFacesOfTheUnstructuredSkin) {
  // Mixing the indices keeps the nodes off any axis-aligned grid: node (1, 2, 0) lands at (3, 2,
  // -0.25).
  const Position bent = [](std::size_t i, std::size_t j, std::size_t k) {
    return KbVec3d(i + 0.5 * j * j, j + 0.25 * k, k - 0.125 * i * j);
  };
  std::mt19937 random(24);
  std::uniform_int_distribution<std::size_t> extent(1, 4);
  std::bernoulli_distribution coin(0.2);
  for (int round = 0; round < 40; ++round) {
    const std::size_t ni = extent(random), nj = extent(random), nk = extent(random);
    // Rounds 0, 4, 8 and so on pass no filter, 10 of the 40, so the null filter is compared too.
    const bool useFilter = round % 4 != 0;
    std::set<Ijk> dead, refused;
    for (std::size_t k = 0; k < nk; ++k)
      for (std::size_t j = 0; j < nj; ++j)
        for (std::size_t i = 0; i < ni; ++i) {
          if (coin(random)) dead.insert({i, j, k});
          // Without a filter the short circuit skips this draw and refused stays empty, so the
          // accept rule below fits both sorts of round. A cell may land in both sets.
          if (useFilter && coin(random)) refused.insert({i, j, k});
        }
    SCOPED_TRACE("round " + std::to_string(round));
    const FunctionFilterIjk filter([&](std::size_t i, std::size_t j, std::size_t k) {
      return refused.count({i, j, k}) == 0;
    });
    const KiCellFilterIjk* userFilter = useFilter ? &filter : nullptr;
    const Accept accept = [&](std::size_t i, std::size_t j, std::size_t k) {
      return dead.count({i, j, k}) == 0 && refused.count({i, j, k}) == 0;
    };
    const auto expectedStraight = unstructuredSkin(ni, nj, nk, identity, accept);
    const auto expectedBent = unstructuredSkin(ni, nj, nk, bent, accept);

    stubs::TopologyIjk topology(ni, nj, nk);
    topology.dead = dead;
    topology.deadFlag = !dead.empty();
    // The far corner is the last node's straight position, which makes the regular spacing match
    // the expected straight skin.
    const stubs::GeometryRegular box(KbVec3d(0, 0, 0), identity(ni, nj, nk));
    const app::UnitAxes axes;
    const app::GeometryIjk curved(bent);
    const app::RegularMesh regular(box, topology);
    const app::RectilinearMesh rectilinear(axes, topology);
    const app::CurvilinearMesh curvilinear(curved, topology);
    const VertexGeometry corners(bent);
    const VertexMesh vertex(corners, topology);

    // The lattice and the hexahedron topology take the same 3 because both meshes read their
    // coordinates from the one nodes object.
    const Lattice lattice{ni, nj, nk, 3};
    const LatticeGeometry nodes(
        lattice, [&](std::size_t i, std::size_t j, std::size_t k) { return bent(i, j, k); });
    ListTopologyIjk cells(lattice);
    cells.dead = dead;
    cells.deadFlag = !dead.empty();
    app::HexaTopologyIjk hexas(ni, nj, nk, 3);
    hexas.dead = dead;
    hexas.deadFlag = !dead.empty();
    const app::UnstructuredIjkMesh unstructuredIjk(nodes, cells);
    const app::HexahedronIjkMesh hexahedronIjk(nodes, hexas);

    // The flag picks the expectation: true for the kinds whose geometry was built from bent.
    const std::pair<std::unique_ptr<KiSkinExtractIjk>, bool> structured[] = {
        {std::unique_ptr<KiSkinExtractIjk>(KiSkinExtractIjk::getNewInstance(regular)), false},
        {std::unique_ptr<KiSkinExtractIjk>(KiSkinExtractIjk::getNewInstance(rectilinear)), false},
        {std::unique_ptr<KiSkinExtractIjk>(KiSkinExtractIjk::getNewInstance(curvilinear)), true},
        {std::unique_ptr<KiSkinExtractIjk>(KiSkinExtractIjk::getNewInstance(vertex)), true},
    };
    for (const auto& s : structured) {
      EXPECT_EQ(faces(s.first->extractSkin(userFilter)),
                s.second ? expectedBent : expectedStraight);
    }
    std::unique_ptr<KiSkinExtractUnstructuredIjk> unstSkin(
        KiSkinExtractUnstructuredIjk::getNewInstance(unstructuredIjk));
    EXPECT_EQ(faces(unstSkin->extractSkin(userFilter)), expectedBent);
    std::unique_ptr<KiSkinExtractUnstructuredIjk> hexaSkin(
        KiSkinExtractUnstructuredIjk::getNewInstance(hexahedronIjk));
    EXPECT_EQ(faces(hexaSkin->extractSkin(userFilter)), expectedBent);
  }
}

}  // namespace

}  // namespace test_ijk_skin_oracle
