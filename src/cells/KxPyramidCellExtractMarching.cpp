// Marching table of the pyramid kernel: its construction, release and lookup.
#include "cells/KxMarchingTableOwner.h"
#include "cells/KxMarchingTables.h"
#include "gridlux/KxPyramidCellExtract.h"

// Sets up, releases and reads the pyramid's marching table, with KxMarchingTableOwner doing the
// work on the shared table pointer and the s_isInit flag. initClass hands over six steps, and each
// adds one family, numbered 0 to 5, to the shared table. The pointer starts out null, so initClass
// has to run before getIsosurfTopology can find any case.
KxTabOfMarchingCase* KxPyramidCellExtract::s_tabOfMarchingPyramid = nullptr;

bool KxPyramidCellExtract::initClass() {
  // A step takes no argument, which is why each family number has a small function of its own.
  static constexpr KxMarchingTableOwner::Step kSteps[] = {initMarchingCase0, initMarchingCase1,
                                                          initMarchingCase2, initMarchingCase3,
                                                          initMarchingCase4, initMarchingCase5};
  // The size 32 is 2 to the power 5: one entry for each way the five nodes can fall on the two
  // sides of an isovalue, so case ids run from 0 to 31.
  return KxMarchingTableOwner::init(s_isInit, s_tabOfMarchingPyramid, 32, kSteps);
}

void KxPyramidCellExtract::exitClass() {
  KxMarchingTableOwner::release(s_isInit, s_tabOfMarchingPyramid);
}

void KxPyramidCellExtract::initMarchingCase0() {
  KxMarchingTableOwner::addFamily(s_tabOfMarchingPyramid, &KxMarchingTables::addPyramidFamily, 0);
}
void KxPyramidCellExtract::initMarchingCase1() {
  KxMarchingTableOwner::addFamily(s_tabOfMarchingPyramid, &KxMarchingTables::addPyramidFamily, 1);
}
void KxPyramidCellExtract::initMarchingCase2() {
  KxMarchingTableOwner::addFamily(s_tabOfMarchingPyramid, &KxMarchingTables::addPyramidFamily, 2);
}
void KxPyramidCellExtract::initMarchingCase3() {
  KxMarchingTableOwner::addFamily(s_tabOfMarchingPyramid, &KxMarchingTables::addPyramidFamily, 3);
}
void KxPyramidCellExtract::initMarchingCase4() {
  KxMarchingTableOwner::addFamily(s_tabOfMarchingPyramid, &KxMarchingTables::addPyramidFamily, 4);
}
void KxPyramidCellExtract::initMarchingCase5() {
  KxMarchingTableOwner::addFamily(s_tabOfMarchingPyramid, &KxMarchingTables::addPyramidFamily, 5);
}

void KxPyramidCellExtract::getIsosurfTopology(
    unsigned char caseId, std::vector<std::pair<std::size_t, std::size_t>>& edges) {
  KxMarchingTableOwner::appendTopology(s_tabOfMarchingPyramid, caseId, edges);
}
