// The hand-written base cases of the four linear volume cells and the rotation words that
// generate every other case from them.
#pragma once

#include <cstddef>

class KxTabOfMarchingCase;

class KxMarchingTables {
 public:
  /// Number of base cases (the empty case not counted).
  static constexpr int kNumHexaBaseCases = 14;
  static constexpr int kNumTetraBaseCases = 2;
  static constexpr int kNumPyramidBaseCases = 5;
  static constexpr int kNumWedgeBaseCases = 9;

  /// Builds base case k of the cell type and adds it, then its derived cases, each followed by
  /// its complement. k = 0 adds the empty case and the all-flagged case. Unknown k adds nothing.
  static void addHexaFamily(KxTabOfMarchingCase& table, int k);
  static void addTetraFamily(KxTabOfMarchingCase& table, int k);
  static void addPyramidFamily(KxTabOfMarchingCase& table, int k);
  static void addWedgeFamily(KxTabOfMarchingCase& table, int k);
};
