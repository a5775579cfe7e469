// Uses the installed library as an application does: one include, the module, stamps and a dump.
#include <cstring>
#include <iostream>
#include <sstream>

#include <gridlux/Gridlux.h>

namespace {

// Runs an init, use, finish cycle against the installed headers and library and reports through
// the exit code: 0 on success, 1 on failure. The topology answers the cell counts 2, 1 and 1,
// which the expected dump repeats, while its dead-cell line comes from the base class.
class Topology : public KiTopologyIjk {
 public:
  std::size_t getNumCellsI() const override { return 2; }
  std::size_t getNumCellsJ() const override { return 1; }
  std::size_t getNumCellsK() const override { return 1; }
  std::size_t getTimeStamp() const override { return m_stamp; }

 private:
  std::size_t m_stamp = KxTimeStamp::getTimeStamp();
};

}  // namespace

int main() {
  KiGridlux module;
  KiGridlux::init();
  // Sampled between init and finish, since the final check also needs the flag to be false after
  // finish.
  const bool started = KiGridlux::isInitialized();
  std::cout << module.getProductName() << " " << module.getVersion() << std::endl;

  Topology topology;
  std::ostringstream dump;
  dump << static_cast<const KiTopology&>(topology);
  std::cout << dump.str();

  KiGridlux::finish();
  const bool ok = started && !KiGridlux::isInitialized() &&
                  std::strcmp(module.getProductName(), "GridluxExtractor") == 0 &&
                  std::strcmp(module.getVersion(), "8.3") == 0 &&
                  dump.str() ==
                      "#mesh topology Ijk\n#numCellsI\n2\n#numCellsJ\n1\n#numCellsK\n1\n"
                      "#hasDeadCells\n0\n";
  std::cout << (ok ? "consumer check passed" : "consumer check FAILED") << std::endl;
  return ok ? 0 : 1;
}
