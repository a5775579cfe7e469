// Builds the families of marching cases that one base case generates by rotations and complements.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "cells/KxMarchingCase.h"

class KxTabOfMarchingCase;

class KxMarchingTableBuilder {
 public:
  /// The case reached from base by a word of generators read left to right: 'a' for
  /// getNewRotation1, 'b' for getNewRotation2, 'c' for getNewRotation3, each with count 1. The
  /// empty word gives a copy of base; null when a letter names a generator the cell type lacks.
  static std::unique_ptr<KxMarchingCase> applyWord(const KxMarchingCase& base, const char* word);

  /// addMCBoth of c; the table takes c unless it refuses it, in which case c is released.
  static void addBoth(KxTabOfMarchingCase& table, std::unique_ptr<KxMarchingCase> c);

  /// Gives base the strips, then adds to the table, in order, the case of every word (the word
  /// "base" or "" standing for the base case itself) with its complement.
  static void addFamily(KxTabOfMarchingCase& table, std::unique_ptr<KxMarchingCase> base,
                        const std::vector<std::int32_t>& strips,
                        const std::vector<const char*>& words);

  /// The empty case of the given type and its complement (all nodes flagged).
  template <typename Case>
  static void addEmptyCase(KxTabOfMarchingCase& table) {
    addBoth(table, std::make_unique<Case>(0, 0));
  }

  /// A new base case K of the given type.
  template <typename Case>
  static void addBaseFamily(KxTabOfMarchingCase& table, std::uint8_t baseCase, std::uint8_t caseId,
                            const std::vector<std::int32_t>& strips,
                            const std::vector<const char*>& words) {
    addFamily(table, std::make_unique<Case>(baseCase, caseId), strips, words);
  }
};
