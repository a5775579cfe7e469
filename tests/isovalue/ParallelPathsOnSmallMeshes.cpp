// The isovalue tests compare serial and parallel runs mostly on small meshes, whose runs stay on
// the calling thread under the library's bound (KxParallel::kMinParallelItems): the program lowers
// the bound to 0 at load, so that those runs take the parallel paths. Tests of the bound set it
// back for their own scope.
#include "framework/KxParallel.h"

namespace parallel_paths_on_small_meshes {

const bool s_lowered = [] {
  KxParallel::setMinParallelItems(0);
  return true;
}();

}  // namespace parallel_paths_on_small_meshes
