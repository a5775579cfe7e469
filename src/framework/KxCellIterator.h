// Iterators over the cell ids of an explicit topology, optionally through a cell filter.
#pragma once

#include <cstddef>

#include "gridlux/KiCell.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiTopology.h"

// Walks ids 0 to end - 1 in increasing order; current is -1 once the walk is over. Ids are 64-bit
// signed so that no cell of a large mesh is lost. The walking loop:
//   KxVolumeCellFilterIterator it(topology, filter), last(topology, filter);
//   last.toEnd();
//   for (it.begin(); it != last; it.increment()) process(it.getCurrent());
class KxCellIterator {
 public:
  KxCellIterator() = default;
  KxCellIterator(const KxCellIterator&) = default;
  KxCellIterator& operator=(const KxCellIterator&) = default;
  virtual ~KxCellIterator() = default;

  // current = 0, or -1 at once when there is no cell.
  virtual void begin();
  // The topology's cell of the current id.
  virtual const KiCell* getCell() const = 0;
  // current + 1 (no check against end).
  virtual void next();

  void toEnd() { m_current = -1; }
  std::ptrdiff_t getCurrent() const { return m_current; }
  std::ptrdiff_t getEnd() const { return m_end; }
  // next, unless already finished; then -1 when the end is reached.
  void increment();
  KxCellIterator& operator++() {
    increment();
    return *this;
  }

  friend bool operator!=(const KxCellIterator& a, const KxCellIterator& b) {
    return a.m_current != b.m_current;
  }
  friend bool operator==(const KxCellIterator& a, const KxCellIterator& b) {
    return a.m_current == b.m_current;
  }

 protected:
  std::ptrdiff_t m_end = 0;
  std::ptrdiff_t m_current = 0;
};

// Every cell of a volume topology.
class KxVolumeCellIterator : public virtual KxCellIterator {
 public:
  // No topology: covers no cell, and getCell gives null.
  KxVolumeCellIterator() = default;
  explicit KxVolumeCellIterator(const KiVolumeTopologyExplicitI& topology);
  const KiVolumeCell* getCell() const override;

 private:
  const KiVolumeTopologyExplicitI* m_topology = nullptr;
};

// Every cell of a surface topology.
class KxSurfaceCellIterator : public virtual KxCellIterator {
 public:
  explicit KxSurfaceCellIterator(const KiSurfaceTopologyExplicitI& topology);
  const KiSurfaceCell* getCell() const override;

 private:
  const KiSurfaceTopologyExplicitI* m_topology;
};

// Skips the ids that the filter refuses; a null filter accepts every id. Dead cells are not looked
// at (wrap the filter with a dead-cell filter for that).
class KxCellFilterIterator : public virtual KxCellIterator {
 public:
  // No filter and no cell.
  KxCellFilterIterator() = default;
  explicit KxCellFilterIterator(const KiCellFilterI* filter) : m_filter(filter) {}

  // The filter may be replaced between walks.
  void setFilter(const KiCellFilterI* filter) { m_filter = filter; }
  const KiCellFilterI* getFilter() const { return m_filter; }

  void begin() override;
  void next() override;

 private:
  const KiCellFilterI* m_filter = nullptr;
};

class KxVolumeCellFilterIterator : public KxCellFilterIterator,
                                   public virtual KxVolumeCellIterator {
 public:
  // No topology and no filter: covers no cell.
  KxVolumeCellFilterIterator() = default;
  KxVolumeCellFilterIterator(const KiVolumeTopologyExplicitI& topology, const KiCellFilterI* filter)
      : KxVolumeCellIterator(topology), KxCellFilterIterator(filter) {}
};

class KxSurfaceCellFilterIterator : public KxCellFilterIterator,
                                    public virtual KxSurfaceCellIterator {
 public:
  KxSurfaceCellFilterIterator(const KiSurfaceTopologyExplicitI& topology,
                              const KiCellFilterI* filter)
      : KxSurfaceCellIterator(topology), KxCellFilterIterator(filter) {}
};
