// Marching table storage and its consistency message.
#include "cells/KxTabOfMarchingCase.h"

#include <cstdio>

#include "cells/KxMarchingCase.h"

KxTabOfMarchingCase::KxTabOfMarchingCase(std::size_t n) : m_slots(n, nullptr) {}

KxMarchingCase* KxTabOfMarchingCase::getMCcase(unsigned char id) const {
  return id < m_slots.size() ? m_slots[id] : nullptr;
}

KxMarchingCase* KxTabOfMarchingCase::addMC(KxMarchingCase* c) {
  if (!c) return nullptr;
  const unsigned id = c->getCaseId();
  if (id < m_slots.size()) {
    if (m_slots[id]) {
      std::printf("KxTabOfMarchingCase::addMC , %3d : error caseId %3d already set !!!\n",
                  m_counter, static_cast<int>(id));
    } else {
      m_slots[id] = c;
    }
  }
  ++m_counter;
  return c;
}

KxMarchingCase* KxTabOfMarchingCase::addMCBoth(KxMarchingCase* c) {
  if (!c) return nullptr;
  addMC(c);
  KxMarchingCase* complement = c->getNewComplement();
  addMC(complement);
  if (getMCcase(complement->getCaseId()) != complement) delete complement;
  return c;
}

void KxTabOfMarchingCase::deleteCases() {
  for (KxMarchingCase*& c : m_slots) {
    delete c;
    c = nullptr;
  }
}
