// Base cases of the marching tables. Each row: case id, edge strips, and the rotation words whose
// cases are added in order ("base" is the base case itself; a, b, c name generators 1, 2, 3).
#include "cells/KxMarchingTables.h"

#include <cstdint>
#include <vector>

#include "cells/KxMarchingCase.h"
#include "cells/KxMarchingTableBuilder.h"
#include "cells/KxTabOfMarchingCase.h"

namespace {

// Turns literal rows of base cases for the hexahedron, tetrahedron, pyramid and wedge into cases
// of a marching table. A public call pairs the cell type's rows with its case class, the shared
// template picks row k, and the table builder makes the base case, its rotations and the
// complements. The row lists are function-local statics, built on the first call and only read
// afterwards.
struct BaseCase {
  std::uint8_t caseId;
  // Edge numbers, with -1 between two polygons. They are set on the base case before it is
  // rotated, so the derived cases start from them.
  std::vector<std::int32_t> strips;
  // Read left to right: "ccb" is c twice, then b. A letter the cell type lacks gives no case, and
  // the builder then skips the word silently.
  std::vector<const char*> words;
};

template <typename Case>
void addFamily(KxTabOfMarchingCase& table, int k, const std::vector<BaseCase>& rows) {
  if (k == 0) {
    KxMarchingTableBuilder::addEmptyCase<Case>(table);
    return;
  }
  // Rows count from 1 because 0 is the empty case: for the hexahedron k = 14 reads rows[13] and k
  // = 15 stops here.
  if (k < 0 || static_cast<std::size_t>(k) > rows.size()) return;
  const BaseCase& row = rows[static_cast<std::size_t>(k - 1)];
  KxMarchingTableBuilder::addBaseFamily<Case>(table, static_cast<std::uint8_t>(k), row.caseId,
                                              row.strips, row.words);
}

// clang-format off
const std::vector<BaseCase>& hexaRows() {
  // The 127 words and the empty case, each with its complement, make 256 cases, just enough for
  // every 8-bit id, so dropping a word leaves an id uncovered. A row's position is its base case
  // number.
  static const std::vector<BaseCase> rows = {
      {1, {0, 8, 3}, {"base", "c", "cc", "ccc", "a", "ac", "acc", "accc"}},
      {9, {11, 2, 8, 0},
         {"base", "b", "bb", "bbb", "c", "cb", "cbb", "cbbb", "aa", "aab", "aabb", "aabbb"}},
      {5, {0, 8, 3, -1, 1, 2, 10},
         {"base", "a", "aa", "aaa", "c", "ca", "caa", "caaa", "b", "ba", "bbb", "bbba"}},
      {65, {0, 8, 3, -1, 5, 10, 6}, {"base", "b", "bb", "bbb"}},
      {152, {3, 8, 2, 4, 6},
         {"base", "b", "bb", "bbb", "c", "ca", "caa", "caaa", "cc", "ccb", "ccbb", "ccbbb", "ccc",
          "ccca", "cccaa", "cccaaa", "a", "ac", "acc", "accc", "aaa", "aaac", "aaacc", "aaaccc"}},
      {73, {11, 2, 8, 0, -1, 5, 10, 6},
         {"base", "a", "aa", "aaa", "c", "cb", "cbb", "cbbb", "cc", "cca", "ccaa", "ccaaa", "ccc",
          "cccb", "cccbb", "cccbbb", "b", "bc", "bcc", "bccc", "bbb", "bbbc", "bbbcc", "bbbccc"}},
      {74, {2, 3, 11, -1, 1, 9, 0, -1, 5, 10, 6},
         {"base", "b", "bb", "bbb", "a", "ab", "abb", "abbb"}},
      {153, {4, 6, 0, 2}, {"base", "a", "ab"}},
      {177, {11, 3, 6, 0, 5, 9}, {"base", "a", "ab", "abc"}},
      {195, {1, 9, 3, 8, -1, 5, 10, 7, 11}, {"base", "c", "a"}},
      {209, {11, 3, 10, 0, 5, 4}, {"base", "a", "b", "bc", "c", "cb"}},
      {154, {1, 9, 0, -1, 3, 8, 2, 4, 6},
         {"base", "b", "bb", "bbb", "c", "ca", "caa", "caaa", "a", "ac", "acc", "accc"}},
      {165, {0, 8, 3, -1, 1, 2, 10, -1, 9, 5, 4, -1, 6, 11, 7}, {"base"}},
      {184, {2, 3, 6, 8, 5, 9}, {"base", "a", "b", "bc", "c", "cb"}},
  };
  return rows;
}

const std::vector<BaseCase>& tetraRows() {
  // 7 words and the empty case, doubled by complements: 16 cases for four nodes.
  static const std::vector<BaseCase> rows = {
      {2, {0, 1, 4}, {"base", "a", "aa", "ab"}},
      {3, {1, 4, 2, 3}, {"base", "a", "aa"}},
  };
  return rows;
}

const std::vector<BaseCase>& pyramidRows() {
  // 15 words and the empty case, doubled: 32 cases for five nodes.
  static const std::vector<BaseCase> rows = {
      {1, {0, 4, 3}, {"base", "a", "aa", "aaa"}},
      {16, {4, 5, 7, 6}, {"base"}},
      {3, {1, 5, 3, 4}, {"base", "a", "aa", "aaa"}},
      {5, {0, 4, 3, -1, 2, 6, 1}, {"base", "a"}},
      {14, {0, 3, 5, 7, 6}, {"base", "a", "aa", "aaa"}},
  };
  return rows;
}

const std::vector<BaseCase>& wedgeRows() {
  // 31 words and the empty case, doubled: 64 cases for six nodes.
  static const std::vector<BaseCase> rows = {
      {1, {0, 6, 2}, {"base", "c", "cc", "ccb", "ccbc", "ccbcc"}},
      {3, {1, 7, 2, 6}, {"base", "c", "cc", "ccb", "ccbc", "ccbcc"}},
      {9, {0, 3, 2, 5}, {"base", "c", "cc"}},
      {33, {0, 6, 2, -1, 4, 8, 5}, {"base", "c", "cc"}},
      {12, {1, 2, 8, -1, 3, 5, 6}, {"base", "c", "cc"}},
      {7, {6, 8, 7}, {"base"}},
      {35, {1, 7, 2, 6, -1, 4, 8, 5}, {"base", "c", "cc"}},
      {11, {1, 7, 2, 3, 5}, {"base", "c", "cc"}},
      {19, {1, 4, 2, 3, 6}, {"base", "c", "cc"}},
  };
  return rows;
}
// clang-format on

}  // namespace

void KxMarchingTables::addHexaFamily(KxTabOfMarchingCase& table, int k) {
  // Class and rows must match, since the words are carried out by the rotations of that class.
  addFamily<KxMarchingHexaCase>(table, k, hexaRows());
}

void KxMarchingTables::addTetraFamily(KxTabOfMarchingCase& table, int k) {
  addFamily<KxMarchingTetraCase>(table, k, tetraRows());
}

void KxMarchingTables::addPyramidFamily(KxTabOfMarchingCase& table, int k) {
  addFamily<KxMarchingPyramidCase>(table, k, pyramidRows());
}

void KxMarchingTables::addWedgeFamily(KxTabOfMarchingCase& table, int k) {
  addFamily<KxMarchingWedgeCase>(table, k, wedgeRows());
}
