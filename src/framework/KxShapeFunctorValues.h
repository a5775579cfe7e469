// Values of a shape functor at every node of a mesh, recomputed only when mesh or functor change.
#pragma once

#include <cstddef>

#include "framework/KxChangeTracker.h"
#include "framework/KxNodeValueSet.h"
#include "framework/KxShapeFunctor.h"
#include "gridlux/KiMesh.h"

class KxShapeFunctorValues {
 public:
  // mesh is borrowed; its topology and geometry at this moment are the ones whose stamps count.
  explicit KxShapeFunctorValues(const KiMeshUnstructuredI& mesh);

  // Unless topology, geometry and functor stamps all equal the recorded ones, refills values with
  // one value per node id up to the topology's end node id (0.0 below its begin node id), which
  // gives the set a new stamp, then records the stamps. The library's own storage of values is
  // found resident by a new extractor of a mesh of the same size. An exception from the functor
  // or the mesh leaves the stamps as they were, so the next call recomputes. With parallel, the
  // values are computed on the module's threads (the geometry's getCoord and the functor's
  // getValue are then called concurrently); each value is the same as serially.
  void update(const KxShapeFunctor& functor, KxNodeValueSet& values, bool parallel = false);

  const KxChangeTracker& getChanges() const { return m_changes; }

 private:
  // Writes out[i], the functor's value at node i, for every node i from begin to end, then records
  // the stamps.
  void compute(const KxShapeFunctor& functor, std::size_t begin, std::size_t end, bool parallel,
               double* out);

  const KiMeshUnstructuredI* m_mesh;
  KxChangeTracker m_changes;
};
