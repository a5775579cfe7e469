// One node of an interpolated geometry: an input edge and where on it the node lies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/KxEdge.h"

// The node lies at A - (A - B) t, A at the smaller id, B at the larger one. Equality and hashing
// use the two ids only, so an edge is found whichever way round a cell walks it.
struct KxInterpolatedEdge {
  std::size_t nodeIndex = 0;
  std::size_t id0 = 0;
  std::size_t id1 = 0;
  double factor = 0.0;

  KxInterpolatedEdge() = default;
  KxInterpolatedEdge(std::size_t a, std::size_t b) : id0(a < b ? a : b), id1(a < b ? b : a) {}

  friend bool operator==(const KxInterpolatedEdge& a, const KxInterpolatedEdge& b) {
    return a.id0 == b.id0 && a.id1 == b.id1;
  }
  friend bool operator!=(const KxInterpolatedEdge& a, const KxInterpolatedEdge& b) {
    return !(a == b);
  }

  // The edge key's hash, so interpolated edges spread over the buckets like plain edges.
  struct computeHashCode {
    std::uint32_t operator()(const KxInterpolatedEdge& e) const {
      return KxEdge::computeHashCode()(KxEdge(e.id0, e.id1));
    }
  };
};
