// Signed scalar function of a point whose zero set is a slicing shape (plane, sphere, cylinder).
#pragma once

#include <cstddef>

#include "gridlux/KbVec3.h"
#include "gridlux/KxTimeStamp.h"

// The stamp is taken at construction and again whenever a parameter changes (subclasses call
// updateTimeStamp in their setters).
class KxShapeFunctor {
 public:
  KxShapeFunctor() : m_timeStamp(KxTimeStamp::getTimeStamp()) {}
  KxShapeFunctor(const KxShapeFunctor&) = default;
  KxShapeFunctor& operator=(const KxShapeFunctor&) = default;
  virtual ~KxShapeFunctor() = default;

  // Signed value of the function at point.
  virtual double getValue(const KbVec3<double>& point) const = 0;
  // values[n] = getValue(points[n]) for n < count; a shape may override it to save the call per
  // point, with the same values.
  virtual void getValues(const KbVec3<double>* points, std::size_t count, double* values) const {
    for (std::size_t n = 0; n < count; ++n) values[n] = getValue(points[n]);
  }

  std::size_t getTimeStamp() const { return m_timeStamp; }

 protected:
  void updateTimeStamp() { m_timeStamp = KxTimeStamp::getTimeStamp(); }

 private:
  std::size_t m_timeStamp;
};
