// One coordinate axis of a rectilinear mesh seen as an array of grid-line coordinates.
#pragma once

#include <cstddef>
#include <cstdint>

// Subclasses borrow a rectilinear geometry and read one of its axes through get.
class KxRectilinearArray {
 public:
  explicit KxRectilinearArray(std::size_t size) : m_size(size) {}
  KxRectilinearArray(const KxRectilinearArray&) = default;
  KxRectilinearArray& operator=(const KxRectilinearArray&) = default;
  virtual ~KxRectilinearArray() = default;

  // Number of coordinates.
  virtual std::size_t getSize() const { return m_size; }
  // Coordinate of grid line i.
  virtual double get(std::size_t i) const = 0;

  // Index of the interval [get(r), get(r + 1)] that holds x, with fraction the local position in
  // it; SIZE_MAX (fraction untouched) when x lies outside the coordinates or fewer than two
  // coordinates exist. The coordinates must be strictly increasing or strictly decreasing; an exact
  // hit on coordinate k > 0 gives interval k - 1 with fraction 1.
  std::size_t findInterval(double x, double& fraction) const;

 protected:
  std::size_t m_size;
};
