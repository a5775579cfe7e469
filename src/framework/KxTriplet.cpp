// An (i, j, k) index value.
#include "framework/KxTriplet.h"

// Compares through the other tuple's virtual getters, so an index that tuple lacks reads as the
// largest size_t.
bool KxTriplet::operator==(const KxTuple& other) const {
  return m_i == other.getI() && m_j == other.getJ() && m_k == other.getK();
}

bool KxTriplet::operator<(const KxTuple& other) const {
  // The first differing index decides: (1,9,9) precedes (2,0,0).
  if (m_i != other.getI()) return m_i < other.getI();
  if (m_j != other.getJ()) return m_j < other.getJ();
  return m_k < other.getK();
}

std::ostream& KxTriplet::toStream(std::ostream& os) const {
  return os << "(" << m_i << "," << m_j << "," << m_k << ")";
}
