// Lifetime and lookup of the marching table a linear volume kernel class owns.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "cells/KxMarchingFaceRule.h"
#include "cells/KxTabOfMarchingCase.h"

// The four kernels with a marching table differ only in the table pointer, its size and the
// family builder; they pass those here so that building, releasing and reading are one code.
class KxMarchingTableOwner {
 public:
  using Step = void (*)();
  using AddFamily = void (*)(KxTabOfMarchingCase& table, int k);

  /// Builds the table unless isInit: a table left by a cleared flag is released (not leaked), a
  /// new one of numSlots slots is made and the steps run in order, then the cases that join a
  /// diagonal face against the neighbours' rule are rebuilt; sets isInit, returns true.
  template <std::size_t N>
  static bool init(bool& isInit, KxTabOfMarchingCase*& table, std::size_t numSlots,
                   const Step (&steps)[N]) {
    if (isInit) return isInit;
    release(isInit, table);
    table = new KxTabOfMarchingCase(numSlots);
    for (Step step : steps) step();
    KxMarchingFaceRule::apply(*table);
    isInit = true;
    return true;
  }

  /// Deletes the table and its cases (they were made for it alone); table null, isInit false.
  static void release(bool& isInit, KxTabOfMarchingCase*& table) {
    if (table) {
      table->deleteCases();
      delete table;
    }
    table = nullptr;
    isInit = false;
  }

  /// Adds base case k and its family to the table, if there is one.
  static void addFamily(KxTabOfMarchingCase* table, AddFamily add, int k) {
    if (table) add(*table, k);
  }

  /// Appends the cut edges of a case: nothing for a released table (rather than a null
  /// dereference) nor for an id beyond its slots.
  static void appendTopology(const KxTabOfMarchingCase* table, unsigned char caseId,
                             std::vector<std::pair<std::size_t, std::size_t>>& edges) {
    if (table) table->appendIsosurfTopology(caseId, edges);
  }
};
