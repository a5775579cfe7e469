// The node ids a topology may name, and the check every extractor makes of the ids its cells
// name before any of them reaches the application or indexes an array of the library.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

#include "gridlux/KiTopology.h"

// [begin, end) of an explicit topology; empty when end <= begin. An extraction that meets a cell
// naming an id outside the range throws std::out_of_range (throwOutside) before its result or its
// stamps change, so the previous result stays valid and a repaired mesh extracts normally.
class KxNodeIdRange {
 public:
  KxNodeIdRange(std::size_t begin, std::size_t end)
      : m_begin(begin), m_size(end > begin ? end - begin : 0) {}
  explicit KxNodeIdRange(const KiTopologyExplicitI& topology)
      : KxNodeIdRange(topology.getBeginNodeId(), topology.getEndNodeId()) {}

  std::size_t getBegin() const { return m_begin; }
  std::size_t getSize() const { return m_size; }
  // One comparison: the unsigned difference also wraps ids below the begin id past the size.
  bool contains(std::size_t nodeId) const { return nodeId - m_begin < m_size; }
  // The first of ids[0, count) outside the range, or count when all are inside.
  std::size_t findOutside(const std::size_t* ids, std::size_t count) const {
    for (std::size_t i = 0; i < count; ++i) {
      if (!contains(ids[i])) return i;
    }
    return count;
  }
  // Throws unless every one of ids[0, count), named by cell cellId, is inside.
  void check(std::size_t cellId, const std::size_t* ids, std::size_t count) const {
    const std::size_t i = findOutside(ids, count);
    if (i != count) throwOutside(cellId, ids[i]);
  }

  // "cell 12 names node id 40, outside the topology's node ids [0, 27)"
  std::string describe(std::size_t cellId, std::size_t nodeId) const;
  [[noreturn]] void throwOutside(std::size_t cellId, std::size_t nodeId) const;

 private:
  std::size_t m_begin;
  std::size_t m_size;
};

// The first cell naming an id outside the range, met by the chunks of a parallel pass. Each chunk
// stops at its first such cell and records it; throwIfAny then throws for the lowest cell id,
// which is what the serial pass (cells in id order) throws, whatever the chunks' timing.
class KxNodeIdFault {
 public:
  KxNodeIdFault() = default;
  KxNodeIdFault(const KxNodeIdFault&) = delete;
  KxNodeIdFault& operator=(const KxNodeIdFault&) = delete;

  // Thread-safe; keeps the lowest cell id (and the node id that cell named).
  void record(std::size_t cellId, std::size_t nodeId);
  // True when a fault at a cell id below cellId is recorded: a chunk starting there may skip.
  bool isRecordedBefore(std::size_t cellId) const;
  void throwIfAny(const KxNodeIdRange& range) const;

 private:
  mutable std::mutex m_mutex;
  std::size_t m_cellId = static_cast<std::size_t>(-1);
  std::size_t m_nodeId = 0;
  bool m_any = false;
};
