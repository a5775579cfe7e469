// Walks of a box of ni x nj x nk cells in the three loop orders.
#pragma once

#include <cstddef>

#include "framework/KxTriplet.h"

// A triplet that steps through a box; the loop order is the derived class's. Starting at
// (0, 0, 0), operator++ visits every cell once and ends on the class's past-the-end position.
class KxTripletIterator : public KxTriplet {
 public:
  KxTripletIterator(std::size_t ni, std::size_t nj, std::size_t nk)
      : m_ni(ni), m_nj(nj), m_nk(nk) {}
  KxTripletIterator(const KxTripletIterator& other) = default;
  KxTripletIterator& operator=(const KxTripletIterator&) = delete;
  ~KxTripletIterator() override = default;

  void toBegin() { setValue(0, 0, 0); }
  std::size_t getExtentI() const { return m_ni; }
  std::size_t getExtentJ() const { return m_nj; }
  std::size_t getExtentK() const { return m_nk; }

  virtual KxTripletIterator& operator++() = 0;
  /// Moves to the past-the-end position.
  virtual void toEnd() = 0;
  /// A new iterator of the same class, position and extents, owned by the caller.
  virtual KxTripletIterator* clone() const = 0;

 protected:
  std::size_t m_ni, m_nj, m_nk;
};

// i outer, j, k fastest; past the end is (ni, 0, 0).
class KxTripletIjk : public KxTripletIterator {
 public:
  using KxTripletIterator::KxTripletIterator;
  KxTripletIjk& operator++() override;
  void toEnd() override { setValue(m_ni, 0, 0); }
  KxTripletIjk* clone() const override { return new KxTripletIjk(*this); }
};

// j outer, k, i fastest; past the end is (0, nj, 0).
class KxTripletJki : public KxTripletIterator {
 public:
  using KxTripletIterator::KxTripletIterator;
  KxTripletJki& operator++() override;
  void toEnd() override { setValue(0, m_nj, 0); }
  KxTripletJki* clone() const override { return new KxTripletJki(*this); }
};

// k outer, j, i fastest; past the end is (0, 0, nk).
class KxTripletKji : public KxTripletIterator {
 public:
  using KxTripletIterator::KxTripletIterator;
  KxTripletKji& operator++() override;
  void toEnd() override { setValue(0, 0, m_nk); }
  KxTripletKji* clone() const override { return new KxTripletKji(*this); }
};
