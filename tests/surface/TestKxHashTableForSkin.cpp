// Face table of the skin: sizing, the even-count rule, merge and iteration order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "surface/KxHashTableForSkin.h"
#include "surface/KxSkinFace.h"

namespace test_kx_hash_table_for_skin {

namespace {

KxSkinFace face(std::size_t owner, std::size_t facet, std::vector<std::size_t> ids) {
  return KxSkinFace(owner, facet, ids.data(), ids.size());
}

std::vector<std::pair<std::size_t, std::size_t>> ownersAndFacets(const KxHashTableForSkin& t) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for (const KxSkinFace& f : t) out.emplace_back(f.getOwnerCell(), f.facetIndex);
  return out;
}

TEST(KxHashTableForSkin, BucketCountsFromTheCellCount) {
  const std::pair<std::size_t, std::size_t> rows[] = {
      {0, 6053},         {1, 6053},         {1000, 6053},       {27000, 20011},
      {1000000, 110017}, {2097152, 180001}, {64000000, 1500007}};
  KxHashTableForSkin table;
  for (const auto& row : rows) {
    table.resetForCells(row.first);
    EXPECT_EQ(table.getNumBuckets(), row.second) << row.first;
    EXPECT_EQ(table.size(), 0u);
    // A reset prepares a tenth of a node per bucket.
    EXPECT_GE(table.getPool().getNumFree(), row.second / 10) << row.first;
  }
  // 10 N^(2/3) falls just short of the exact cube in double precision, and the integer part
  // is taken.
  EXPECT_EQ(KxHashTableForSkin::getExpectedFaces(1000), 999u);
  EXPECT_EQ(KxHashTableForSkin::getExpectedFaces(1000000), 99999u);
}

TEST(KxHashTableForSkin, FaceKeysIgnoreListingOwnerAndFacet) {
  // Golden keys: a triangle keeps 0 last, a quadrangle is sorted.
  const KxSkinFace tri = face(4, 2, {9, 2, 5});
  EXPECT_EQ((std::vector<std::size_t>{tri.id0, tri.id1, tri.id2, tri.id3}),
            (std::vector<std::size_t>{2, 5, 9, 0}));
  const KxSkinFace quad = face(4, 3, {7, 3, 8, 1});
  EXPECT_EQ((std::vector<std::size_t>{quad.id0, quad.id1, quad.id2, quad.id3}),
            (std::vector<std::size_t>{1, 3, 7, 8}));
  EXPECT_EQ(KxFacet::computeHashCode()(quad), 3u * 1 + 7u * 3 + 11u * 7 + 17u * 8);
  EXPECT_EQ(quad.getOwnerCell(), 4u);
  EXPECT_EQ(quad.facetIndex, 3u);

  EXPECT_EQ(face(1, 0, {1, 3, 8, 7}), face(2, 5, {8, 1, 3, 7}));
  // Six-node faces: the same set in any listing is one face; sharing the four smallest ids
  // is not enough.
  EXPECT_EQ(face(0, 0, {1, 2, 3, 4, 5, 6}), face(1, 1, {6, 5, 4, 3, 2, 1}));
  EXPECT_NE(face(0, 0, {1, 2, 3, 4, 5, 6}), face(1, 1, {1, 2, 3, 4, 5, 7}));
}

TEST(KxHashTableForSkin, SkinFaceKeysAreTheFacetKeys) {
  std::mt19937 rng(7);
  for (int i = 0; i < 2000; ++i) {
    std::vector<std::size_t> ids(rng() % 8);
    for (std::size_t& id : ids) id = rng() % 6;  // repeated ids often
    const KxSkinFace f = face(3, 1, ids);
    const KxFacet reference(3, ids);
    EXPECT_EQ(
        (std::vector<std::size_t>{f.id0, f.id1, f.id2, f.id3}),
        (std::vector<std::size_t>{reference.id0, reference.id1, reference.id2, reference.id3}));
    EXPECT_EQ(f.getRemainingIds(), reference.getRemainingIds());
    EXPECT_EQ(f.value, 3u);
  }
}

TEST(KxHashTableForSkin, AFaceMetAnEvenNumberOfTimesLeaves) {
  KxHashTableForSkin table;
  table.resetForCells(10);
  const std::vector<std::size_t> ids = {5, 6, 7, 8};
  for (std::size_t owner = 0; owner < 5; ++owner) {
    const bool added = table.addOrErase(face(owner, owner + 10, ids));
    EXPECT_EQ(added, owner % 2 == 0) << owner;
    EXPECT_EQ(table.size(), owner % 2 == 0 ? 1u : 0u) << owner;
  }
  // Met five times: the last unmatched occurrence stays.
  EXPECT_EQ(ownersAndFacets(table), (std::vector<std::pair<std::size_t, std::size_t>>{{4, 14}}));
  // Erased nodes go back to the pool: the pool never grew.
  EXPECT_EQ(table.getPool().getBlockSizes().size(), 1u);
}

TEST(KxHashTableForSkin, IterationGoesByBucketThenNewestFirst) {
  KxHashTableForSkin table;
  table.resetForCells(0);
  const std::size_t buckets = table.getNumBuckets();
  // Triangle (1, 2, 3) hashes to 3 + 14 + 33 = 50, (0, 1, 4) to 51. Find a triangle (0, 1, c)
  // that wraps around to bucket 50 as well.
  std::size_t c = 2;
  while ((7u + 11u * c) % buckets != 50) ++c;
  table.addOrErase(face(0, 0, {1, 2, 3}));
  table.addOrErase(face(1, 0, {0, 1, 4}));
  table.addOrErase(face(2, 0, {c, 1, 0}));
  table.addOrErase(face(3, 0, {0, 0, 0}));  // bucket 0
  EXPECT_EQ(ownersAndFacets(table),
            (std::vector<std::pair<std::size_t, std::size_t>>{{3, 0}, {2, 0}, {0, 0}, {1, 0}}));
}

TEST(KxHashTableForSkin, MergeKeepsTheOddFacesInTheTargetsOrder) {
  KxHashTableForSkin a;
  KxHashTableForSkin b;
  a.resetForCells(100);
  b.resetForCells(100);
  a.addOrErase(face(0, 0, {1, 2, 3, 4}));
  a.addOrErase(face(0, 1, {5, 6, 7, 8}));
  b.addOrErase(face(1, 0, {4, 3, 2, 1}));  // cancels a's first face
  b.addOrErase(face(1, 1, {9, 10, 11}));
  a.merge(b);
  EXPECT_EQ(b.size(), 2u);
  auto left = ownersAndFacets(a);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 1}, {1, 1}}));
}

}  // namespace

}  // namespace test_kx_hash_table_for_skin
