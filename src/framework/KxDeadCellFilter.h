// Cell filters that also refuse dead cells, and the per-call scopes that create them.
#pragma once

#include <cstddef>
#include <memory>

#include "gridlux/KiCellFilter.h"
#include "gridlux/KiTopology.h"

// Accepts exactly the live cells; its stamp is the topology's.
class KxCellFilterIFromDeadCell : public KiCellFilterI {
 public:
  explicit KxCellFilterIFromDeadCell(const KiTopologyI& topology) : m_topology(&topology) {}
  bool acceptCell(std::size_t cellId) const override { return !m_topology->isDead(cellId); }
  std::size_t getTimeStamp() const override { return m_topology->getTimeStamp(); }

 private:
  const KiTopologyI* m_topology;
};

// Accepts the live cells that the user filter accepts (isDead is asked only then). Its stamp is
// the sum of both stamps, which grows whenever either part changes. A null user filter accepts
// every cell.
class KxCellFilterIFromDeadCellFilter : public KiCellFilterI {
 public:
  KxCellFilterIFromDeadCellFilter(const KiCellFilterI* userFilter, const KiTopologyI& topology)
      : m_userFilter(userFilter), m_topology(&topology) {}
  bool acceptCell(std::size_t cellId) const override {
    return (m_userFilter == nullptr || m_userFilter->acceptCell(cellId)) &&
           !m_topology->isDead(cellId);
  }
  std::size_t getTimeStamp() const override {
    return (m_userFilter != nullptr ? m_userFilter->getTimeStamp() : 0) +
           m_topology->getTimeStamp();
  }

 private:
  const KiCellFilterI* m_userFilter;
  const KiTopologyI* m_topology;
};

// The (i, j, k) twin of KxCellFilterIFromDeadCell.
class KxCellFilterIjkFromDeadCell : public KiCellFilterIjk {
 public:
  explicit KxCellFilterIjkFromDeadCell(const KiTopologyIjk& topology) : m_topology(&topology) {}
  bool acceptCell(std::size_t i, std::size_t j, std::size_t k) const override {
    return !m_topology->isDead(i, j, k);
  }
  std::size_t getTimeStamp() const override { return m_topology->getTimeStamp(); }

 private:
  const KiTopologyIjk* m_topology;
};

// The (i, j, k) twin of KxCellFilterIFromDeadCellFilter.
class KxCellFilterIjkFromDeadCellFilter : public KiCellFilterIjk {
 public:
  KxCellFilterIjkFromDeadCellFilter(const KiCellFilterIjk* userFilter,
                                    const KiTopologyIjk& topology)
      : m_userFilter(userFilter), m_topology(&topology) {}
  bool acceptCell(std::size_t i, std::size_t j, std::size_t k) const override {
    return (m_userFilter == nullptr || m_userFilter->acceptCell(i, j, k)) &&
           !m_topology->isDead(i, j, k);
  }
  std::size_t getTimeStamp() const override {
    return (m_userFilter != nullptr ? m_userFilter->getTimeStamp() : 0) +
           m_topology->getTimeStamp();
  }

 private:
  const KiCellFilterIjk* m_userFilter;
  const KiTopologyIjk* m_topology;
};

// The filter of one extraction call: the user's filter (possibly null) when the topology has no
// dead cells, else a dead-cell wrapper owned by the scope and freed when the call ends, also by
// an exception. Never stored between calls.
//   KxDeadCellFilterScopeI scope(topology, userFilter);
//   run(scope.get());
template <typename Filter, typename Topology, typename FromDeadCell, typename FromDeadCellFilter>
class KxDeadCellFilterScope {
 public:
  KxDeadCellFilterScope(const Topology& topology, const Filter* userFilter) : m_filter(userFilter) {
    if (!topology.hasDeadCells()) return;
    if (userFilter != nullptr) {
      m_wrapper = std::make_unique<FromDeadCellFilter>(userFilter, topology);
    } else {
      m_wrapper = std::make_unique<FromDeadCell>(topology);
    }
    m_filter = m_wrapper.get();
  }
  KxDeadCellFilterScope(const KxDeadCellFilterScope&) = delete;
  KxDeadCellFilterScope& operator=(const KxDeadCellFilterScope&) = delete;

  // The filter to use for the call; null when the user gave none and no cell is dead.
  const Filter* get() const { return m_filter; }
  // True when a dead-cell wrapper is in use.
  bool isWrapped() const { return m_wrapper != nullptr; }

 private:
  std::unique_ptr<Filter> m_wrapper;
  const Filter* m_filter;
};

using KxDeadCellFilterScopeI =
    KxDeadCellFilterScope<KiCellFilterI, KiTopologyI, KxCellFilterIFromDeadCell,
                          KxCellFilterIFromDeadCellFilter>;
using KxDeadCellFilterScopeIjk =
    KxDeadCellFilterScope<KiCellFilterIjk, KiTopologyIjk, KxCellFilterIjkFromDeadCell,
                          KxCellFilterIjkFromDeadCellFilter>;
