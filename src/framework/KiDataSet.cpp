// Default dump of the data-set interfaces.
#include "gridlux/KiDataSet.h"

std::ostream& KiDataSet::toStream(std::ostream& os) const {
  os << "# dataset name" << std::endl << getName() << std::endl;
  return os;
}

std::ostream& operator<<(std::ostream& os, const KiDataSet& d) { return d.toStream(os); }
