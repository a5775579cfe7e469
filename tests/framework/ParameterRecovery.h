// Shared by the non-finite parameter tests: every floating-point parameter of an extractor in
// turn set to NaN, +inf or -inf, then the valid request, which must give what a fresh extractor
// gives for it; the bad request itself gives what the extractor's documentation says. Nothing a
// bad request stores (a last parameter, a derived value) may outlive it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "gridlux/Gridlux.h"

namespace recovery {

using Params = std::vector<double>;

/// What an application reads of a result: cells as node ids, coordinates (compared bit for bit,
/// so NaN coordinates compare too) and anything else a result has (dead flags, probe outputs).
struct Fingerprint {
  std::vector<std::vector<std::size_t>> cells;
  std::vector<KbVec3d> coords;
  std::vector<double> extras;

  bool isEmpty() const { return cells.empty(); }
  friend bool operator==(const Fingerprint& a, const Fingerprint& b) {
    return a.cells == b.cells && sameBits(a.coords, b.coords) && sameBits(a.extras, b.extras);
  }

 private:
  template <typename T>
  static bool sameBits(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
  }
};

/// Appends the cells and nodes of an unstructured result (cells shifted by the nodes already
/// there, so that several meshes make one fingerprint).
inline void append(Fingerprint& f, const KiMeshUnstructuredI& mesh) {
  const KiTopologyExplicitI& topology = mesh.getTopology();
  const std::size_t offset = f.coords.size();
  for (std::size_t c = 0; c < topology.getNumCells(); ++c) {
    const KiCell* cell = topology.getCell(c);
    std::vector<std::size_t> ids;
    for (std::size_t i = 0; i < cell->getNumNodes(); ++i)
      ids.push_back(offset + cell->getNodeIndex(i));
    f.cells.push_back(ids);
  }
  for (std::size_t i = 0; i < topology.getEndNodeId(); ++i)
    f.coords.push_back(mesh.getGeometry().getCoord(i));
}

inline Fingerprint fingerprint(const KiMeshUnstructuredI& mesh) {
  Fingerprint f;
  append(f, mesh);
  return f;
}

/// What a bad request must do.
enum class Outcome {
  Empty,            // an empty result, the same at the next call
  InvalidArgument,  // std::invalid_argument
  Unchecked,        // anything but a crash; only what follows is checked
};

/// A fresh extractor behind a function from the parameters to the fingerprint of its result.
using Run = std::function<Fingerprint(const Params&)>;

struct Subject {
  std::string name;
  std::function<Run()> make;
  Params valid;
  /// The outcome of parameter `index` set to `value`; null: a NaN gives an empty result, an
  /// infinity is unchecked.
  std::function<Outcome(std::size_t index, double value)> expect;
};

inline Outcome outcomeOf(const Subject& s, std::size_t index, double value) {
  if (s.expect) return s.expect(index, value);
  return std::isnan(value) ? Outcome::Empty : Outcome::Unchecked;
}

inline std::string show(double v) { return std::isnan(v) ? "NaN" : v > 0 ? "+inf" : "-inf"; }

/// On one extractor, for every parameter and every non-finite value in turn: the bad request
/// twice, then the valid one, which must give what another fresh extractor gave for it.
inline void checkRecovery(const Subject& s) {
  SCOPED_TRACE(s.name);
  const Fingerprint expected = s.make()(s.valid);
  ASSERT_FALSE(expected.isEmpty()) << "the valid request must give a result";
  const double inf = std::numeric_limits<double>::infinity();
  const Run run = s.make();
  for (std::size_t index = 0; index < s.valid.size(); ++index) {
    for (const double value : {std::numeric_limits<double>::quiet_NaN(), inf, -inf}) {
      SCOPED_TRACE("parameter " + std::to_string(index) + " = " + show(value));
      Params bad = s.valid;
      bad[index] = value;
      for (int call = 0; call < 2; ++call) {
        switch (outcomeOf(s, index, value)) {
          case Outcome::Empty:
            EXPECT_TRUE(run(bad).isEmpty());
            break;
          case Outcome::InvalidArgument:
            EXPECT_THROW(run(bad), std::invalid_argument);
            break;
          case Outcome::Unchecked:
            run(bad);
            break;
        }
      }
      EXPECT_TRUE(run(s.valid) == expected);
    }
  }
}

}  // namespace recovery
