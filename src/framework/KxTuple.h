// Abstract index tuple: up to three indices, compared and printed through virtual operations.
#pragma once

#include <cstddef>
#include <ostream>

// A missing component reads as the largest size_t.
class KxTuple {
 public:
  KxTuple() = default;
  KxTuple(const KxTuple&) = default;
  KxTuple& operator=(const KxTuple&) = default;
  virtual ~KxTuple() = default;

  virtual std::size_t getI() const { return static_cast<std::size_t>(-1); }
  virtual std::size_t getJ() const { return static_cast<std::size_t>(-1); }
  virtual std::size_t getK() const { return static_cast<std::size_t>(-1); }
  virtual bool operator==(const KxTuple& other) const = 0;
  virtual bool operator<(const KxTuple& other) const = 0;
  virtual std::ostream& toStream(std::ostream& os) const = 0;

  bool operator!=(const KxTuple& other) const { return !(*this == other); }
};
