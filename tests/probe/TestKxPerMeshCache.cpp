/*
 * Tests a cache that hands out one reference-counted object per mesh address, first with toy types
 * and then with the cache of unstructured octrees. The toy objects report through two file-level
 * records, a build counter and a deletion log, which the fixture resets before its tests. The
 * tests acquire and release directly or through handles, then read the holder count, the number of
 * entries and these records. The last test works on a cache it does not own, so it compares with
 * the number of entries found at its start.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ProbeTestMeshes.h"
#include "probe/KxPerMeshCache.h"
#include "probe/KxPerMeshCaches.h"

namespace test_kx_per_mesh_cache {

namespace {

// `fail` makes the constructor of Shared throw and an `id` of 7 slows it by 20 ms, so a test
// steers the build through the key it passes.
struct ToyMesh {
  bool fail = false;
  int id = 0;
};

// Atomic because a build may run on a worker thread.
std::atomic<int> s_built{0};
std::vector<std::string> s_deleted;

// A shared object that counts its constructions and logs its deletions.
struct Shared {
  explicit Shared(const ToyMesh& mesh) : name("mesh" + std::to_string(mesh.id)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(mesh.id == 7 ? 20 : 0));
    if (mesh.fail) throw std::runtime_error("build failed");
    // Comes after the throw, so a failed build is not counted. It logs no deletion either, since
    // the destructor does not run for an object whose constructor threw.
    ++s_built;
  }
  ~Shared() { s_deleted.push_back(name); }
  std::string name;
};

// A second object keyed by the first one, as a view's octree is keyed by the view.
struct Derived {
  explicit Derived(const Shared& base) : name("derived of " + base.name) {}
  ~Derived() { s_deleted.push_back(name); }
  std::string name;
};

using ToyCache = KxPerMeshCache<ToyMesh, Shared>;
using DerivedCache = KxPerMeshCache<Shared, Derived>;

class KxPerMeshCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s_built = 0;
    s_deleted.clear();
  }
  ToyCache cache;
};

TEST_F(KxPerMeshCacheTest, HoldersShareOneObjectAndTheLastOneDeletesIt) {
  ToyMesh a{false, 1}, b{false, 2};
  Shared* first = cache.acquire(a);
  EXPECT_EQ(cache.acquire(a), first);
  EXPECT_NE(cache.acquire(b), first);  // equal content, another address
  EXPECT_EQ(cache.getCount(&a), 2u);
  cache.release(&a);
  EXPECT_TRUE(s_deleted.empty());
  cache.release(&a);
  EXPECT_EQ(s_deleted, std::vector<std::string>{"mesh1"});
  cache.release(&a);  // no entry: nothing happens
  cache.release(&b);
  EXPECT_EQ(cache.getNumEntries(), 0u);
  cache.acquire(a);
  // Three builds: a, b, and a again, because the last release deleted its first object.
  EXPECT_EQ(s_built.load(), 3);
  cache.release(&a);
}

TEST_F(KxPerMeshCacheTest, ThrowingBuildLeavesNoEntryAndTheNextAcquireRetries) {
  ToyMesh mesh{true, 1};
  EXPECT_THROW(cache.acquire(mesh), std::runtime_error);
  EXPECT_EQ(cache.getNumEntries(), 0u);
  mesh.fail = false;
  ToyCache::Handle handle(cache, mesh);
  EXPECT_EQ(cache.getCount(&mesh), 1u);
  EXPECT_EQ(s_built.load(), 1);
}

TEST_F(KxPerMeshCacheTest, HandlesReleaseInReverseOrderAlsoWhenAHolderConstructorThrows) {
  DerivedCache derivedCache;
  // A holder of a view and of the view's own object, in this order.
  struct Holder {
    // `octree` is keyed by the object that `view` holds, so `view` must be declared first. When
    // `other` throws, the two finished handles are still destroyed in reverse order, although the
    // destructor of Holder does not run.
    Holder(ToyCache& c, DerivedCache& d, const ToyMesh& mesh, const ToyMesh& second)
        : view(c, mesh), octree(d, *view), other(c, second) {}
    ToyCache::Handle view;
    DerivedCache::Handle octree;
    ToyCache::Handle other;
  };
  ToyMesh mesh{false, 1}, good{false, 2}, bad{true, 3};
  { Holder holder(cache, derivedCache, mesh, good); }
  EXPECT_EQ(s_deleted, (std::vector<std::string>{"mesh2", "derived of mesh1", "mesh1"}));
  s_deleted.clear();
  EXPECT_THROW(Holder(cache, derivedCache, mesh, bad), std::runtime_error);
  EXPECT_EQ(s_deleted, (std::vector<std::string>{"derived of mesh1", "mesh1"}));
  EXPECT_EQ(cache.getNumEntries(), 0u);
  EXPECT_EQ(derivedCache.getNumEntries(), 0u);
}

TEST_F(KxPerMeshCacheTest, NewMeshAtAReleasedAddressGetsANewObject) {
  // The optional keeps its value inside itself, so both meshes have the same address; an entry
  // left over from the first would return "mesh1" for the second.
  std::optional<ToyMesh> mesh;
  mesh.emplace(ToyMesh{false, 1});
  { ToyCache::Handle handle(cache, *mesh); }
  mesh.reset();
  mesh.emplace(ToyMesh{false, 2});
  ToyCache::Handle handle(cache, *mesh);
  EXPECT_EQ(handle->name, "mesh2");
  EXPECT_EQ(s_built.load(), 2);
}

TEST_F(KxPerMeshCacheTest, ThreadsAcquiringOneMeshBuildItOnce) {
  ToyMesh mesh{false, 7};  // a slow build
  // Sized before the threads start, so each thread writes its own element and nothing is
  // reallocated meanwhile.
  std::vector<Shared*> got(8, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < got.size(); ++t) {
    threads.emplace_back([&, t] { got[t] = cache.acquire(mesh); });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(s_built.load(), 1);
  for (Shared* object : got) EXPECT_EQ(object, got[0]);
  EXPECT_EQ(cache.getCount(&mesh), got.size());
  threads.clear();
  for (std::size_t t = 0; t < got.size(); ++t) threads.emplace_back([&] { cache.release(&mesh); });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(cache.getNumEntries(), 0u);
}

TEST(KxPerMeshCaches, UnstructuredOctreeIsSharedBuiltOnceAndNeverCachedWhenItFails) {
  probetest::Settings settings(6, 40, false);
  KxPerMeshCaches::Unstructured& cache = KxPerMeshCaches::unstructured();
  auto mesh = probetest::makeLatticeMesh(3, true, 0.05);
  const std::size_t entries = cache.getNumEntries();

  mesh->geometry.throwOnMin = true;
  EXPECT_THROW(cache.acquire(*mesh), std::runtime_error);
  mesh->geometry.throwOnMin = false;
  mesh->topology.idsOf(2)[1] = 1000;
  EXPECT_THROW(cache.acquire(*mesh), std::out_of_range);
  EXPECT_EQ(cache.getNumEntries(), entries);
  mesh->topology.idsOf(2)[1] = 0;
  // Forgets the calls made by the failed builds, so the count of 1 below belongs to the good build
  // alone.
  mesh->geometry.minCalls = 0;

  // Threads acquire, probe and release concurrently; one build serves them all.
  const std::vector<KbVec3d> points = probetest::probePoints(*mesh, 300, 0, 1);
  std::vector<std::size_t> expected;
  const probetest::BruteForceFinder bruteForce(*mesh, nullptr);
  for (const KbVec3d& p : points) expected.push_back(bruteForce.find(p));
  // Held through all rounds so that the count cannot drop to zero between two of them. Without it
  // the octree could be deleted and rebuilt, and minCalls would pass 1.
  KxPerMeshCaches::Unstructured::Handle keeper(cache, *mesh);
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        KxPerMeshCaches::Unstructured::Handle octree(cache, *mesh);
        if (octree.get() != keeper.get()) ++mismatches;
        std::vector<double> weights(27);
        for (std::size_t i = static_cast<std::size_t>(t); i < points.size(); i += 4) {
          if (octree->findCell(points[i], weights, nullptr) != expected[i]) ++mismatches;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(mesh->geometry.minCalls.load(), 1);
  EXPECT_EQ(cache.getCount(mesh.get()), 1u);
  keeper.reset();
  EXPECT_EQ(cache.getNumEntries(), entries);
}

}  // namespace

}  // namespace test_kx_per_mesh_cache
