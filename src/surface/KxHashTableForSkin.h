// Face table of the skin: a face met a second time leaves the table.
#pragma once

#include <cstddef>

#include "framework/KxFacet.h"
#include "framework/KxHashTable.h"
#include "surface/KxSkinFace.h"

// A face met an even number of times disappears, one met an odd number of times stays as its
// last unmatched occurrence. Iteration order (bucket by bucket, each chain from its head) is the
// order of the skin cells built from the table.
class KxHashTableForSkin : public KxHashTable<KxSkinFace, KxFacet::computeHashCode> {
 public:
  using Base = KxHashTable<KxSkinFace, KxFacet::computeHashCode>;

  // Found action of the face insertions: unlinks the stored equal face from its table.
  class EraseIfFound : public Base::FoundAction {
   public:
    explicit EraseIfFound(KxHashTableForSkin* table) : m_table(table) {}
    void onFound(Base::iterator& position) override { m_table->erase(position); }

   private:
    KxHashTableForSkin* m_table;
  };

  // 0.1 free nodes prepared per bucket at a reset; a dry pool doubles (plus one).
  KxHashTableForSkin() : Base(0.1f, 1.0f), m_eraseIfFound(this) {}
  KxHashTableForSkin(const KxHashTableForSkin&) = delete;
  KxHashTableForSkin& operator=(const KxHashTableForSkin&) = delete;

  // Number of faces expected from numCells cells: a surface-to-volume estimate, 10 N^(2/3).
  static std::size_t getExpectedFaces(std::size_t numCells);
  // Empties the table and sizes it for the faces of numCells cells.
  void resetForCells(std::size_t numCells) { reset(getExpectedFaces(numCells)); }

  // Adds face, or removes the stored equal face. True when face was added.
  bool addOrErase(const KxSkinFace& face) { return insert(face, m_eraseIfFound); }

  // Adds or erases every face of other in other's iteration order; other is left unchanged.
  void merge(const KxHashTableForSkin& other);

 private:
  EraseIfFound m_eraseIfFound;
};
