// Tessellation geometry: coordinate store of the extracted geometry plus per-node provenance.
#include "gridlux/KeXTessellationGeometryI.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <utility>

// Stores node coordinates together with two parallel per-node lists: parametric coordinates and
// source node ids. Both lists can stay in a compact form, a bare count of zero points and 32-bit
// ids, and change to full storage on the first value that form cannot hold. At any time just one
// form of each list carries data, so the getters first test which one is in use. The assign
// methods replace coordinates and source ids in one step and drop the parametric points.
KeXTessellationGeometryI::KeXTessellationGeometryI() = default;

KeXTessellationGeometryI::KeXTessellationGeometryI(const KeXTessellationGeometryI& other) = default;

// The members are copied by hand here, while the copy constructor is defaulted, so a new member
// must be added to this list or assignment will leave it behind.
KeXTessellationGeometryI& KeXTessellationGeometryI::operator=(
    const KeXTessellationGeometryI& other) {
  if (this != &other) {
    KeXtractedGeometry::operator=(other);
    m_parametricCoords = other.m_parametricCoords;
    m_zeroParametric = other.m_zeroParametric;
    m_parametricRoom = other.m_parametricRoom;
    m_narrowSources = other.m_narrowSources;
    m_sourceNodes = other.m_sourceNodes;
    m_wideSources = other.m_wideSources;
  }
  return *this;
}

KeXTessellationGeometryI::~KeXTessellationGeometryI() = default;

KbVec3<double> KeXTessellationGeometryI::getCoord(std::size_t i) const { return coordAt(i); }

std::size_t KeXTessellationGeometryI::getSize() const { return m_coords.size(); }

void KeXTessellationGeometryI::addCoord(const KbVec3<double>& point) { appendCoord(point); }

void KeXTessellationGeometryI::resizeCoords(std::size_t n) { KeXtractedGeometry::resizeCoords(n); }

void KeXTessellationGeometryI::setCoord(std::size_t i, const KbVec3<double>& point) {
  writeCoord(i, point);
}

namespace {

// True for (+0, +0, +0) exactly: a coordinate left unstored reads back bit for bit.
bool isPositiveZero(const KbVec3<double>& p) {
  // The sign tests are needed because -0.0 == 0.0 holds; a point with a negative zero has to be
  // stored to keep its sign.
  return p.x == 0.0 && p.y == 0.0 && p.z == 0.0 && !std::signbit(p.x) && !std::signbit(p.y) &&
         !std::signbit(p.z);
}

}  // namespace

// Turns the zero count into that many real points, after which the count is 0 and
// m_parametricCoords holds everything. With no zeros counted it does nothing, so callers may call
// it before each write.
void KeXTessellationGeometryI::storeParametric() {
  if (m_zeroParametric == 0) return;
  m_parametricCoords.reserve(std::max(m_parametricRoom, m_zeroParametric));
  m_parametricCoords.assign(m_zeroParametric, KbVec3<double>(0, 0, 0));
  m_zeroParametric = 0;
}

void KeXTessellationGeometryI::addParametricCoord(const KbVec3<double>& point) {
  // Only leading zeros can be counted: once a point is stored, later zeros are stored too, or
  // their positions would be lost.
  if (m_parametricCoords.empty() && isPositiveZero(point)) {
    ++m_zeroParametric;
    return;
  }
  storeParametric();
  // Grown to the room of the coordinates, which the owner may have reserved for the whole run,
  // rather than doubled past it.
  if (m_parametricCoords.size() == m_parametricCoords.capacity()) {
    // With room for 1000 coordinates and 10 full parametric slots this goes straight to 1000; at
    // 1000 full slots it goes to 2000.
    m_parametricCoords.reserve(std::max(m_coords.capacity(), 2 * m_parametricCoords.size()));
  }
  m_parametricCoords.push_back(point);
}

void KeXTessellationGeometryI::resizeParametricCoords(std::size_t n) {
  if (m_parametricCoords.empty()) {
    // The count is replaced, not added to, which covers growing and shrinking alike since every
    // point is zero.
    m_zeroParametric = n;
  } else {
    m_parametricCoords.resize(n, KbVec3<double>(0, 0, 0));
  }
  // The stamp moves although no coordinate changed: carried data depends on these too.
  updateTimeStamp();
}

void KeXTessellationGeometryI::setParametricCoord(std::size_t i, const KbVec3<double>& point) {
  assert(i < getNumParametricCoords());
  // The point already reads as zero, so full storage is put off. An index out of range falls
  // through to at(), which throws even where assert is compiled out.
  if (m_parametricCoords.empty() && i < m_zeroParametric && isPositiveZero(point)) return;
  storeParametric();
  m_parametricCoords.at(i) = point;
}

namespace {

// Marks "no source node" in the 32-bit list and is read back as SIZE_MAX.
constexpr std::uint32_t kNarrowNone = UINT32_MAX;

}  // namespace

void KeXTessellationGeometryI::addSourceNodeIndex(std::size_t inputNodeId) {
  if (!m_wideSources) {
    if (inputNodeId == SIZE_MAX) {
      m_narrowSources.push_back(kNarrowNone);
      return;
    }
    // The largest id kept narrow is 4294967294. The next one equals the marker and would read back
    // as SIZE_MAX, so it forces the wide list.
    if (inputNodeId < kNarrowNone) {
      m_narrowSources.push_back(static_cast<std::uint32_t>(inputNodeId));
      return;
    }
    widenSources();
  }
  m_sourceNodes.push_back(inputNodeId);
}

void KeXTessellationGeometryI::widenSources() {
  // Keeps the room reserved for the narrow list and leaves at least one slot for the id that
  // caused the change.
  m_sourceNodes.reserve(std::max(m_narrowSources.capacity(), m_narrowSources.size() + 1));
  for (std::uint32_t s : m_narrowSources) m_sourceNodes.push_back(s == kNarrowNone ? SIZE_MAX : s);
  m_narrowSources = std::vector<std::uint32_t>();
  m_wideSources = true;
}

KbVec3<double> KeXTessellationGeometryI::getParametricCoord(std::size_t i) const {
  assert(i < getNumParametricCoords());
  if (m_parametricCoords.empty() && i < m_zeroParametric) return KbVec3<double>(0, 0, 0);
  return m_parametricCoords.at(i);
}

std::size_t KeXTessellationGeometryI::getSourceNodeIndex(std::size_t i) const {
  assert(i < getNumSourceNodes());
  if (m_wideSources) return m_sourceNodes.at(i);
  const std::uint32_t s = m_narrowSources.at(i);
  return s == kNarrowNone ? SIZE_MAX : s;
}

// Returns both lists to their compact forms, so the next run starts narrow even if this one had
// widened.
void KeXTessellationGeometryI::clear() {
  m_parametricCoords.clear();
  m_zeroParametric = 0;
  m_parametricRoom = 0;
  m_narrowSources.clear();
  m_sourceNodes.clear();
  m_wideSources = false;
  eraseCoords();
}

void KeXTessellationGeometryI::reserve(std::size_t n) {
  reserveCoords(n);
  reserveParametric(n);
  reserveSources(n);
}

void KeXTessellationGeometryI::reserve(std::size_t n, bool parametric) {
  reserveCoords(n);
  if (parametric) reserveParametric(n);
  reserveSources(n);
}

void KeXTessellationGeometryI::reserveParametric(std::size_t n) {
  if (m_parametricCoords.empty()) {
    // While all points are zero the request is only remembered; storeParametric applies it if it
    // has to write the zeros out.
    m_parametricRoom = std::max(m_parametricRoom, n);
  } else {
    m_parametricCoords.reserve(n);
  }
}

void KeXTessellationGeometryI::reserveSources(std::size_t n) {
  if (m_wideSources) {
    m_sourceNodes.reserve(n);
  } else {
    m_narrowSources.reserve(n);
  }
}

void KeXTessellationGeometryI::coordsChanged() { updateTimeStamp(); }

void KeXTessellationGeometryI::assignNodes(std::vector<KbVec3<double>> coords,
                                           std::vector<std::size_t> sourceNodes) {
  m_coords = std::move(coords);
  m_parametricCoords.clear();
  m_zeroParametric = 0;
  m_narrowSources = std::vector<std::uint32_t>();
  m_sourceNodes = std::move(sourceNodes);
  m_wideSources = true;
  // m_coords was replaced directly, so the cached box and the stamp must be updated here.
  m_bboxValid = false;
  updateTimeStamp();
}

void KeXTessellationGeometryI::assignNarrowNodes(std::vector<KbVec3<double>> coords,
                                                 std::vector<std::uint32_t> sourceNodes) {
  m_coords = std::move(coords);
  m_parametricCoords.clear();
  m_zeroParametric = 0;
  // The ids are taken as they are: an entry of UINT32_MAX means no source node.
  m_narrowSources = std::move(sourceNodes);
  m_sourceNodes = std::vector<std::size_t>();
  m_wideSources = false;
  m_bboxValid = false;
  updateTimeStamp();
}

std::ostream& KeXTessellationGeometryI::toStream(std::ostream& os) const {
  os << "#Geometry I" << std::endl;
  os << "# coords size" << std::endl << m_coords.size() << std::endl;
  for (const KbVec3<double>& p : m_coords) os << p << std::endl;
  const std::size_t numParametric = getNumParametricCoords();
  os << "# pcoords size" << std::endl << numParametric << std::endl;
  // Reading through the getter prints counted zeros and stored points alike.
  for (std::size_t i = 0; i < numParametric; ++i) os << getParametricCoord(i) << std::endl;
  return os;
}
