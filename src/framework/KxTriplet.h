// An (i, j, k) index value: the cell of a structured or ijk mesh.
#pragma once

#include <cstddef>
#include <ostream>

#include "framework/KxTuple.h"

// Equality on all three indices, lexicographic order on (i, j, k), printed "(i,j,k)". The triplet
// of three undefined indices (the largest size_t) stands for no cell.
class KxTriplet : public KxTuple {
 public:
  static constexpr std::size_t UNDEFINED_ID = static_cast<std::size_t>(-1);

  KxTriplet() = default;
  KxTriplet(std::size_t i, std::size_t j, std::size_t k) : m_i(i), m_j(j), m_k(k) {}
  KxTriplet(const KxTriplet& other) = default;
  KxTriplet& operator=(const KxTriplet& other) = default;
  ~KxTriplet() override = default;

  /// (UNDEFINED_ID, UNDEFINED_ID, UNDEFINED_ID).
  static KxTriplet undefined() { return KxTriplet(UNDEFINED_ID, UNDEFINED_ID, UNDEFINED_ID); }

  std::size_t getI() const override { return m_i; }
  std::size_t getJ() const override { return m_j; }
  std::size_t getK() const override { return m_k; }
  void setValue(std::size_t i, std::size_t j, std::size_t k) {
    m_i = i;
    m_j = j;
    m_k = k;
  }

  bool operator==(const KxTuple& other) const override;
  bool operator<(const KxTuple& other) const override;
  std::ostream& toStream(std::ostream& os) const override;

 protected:
  std::size_t m_i = 0, m_j = 0, m_k = 0;
};

inline std::ostream& operator<<(std::ostream& os, const KxTuple& t) { return t.toStream(os); }
