// The size sweep: registered only when asked for (BenchMain.cpp), so a default run leaves it out.
#pragma once

namespace bench {

/// Registers the sweep/... cases.
void registerSweep();

}  // namespace bench
