// Dump of a cell's node ids shared by the result cells.
#pragma once

#include <cstddef>
#include <ostream>

// Writes header, the n ids separated by ",", then ")"; no line end.
inline std::ostream& writeIdList(std::ostream& os, const char* header, const std::size_t* ids,
                                 std::size_t n) {
  os << header;
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) os << ",";
    os << ids[i];
  }
  return os << ")";
}
