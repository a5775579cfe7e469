// One node numbering over several application geometries, added one after the other.
#pragma once

#include <cstddef>
#include <vector>

#include "gridlux/Export.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KiGeometry.h"

/// A KiGeometryI whose nodes are those of its parts in the order they were added: part 0 holds
/// ids 0 to n0 - 1, part 1 the next n1 ids, and so on. The parts are borrowed and must outlive
/// the set. The bounding box only widens (until clear); the stamp changes whenever a part is
/// added or a part's stamp or node range changes. Reading the stamp refreshes the set from its
/// parts, so a set is used by one thread at a time.
class GRIDLUX_API KxGeometryISet : public KiGeometryI {
 public:
  /// An empty set: box (DBL_MAX, ...) to (-DBL_MAX, ...), a new stamp.
  KxGeometryISet();
  /// Copies stamp, box and parts (the parts stay shared).
  KxGeometryISet(const KxGeometryISet& other);
  KxGeometryISet& operator=(const KxGeometryISet& other);
  ~KxGeometryISet() override;

  /// Appends a part of nodeCount nodes and widens the box with its getMin and getMax; takes a
  /// new stamp. The part's stamp and box are read first: if it throws, the set is unchanged.
  void add(const KiGeometryI& geometry, std::size_t nodeCount);
  /// Removes every part, empties the box and takes a new stamp.
  void clear();
  /// Reserves room for n parts.
  void reserve(std::size_t n);
  /// Total node count; 0 for an empty set.
  std::size_t getSize() const;

  /// The coordinates of node id, from the part that holds it.
  /// @throw std::out_of_range when id >= getSize() (asserts in debug builds).
  KbVec3<double> getCoord(std::size_t id) const override;
  /// The stored box, as left by the last add, update or getTimeStamp.
  KbVec3<double> getMin() const override;
  KbVec3<double> getMax() const override;
  /// Refreshes from the parts (update with no end ids), then returns the set's stamp.
  std::size_t getTimeStamp() const override;

  /// Takes in each part whose stamp or end id changed: stores both, widens the box with the
  /// part's box, and takes one new stamp if anything changed. newEndIds, when given, holds the
  /// new end id of every part in order.
  /// @throw std::out_of_range when newEndIds is shorter than the number of parts (asserts in
  ///        debug builds); nothing is changed then.
  void update(const std::vector<std::size_t>* newEndIds = nullptr) const;

 private:
  void widen(const KbVec3<double>& lo, const KbVec3<double>& hi) const;

  mutable std::size_t m_stamp;
  mutable std::vector<std::size_t> m_partStamps;
  mutable KbVec3<double> m_max;
  mutable KbVec3<double> m_min;
  std::vector<const KiGeometryI*> m_parts;
  mutable std::vector<std::size_t> m_endIds;
};
