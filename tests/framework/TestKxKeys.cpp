// Edge and facet keys: stored order, equality as sets, ordering and hash values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "framework/KxEdge.h"
#include "framework/KxFacet.h"

namespace test_kx_keys {

namespace {

// Pins the keys that let two elements sharing an edge or a face find each other. Construction
// sorts the node ids, so equality, ordering and hash give the same result however the nodes were
// listed. The payload in value takes no part in equality. Hashes are weighted sums of the stored
// ids cut to 32 bits, and a facet's ids beyond the fourth count for equality but not for the hash.
TEST(KxEdge, KeyOrderEqualityAndHash) {
  const KxEdge a(7, 3), b(3, 7);
  EXPECT_EQ(a.id0, 3u);
  EXPECT_EQ(a.id1, 7u);
  EXPECT_EQ(a.value, 0u);  // payload starts zeroed
  EXPECT_EQ(a, b);

  KxEdge withPayload(3, 7);
  withPayload.value = 42;
  EXPECT_EQ(withPayload, a);  // payload is not part of the key
  EXPECT_EQ(KxEdge::computeHashCode()(withPayload), 3u * 3 + 7u * 7);

  // Ordering is lexicographic on the stored (smaller, larger) pair.
  EXPECT_TRUE(KxEdge(1, 9) < KxEdge(9, 2));
  EXPECT_TRUE(KxEdge(2, 0) < KxEdge(1, 9));  // stored as (0, 2)
  // Both edges are stored as (1, 9), so neither is less than the other, as a strict ordering
  // requires of equal keys.
  EXPECT_FALSE(KxEdge(1, 9) < KxEdge(9, 1));
  EXPECT_TRUE(KxEdge(1, 8) < KxEdge(1, 9));
}

TEST(KxEdge, HashWrapsOnLow32Bits) {
  const auto big = static_cast<std::size_t>((std::uint64_t{1} << 32) + 5);  // low 32 bits are 5
  // The sorted pair is (2, 2^32 + 5). Its larger id contributes only its low 32 bits, so the hash
  // is 2 * 3 + 5 * 7 = 41.
  EXPECT_EQ(KxEdge::computeHashCode()(KxEdge(big, 2)), 2u * 3 + 5u * 7);
  const KxEdge e(0xFFFFFFFFu, 0xFFFFFFFFu);
  EXPECT_EQ(KxEdge::computeHashCode()(e), static_cast<std::uint32_t>(0xFFFFFFFFu * 10u));
}

struct FacetCase {
  const char* name;
  std::vector<std::size_t> ids;
  // Expected id0 to id3. A triangle has 0 in the last slot, while a real node 0 sorts into the
  // first.
  std::size_t k[4];
};

TEST(KxFacet, KeysOfTrianglesAndQuadrangles) {
  const FacetCase cases[] = {
      {"triangle", {9, 2, 5}, {2, 5, 9, 0}},
      {"triangle with node 0", {4, 0, 1}, {0, 1, 4, 0}},
      {"quadrangle", {7, 3, 8, 1}, {1, 3, 7, 8}},
      {"quadrangle of the edge-case list", {9, 2, 5, 1}, {1, 2, 5, 9}},
      {"degenerate quadrangle", {4, 0, 4, 1}, {0, 1, 4, 4}},
  };
  for (const FacetCase& c : cases) {
    SCOPED_TRACE(c.name);
    const KxFacet f(11, c.ids);
    EXPECT_EQ(f.value, 11u);
    EXPECT_EQ(f.id0, c.k[0]);
    EXPECT_EQ(f.id1, c.k[1]);
    EXPECT_EQ(f.id2, c.k[2]);
    EXPECT_EQ(f.id3, c.k[3]);
    EXPECT_TRUE(f.getRemainingIds().empty());
    // The triangle {9, 2, 5} is stored as (2, 5, 9, 0) and hashes to 6 + 35 + 99 + 0 = 140.
    EXPECT_EQ(KxFacet::computeHashCode()(f),
              static_cast<std::uint32_t>(3 * c.k[0] + 7 * c.k[1] + 11 * c.k[2] + 17 * c.k[3]));
  }
  // A triangle and the quadrangle made of its ids plus node 0 are different faces.
  EXPECT_NE(KxFacet(0, {1, 2, 3}), KxFacet(0, {0, 1, 2, 3}));
}

// All cyclic listings of a polygon, in both orientations.
std::vector<std::vector<std::size_t>> listings(const std::vector<std::size_t>& polygon) {
  std::vector<std::vector<std::size_t>> out;
  const std::size_t n = polygon.size();
  for (int dir = 0; dir < 2; ++dir) {
    for (std::size_t start = 0; start < n; ++start) {
      std::vector<std::size_t> l;
      for (std::size_t i = 0; i < n; ++i) {
        // Adding n before subtracting i keeps the unsigned index from wrapping below zero.
        // Backwards from start 0, {9, 2, 5} is listed as 9, 5, 2.
        l.push_back(dir == 0 ? polygon[(start + i) % n] : polygon[(start + n - i) % n]);
      }
      out.push_back(l);
    }
  }
  return out;
}

TEST(KxFacet, AnyListingOfAFaceGivesOneKey) {
  const std::vector<std::vector<std::size_t>> polygons = {
      {9, 2, 5}, {7, 3, 8, 1}, {12, 40, 7, 19, 3}, {6, 5, 4, 3, 2, 1}, {100, 8, 31, 77, 2, 64, 15}};
  for (const auto& polygon : polygons) {
    const KxFacet reference(0, polygon);
    std::vector<std::size_t> sorted = polygon;
    std::sort(sorted.begin(), sorted.end());
    // Triangles are left out because sorted has no element 3 and begin() + 4 would lie past its
    // end. For a quadrangle that range is empty.
    if (polygon.size() > 3) {
      EXPECT_EQ(reference.id0, sorted[0]);
      EXPECT_EQ(reference.id3, sorted[3]);
      EXPECT_EQ(reference.getRemainingIds(),
                std::vector<std::size_t>(sorted.begin() + 4, sorted.end()));
    }
    for (const auto& l : listings(polygon)) {
      const KxFacet f(1, l);
      EXPECT_EQ(f, reference);
      EXPECT_EQ(KxFacet::computeHashCode()(f), KxFacet::computeHashCode()(reference));
    }
  }
}

TEST(KxFacet, LargeFacetsDifferInTheirRemainingIds) {
  // Same four smallest ids: only the ids beyond them tell the faces apart.
  const KxFacet a(0, {1, 2, 3, 4, 5});
  const KxFacet b(0, {5, 4, 3, 2, 1, 6});
  const KxFacet c(0, {1, 2, 3, 4, 6});
  const KxFacet quad(0, {1, 2, 3, 4});
  EXPECT_NE(a, b);
  EXPECT_NE(a, c);
  EXPECT_NE(a, quad);
  // Both hash to 3 + 14 + 33 + 68 = 118, so a hash lookup relies on equality to keep such faces
  // apart.
  EXPECT_EQ(KxFacet::computeHashCode()(a), KxFacet::computeHashCode()(c));
}

TEST(KxFacet, ShortListsGiveADefinedKey) {
  const KxFacet two(0, {8, 3});
  EXPECT_EQ(two.id0, 3u);
  EXPECT_EQ(two.id1, 8u);
  EXPECT_EQ(two.id2, 0u);
  EXPECT_EQ(two.id3, 0u);
  const KxFacet none(0, std::vector<std::size_t>{});
  // An empty list must give the same key as default construction.
  EXPECT_EQ(none, KxFacet());
}

}  // namespace

}  // namespace test_kx_keys
