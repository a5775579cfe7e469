// Extractors named for the one block-mesh kind they are made on.
#pragma once

#include <utility>

// Base made on a Mesh, nothing added: each mesh kind's factory returns a type of its own, whose
// name says the kind, while the code is Base's.
template <typename Base, typename Mesh>
class KxMeshKindLeaf final : public Base {
 public:
  // mesh is borrowed as Base borrows it; args go on to Base.
  template <typename... Args>
  explicit KxMeshKindLeaf(const Mesh& mesh, Args&&... args)
      : Base(mesh, std::forward<Args>(args)...) {}
};
