// Faces over input node ids, gathered by a walk before the result is touched.
#pragma once

#include <cstddef>
#include <vector>

#include "gridlux/KiGeometry.h"

// The node ids, end offset and source cell of every face, in walk order. A walk that throws
// half-way leaves the result it would have refilled as it was.
class KxFaceList {
 public:
  void clear() {
    m_ids.clear();
    m_ends.clear();
    m_sources.clear();
  }
  // Appends the face over node ids [first, last) from cell `source`.
  void add(const std::size_t* first, const std::size_t* last, std::size_t source) {
    m_ids.insert(m_ids.end(), first, last);
    m_ends.push_back(m_ids.size());
    m_sources.push_back(source);
  }

  // Appends the faces of other, in its order.
  void append(const KxFaceList& other) {
    const std::size_t base = m_ids.size();
    m_ids.insert(m_ids.end(), other.m_ids.begin(), other.m_ids.end());
    for (std::size_t end : other.m_ends) m_ends.push_back(base + end);
    m_sources.insert(m_sources.end(), other.m_sources.begin(), other.m_sources.end());
  }

  std::size_t getNumFaces() const { return m_ends.size(); }
  std::size_t getNumIds() const { return m_ids.size(); }

  // Appends every face to result (addCell over node ids), in walk order.
  template <typename Result>
  void appendTo(Result& result, const KiGeometryI& geometry) const {
    std::size_t begin = 0;
    for (std::size_t f = 0; f < m_ends.size(); ++f) {
      result.addCell(m_ids.begin() + begin, m_ids.begin() + m_ends[f], m_sources[f], geometry);
      begin = m_ends[f];
    }
  }

 private:
  std::vector<std::size_t> m_ids;
  std::vector<std::size_t> m_ends;
  std::vector<std::size_t> m_sources;
};
