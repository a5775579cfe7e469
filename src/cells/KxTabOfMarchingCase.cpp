// Marching table storage and its consistency message.
#include "cells/KxTabOfMarchingCase.h"

#include <cstdio>

#include "cells/KxMarchingCase.h"

// Fills the slots of a marching table and reads them back, indexed by case id. addMCBoth goes
// through addMC for a case and its complement; appendIsosurfTopology finds its case by getMCcase
// and flattens the node list into pairs. The slots hold raw pointers that stay valid until
// deleteCases runs.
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
  // addMC returns its argument even when it refuses it, so the slot itself tells whether the
  // complement was kept.
  if (getMCcase(complement->getCaseId()) != complement) delete complement;
  return c;
}

void KxTabOfMarchingCase::appendIsosurfTopology(
    unsigned char id, std::vector<std::pair<std::size_t, std::size_t>>& edges) const {
  const KxMarchingCase* c = getMCcase(id);
  if (!c) return;
  constexpr std::size_t kSeparator = static_cast<std::size_t>(-1);
  const std::vector<std::int32_t>& nodes = c->getNodeFaceSet();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i] == -1) {
      edges.emplace_back(kSeparator, kSeparator);
    } else if (i + 1 < nodes.size()) {
      edges.emplace_back(static_cast<std::size_t>(nodes[i]),
                         static_cast<std::size_t>(nodes[i + 1]));
      // Skips the second node of the pair: 4, 6, 5, 7, -1, 1, 2 gives (4, 6), (5, 7), the
      // separator, (1, 2).
      ++i;
    }
  }
}

void KxTabOfMarchingCase::deleteCases() {
  for (KxMarchingCase*& c : m_slots) {
    delete c;
    c = nullptr;
  }
}
