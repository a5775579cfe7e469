// Cell octrees of curvilinear and hexahedron-ijk meshes.
#include "probe/KxCellOctreeIjk.h"

#include <cstdint>

#include "framework/KxGridCounts.h"
#include "probe/KxCellBboxIjk.h"
#include "structured/KxVolumeTopologyExplicitIjk.h"

// Finds the (i, j, k) cell of a structured volume mesh that contains a point, using an octree over
// linear cell indices. A build takes the mesh counts, stores the strides and feeds the live cells'
// boxes to the tree; a look-up refreshes the tree, then runs leaf candidates through filter, box
// and inside test. The strides link both halves: look-ups decode indices with the values the last
// build stored. The two mesh kinds share this path and differ in the view that supplies each
// hexahedron.
std::size_t KxCellOctreeIjk::getNumCells() const {
  return m_topologyIjk->getNumCellsK() * m_topologyIjk->getNumCellsJ() *
         m_topologyIjk->getNumCellsI();
}

// Must run before any index is decoded, since holdsIn divides by the strides set here. With ni = 4
// and nj = 3 they become 4 and 12.
std::size_t KxCellOctreeIjk::takeCounts(KxParallel::IjkWalk& cells) {
  const std::size_t ni = m_topologyIjk->getNumCellsI();
  const std::size_t nj = m_topologyIjk->getNumCellsJ();
  const std::size_t nk = m_topologyIjk->getNumCellsK();
  // The result is not used; if this call throws, the strides of the previous build are still
  // untouched.
  KxGridCounts::of("cell octree", ni, nj, nk);
  m_strideJ = ni;
  m_strideK = ni * nj;
  cells = KxParallel::IjkWalk{ni, nj};
  return ni * nj * nk;
}

void KxCellOctreeIjk::insertAllCells() {
  KxParallel::IjkWalk cells{0, 0};
  const std::size_t n = takeCounts(cells);
  // n counts dead cells too, so each live cell keeps the linear index its (i, j, k) gives.
  // hasDeadCells is asked once per build, and a mesh without dead cells skips the isDead call for
  // each cell.
  buildTree<KxCellBboxCurvilinear::CalculatorCurvilinear, KxCellBboxHexaIjk::CalculatorHexaIjk>(
      n, Live{m_topologyIjk, m_topologyIjk->hasDeadCells()}, cells);
}

template <typename View>
KxTriplet KxCellOctreeIjk::findIn(const View& view, const KiGeometryI& geometry,
                                  const KbVec3<double>& point, std::vector<double>& weights,
                                  const KiCellFilterIjk* filter) const {
  // Without a filter, a candidate whose child mask or compact box rejects the point is passed over
  // before its (i, j, k) is divided out of its index; with one, every candidate goes to the filter
  // first.
  KxTriplet id;
  const auto holds = [&](std::size_t index, KxCompactBox::Answer box) {
    return holdsIn(view, geometry, index, box, point, weights, filter, id);
  };
  const Candidates candidates = getCandidates(point);
  const std::uint32_t* found = filter == nullptr ? firstHolding(candidates, point, holds)
                                                 : firstHolding<true>(candidates, point, holds);
  // id may still name a candidate that passed its box but failed the inside test, so the returned
  // pointer decides, not id.
  return found != nullptr ? id : KxTriplet::undefined();
}

template <typename View>
bool KxCellOctreeIjk::holdsIn(const View& view, const KiGeometryI& geometry, std::size_t index,
                              KxCompactBox::Answer box, const KbVec3<double>& point,
                              std::vector<double>& weights, const KiCellFilterIjk* filter,
                              KxTriplet& id) const {
  // Undoes index = i + ni * (j + nj * k). With strides 4 and 12, index 17 gives k = 1 and rest =
  // 5, then j = 1 and i = 1.
  const std::size_t k = index / m_strideK, rest = index % m_strideK;
  const std::size_t j = rest / m_strideJ, i = rest % m_strideJ;
  if (filter != nullptr && !filter->acceptCell(i, j, k)) return false;
  // Placed above the filter call, this would hide from acceptCell the cells that the compact box
  // rejects.
  if (box == KxCompactBox::OUTSIDE) return false;
  id = KxTriplet(i, j, k);
  // An INSIDE answer makes the exact box test needless. The inside test comes last, so weights
  // stays untouched for a cell rejected earlier.
  return (box == KxCompactBox::INSIDE || m_cellBbox->isPointInBbox(point, id)) &&
         cellHolds(view, geometry, i, j, k, point, weights);
}

template <typename View>
bool KxCellOctreeIjk::cellHolds(const View& view, const KiGeometryI& geometry, std::size_t i,
                                std::size_t j, std::size_t k, const KbVec3<double>& point,
                                std::vector<double>& weights) {
  const KiCell* cell = view.getCell(i, j, k);
  // A view without a hexahedron here counts as a miss, so the search can go on to the next
  // candidate.
  if (cell == nullptr) return false;
  // Only ever grows: for 8 nodes, 3 entries become 8 while 12 stay 12, so callers can reuse one
  // vector across look-ups.
  if (weights.size() < cell->getNumNodes()) weights.resize(cell->getNumNodes());
  return cell->isPointInsideCell(geometry, point, weights);
}

// As the most derived class, this one must initialise the virtual base itself; the initialiser in
// KxCellOctreeIjk is ignored here.
KxCellOctreeCurvilinear::KxCellOctreeCurvilinear(const KiVolumeMeshCurvilinear& mesh,
                                                 const KxGeometryBox* known)
    : KxCellOctree<KxTriplet>(&mesh.getTopology(), &mesh.getGeometry()),
      KxCellOctreeIjk(mesh.getTopology(), mesh.getGeometry()),
      m_geometry(&mesh.getGeometry()) {
  // Called from this body, where virtual calls already reach this class's insertAllCells and
  // m_geometry is set; from the base constructor neither would be true.
  build<KxCellBboxCurvilinear>(mesh, *m_geometry, known);
}

// m_cellBbox is inherited through the virtual base, which is destroyed last; the reset releases
// the box object before any base goes.
KxCellOctreeCurvilinear::~KxCellOctreeCurvilinear() { m_cellBbox.reset(); }

void KxCellOctreeCurvilinear::insertAllCells() {
  KxParallel::IjkWalk cells{0, 0};
  const std::size_t n = takeCounts(cells);
  // RowWalk wraps the same walk that takeCounts set up, so the strides must still decode the
  // indices it yields.
  buildTree<KxCellBboxCurvilinear::CalculatorCurvilinear>(
      n, Live{m_topologyIjk, m_topologyIjk->hasDeadCells()}, KxCellBboxCurvilinear::RowWalk{cells});
}

// Keeps a pointer to the octree, which must outlive this object.
KxCellOctreeCurvilinear::Cells::Cells(const KxCellOctreeCurvilinear& octree)
    : m_octree(&octree), m_corners(*octree.m_geometry) {}

// Does not refresh, unlike findCell: the index is decoded with the strides of the last build, so
// the tree must be current beforehand.
bool KxCellOctreeCurvilinear::Cells::holdsPoint(std::size_t index, const KbVec3<double>& point,
                                                std::vector<double>& weights,
                                                const KiCellFilterIjk* filter) const {
  KxTriplet id;
  // The corners object serves as both the cell view and the geometry. The found triplet is
  // dropped, as the caller already has the index.
  return m_octree->holdsIn(m_corners, m_corners, index, m_octree->compactAnswer(index, point),
                           point, weights, filter, id);
}

bool KxCellOctreeCurvilinear::Cells::cellHolds(const KxCurvilinearCellCorners& corners,
                                               std::size_t i, std::size_t j, std::size_t k,
                                               const KbVec3<double>& point,
                                               std::vector<double>& weights) {
  return KxCellOctreeIjk::cellHolds(corners, corners, i, j, k, point, weights);
}

KxTriplet KxCellOctreeCurvilinear::findCell(const KbVec3<double>& point,
                                            std::vector<double>& weights,
                                            const KiCellFilterIjk* filter) {
  // Has to come first, because a rebuild may replace the strides that findIn relies on.
  refresh(*m_geometry);
  const KxCurvilinearCellCorners corners(*m_geometry);
  return findIn(corners, corners, point, weights, filter);
}

KxCellOctreeHexahedronIjk::KxCellOctreeHexahedronIjk(const KiVolumeMeshHexahedronIjk& mesh,
                                                     const KxGeometryBox* known)
    : KxCellOctree<KxTriplet>(&mesh.getTopology(), &mesh.getGeometry()),
      KxCellOctreeIjk(mesh.getTopology(), mesh.getGeometry()),
      KxCellOctreeUnstructured<KxTriplet>(mesh.getTopology(), mesh.getGeometry()),
      m_topology(&mesh.getTopology()) {
  // m_geometry comes from the unstructured base here, and is ready because bases are constructed
  // before this body runs.
  build<KxCellBboxHexaIjk>(mesh, *m_geometry, known);
}

KxCellOctreeHexahedronIjk::~KxCellOctreeHexahedronIjk() { m_cellBbox.reset(); }

KxTriplet KxCellOctreeHexahedronIjk::findCell(const KbVec3<double>& point,
                                              std::vector<double>& weights,
                                              const KiCellFilterIjk* filter) {
  refresh(*m_geometry);
  // Built after the refresh and local to the call, so concurrent look-ups share no cell view.
  const KxHexahedronTopologyExplicitIjk topology(*m_topology);
  return findIn(topology, *m_geometry, point, weights, filter);
}

KxCellOctreeHexahedronIjk::Cells::Cells(const KxCellOctreeHexahedronIjk& octree)
    : m_octree(&octree), m_topology(*octree.m_topology) {}

bool KxCellOctreeHexahedronIjk::Cells::holdsPoint(std::size_t index, const KbVec3<double>& point,
                                                  std::vector<double>& weights,
                                                  const KiCellFilterIjk* filter) const {
  // Required by holdsIn as an output but not passed on; only the yes or no answer and the weights
  // reach the caller.
  KxTriplet id;
  return m_octree->holdsIn(m_topology, *m_octree->m_geometry, index,
                           m_octree->compactAnswer(index, point), point, weights, filter, id);
}

bool KxCellOctreeHexahedronIjk::Cells::cellHolds(const KxHexahedronTopologyExplicitIjk& topology,
                                                 const KiGeometryI& geometry, std::size_t i,
                                                 std::size_t j, std::size_t k,
                                                 const KbVec3<double>& point,
                                                 std::vector<double>& weights) {
  // Topology and geometry are separate arguments here, since the view supplies the hexahedra and
  // the mesh's own geometry their nodes.
  return KxCellOctreeIjk::cellHolds(topology, geometry, i, j, k, point, weights);
}
