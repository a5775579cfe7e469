// Defaults and dumps of the topology interfaces.
#include "gridlux/KiTopology.h"

#include <string>

// Supplies the fallback answers of the topology interfaces: no dead cells, ids or index tuples as
// names, no cell objects, and plain text dumps. Streaming a topology goes through operator<<,
// which leaves the writing to toStream. The surface, volume and line dumps write one heading and
// then share the explicit dump. Dumps that mark single dead cells ask hasDeadCells first and
// isDead only after a true answer, so a topology with dead cells has to answer both.
bool KiTopology::hasDeadCells() const { return false; }

// Writes nothing but still returns the stream, so a chained << keeps working.
std::ostream& KiTopology::toStream(std::ostream& os) const { return os; }

std::ostream& operator<<(std::ostream& os, const KiTopology& t) { return t.toStream(os); }

namespace {

// No space follows the comma: i = 2, j = 5 gives "(2,5)".
std::string ijName(std::size_t i, std::size_t j) {
  return "(" + std::to_string(i) + "," + std::to_string(j) + ")";
}

std::string ijkName(std::size_t i, std::size_t j, std::size_t k) {
  return "(" + std::to_string(i) + "," + std::to_string(j) + "," + std::to_string(k) + ")";
}

}  // namespace

bool KiTopologyI::isDead(std::size_t) const { return false; }

std::string KiTopologyI::getCellName(std::size_t cellId) const { return std::to_string(cellId); }

std::string KiTopologyI::getNodeName(std::size_t nodeId) const { return std::to_string(nodeId); }

std::ostream& KiTopologyI::toStream(std::ostream& os) const {
  os << "#mesh topology" << std::endl;
  os << "#numCells" << std::endl << getNumCells() << std::endl;
  // Written as 1 or 0 by hand, so the text does not depend on the stream's boolalpha flag.
  os << "#hasDeadCells" << std::endl << (hasDeadCells() ? 1 : 0) << std::endl;
  return os;
}

// Null stands for "no cell object"; toStream below prints "(no cell)" for it.
const KiCell* KiTopologyExplicitI::getCell(std::size_t) const { return nullptr; }

std::size_t KiTopologyExplicitI::getBeginNodeId() const { return 0; }

std::ostream& KiTopologyExplicitI::toStream(std::ostream& os) const {
  const std::size_t n = getNumCells();
  const bool dead = hasDeadCells();
  os << "# num cells" << std::endl << n << std::endl;
  for (std::size_t i = 0; i < n; ++i) {
    os << "# cell #" << i;
    // The flag is tested first, so a topology without dead cells gets no isDead call per cell. A
    // dead cell 3 is headed "# cell #3 (dead)".
    if (dead && isDead(i)) os << " (dead)";
    os << std::endl;
    const KiCell* cell = getCell(i);
    if (cell) {
      os << *cell;
    } else {
      os << "(no cell)";
    }
    os << std::endl;
  }
  return os;
}

std::ostream& KiSurfaceTopologyExplicitI::toStream(std::ostream& os) const {
  os << "#Surface topology explicitI " << std::endl;
  // The call must stay qualified: a plain toStream(os) would find this method again and recurse
  // without end.
  return KiTopologyExplicitI::toStream(os);
}

std::ostream& KiVolumeTopologyExplicitI::toStream(std::ostream& os) const {
  os << "#Volume topology explicitI " << std::endl;
  return KiTopologyExplicitI::toStream(os);
}

std::ostream& KiLineTopologyExplicitI::toStream(std::ostream& os) const {
  os << "#Line topology explicitI " << std::endl;
  return KiTopologyExplicitI::toStream(os);
}

bool KiTopologyIj::isDead(std::size_t, std::size_t) const { return false; }

// Cells and nodes share one format, so cell (1,2) and node (1,2) get the same text and only the
// caller knows which is meant.
std::string KiTopologyIj::getCellName(std::size_t i, std::size_t j) const { return ijName(i, j); }

std::string KiTopologyIj::getNodeName(std::size_t i, std::size_t j) const { return ijName(i, j); }

std::ostream& KiTopologyIj::toStream(std::ostream& os) const {
  const std::size_t ni = getNumCellsI(), nj = getNumCellsJ();
  const bool dead = hasDeadCells();
  os << "#Mesh topology Ij" << std::endl;
  os << "#Num Cells I" << std::endl << ni << std::endl;
  os << "#Num Cells J" << std::endl << nj << std::endl;
  os << "#Has Dead Cells" << std::endl << (dead ? 1 : 0) << std::endl;
  if (dead) {
    os << "#Dead Cells:" << std::endl;
    // j runs fastest, so the dead cells are listed by rising i, then rising j.
    for (std::size_t i = 0; i < ni; ++i)
      for (std::size_t j = 0; j < nj; ++j)
        if (isDead(i, j)) os << "deadCell " << i << " " << j << std::endl;
  }
  return os;
}

bool KiTopologyIjk::isDead(std::size_t, std::size_t, std::size_t) const { return false; }

std::string KiTopologyIjk::getCellName(std::size_t i, std::size_t j, std::size_t k) const {
  return ijkName(i, j, k);
}

std::string KiTopologyIjk::getNodeName(std::size_t i, std::size_t j, std::size_t k) const {
  return ijkName(i, j, k);
}

std::ostream& KiTopologyIjk::toStream(std::ostream& os) const {
  const std::size_t ni = getNumCellsI(), nj = getNumCellsJ(), nk = getNumCellsK();
  const bool dead = hasDeadCells();
  os << "#mesh topology Ijk" << std::endl;
  os << "#numCellsI" << std::endl << ni << std::endl;
  os << "#numCellsJ" << std::endl << nj << std::endl;
  os << "#numCellsK" << std::endl << nk << std::endl;
  os << "#hasDeadCells" << std::endl << (dead ? 1 : 0) << std::endl;
  // The scan asks isDead once per cell, 1,000,000 times for a 200 by 100 by 50 grid, so it runs
  // only when the flag is set. The line format differs from the Ij dump: "#deadCell(1,2,3)" here,
  // "deadCell 1 2" there.
  if (dead) {
    os << "#deadCells:" << std::endl;
    for (std::size_t i = 0; i < ni; ++i)
      for (std::size_t j = 0; j < nj; ++j)
        for (std::size_t k = 0; k < nk; ++k)
          if (isDead(i, j, k)) os << "#deadCell(" << i << "," << j << "," << k << ")" << std::endl;
  }
  return os;
}

std::size_t KiVolumeTopologyExplicitIjk::getBeginNodeId() const { return 0; }

// Nodes are named by a single id here, not by an index triple as in KiTopologyIjk.
std::string KiVolumeTopologyExplicitIjk::getNodeName(std::size_t nodeId) const {
  return std::to_string(nodeId);
}
