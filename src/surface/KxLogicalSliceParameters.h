// Inputs and parameters of the last logical slice of an ijk mesh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/KxInputTimeStamps.h"
#include "gridlux/KiSliceAxis.h"

// The stamps of topology, geometry and filter at the last extraction, then axis, slice index and
// upper face. Stale until the first update and after invalidate, so that a rebuild that threw is
// redone by the next call whatever its parameters.
class KxLogicalSliceParameters : public KxInputTimeStamps {
 public:
  KxLogicalSliceParameters(const KiTopology* topology, const KiGeometry* geometry)
      : KxInputTimeStamps(topology, geometry),
        m_sliceIndex(static_cast<std::size_t>(std::rand())) {}

  // True when the record is stale or a parameter differs from the recorded one.
  bool isParameterChanged(KiSliceAxis axis, std::size_t sliceIndex, bool upperFace) const {
    return !m_valid || axis != m_axis || sliceIndex != m_sliceIndex ||
           static_cast<std::uint64_t>(upperFace) != m_upperFace;
  }
  // Records the input stamps with the filter, then the parameters.
  void update(KiSliceAxis axis, std::size_t sliceIndex, bool upperFace,
              const KiCellFilter* filter) {
    KxInputTimeStamps::update(filter);
    m_axis = axis;
    m_sliceIndex = sliceIndex;
    m_upperFace = upperFace ? 1 : 0;
    m_valid = true;
  }
  void invalidate() { m_valid = false; }

  KiSliceAxis getAxis() const { return m_axis; }
  std::size_t getSliceIndex() const { return m_sliceIndex; }
  bool getUpperFace() const { return m_upperFace != 0; }

 private:
  KiSliceAxis m_axis = KiSliceAxis::I;
  std::size_t m_sliceIndex;
  std::uint64_t m_upperFace = 0;
  bool m_valid = false;
};
