// Walks of a box of cells in the three loop orders.
#include "framework/KxTripletIterator.h"

KxTripletIjk& KxTripletIjk::operator++() {
  if (++m_k == m_nk) {
    m_k = 0;
    if (++m_j == m_nj) {
      m_j = 0;
      ++m_i;
    }
  }
  return *this;
}

KxTripletJki& KxTripletJki::operator++() {
  if (++m_i == m_ni) {
    m_i = 0;
    if (++m_k == m_nk) {
      m_k = 0;
      ++m_j;
    }
  }
  return *this;
}

KxTripletKji& KxTripletKji::operator++() {
  if (++m_i == m_ni) {
    m_i = 0;
    if (++m_j == m_nj) {
      m_j = 0;
      ++m_k;
    }
  }
  return *this;
}
