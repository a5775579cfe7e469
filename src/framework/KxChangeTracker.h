// Change tracking of an extractor's inputs and parameters: what a request must redo.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

// What a request must redo, weakest first.
enum class KxChange {
  None,          // the result stands
  MoveNodes,     // same cells, new node coordinates
  Retessellate,  // same input cells, new result cells
  Rebuild        // everything
};

// Roles of the watched inputs, one stamp slot each.
enum class KxInput {
  Topology,
  Geometry,
  CellFilter,
  Tessellator,
  DataSet,        // the data set the result is computed from (isovalue scalars, probed vectors)
  SecondDataSet,  // a second such set (the isoline's scalars beside its mesh data set)
  Functor,        // the shape function of a shape slice
  Count
};

// Request parameters, one value slot each.
enum class KxParameter {
  Level,     // isovalue, slice offset
  Shape,     // plane, sphere or cylinder coefficients; normals; axes
  Index,     // logical slice index, layer, axis
  Factor,    // shrink factor, step, lengths
  CellList,  // explicit cell ids
  Options,   // any further setting of a request
  Count
};

// Each input and parameter slot has an effect: the change a differing stamp or value asks for.
// classify() gives the strongest effect among the differing slots, and Rebuild until the first
// record() and after invalidate(). Inputs are borrowed and read only through getTimeStamp(); an
// absent input (null) has the stamp SIZE_MAX. Floating-point parameters compare with ==, so a NaN
// differs from every recorded value, itself included: a NaN request always recomputes. Id
// parameters are kept once: a request equal to the record shares its copy, and record() shares the
// request's; the copies are never changed, so a holder of sharedIds() may keep one.
class KxChangeTracker {
 public:
  KxChangeTracker() = default;

  // Watches input in role; a differing stamp asks for effect. Replaces an earlier input of the
  // role and keeps its recorded stamp.
  template <typename Input>
  void watch(KxInput role, const Input* input, KxChange effect) {
    setInput(role, input);
    slot(role).effect = effect;
  }
  // Replaces the input of a role already watched (null for none); its effect and record stay.
  template <typename Input>
  void setInput(KxInput role, const Input* input) {
    Slot& s = slot(role);
    s.watched = true;
    s.object = input;
    s.read = [](const void* object) { return static_cast<const Input*>(object)->getTimeStamp(); };
  }
  void setInput(KxInput role, std::nullptr_t) {
    Slot& s = slot(role);
    s.watched = true;
    s.object = nullptr;
  }
  // The usual mesh inputs: topology and cell filter (none yet) rebuild, geometry moves nodes.
  template <typename Topology, typename Geometry>
  void watchMesh(const Topology* topology, const Geometry* geometry) {
    watch(KxInput::Topology, topology, KxChange::Rebuild);
    watch(KxInput::Geometry, geometry, KxChange::MoveNodes);
    watch(KxInput::CellFilter, nullptr, KxChange::Rebuild);
  }
  void watch(KxInput role, std::nullptr_t, KxChange effect) {
    setInput(role, nullptr);
    slot(role).effect = effect;
  }
  // Stops watching role: it no longer takes part in classify().
  void unwatch(KxInput role) { slot(role) = Slot{}; }

  // A parameter whose differing value asks for effect.
  void watchParameter(KxParameter name, KxChange effect) { value(name).effect = effect; }
  // The request's value of a watched parameter.
  void setParameter(KxParameter name, double v) { setParameter(name, {v}); }
  void setParameter(KxParameter name, std::initializer_list<double> values);
  void setParameter(KxParameter name, const double* values, std::size_t count);
  void setParameter(KxParameter name, std::size_t v) { setParameter(name, &v, 1); }
  void setParameter(KxParameter name, std::initializer_list<std::size_t> ids) {
    setParameter(name, ids.begin(), ids.size());
  }
  void setParameter(KxParameter name, const std::size_t* ids, std::size_t count);
  void setParameter(KxParameter name, const std::vector<std::size_t>& ids) {
    setParameter(name, ids.data(), ids.size());
  }
  // As above, taking the ids over instead of copying them.
  void setParameter(KxParameter name, std::vector<std::size_t>&& ids);

  // The strongest effect among the inputs and parameters that differ from the record.
  KxChange classify() const;
  bool isChanged(KxInput role) const;
  bool isChanged(KxParameter name) const;
  // True when nothing has been recorded since construction or invalidate().
  bool isUnrecorded() const { return !m_recorded; }

  // The current stamps and values become the record.
  void record();
  // Forgets the record: the next request recomputes everything.
  void invalidate() { m_recorded = false; }

  // Current stamp of role's input (SIZE_MAX when absent) and the recorded one.
  std::size_t currentStamp(KxInput role) const;
  std::size_t recordedStamp(KxInput role) const { return slot(role).recorded; }
  // The first recorded value of a parameter (NaN when it has none).
  double recordedValue(KxParameter name) const;
  // The recorded ids of a parameter (empty when it has none).
  const std::vector<std::size_t>& recordedIds(KxParameter name) const {
    return idsOf(value(name).recordedIds);
  }
  // The request's ids of a parameter, shared (null when it has none); the copy never changes.
  const std::shared_ptr<const std::vector<std::size_t>>& sharedIds(KxParameter name) const {
    return value(name).ids;
  }
  // Every recorded real value of a parameter (empty when it has none).
  const std::vector<double>& recordedValues(KxParameter name) const {
    return value(name).recordedReals;
  }

  // Stamp of an optional input: SIZE_MAX for null.
  template <typename Input>
  static std::size_t stampOf(const Input* input) {
    return input != nullptr ? input->getTimeStamp() : SIZE_MAX;
  }

 private:
  struct Slot {
    bool watched = false;
    KxChange effect = KxChange::Rebuild;
    const void* object = nullptr;
    std::size_t (*read)(const void*) = nullptr;
    std::size_t recorded = SIZE_MAX;
  };
  struct Value {
    KxChange effect = KxChange::Rebuild;
    bool set = false;
    bool hasRecord = false;
    std::vector<double> reals, recordedReals;
    // Null for no ids; equal request and record share one copy.
    std::shared_ptr<const std::vector<std::size_t>> ids, recordedIds;
  };
  using Ids = std::shared_ptr<const std::vector<std::size_t>>;

  static const std::vector<std::size_t>& idsOf(const Ids& ids);
  // Sets v's request ids: none when count is 0, the record's copy when equal to ids[0, count),
  // else make().
  template <typename Make>
  static void setIds(Value& v, const std::size_t* ids, std::size_t count, Make&& make);

  Slot& slot(KxInput role) { return m_inputs[static_cast<std::size_t>(role)]; }
  const Slot& slot(KxInput role) const { return m_inputs[static_cast<std::size_t>(role)]; }
  Value& value(KxParameter name) { return m_values[static_cast<std::size_t>(name)]; }
  const Value& value(KxParameter name) const { return m_values[static_cast<std::size_t>(name)]; }

  std::array<Slot, static_cast<std::size_t>(KxInput::Count)> m_inputs{};
  std::array<Value, static_cast<std::size_t>(KxParameter::Count)> m_values{};
  bool m_recorded = false;
};
