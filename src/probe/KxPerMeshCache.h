// One shared object per mesh, created by the first holder and deleted with the last.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

// Keyed by the mesh's address only: the cache never calls the mesh, and holders must release
// before the mesh is destroyed (a new mesh at the same address is the same key). Holders should
// use Handle, which releases also when the holder's constructor throws after acquiring. Every
// operation may be called from any thread; the lock is held while a new object is built, so a
// second thread asking for that mesh waits and then shares it. Obj is built from const Mesh& and
// the acquiring holder's further arguments, which a holder finding it built does not pass on.
template <typename Mesh, typename Obj>
class KxPerMeshCache {
 public:
  KxPerMeshCache() = default;
  KxPerMeshCache(const KxPerMeshCache&) = delete;
  KxPerMeshCache& operator=(const KxPerMeshCache&) = delete;

  // The shared object of mesh, built on the first request (from mesh and args), with one more
  // holder. When the build throws, nothing is inserted and the exception passes.
  template <typename... Args>
  Obj* acquire(const Mesh& mesh, Args&&... args) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.find(&mesh);
    if (it == m_entries.end()) {
      auto object = std::make_unique<Obj>(mesh, std::forward<Args>(args)...);
      it = m_entries.emplace(&mesh, Entry{std::move(object), 0}).first;
    }
    ++it->second.count;
    return it->second.object.get();
  }

  // One holder less; the last one deletes the object. An address without entry is ignored.
  void release(const Mesh* mesh) {
    std::unique_ptr<Obj> dead;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      const auto it = m_entries.find(mesh);
      if (it == m_entries.end()) return;
      if (--it->second.count != 0) return;
      dead = std::move(it->second.object);
      m_entries.erase(it);
    }
  }

  // Holders of mesh's object, 0 without entry.
  std::size_t getCount(const Mesh* mesh) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(mesh);
    return it == m_entries.end() ? 0 : it->second.count;
  }
  std::size_t getNumEntries() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
  }

  // Holds one reference for its lifetime. Declare a holder's handles in the order of
  // acquisition: members are destroyed in reverse order, also when a later one throws.
  class Handle {
   public:
    Handle() = default;
    template <typename... Args>
    Handle(KxPerMeshCache& cache, const Mesh& mesh, Args&&... args)
        : m_cache(&cache),
          m_mesh(&mesh),
          m_object(cache.acquire(mesh, std::forward<Args>(args)...)) {}
    Handle(Handle&& other) noexcept { swap(other); }
    Handle& operator=(Handle&& other) noexcept {
      Handle(std::move(other)).swap(*this);
      return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }

    Obj* get() const { return m_object; }
    Obj* operator->() const { return m_object; }
    Obj& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    // Releases the reference now.
    void reset() {
      if (m_object != nullptr) m_cache->release(m_mesh);
      m_cache = nullptr;
      m_mesh = nullptr;
      m_object = nullptr;
    }

   private:
    void swap(Handle& other) noexcept {
      std::swap(m_cache, other.m_cache);
      std::swap(m_mesh, other.m_mesh);
      std::swap(m_object, other.m_object);
    }

    KxPerMeshCache* m_cache = nullptr;
    const Mesh* m_mesh = nullptr;
    Obj* m_object = nullptr;
  };

 private:
  struct Entry {
    std::unique_ptr<Obj> object;
    std::size_t count;
  };

  mutable std::mutex m_mutex;
  std::map<const Mesh*, Entry> m_entries;
};
