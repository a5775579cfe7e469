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
  // The values at points[0, n) into values[0, n), each as getValue gives it; by getValue unless
  // a functor evaluates a batch itself.
  virtual void getValues(const KbVec3<double>* points, std::size_t n, double* values) const {
    for (std::size_t i = 0; i < n; ++i) values[i] = getValue(points[i]);
  }

  std::size_t getTimeStamp() const { return m_timeStamp; }

 protected:
  void updateTimeStamp() { m_timeStamp = KxTimeStamp::getTimeStamp(); }

 private:
  std::size_t m_timeStamp;
};
