// Working face table of the skin's face pass against a counting oracle of facet keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "framework/KxFacet.h"
#include "framework/KxNodeIdRange.h"
#include "surface/KxSkinFaceTable.h"

namespace test_kx_skin_face_table {

namespace {

using Ids = std::vector<std::size_t>;
// A facet key as the general chained table compares it: four smallest ids and the rest.
using Key = std::tuple<std::size_t, std::size_t, std::size_t, std::size_t, Ids>;
// Owner cell and facet of the occurrence a face is kept as.
using Kept = std::map<Key, std::pair<std::size_t, std::size_t>>;

Key keyOf(const KxFacet& f) { return Key{f.id0, f.id1, f.id2, f.id3, f.getRemainingIds()}; }

// One facet met by the pass.
struct Meeting {
  std::size_t owner;
  std::size_t facet;
  Ids ids;
};

// The faces met an odd number of times, each as its last occurrence.
Kept oracle(const std::vector<Meeting>& meetings) {
  std::map<Key, std::pair<std::size_t, std::pair<std::size_t, std::size_t>>> count;
  for (const Meeting& m : meetings) {
    auto& c = count[keyOf(KxFacet(0, m.ids))];
    ++c.first;
    c.second = {m.owner, m.facet};
  }
  Kept out;
  for (const auto& e : count)
    if (e.second.first % 2 == 1) out[e.first] = e.second.second;
  return out;
}

template <typename Table>
Kept contents(const Table& table) {
  Kept out;
  table.forEach([&](const KxSkinFace& f) {
    EXPECT_TRUE(out.emplace(keyOf(f), std::make_pair(f.getOwnerCell(), f.facetIndex)).second);
  });
  EXPECT_EQ(out.size(), table.size());
  return out;
}

// Facets over node ids [begin, begin + 3000): most of up to four ids, many of them on the same
// few smallest ids (long runs of one id's buckets), some of five or six, numFaces of them alive
// at once, then every face met again, once
// or twice, in another order and listing, so that freed records are reused.
std::vector<Meeting> makeMeetings(std::size_t begin, std::size_t numFaces, unsigned seed) {
  std::mt19937_64 rng(seed);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  std::vector<Ids> faces;
  for (std::size_t i = 0; i < numFaces; ++i) {
    const std::size_t count = i % 50 == 0 ? 5 + pick(2) : i % 25 == 0 ? 1 : 2 + pick(3);
    Ids ids;
    ids.push_back(begin + (pick(3) == 0 ? pick(4) : pick(3000)));
    while (ids.size() < count) ids.push_back(begin + 4 + pick(2996));
    faces.push_back(ids);
  }
  std::vector<Meeting> meetings;
  std::size_t owner = 0;
  for (const Ids& ids : faces) meetings.push_back({owner++, pick(6), ids});
  std::vector<std::size_t> again(faces.size());
  for (std::size_t i = 0; i < again.size(); ++i) again[i] = i;
  std::shuffle(again.begin(), again.end(), rng);
  for (std::size_t i : again) {
    for (std::size_t times = 1 + pick(2); times > 0; --times) {
      Ids ids = faces[i];
      std::rotate(ids.begin(), ids.begin() + pick(ids.size()), ids.end());
      if (pick(2) == 0) std::reverse(ids.begin(), ids.end());
      meetings.push_back({owner++, pick(6), ids});
    }
  }
  return meetings;
}

template <typename Table>
void fill(Table& table, const std::vector<Meeting>& meetings, std::size_t end) {
  for (std::size_t i = 0; i < end; ++i) {
    const Meeting& m = meetings[i];
    ASSERT_TRUE(table.addOrErase(m.owner, m.facet, m.ids.data(), m.ids.size()));
  }
}

// As fill, through readFace and batches of up to eight faces of one owner as the pass hands them
// over; every run of three meetings is given one owner (a face met twice in a row meets itself in
// one batch).
template <typename Table>
void fillInBatches(Table& table, std::vector<Meeting>& meetings) {
  typename Table::Pending pending[8];
  std::size_t numPending = 0;
  std::size_t owner = 0;
  auto flush = [&] {
    table.addOrErase(owner, pending, numPending);
    numPending = 0;
  };
  for (Meeting& m : meetings) {
    m.owner /= 3;
    if (m.owner != owner || numPending == 8) flush();
    owner = m.owner;
    if (m.ids.size() > 4) {
      flush();
      ASSERT_TRUE(table.addOrErase(m.owner, m.facet, m.ids.data(), m.ids.size()));
      continue;
    }
    ASSERT_TRUE(table.readFace(m.facet, m.ids.data(), m.ids.size(), pending[numPending]));
    ++numPending;
  }
  flush();
}

template <typename Table>
void checkTable(std::size_t begin) {
  // More faces alive at once than the first allocation of records holds.
  const std::vector<Meeting> meetings = makeMeetings(begin, 2000, 17);
  const KxNodeIdRange nodeIds(begin, begin + 3000);
  Table table;
  // Sized for far fewer cells than it meets faces: chains of ids far apart share buckets.
  table.reset(100, nodeIds);
  // Halfway (the first listing of each face and some meetings again), then at the end.
  const std::size_t half = 2000 + 500;
  fill(table, meetings, half);
  EXPECT_EQ(contents(table), oracle({meetings.begin(), meetings.begin() + half}));
  fill(table, {meetings.begin() + half, meetings.end()}, meetings.size() - half);
  const Kept expected = oracle(meetings);
  EXPECT_EQ(contents(table), expected);
  EXPECT_GT(expected.size(), 200u);

  // A face naming an id outside the range leaves the table as it was.
  for (const Ids& bad : {Ids{begin + 5, begin + 3000, begin + 7}, Ids{begin + 1, begin - 1},
                         Ids{begin + 3000}, Ids{begin + 2, begin + 3, begin + 4, begin + 3001},
                         Ids{begin + 9, begin + 8, begin + 7, begin + 6, begin + 3002}}) {
    EXPECT_FALSE(table.addOrErase(1, 0, bad.data(), bad.size()));
  }
  EXPECT_EQ(contents(table), expected);

  // A reset table keeps its records for the next pass and starts empty.
  table.reset(100000, nodeIds);
  EXPECT_EQ(table.size(), 0u);
  const std::vector<Meeting> next = makeMeetings(begin, 600, 18);
  fill(table, next, next.size());
  EXPECT_EQ(contents(table), oracle(next));

  // The same faces in batches keep the same faces.
  table.reset(100, nodeIds);
  std::vector<Meeting> batched = makeMeetings(begin, 2000, 19);
  fillInBatches(table, batched);
  EXPECT_EQ(contents(table), oracle(batched));
}

}  // namespace

// Faces of one to six ids met one to three times, many on the same smallest ids and more alive
// at once than the first allocation of records holds, with ids from 9 (both records) and (wide
// records) past 32 bits: the faces met an odd number of times stay, each as its last occurrence.
TEST(KxSkinFaceTable, FacesMetOddTimesStayAsTheirLastOccurrence) {
  checkTable<KxSkinFaceTable>(9);
  checkTable<KxSkinFaceTableWide>(9);
  const auto wide = static_cast<std::size_t>((std::uint64_t{1} << 32) + 7);
  if (wide > 7) checkTable<KxSkinFaceTableWide>(wide);
}

}  // namespace test_kx_skin_face_table
