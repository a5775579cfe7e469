// Chained hash table: bucket counts, pool sizes, chain and iteration order, found actions, erase.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "framework/KxEdge.h"
#include "framework/KxFacet.h"
#include "framework/KxHashTable.h"

namespace test_kx_hash_table {

namespace {

using EdgeTable = KxHashTable<KxEdge, KxEdge::computeHashCode>;
using FacetTable = KxHashTable<KxFacet, KxFacet::computeHashCode>;

// Trial division stops once d * d exceeds n, as a composite n has a factor no larger than its
// square root. The values tested here stay near 1.5 million, so the 64-bit product cannot
// overflow.
bool isPrime(std::uint64_t n) {
  if (n < 2) return false;
  for (std::uint64_t d = 2; d * d <= n; ++d) {
    if (n % d == 0) return false;
  }
  return true;
}

TEST(KxHashTablePrimes, TableIsTheFixedSequence) {
  const auto& p = KxHashTablePrimes::VALUES;
  EXPECT_EQ(p[0], 4969u);
  EXPECT_EQ(p[1], 6053u);
  EXPECT_EQ(p[2], 7187u);
  EXPECT_EQ(p[3], 8597u);
  for (std::size_t i = 0; i < KxHashTablePrimes::COUNT; ++i) {
    EXPECT_TRUE(isPrime(p[i])) << i;
    if (i > 0) {
      EXPECT_LT(p[i - 1], p[i]) << i;
    }
  }
  // Entries 4 to 113: the smallest prime not below 10000 k, except 999983 for k = 100.
  for (std::uint64_t k = 1; k <= 110; ++k) {
    // For k = 1 the search starts at 10000 and stops at 10007, which is compared with p[4].
    std::uint64_t expected = 10000 * k;
    while (!isPrime(expected)) ++expected;
    // Searching up from 1000000 can only give a prime above it, while the table holds 999983,
    // below the round number. The ordering check above covers this entry as well.
    if (k == 100) expected = 999983;
    EXPECT_EQ(p[3 + k], expected) << k;
  }
  // From index 114 on, the steps are wider than 10000, so these entries are compared one by one
  // instead of being computed.
  const std::uint64_t tail[6] = {1130011, 1170007, 1200007, 1300021, 1400017, 1500007};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p[114 + i], tail[i]);
}

// The rows fit one rule: find the first prime not below the request, then take the next entry. A
// request of 4970 finds 6053 and gives 7187, and 6053 itself also gives 7187. Beyond the end the
// last prime is used, so 1000000000 gives 1500007.
TEST(KxHashTable, BucketCountsAtReset) {
  const std::pair<std::size_t, std::size_t> rows[] = {{0, 6053},          {1, 6053},
                                                      {4969, 6053},       {4970, 7187},
                                                      {6053, 7187},       {6054, 8597},
                                                      {8598, 20011},      {10007, 20011},
                                                      {99999, 110017},    {999983, 1010003},
                                                      {1300021, 1400017}, {1300022, 1500007},
                                                      {1400017, 1500007}, {1000000000, 1500007}};
  EdgeTable table(1.0f, 0.33f);
  // A table that was never reset has no buckets, and the modulo needs a nonzero count. The first
  // insertion therefore has to set them up, which a later test checks.
  EXPECT_EQ(table.getNumBuckets(), 0u);
  for (const auto& row : rows) {
    EXPECT_EQ(KxHashTablePrimes::getBucketCount(row.first), row.second) << row.first;
    table.reset(row.first);
    EXPECT_EQ(table.getNumBuckets(), row.second) << row.first;
    EXPECT_EQ(table.size(), 0u);
  }
}

TEST(KxHashTable, PoolSizesAtResetAndGrowth) {
  // The first argument scales the bucket count to the initial number of pool nodes, and the second
  // sets how much the pool grows when it is empty. With 1.0 there is one node for each of the 6053
  // buckets.
  EdgeTable dense(1.0f, 0.33f);
  dense.reset(0);
  EXPECT_EQ(dense.getPool().getNumFree(), 6053u);

  FacetTable sparse(0.1f, 1.0f);
  sparse.reset(0);
  // 6053 x 0.1 = 605.3, cut down to 605.
  EXPECT_EQ(sparse.getPool().getNumFree(), 605u);

  // Run the dense pool dry: it grows by 6053 x 0.33 = 1997.49 -> 1997, plus one.
  for (std::size_t i = 0; i < 6054; ++i) ASSERT_TRUE(dense.insert(KxEdge(i, i + 1)).second);
  EXPECT_EQ(dense.getPool().getBlockSizes(), (std::vector<std::size_t>{6053, 1998}));
  // The blocks hold 6053 + 1998 = 8051 nodes, of which 6054 are in use.
  EXPECT_EQ(dense.getPool().getNumFree(), 1997u);

  // With growth factor 1.0 the pool doubles plus one.
  for (std::size_t i = 0; i < 606; ++i) {
    // The node triples do not overlap, so no two facets are equal and each insertion takes a node.
    // The 606th is the first that 605 nodes cannot serve.
    ASSERT_TRUE(sparse.insert(KxFacet(0, {3 * i, 3 * i + 1, 3 * i + 2})).second);
  }
  EXPECT_EQ(sparse.getPool().getBlockSizes(), (std::vector<std::size_t>{605, 606}));

  // A pool that owns more nodes than a reset asks for keeps them all, free, and allocates none.
  dense.reset(0);
  // The reset gives the 6054 used nodes back to the 1997 free ones, which makes 8051, more than
  // the 6053 it needs.
  EXPECT_EQ(dense.getPool().getNumFree(), 8051u);
  EXPECT_EQ(dense.getPool().getBlockSizes().size(), 2u);
  // A larger reset adds exactly the shortfall.
  dense.reset(20000);  // 30011 buckets
  // 20000 finds 20011 and moves on to 30011, so the third block has 30011 - 8051 = 21960 nodes.
  EXPECT_EQ(dense.getPool().getBlockSizes(), (std::vector<std::size_t>{6053, 1998, 30011 - 8051}));
  EXPECT_EQ(dense.getPool().getNumFree(), 30011u);
}

// Node ids whose edge hash (3 id0 + 7 id1) is equal modulo 6053.
std::vector<KxEdge> collidingEdges() {
  // KxEdge(1, 2) hashes to 3 + 14 = 17. Adding 6053 to either id adds a multiple of 6053 to the
  // hash: the last edge gives 18162 + 42385 = 60547 = 17 + 10 x 6053. The four edges share bucket
  // 17 only while the table has 6053 buckets.
  return {KxEdge(1, 2), KxEdge(1, 2 + 6053), KxEdge(1, 2 + 2 * 6053), KxEdge(6053 + 1, 2 + 6053)};
}

std::vector<std::pair<std::size_t, std::size_t>> contents(EdgeTable& table) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for (auto it = table.begin(); it != table.end(); ++it) out.emplace_back(it->id0, it->id1);
  return out;
}

TEST(KxHashTable, LaterInsertionsComeFirstInAChain) {
  EdgeTable table(1.0f, 0.33f);
  table.reset(100);
  const std::vector<KxEdge> edges = collidingEdges();
  const std::uint32_t bucket = KxEdge::computeHashCode()(edges[0]) % 6053;
  for (const KxEdge& e : edges) {
    // Guards the test data: if the edge hash changed, the edges would spread over several buckets
    // and the order checked below would say nothing about chains.
    ASSERT_EQ(KxEdge::computeHashCode()(e) % 6053, bucket);
    ASSERT_TRUE(table.insert(e).second);
  }
  // Plus one edge in bucket 0 and one in the last bucket: iteration goes by bucket index.
  ASSERT_TRUE(table.insert(KxEdge(0, 0)).second);    // bucket 0
  ASSERT_TRUE(table.insert(KxEdge(0, 864)).second);  // 6048 -> bucket 6048
  const auto order = contents(table);
  // Bucket 0 comes first although its edge was inserted after the chain in bucket 17. Within that
  // chain the newest edge leads.
  const std::vector<std::pair<std::size_t, std::size_t>> expected = {{0, 0},
                                                                     {edges[3].id0, edges[3].id1},
                                                                     {edges[2].id0, edges[2].id1},
                                                                     {edges[1].id0, edges[1].id1},
                                                                     {edges[0].id0, edges[0].id1},
                                                                     {0, 864}};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(table.size(), 6u);
}

// The model repeats each insertion with plain containers. It uses modulo 8597 throughout, so it
// also requires that the bucket count stays fixed while 20000 insertions are tried on a pool that
// starts with 8597 nodes.
TEST(KxHashTable, IterationMatchesBucketOrderOfABruteForceModel) {
  EdgeTable table(1.0f, 0.33f);
  table.reset(7000);  // 8597 buckets
  // The map's ascending keys stand for the bucket order of the table's iteration.
  std::map<std::size_t, std::vector<std::pair<std::size_t, std::size_t>>> model;
  std::set<std::pair<std::size_t, std::size_t>> seen;
  std::uint64_t x = 12345;
  for (int n = 0; n < 20000; ++n) {
    // A fixed seed and wrapping unsigned arithmetic give the same edges on every run.
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    const std::size_t a = (x >> 33) % 3000, b = (x >> 13) % 3000;
    const KxEdge e(a, b);
    const bool added = table.insert(e).second;
    // The model is keyed by the ids the edge stores, not by a and b, because the table treats a
    // reversed pair as equal.
    EXPECT_EQ(added, seen.insert({e.id0, e.id1}).second);
    if (added) {
      auto& chain = model[KxEdge::computeHashCode()(e) % 8597];
      chain.insert(chain.begin(), {e.id0, e.id1});
    }
  }
  std::vector<std::pair<std::size_t, std::size_t>> expected;
  for (const auto& bucket : model)
    expected.insert(expected.end(), bucket.second.begin(), bucket.second.end());
  EXPECT_EQ(contents(table), expected);
  EXPECT_EQ(table.size(), seen.size());
}

class RecordingAction : public EdgeTable::FoundAction {
 public:
  // Copies of the positions, so they can be compared after the insertion has returned.
  std::vector<EdgeTable::iterator> calls;
  void onFound(EdgeTable::iterator& position) override { calls.push_back(position); }
};

TEST(KxHashTable, EqualKeyCallsTheFoundActionAndKeepsThePayload) {
  EdgeTable table(1.0f, 0.33f);
  table.reset(0);
  KxEdge stored(4, 9);
  stored.value = 100;
  ASSERT_TRUE(table.insert(stored).second);
  const EdgeTable::iterator storedPos = table.getLastPosition();
  // Same edge with its ids reversed and another value: the order of the ids and the value take no
  // part in equality.
  KxEdge again(9, 4);
  again.value = 200;
  RecordingAction action;
  EXPECT_FALSE(table.insert(again, action));
  ASSERT_EQ(action.calls.size(), 1u);
  EXPECT_EQ(action.calls[0].node, storedPos.node);
  EXPECT_EQ(action.calls[0]->value, 100u);
  EXPECT_EQ(table.size(), 1u);

  // The form without an action returns the position of the stored item, so a caller can reach the
  // existing payload when the flag is false.
  const auto result = table.insert(again);
  EXPECT_FALSE(result.second);
  EXPECT_FALSE(table.isLastInserted());
  EXPECT_EQ(result.first->value, 100u);
  EXPECT_EQ(result.first, storedPos);

  // A new key does not call the action.
  EXPECT_TRUE(table.insert(KxEdge(1, 2), action));
  EXPECT_EQ(action.calls.size(), 1u);
}

// Removes the stored item when an equal one arrives: items met an odd number of times remain.
class EraseIfFound : public FacetTable::FoundAction {
 public:
  explicit EraseIfFound(FacetTable& t) : table(t) {}
  FacetTable& table;
  // Erases from inside the running insert call. The arriving item is not stored either, so a pair
  // of equal items leaves nothing behind.
  void onFound(FacetTable::iterator& position) override { table.erase(position); }
};

TEST(KxHashTable, EraseThroughTheFoundActionKeepsFacesMetOnce) {
  // Two unit cubes sharing the face {1,2,5,6}: the shared face disappears, the others stay.
  const std::vector<std::vector<std::size_t>> faces = {
      {0, 1, 2, 3}, {4, 7, 6, 5},   {0, 3, 7, 4}, {1, 5, 6, 2},   {0, 4, 5, 1},  {3, 2, 6, 7},
      {1, 8, 9, 2}, {5, 6, 11, 10}, {1, 2, 6, 5}, {8, 10, 11, 9}, {1, 5, 10, 8}, {2, 9, 11, 6}};
  FacetTable table(0.1f, 1.0f);
  table.reset(2);
  EraseIfFound action(table);
  std::size_t cell = 0;
  for (const auto& f : faces) table.insert(KxFacet(cell++ / 6, f), action);
  // {1,5,6,2} of cell 0 and {1,2,6,5} of cell 1 cancel each other, so 12 - 2 = 10 remain. Neither
  // the node order nor the cell index may count in the comparison.
  EXPECT_EQ(table.size(), 10u);
  std::size_t visited = 0;
  for (const KxFacet& f : table) {
    ++visited;
    EXPECT_NE(f, KxFacet(0, {1, 2, 5, 6}));
  }
  EXPECT_EQ(visited, 10u);
}

TEST(KxHashTable, EraseHeadAndLaterNodes) {
  EdgeTable table(1.0f, 0.33f);
  table.reset(0);
  const std::vector<KxEdge> edges = collidingEdges();  // chain: 3, 2, 1, 0
  for (const KxEdge& e : edges) table.insert(e);
  // Taken after the four insertions, so each erase below must raise it by one.
  const std::size_t freeBefore = table.getPool().getNumFree();

  // Head of the chain: the bucket slot moves on.
  table.erase(table.begin());
  auto order = contents(table);
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0].second, edges[2].id1);

  // A later node: its predecessor is relinked.
  auto it = table.begin();
  ++it;  // edges[1], previous = edges[2]
  // The iterator carries the node before the current one, which lets erase relink the chain at
  // that point.
  EXPECT_EQ(it.previous, table.begin().node);
  table.erase(it);
  order = contents(table);
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0], std::make_pair(edges[2].id0, edges[2].id1));
  EXPECT_EQ(order[1], std::make_pair(edges[0].id0, edges[0].id1));
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(table.getPool().getNumFree(), freeBefore + 2);

  // Freed nodes are reused before the pool grows.
  EXPECT_TRUE(table.insert(edges[1]).second);
  EXPECT_EQ(table.getPool().getBlockSizes().size(), 1u);
}

TEST(KxHashTable, StaleEraseIsCaught) {
  // The threadsafe style runs the death test in a newly started process instead of continuing from
  // a plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EdgeTable table(1.0f, 0.33f);
  table.reset(0);
  table.insert(KxEdge(1, 2));
  const EdgeTable::iterator pos = table.getLastPosition();
  table.erase(pos);
  // In a debug build the death happens in a child process. With NDEBUG the statement runs right
  // here, so the size check that follows also shows that the second erase did not lower the count
  // again.
  EXPECT_DEBUG_DEATH(table.erase(pos), "stale position");
  EXPECT_EQ(table.size(), 0u);
  EXPECT_DEBUG_DEATH(table.erase(table.end()), "stale position");
}

TEST(KxHashTable, UsableRightAfterConstructionAndEmptyAfterReset) {
  EdgeTable table(1.0f, 0.33f);
  EXPECT_TRUE(table.begin() == table.end());
  // The first insertion sets up the same 6053 buckets as reset(0).
  EXPECT_TRUE(table.insert(KxEdge(3, 4)).second);  // no division by a zero bucket count
  EXPECT_EQ(table.getNumBuckets(), 6053u);
  EXPECT_EQ(table.size(), 1u);

  table.reset(0);  // same size: nothing of the previous content is seen
  EXPECT_TRUE(table.begin() == table.end());
  EXPECT_EQ(table.size(), 0u);
  EXPECT_TRUE(table.insert(KxEdge(3, 4)).second);

  const EdgeTable& constTable = table;
  std::size_t n = 0;
  for (auto it = constTable.begin(); it != constTable.end(); ++it) ++n;
  EXPECT_EQ(n, 1u);
}

// An item whose copy can be made to throw, counting live copies.
struct Tracked {
  static int live;
  static bool failCopy;
  std::size_t key = 0;
  std::vector<int> payload = std::vector<int>(3);
  explicit Tracked(std::size_t k) : key(k) { ++live; }
  Tracked(const Tracked& o) : key(o.key), payload(o.payload) {
    // Throws before the count goes up. No destructor runs for an object whose constructor throws,
    // so live stays balanced.
    if (failCopy) throw std::runtime_error("copy");
    ++live;
  }
  ~Tracked() { --live; }
  friend bool operator==(const Tracked& a, const Tracked& b) { return a.key == b.key; }
  struct Hash {
    // The key is its own hash, so keys 0 to 9 fall into separate buckets.
    std::uint32_t operator()(const Tracked& t) const { return static_cast<std::uint32_t>(t.key); }
  };
};
int Tracked::live = 0;
bool Tracked::failCopy = false;

TEST(KxHashTable, ItemsAreDestroyedAndAFailedCopyChangesNothing) {
  {
    KxHashTable<Tracked, Tracked::Hash> table(1.0f, 0.33f);
    table.reset(0);
    for (std::size_t k = 0; k < 10; ++k) table.insert(Tracked(k));
    // The temporaries are gone at the end of each insertion, so only the table's ten copies count.
    EXPECT_EQ(Tracked::live, 10);
    table.erase(table.begin());
    EXPECT_EQ(Tracked::live, 9);

    const std::size_t freeBefore = table.getPool().getNumFree();
    Tracked::failCopy = true;
    // Building the temporary does not copy, so the exception comes from the copy made inside
    // insert. The node meant for it must be free again afterwards.
    EXPECT_THROW(table.insert(Tracked(50)), std::runtime_error);
    Tracked::failCopy = false;
    EXPECT_EQ(table.size(), 9u);
    EXPECT_EQ(table.getPool().getNumFree(), freeBefore);

    table.reset(0);
    // A reset has to run the destructors of the stored items, not merely forget the nodes.
    EXPECT_EQ(Tracked::live, 0);
    for (std::size_t k = 0; k < 5; ++k) table.insert(Tracked(k));
  }
  // Five items were still stored when the scope closed, so this checks the table's own destructor.
  EXPECT_EQ(Tracked::live, 0);
}

}  // namespace

}  // namespace test_kx_hash_table
