// Generation of marching cases from base cases by words of rotations.
#include "cells/KxMarchingTableBuilder.h"

#include <cstring>

#include "cells/KxTabOfMarchingCase.h"

std::unique_ptr<KxMarchingCase> KxMarchingTableBuilder::applyWord(const KxMarchingCase& base,
                                                                  const char* word) {
  std::unique_ptr<KxMarchingCase> current(base.getNewRotation1(0));
  if (!current) current.reset(base.getNewRotation3(0));
  if (!current) return nullptr;
  for (const char* p = word; p && *p; ++p) {
    KxMarchingCase* next = nullptr;
    switch (*p) {
      case 'a':
        next = current->getNewRotation1(1);
        break;
      case 'b':
        next = current->getNewRotation2(1);
        break;
      case 'c':
        next = current->getNewRotation3(1);
        break;
      default:
        break;
    }
    if (!next) return nullptr;
    current.reset(next);
  }
  return current;
}

void KxMarchingTableBuilder::addBoth(KxTabOfMarchingCase& table,
                                     std::unique_ptr<KxMarchingCase> c) {
  if (!c) return;
  KxMarchingCase* raw = c.release();
  table.addMCBoth(raw);
  // A refused case is in no slot; nothing else refers to it.
  if (table.getMCcase(raw->getCaseId()) != raw) delete raw;
}

void KxMarchingTableBuilder::addFamily(KxTabOfMarchingCase& table,
                                       std::unique_ptr<KxMarchingCase> base,
                                       const std::vector<std::int32_t>& strips,
                                       const std::vector<const char*>& words) {
  base->setEdgeStripSet(strips);
  // Every derived case is made before the base is handed over: a refused base is released.
  std::vector<std::unique_ptr<KxMarchingCase>> family;
  std::vector<bool> isBase;
  family.reserve(words.size());
  for (const char* word : words) {
    const bool baseWord = std::strcmp(word, "base") == 0 || *word == '\0';
    isBase.push_back(baseWord);
    family.push_back(baseWord ? nullptr : applyWord(*base, word));
  }
  for (std::size_t i = 0; i < family.size(); ++i) {
    addBoth(table, isBase[i] ? std::move(base) : std::move(family[i]));
  }
}
