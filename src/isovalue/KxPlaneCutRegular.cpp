// The plane slice of a regular grid: the extractor, its plane's change tracking and the call.
#include "isovalue/KxPlaneCutRegular.h"

#include "framework/KxParallel.h"
#include "isovalue/KxPlaneCutRegularTables.h"

// Ties a lent plane to the extractor's own run. extractSlice holds the plane, renews the stamp of
// its values when topology, geometry or plane has changed, and asks for the isosurface at level 0;
// the search and build overrides read the held plane during that call. The view must outlive this
// object, which keeps pointers into it.
KxPlaneCutRegular::KxPlaneCutRegular(const KiVolumeMeshUnstructured& view, bool parallel)
    : KxIsosurfExtractUnstructured(view, parallel, nullptr),
      m_topology(&view.getTopology()),
      m_gridGeometry(dynamic_cast<const KxGeometryIFromVolumeRegular*>(&view.getGeometry())),
      m_parallel(parallel),
      m_generalValuesRecord(view) {
  m_valueChanges.watch(KxInput::Topology, &view.getTopology(), KxChange::Rebuild);
  m_valueChanges.watch(KxInput::Geometry, &view.getGeometry(), KxChange::Rebuild);
  m_valueChanges.watch(KxInput::Functor, static_cast<const KxShapeFunctor*>(nullptr),
                       KxChange::Rebuild);
  kx_plane_cut::cutTables();
}

KxPlaneCutRegular::~KxPlaneCutRegular() = default;

bool KxPlaneCutRegular::runsInParallel() const { return m_parallel && !KxParallel::isSerial(); }

const KiSurfaceMeshUnstructured& KxPlaneCutRegular::extractSlice(const KxPlaneFunctor& functor,
                                                                 const KiCellFilterI* cellFilter) {
  m_functor = &functor;
  m_valueChanges.setInput(KxInput::Functor, &functor);
  if (m_valueChanges.classify() != KxChange::None) {
    Grid grid;
    // Without a regular geometry the grid stays empty here, and loadGrid later sends the search
    // down the general path.
    if (m_gridGeometry != nullptr) grid.coords = m_gridGeometry->getGrid();
    grid.normal = functor.getNormal();
    grid.distance = functor.getDistance();
    m_values.reset(grid);
    m_valueChanges.record();
  }
  // The plane is only lent for the call, so the pointer is dropped whether extractIsosurf returns
  // or throws.
  struct Forget {
    const KxPlaneFunctor*& functor;
    ~Forget() { functor = nullptr; }
  } forget{m_functor};
  return extractIsosurf(0.0, m_values, cellFilter);
}
