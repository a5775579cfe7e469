// The part of a block-mesh extractor that hands the work to an unstructured engine over a view.
#pragma once

#include <memory>
#include <type_traits>

#include "framework/KxExtractor.h"
#include "gridlux/KbVec3.h"
#include "structured/KxMeshViewKeeper.h"

// Owns the unstructured view of the mesh (through its keeper) and the engine on that view, which
// holds the result and issues every callback; a callback set here goes to the engine too.
// Filters and data sets reach the engine through one-id views made for one call with the mesh's
// current cell counts. The derived extractor maps its requests onto the engine.
template <int Dim, typename Engine>
class KxBlockFrontEnd : public KxExtractor {
 public:
  using Block = KxBlock<Dim>;

  ~KxBlockFrontEnd() override = default;

  void setExtractorCallback(KiExtractorCallback* callback) override {
    KxExtractor::setExtractorCallback(callback);
    m_engine->setExtractorCallback(callback);
  }

  const Engine& getInner() const { return *m_engine; }
  const typename Block::View& getView() const { return m_keeper.getView(); }

 protected:
  // mesh is borrowed; makeEngine(view, parallel) builds the owned engine on the owned view.
  // viewIsCurrent and followsGeometry are the keeper's (KxMeshViewKeeper).
  template <typename Mesh, typename MakeEngine>
  KxBlockFrontEnd(const Mesh& mesh, bool parallel, MakeEngine&& makeEngine, bool viewIsCurrent,
                  bool followsGeometry = true)
      : m_keeper(mesh, viewIsCurrent, followsGeometry),
        m_engine(makeEngine(m_keeper.getView(), parallel)) {}

  // Updates the view when the mesh's topology or geometry changed since the last update.
  void refreshView() { m_keeper.refresh(); }
  // The mesh's current cell counts, read before the view is refreshed.
  typename Block::Counts refreshCounts() {
    const typename Block::Counts n = getCounts();
    m_keeper.refresh();
    return n;
  }
  typename Block::Counts getCounts() const { return m_keeper.getCounts(); }
  Engine& inner() { return *m_engine; }

  // call(filter) with the one-id view of cellFilter, or with null for none.
  template <typename Call>
  decltype(auto) withFilter(const typename Block::CellFilter* cellFilter, Call&& call) {
    if (cellFilter == nullptr) return call(static_cast<const KiCellFilterI*>(nullptr));
    return withFilter(cellFilter, getCounts(), call);
  }
  // The same for the cell counts n.
  template <typename Call>
  decltype(auto) withFilter(const typename Block::CellFilter* cellFilter,
                            const typename Block::Counts& n, Call&& call) {
    if (cellFilter == nullptr) return call(static_cast<const KiCellFilterI*>(nullptr));
    const auto filter = Block::filterView(*cellFilter, n);
    return call(static_cast<const KiCellFilterI*>(&filter));
  }

  // The engine's result for the one-id view of dataSet.
  template <typename T>
  decltype(auto) extractSet(const typename Block::template DataSet<T>& dataSet) {
    const auto set = Block::dataSetView(dataSet, getCounts());
    if constexpr (std::is_same_v<T, double>) {
      return m_engine->extractScalarSet(set);
    } else {
      return m_engine->extractVec3Set(set);
    }
  }

 private:
  KxMeshViewKeeper<Dim> m_keeper;
  // Borrows the view: destroyed first.
  std::unique_ptr<Engine> m_engine;
};
