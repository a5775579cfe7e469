// Marching table of the wedge kernel: its construction, release and lookup.
#include "cells/KxMarchingTables.h"
#include "cells/KxTabOfMarchingCase.h"
#include "gridlux/KxWedgeCellExtract.h"

KxTabOfMarchingCase* KxWedgeCellExtract::s_tabOfMarchingWedge = nullptr;

bool KxWedgeCellExtract::initClass() {
  if (s_isInit) return s_isInit;
  // A table left by a cleared flag is replaced, not leaked.
  if (s_tabOfMarchingWedge) exitClass();
  s_tabOfMarchingWedge = new KxTabOfMarchingCase(64);
  initMarchingCase0();
  initMarchingCase1();
  initMarchingCase2();
  initMarchingCase3();
  initMarchingCase4();
  initMarchingCase5();
  initMarchingCase6();
  initMarchingCase7();
  initMarchingCase8();
  initMarchingCase9();
  s_isInit = true;
  return true;
}

void KxWedgeCellExtract::exitClass() {
  if (s_tabOfMarchingWedge) {
    // The cases were made for this table alone, so they go with it.
    s_tabOfMarchingWedge->deleteCases();
    delete s_tabOfMarchingWedge;
  }
  s_tabOfMarchingWedge = nullptr;
  s_isInit = false;
}

void KxWedgeCellExtract::initMarchingCase0() {
  if (s_tabOfMarchingWedge) KxMarchingTables::addWedgeFamily(*s_tabOfMarchingWedge, 0);
}
void KxWedgeCellExtract::initMarchingCase1() {
  if (s_tabOfMarchingWedge) KxMarchingTables::addWedgeFamily(*s_tabOfMarchingWedge, 1);
}
void KxWedgeCellExtract::initMarchingCase2() {
  if (s_tabOfMarchingWedge) KxMarchingTables::addWedgeFamily(*s_tabOfMarchingWedge, 2);
}
void KxWedgeCellExtract::initMarchingCase3() {
  if (s_tabOfMarchingWedge) KxMarchingTables::addWedgeFamily(*s_tabOfMarchingWedge, 3);
}
void KxWedgeCellExtract::initMarchingCase4() {
  if (s_tabOfMarchingWedge) KxMarchingTables::addWedgeFamily(*s_tabOfMarchingWedge, 4);
}
void KxWedgeCellExtract::initMarchingCase5() {
  if (s_tabOfMarchingWedge) KxMarchingTables::addWedgeFamily(*s_tabOfMarchingWedge, 5);
}
void KxWedgeCellExtract::initMarchingCase6() {
  if (s_tabOfMarchingWedge) KxMarchingTables::addWedgeFamily(*s_tabOfMarchingWedge, 6);
}
void KxWedgeCellExtract::initMarchingCase7() {
  if (s_tabOfMarchingWedge) KxMarchingTables::addWedgeFamily(*s_tabOfMarchingWedge, 7);
}
void KxWedgeCellExtract::initMarchingCase8() {
  if (s_tabOfMarchingWedge) KxMarchingTables::addWedgeFamily(*s_tabOfMarchingWedge, 8);
}
void KxWedgeCellExtract::initMarchingCase9() {
  if (s_tabOfMarchingWedge) KxMarchingTables::addWedgeFamily(*s_tabOfMarchingWedge, 9);
}

void KxWedgeCellExtract::getIsosurfTopology(
    unsigned char caseId, std::vector<std::pair<std::size_t, std::size_t>>& edges) {
  if (caseId >= 64) return;
  // Released by exitClass: no polygons rather than a null dereference.
  if (!s_tabOfMarchingWedge) return;
  s_tabOfMarchingWedge->appendIsosurfTopology(caseId, edges);
}
