// Output polygons of a shrunk tessellation, handed over in runs that can be read independently.
#pragma once

#include <cstddef>

// Receives the output polygons of one run, in order.
class KxPolygonSink {
 public:
  virtual ~KxPolygonSink() = default;
  // One output polygon: the input cell it comes from and the n input node ids it lists.
  virtual void polygon(std::size_t sourceCell, const std::size_t* ids, std::size_t n) = 0;
};

// The polygons come in runs whose node-id and polygon counts are known before they are read, so
// that every run writes its share of the result in place. Runs may be read from several threads
// at once.
class KxPolygonRuns {
 public:
  struct Counts {
    std::size_t ids = 0;
    std::size_t polygons = 0;
  };

  virtual ~KxPolygonRuns() = default;
  virtual std::size_t getNumRuns() const = 0;
  virtual Counts getCounts(std::size_t run) const = 0;
  // Hands the polygons of run to sink, in order; exactly getCounts(run) of them.
  virtual void readRun(std::size_t run, KxPolygonSink& sink) const = 0;
};
