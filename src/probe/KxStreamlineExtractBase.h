// Common implementation of the streamline extractors: parameters, integration of one line,
// per-seed reuse of lines and the data sets carried along them.
#pragma once

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/KxChangeTracker.h"
#include "framework/KxExtractor.h"
#include "gridlux/KbVec3.h"
#include "gridlux/KeStreamlineMesh.h"
#include "gridlux/KiPointProbeValues.h"
#include "gridlux/KiStreamlineExtractBase.h"
#include "probe/KxProbeCells.h"
#include "probe/KxUndefinedId.h"

// What the integration needs of a probe: the point probes' own queries and values by default,
// a specialisation for any other probe type:
//   using CellFilter;                                  the filter type of its queries
//   static bool locate(Probe&, const KbVec3<double>&, const CellFilter*);
//   static std::size_t cellId(const Probe&);           UNDEFINED_ID when nothing was found
//   static bool relocate(Probe&, const KbVec3<double>&, std::size_t cellId);  no filter
//   static KbVec3<double> vec3(const Probe&, const VecSet&);   value at the last located point
//   static double scalar(const Probe&, const ScalarSet&);
template <typename Probe>
struct KxStreamlineProbeTraits {
  using CellFilter = KxProbeCellFilter<Probe>;
  static bool locate(Probe& probe, const KbVec3<double>& point, const CellFilter* filter) {
    return probe.probe(point, filter);
  }
  static std::size_t cellId(const Probe& probe) { return kxProbeCellOf(probe); }
  static bool relocate(Probe& probe, const KbVec3<double>& point, std::size_t id) {
    return kxProbeRelocate(probe, point, id);
  }
  template <typename Set>
  static KbVec3<double> vec3(const Probe& probe, const Set& set) {
    return interpolateVec3(probe, set);
  }
  template <typename Set>
  static double scalar(const Probe& probe, const Set& set) {
    return interpolateScalar(probe, set);
  }
};

// Owns one probe, one line per seed and the line data sets. Mesh kinds give the probe, watch their
// mesh on the change tracker and give the step rule. The vectors, the filter and the parameters
// are tracked here: any change recomputes every line. One thread at a time.
template <typename Probe>
class KxStreamlineExtractBase : public KxExtractor, public virtual KiStreamlineExtractBase {
 public:
  using Traits = KxStreamlineProbeTraits<Probe>;
  using CellFilter = typename Traits::CellFilter;
  using Lines = std::vector<const KiLineMeshCurvilinear*>;
  using ScalarSet = KeXtractedScalarSetI<double>;
  using Vec3Set = KeXtractedVec3SetI<KbVec3<double>>;
  using ScalarSets = std::vector<const ScalarSet*>;
  using Vec3Sets = std::vector<const Vec3Set*>;

  // New lines reserve at most this many points, whatever the step limit.
  static constexpr std::size_t kMaxReservedPoints = 4096;

  KxStreamlineExtractBase() {
    m_changes.watch(KxInput::DataSet, nullptr, KxChange::Rebuild);
    m_changes.watchParameter(KxParameter::Factor, KxChange::Rebuild);
    m_changes.watchParameter(KxParameter::Options, KxChange::Rebuild);
    setParameters();
  }
  ~KxStreamlineExtractBase() override { clearLines(); }

  void setMaxLifeTime(double value) override {
    setDouble(m_maxLifeTime, value > 0 ? value : DBL_MAX);
  }
  void setMaxLength(double value) override { setDouble(m_maxLength, value > 0 ? value : DBL_MAX); }
  void setMinSpeed(double value) override { setDouble(m_minSpeed, value); }
  void setIntegrationStepLengthFactor(double value) override {
    setDouble(m_stepLengthFactor, value);
  }
  void setIntegrationMaxStepNumber(int value) override {
    m_maxStepNumber = value > 0 ? value : INT_MAX;
    setParameters();
  }
  void setIntegrationDirection(IntegrationDirection value) override {
    m_direction = static_cast<int>(value);
    setParameters();
  }

  double getMaxLifeTime() const { return m_maxLifeTime; }
  double getMaxLength() const { return m_maxLength; }
  double getMinSpeed() const { return m_minSpeed; }
  double getStepLengthFactor() const { return m_stepLengthFactor; }
  int getMaxStepNumber() const { return m_maxStepNumber; }
  int getDirection() const { return m_direction; }
  // Whether the parameters differ from the last recomputation's (or none happened yet).
  bool isRecomputeAll() const {
    return m_changes.isChanged(KxParameter::Factor) || m_changes.isChanged(KxParameter::Options);
  }
  const KeStreamlineMesh& getLine(std::size_t i) const { return *m_lines.at(i); }

  const Lines& getExtractLines() const { return m_lineInterfaces; }

  // Reuses the lines whose inputs and seed are unchanged and integrates the others.
  template <typename VecSet>
  const Lines& extractLines(const VecSet& vectors, const std::vector<KbVec3<double>>& seeds,
                            const CellFilter* cellFilter) {
    m_changes.setInput(KxInput::CellFilter, cellFilter);
    m_changes.setInput(KxInput::DataSet, &vectors);
    // A changed mesh is checked and searched once first, so that a fault it holds (a node id out
    // of range) throws before any line or record changes.
    if (m_changes.isChanged(KxInput::Topology) || m_changes.isChanged(KxInput::Geometry)) {
      checkChangedMesh();
      if (!seeds.empty()) Traits::locate(*m_probe, seeds[0], cellFilter);
    }
    resizeLines(seeds.size());
    const bool inputsSame = m_changes.classify() == KxChange::None;
    // An empty line or one whose integration threw is never reused.
    const auto redo = [&](std::size_t i) {
      const KeStreamlineMesh& line = *m_lines[i];
      return !inputsSame || m_pending[i] || line.getNumPoints() == 0 ||
             !(line.getPoint(0) == seeds[i]);
    };
    std::size_t first = 0;
    while (first < seeds.size() && !redo(first)) ++first;
    if (first == seeds.size()) return m_lineInterfaces;
    runUpdate(&m_changes, KxCallbackFlags::cellsChanged(), [&] {
      for (std::size_t i = first; i < seeds.size(); ++i) {
        if (!redo(i)) continue;
        m_pending[i] = true;
        integrate(*m_lines[i], vectors, seeds[i], cellFilter);
        m_pending[i] = false;
      }
    });
    return m_lineInterfaces;
  }

  template <typename InSet>
  const ScalarSets& computeScalarSets(const InSet& set) {
    return computeSets(set, m_scalarSetsByName,
                       [](KeStreamlineMesh& line, const std::string& name) {
                         return line.addScalarSet(name, KiDataSet::PER_NODE);
                       });
  }

  template <typename InSet>
  const Vec3Sets& computeVec3Sets(const InSet& set) {
    return computeSets(set, m_vec3SetsByName, [](KeStreamlineMesh& line, const std::string& name) {
      return line.addVec3Set(name, KiDataSet::PER_NODE);
    });
  }

  // Holds n lines; a new count deletes every line with its sets and creates n empty ones.
  void resizeLines(std::size_t n) {
    if (m_lines.size() == n) return;
    clearLines();
    const std::size_t capacity =
        m_maxStepNumber == INT_MAX
            ? 0
            : std::min(static_cast<std::size_t>(m_maxStepNumber) + 1, kMaxReservedPoints);
    m_lines.reserve(n);
    m_lineInterfaces.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      m_lines.push_back(std::make_unique<KeStreamlineMesh>(capacity));
      m_lineInterfaces.push_back(m_lines.back().get());
    }
    m_pending.assign(n, false);
  }

  // Deletes every line with its sets; the name entries of the set caches stay, emptied.
  void clearLines() {
    m_lines.clear();
    m_lineInterfaces.clear();
    m_pending.clear();
    for (auto& entry : m_scalarSetsByName) entry.second.clear();
    for (auto& entry : m_vec3SetsByName) entry.second.clear();
  }

  // Clears line and integrates it from seed.
  template <typename VecSet>
  void integrate(KeStreamlineMesh& line, const VecSet& vectors, const KbVec3<double>& seed,
                 const CellFilter* cellFilter) {
    using V = KbVec3<double>;
    Probe& probe = *m_probe;
    const double d = m_direction == 0 ? 1.0 : -1.0;
    line.clear();
    const bool found = Traits::locate(probe, seed, cellFilter);
    line.addPoint(seed, Traits::cellId(probe));
    if (!found) return;
    V u0 = Traits::vec3(probe, vectors);
    double f = norm(u0);
    if (!goesOn(f)) return;
    int steps = 0;
    double length = 0, time = 0, h = 0;
    std::size_t previousCell = SIZE_MAX;
    std::size_t currentCell = Traits::cellId(probe);
    V p0 = seed;
    while (steps < m_maxStepNumber && length < m_maxLength && time < m_maxLifeTime) {
      if (currentCell != previousCell) {
        h = computeStepLength();
        // A step that is not positive and finite would stall or scatter the line.
        if (!(h > 0) || !std::isfinite(h)) return;
      }
      previousCell = currentCell;
      const double dh = d * h;
      const V p1(p0.x + (u0.x * d * h) / f, p0.y + (u0.y * d * h) / f, p0.z + (u0.z * d * h) / f);
      if (!Traits::locate(probe, p1, cellFilter)) return;
      const V u1 = Traits::vec3(probe, vectors);
      const double half = dh * 0.5;
      const V p(p0.x + ((u1.x + u0.x) * half) / f, p0.y + ((u1.y + u0.y) * half) / f,
                p0.z + ((u1.z + u0.z) * half) / f);
      if (!Traits::locate(probe, p, cellFilter)) return;
      const double e = norm(p - p0);
      // A step that does not move the point would repeat forever.
      if (!(e > 0)) return;
      length += e;
      time += e / f;
      const V u = Traits::vec3(probe, vectors);
      p0 = p;
      u0 = u;
      currentCell = Traits::cellId(probe);
      line.addPoint(p, currentCell);
      ++steps;
      f = norm(u);
      if (!goesOn(f)) return;
    }
  }

 protected:
  // Size of the cell that holds the point the probe located last, times the factor.
  virtual double computeStepLength() = 0;
  // Throws std::out_of_range for a cell naming a node id outside its topology's range, where the
  // probe's own search would not meet every cell before lines change. Nothing by default.
  virtual void checkChangedMesh() {}

  KxChangeTracker m_changes;
  std::unique_ptr<Probe> m_probe;

 private:
  static double norm(const KbVec3<double>& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  }

  // The line goes on while its speed is above the minimum; a zero or non-finite speed gives no
  // direction to follow whatever the minimum.
  bool goesOn(double f) const { return f > m_minSpeed && f != 0 && std::isfinite(f); }

  void setDouble(double& stored, double value) {
    stored = value;
    setParameters();
  }

  // The integration parameters as the tracker's request.
  void setParameters() {
    m_changes.setParameter(KxParameter::Factor,
                           {m_maxLifeTime, m_maxLength, m_minSpeed, m_stepLengthFactor});
    m_changes.setParameter(KxParameter::Options, {double(m_maxStepNumber), double(m_direction)});
  }

  // The line sets named as set, kept in byName, made by add and filled at every point with the
  // probe's value of set there.
  template <typename InSet, typename ByName, typename Add>
  const typename ByName::mapped_type& computeSets(const InSet& set, ByName& byName, Add add) {
    using Out = std::remove_pointer_t<decltype(add(*m_lines[0], std::string()))>;
    const std::string name = set.getName();
    typename ByName::mapped_type& out = byName[name];
    out.assign(m_lines.size(), nullptr);
    std::vector<Out*> sets(m_lines.size());
    bool refill = false;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
      sets[i] = add(*m_lines[i], name);
      out[i] = sets[i];
      refill = refill || !kxIsCarried(*sets[i], set, m_lines[i]->getTopology().getTimeStamp());
    }
    if (!refill) return out;
    // One announcement for every line's carry.
    runUpdate(nullptr, KxCallbackFlags::dataSetRefilled(), [&] {
      for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const KeStreamlineMesh& line = *m_lines[i];
        kxCarryDataSet<KxCarryCallback::Silent>(
            *sets[i], set, line.getTopology().getTimeStamp(), [&] {
              if (line.getTopology().getNumCells() == 0) return;
              const std::size_t n = line.getNumPoints();
              sets[i]->resize(n);
              for (std::size_t j = 0; j < n; ++j) {
                Traits::relocate(*m_probe, line.getPoint(j), line.getCellIds()[j]);
                sets[i]->set(j, valueOf<Out>(*m_probe, set));
              }
            });
      }
    });
    return out;
  }

  // The probe's value of set at its last point: a scalar for Out ScalarSet, else a vector.
  template <typename Out, typename InSet>
  static auto valueOf(const Probe& probe, const InSet& set) {
    if constexpr (std::is_same<Out, ScalarSet>::value) {
      return Traits::scalar(probe, set);
    } else {
      return Traits::vec3(probe, set);
    }
  }

  double m_maxLifeTime = DBL_MAX;
  double m_maxLength = DBL_MAX;
  double m_minSpeed = 0;
  double m_stepLengthFactor = 0.3;
  int m_maxStepNumber = INT_MAX;
  int m_direction = 0;

  std::vector<std::unique_ptr<KeStreamlineMesh>> m_lines;
  Lines m_lineInterfaces;
  // Lines whose integration started and did not finish.
  std::vector<bool> m_pending;
  std::map<std::string, ScalarSets> m_scalarSetsByName;
  std::map<std::string, Vec3Sets> m_vec3SetsByName;
};

// The front end of one public streamline interface: its result types, the extract accessor and
// the set-up of a mesh kind (the mesh watched, its probe with the `parallel` flag).
template <typename Interface, typename Probe>
class KxStreamlineExtractOf : public virtual Interface, public KxStreamlineExtractBase<Probe> {
 public:
  using Lines = typename Interface::Lines;
  using ScalarSets = typename Interface::ScalarSets;
  using Vec3Sets = typename Interface::Vec3Sets;

  const Lines& getExtract() const override { return this->getExtractLines(); }

 protected:
  template <typename Concrete, typename Mesh>
  void setUp(const Mesh& mesh, bool parallel) {
    this->m_changes.watchMesh(&mesh.getTopology(), &mesh.getGeometry());
    this->m_probe = std::make_unique<Concrete>(mesh, parallel);
  }
};
