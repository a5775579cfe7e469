// Change tracking: stamps, parameter values and the classification of a request.
#include "framework/KxChangeTracker.h"

#include <algorithm>
#include <limits>
#include <utility>

// Decides how much of an earlier result a request can keep. setParameter fills the request side of
// a value slot, while input stamps are read at the moment they are needed. classify compares both
// with the record and returns the strongest effect found. record belongs after the work has
// succeeded, because from then on equal stamps and values count as unchanged.
void KxChangeTracker::setParameter(KxParameter name, std::initializer_list<double> values) {
  setParameter(name, values.begin(), values.size());
}

void KxChangeTracker::setParameter(KxParameter name, const double* values, std::size_t count) {
  Value& v = value(name);
  v.set = true;
  v.reals.assign(values, values + count);
  // A slot holds either reals or ids; dropping the other kind makes a switch between them show up
  // as a change.
  v.ids.reset();
}

const std::vector<std::size_t>& KxChangeTracker::idsOf(const Ids& ids) {
  // One static empty vector gives null a valid reference to return, and makes null and an empty
  // list compare equal.
  static const std::vector<std::size_t> none;
  return ids != nullptr ? *ids : none;
}

template <typename Make>
void KxChangeTracker::setIds(Value& v, const std::size_t* ids, std::size_t count, Make&& make) {
  v.set = true;
  v.reals.clear();
  const std::vector<std::size_t>& recorded = idsOf(v.recordedIds);
  if (count == 0) {
    v.ids.reset();
  } else if (count == recorded.size() && std::equal(ids, ids + count, recorded.begin())) {
    // Sharing the record's copy lets isChanged settle on the pointers alone, without comparing the
    // ids again.
    v.ids = v.recordedIds;
  } else {
    v.ids = make();
  }
}

void KxChangeTracker::setParameter(KxParameter name, const std::size_t* ids, std::size_t count) {
  setIds(value(name), ids, count,
         [&] { return std::make_shared<const std::vector<std::size_t>>(ids, ids + count); });
}

void KxChangeTracker::setParameter(KxParameter name, std::vector<std::size_t>&& ids) {
  // The move happens inside make, after the comparison has read the ids; when they equal the
  // record, the caller's vector is not moved from.
  setIds(value(name), ids.data(), ids.size(),
         [&] { return std::make_shared<const std::vector<std::size_t>>(std::move(ids)); });
}

std::size_t KxChangeTracker::currentStamp(KxInput role) const {
  const Slot& s = slot(role);
  return s.object != nullptr ? s.read(s.object) : SIZE_MAX;
}

bool KxChangeTracker::isChanged(KxInput role) const {
  const Slot& s = slot(role);
  if (!s.watched) return false;
  return !m_recorded || currentStamp(role) != s.recorded;
}

bool KxChangeTracker::isChanged(KxParameter name) const {
  const Value& v = value(name);
  if (!v.set) return false;
  // hasRecord covers a parameter first set after an earlier record(): it has nothing to compare
  // with, so it counts as changed.
  if (!m_recorded || !v.hasRecord) return true;
  // == on each value: a NaN differs from everything.
  return (v.ids != v.recordedIds && idsOf(v.ids) != idsOf(v.recordedIds)) ||
         v.reals.size() != v.recordedReals.size() ||
         !std::equal(v.reals.begin(), v.reals.end(), v.recordedReals.begin());
}

KxChange KxChangeTracker::classify() const {
  if (!m_recorded) return KxChange::Rebuild;
  KxChange change = KxChange::None;
  for (std::size_t i = 0; i < m_inputs.size(); ++i) {
    // std::max relies on KxChange being declared weakest first: MoveNodes from one slot and
    // Retessellate from another give Retessellate.
    if (isChanged(static_cast<KxInput>(i))) change = std::max(change, m_inputs[i].effect);
  }
  for (std::size_t i = 0; i < m_values.size(); ++i) {
    if (isChanged(static_cast<KxParameter>(i))) change = std::max(change, m_values[i].effect);
  }
  return change;
}

void KxChangeTracker::record() {
  for (std::size_t i = 0; i < m_inputs.size(); ++i) {
    // The stamp is read now, not kept from classify, so an input must not change between the two
    // calls.
    if (m_inputs[i].watched) m_inputs[i].recorded = currentStamp(static_cast<KxInput>(i));
  }
  for (Value& v : m_values) {
    // A parameter that was never set keeps hasRecord false.
    if (!v.set) continue;
    v.recordedReals = v.reals;
    v.recordedIds = v.ids;  // shared, not copied
    v.hasRecord = true;
  }
  m_recorded = true;
}

double KxChangeTracker::recordedValue(KxParameter name) const {
  const std::vector<double>& recorded = recordedValues(name);
  return recorded.empty() ? std::numeric_limits<double>::quiet_NaN() : recorded.front();
}
