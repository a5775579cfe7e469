// The faces left by a face pass of the skin, in the order of the skin cells built from them.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "surface/KxHashTableForSkin.h"

// The serial pass hands over its face table, iterated in table order; the parallel pass hands
// over runs of faces already in that order.
class KxSkinFaces {
 public:
  explicit KxSkinFaces(std::unique_ptr<KxHashTableForSkin> table) : m_table(std::move(table)) {}
  explicit KxSkinFaces(std::vector<std::vector<KxSkinFace>> runs) : m_runs(std::move(runs)) {}

  std::size_t size() const {
    if (m_table) return m_table->size();
    std::size_t n = 0;
    for (const auto& run : m_runs) n += run.size();
    return n;
  }
  // f(face) for every face in order.
  template <typename F>
  void forEach(F&& f) const {
    if (m_table) {
      for (const KxSkinFace& face : *m_table) f(face);
      return;
    }
    for (const auto& run : m_runs)
      for (const KxSkinFace& face : run) f(face);
  }
  // The runs of a parallel pass (empty for a table), each in order after the previous one.
  const std::vector<std::vector<KxSkinFace>>& getRuns() const { return m_runs; }
  // The serial pass's table; null after a parallel pass.
  const KxHashTableForSkin* getTable() const { return m_table.get(); }

 private:
  std::unique_ptr<KxHashTableForSkin> m_table;
  std::vector<std::vector<KxSkinFace>> m_runs;
};
