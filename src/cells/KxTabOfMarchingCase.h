// Marching table: one case per case id, looked up by direct indexing.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "gridlux/Export.h"

class KxMarchingCase;

// The table refers to its cases without owning them: copies share the cases, and destroying a
// table releases only its slot vector. Whoever built the table releases the cases with
// deleteCases (the kernel classes do so in exitClass).
class GRIDLUX_API KxTabOfMarchingCase {
 public:
  /// n empty slots, counter 0.
  explicit KxTabOfMarchingCase(std::size_t n);
  KxTabOfMarchingCase(const KxTabOfMarchingCase&) = default;
  KxTabOfMarchingCase& operator=(const KxTabOfMarchingCase&) = default;
  ~KxTabOfMarchingCase() = default;

  /// The case of an id; null when the slot is unset or the id is not below the slot count.
  KxMarchingCase* getMCcase(unsigned char id) const;

  /// Stores c in the slot of its case id and returns c. An occupied slot keeps its case, c is
  /// not stored (nor released) and a message is written to standard output; an id beyond the
  /// table is refused silently. Every call with a case raises the counter. A null c is ignored.
  KxMarchingCase* addMC(KxMarchingCase* c);
  /// addMC of c, then addMC of its complement; a refused complement is released here, as
  /// nothing else refers to it. Returns c.
  KxMarchingCase* addMCBoth(KxMarchingCase* c);

  std::size_t getNumSlots() const { return m_slots.size(); }
  /// Number of addMC calls so far.
  int getCounter() const { return m_counter; }

  /// Appends the cut edges of a case as node pairs, polygon after polygon, with the all-bits pair
  /// between polygons. Nothing for an unset slot.
  void appendIsosurfTopology(unsigned char id,
                             std::vector<std::pair<std::size_t, std::size_t>>& edges) const;

  /// Deletes every case held in a slot and clears the slots. Other copies of this table are
  /// left dangling, so only the owner of the cases may call it.
  void deleteCases();

 private:
  std::vector<KxMarchingCase*> m_slots;
  int m_counter = 0;
};
