// Marching table of the pyramid kernel: its construction, release and lookup.
#include "cells/KxMarchingTables.h"
#include "cells/KxTabOfMarchingCase.h"
#include "gridlux/KxPyramidCellExtract.h"

KxTabOfMarchingCase* KxPyramidCellExtract::s_tabOfMarchingPyramid = nullptr;

bool KxPyramidCellExtract::initClass() {
  if (s_isInit) return s_isInit;
  // A table left by a cleared flag is replaced, not leaked.
  if (s_tabOfMarchingPyramid) exitClass();
  s_tabOfMarchingPyramid = new KxTabOfMarchingCase(32);
  initMarchingCase0();
  initMarchingCase1();
  initMarchingCase2();
  initMarchingCase3();
  initMarchingCase4();
  initMarchingCase5();
  s_isInit = true;
  return true;
}

void KxPyramidCellExtract::exitClass() {
  if (s_tabOfMarchingPyramid) {
    // The cases were made for this table alone, so they go with it.
    s_tabOfMarchingPyramid->deleteCases();
    delete s_tabOfMarchingPyramid;
  }
  s_tabOfMarchingPyramid = nullptr;
  s_isInit = false;
}

void KxPyramidCellExtract::initMarchingCase0() {
  if (s_tabOfMarchingPyramid) KxMarchingTables::addPyramidFamily(*s_tabOfMarchingPyramid, 0);
}
void KxPyramidCellExtract::initMarchingCase1() {
  if (s_tabOfMarchingPyramid) KxMarchingTables::addPyramidFamily(*s_tabOfMarchingPyramid, 1);
}
void KxPyramidCellExtract::initMarchingCase2() {
  if (s_tabOfMarchingPyramid) KxMarchingTables::addPyramidFamily(*s_tabOfMarchingPyramid, 2);
}
void KxPyramidCellExtract::initMarchingCase3() {
  if (s_tabOfMarchingPyramid) KxMarchingTables::addPyramidFamily(*s_tabOfMarchingPyramid, 3);
}
void KxPyramidCellExtract::initMarchingCase4() {
  if (s_tabOfMarchingPyramid) KxMarchingTables::addPyramidFamily(*s_tabOfMarchingPyramid, 4);
}
void KxPyramidCellExtract::initMarchingCase5() {
  if (s_tabOfMarchingPyramid) KxMarchingTables::addPyramidFamily(*s_tabOfMarchingPyramid, 5);
}

void KxPyramidCellExtract::getIsosurfTopology(
    unsigned char caseId, std::vector<std::pair<std::size_t, std::size_t>>& edges) {
  if (caseId >= 32) return;
  // Released by exitClass: no polygons rather than a null dereference.
  if (!s_tabOfMarchingPyramid) return;
  s_tabOfMarchingPyramid->appendIsosurfTopology(caseId, edges);
}
