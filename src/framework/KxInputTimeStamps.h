// Records of an extractor's inputs and of their stamps at its last recomputation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/KxShapeFunctor.h"
#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiGeometry.h"
#include "gridlux/KiTopology.h"

// Topology and geometry are borrowed; the optional third input is any borrowed object with a
// getTimeStamp (a tessellator or a data set) and is read only through it. Every recorded stamp is
// SIZE_MAX until the first update, and SIZE_MAX also stands for an absent input (no cell filter,
// no third input), so the first extraction always runs in full. The fifth stamp serves extractors
// that watch a second data set; update leaves it to them (updateSecondDataSet).
class KxInputTimeStamps {
 public:
  KxInputTimeStamps(const KiTopology* topology, const KiGeometry* geometry)
      : m_topology(topology), m_geometry(geometry) {}
  KxInputTimeStamps(const KiTopology* topology, const KiGeometry* geometry, std::nullptr_t)
      : m_topology(topology), m_geometry(geometry) {}
  template <typename Third>
  KxInputTimeStamps(const KiTopology* topology, const KiGeometry* geometry, const Third* third)
      : m_topology(topology), m_geometry(geometry) {
    setThirdInput(third);
  }

  // Recorded stamps; extractors with change tests of their own read and write them directly.
  std::size_t topologyStamp = SIZE_MAX;
  std::size_t geometryStamp = SIZE_MAX;
  std::size_t cellFilterStamp = SIZE_MAX;
  // Stamp of the third input: the tessellator, or the data set.
  std::size_t thirdInputStamp = SIZE_MAX;
  std::size_t secondDataSetStamp = SIZE_MAX;

  const KiTopology* getTopology() const { return m_topology; }
  const KiGeometry* getGeometry() const { return m_geometry; }
  bool hasThirdInput() const { return m_third != nullptr; }

  // Replaces the third input (null for none); the recorded stamps are kept.
  template <typename Third>
  void setThirdInput(const Third* third) {
    m_third = third;
    m_readThird = [](const void* object) {
      return static_cast<const Third*>(object)->getTimeStamp();
    };
  }
  void setThirdInput(std::nullptr_t) { m_third = nullptr; }

  // Current stamp of the third input, SIZE_MAX when there is none.
  std::size_t getThirdInputTimeStamp() const {
    return m_third != nullptr ? m_readThird(m_third) : SIZE_MAX;
  }

  // Records the current stamps of topology, geometry, cellFilter and the third input, in this
  // order; the second data-set stamp is left as it is.
  void update(const KiCellFilter* cellFilter);
  // Records set's stamp (SIZE_MAX for null) as the second data-set stamp.
  void updateSecondDataSet(const KiDataSet* set) {
    secondDataSetStamp = set != nullptr ? set->getTimeStamp() : SIZE_MAX;
  }

  // True when the topology's, else the geometry's, else the filter's stamp differs from the
  // recorded one; the third input takes no part. Reads only.
  bool isMeshChanged(const KiCellFilter* cellFilter) const;
  // True when set's stamp differs from the recorded third-input stamp.
  bool isDataSetChanged(const KiDataSet& set) const {
    return set.getTimeStamp() != thirdInputStamp;
  }
  // True when set's stamp differs from the recorded second data-set stamp.
  bool isSecondDataSetChanged(const KiDataSet& set) const {
    return set.getTimeStamp() != secondDataSetStamp;
  }
  // True when the third input's current stamp differs from the recorded one.
  bool isThirdInputChanged() const { return getThirdInputTimeStamp() != thirdInputStamp; }

  static std::size_t stampOf(const KiCellFilter* cellFilter) {
    return cellFilter != nullptr ? cellFilter->getTimeStamp() : SIZE_MAX;
  }

 private:
  const KiTopology* m_topology;
  const KiGeometry* m_geometry;
  const void* m_third = nullptr;
  std::size_t (*m_readThird)(const void*) = nullptr;
};

// Adds the stamp of the shape functor of a shape slice.
class KxShapeInputTimeStamps : public KxInputTimeStamps {
 public:
  using KxInputTimeStamps::KxInputTimeStamps;

  std::size_t functorStamp = SIZE_MAX;

  // The base update with cellFilter, then the functor's stamp.
  void update(const KxShapeFunctor& functor, const KiCellFilter* cellFilter) {
    KxInputTimeStamps::update(cellFilter);
    functorStamp = functor.getTimeStamp();
  }
  using KxInputTimeStamps::update;

  bool isFunctorChanged(const KxShapeFunctor& functor) const {
    return functor.getTimeStamp() != functorStamp;
  }
};
