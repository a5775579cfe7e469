// What the front ends of two-index (ij) and three-index (ijk) block meshes share, by dimension.
#pragma once

#include <array>
#include <cstddef>

#include "gridlux/KiCellFilter.h"
#include "gridlux/KiDataSet.h"
#include "gridlux/KiMesh.h"
#include "gridlux/KiTopology.h"
#include "structured/KxCellFilterIFromIj.h"
#include "structured/KxCellFilterIFromIjk.h"
#include "structured/KxDataSetIFromIj.h"
#include "structured/KxDataSetIFromIjk.h"
#include "structured/KxSurfaceMeshUnstructuredFromMeshIj.h"
#include "structured/KxVolumeMeshUnstructuredFromMeshIjk.h"

// The block's interfaces, its one-id view and the one-id views of its filters and data sets, made
// for the current cell counts; cell ids run I fastest, then J, then K.
template <int Dim>
struct KxBlock;

// Uses the same member names as the three-index block, so that KxBlockFrontEnd compiles against
// either by Dim alone.
template <>
struct KxBlock<2> {
  using Topology = KiTopologyIj;
  using Mesh = KiMeshIj;
  using CellFilter = KiCellFilterIj;
  template <typename T>
  using DataSet = KiDataSetIj<T>;
  using View = KxSurfaceMeshUnstructuredFromMeshIj;
  using Counts = std::array<std::size_t, 2>;

  static Counts counts(const Topology& t) { return {t.getNumCellsI(), t.getNumCellsJ()}; }
  static KxCellFilterIFromIj filterView(const CellFilter& filter, const Counts& n) {
    return KxCellFilterIFromIj(filter, n[0]);
  }
  template <typename T>
  static KxDataSetIFromIj<T> dataSetView(const DataSet<T>& set, const Counts& n) {
    // The J count serves the size alone: 4 by 3 cells present 12 per-cell values or 5 * 4 = 20
    // per-node values.
    return KxDataSetIFromIj<T>(set, n[0], n[1]);
  }
};

template <>
struct KxBlock<3> {
  using Topology = KiTopologyIjk;
  using Mesh = KiMeshIjk;
  using CellFilter = KiCellFilterIjk;
  template <typename T>
  using DataSet = KiDataSetIjk<T>;
  using View = KxVolumeMeshUnstructuredFromMeshIjk;
  using Counts = std::array<std::size_t, 3>;

  static Counts counts(const Topology& t) {
    return {t.getNumCellsI(), t.getNumCellsJ(), t.getNumCellsK()};
  }
  // The K count is left out because no stride depends on it: with 4 by 3 cells per layer, id 18 =
  // 2 + 1 * 4 + 1 * 12 is (2, 1, 1).
  static KxCellFilterIFromIjk filterView(const CellFilter& filter, const Counts& n) {
    return KxCellFilterIFromIjk(filter, n[0], n[1]);
  }
  template <typename T>
  static KxDataSetIFromIjk<T> dataSetView(const DataSet<T>& set, const Counts& n) {
    // Here n[2] is needed for the size: 4 by 3 by 2 cells present 24 per-cell or 60 per-node
    // values.
    return KxDataSetIFromIjk<T>(set, n[0], n[1], n[2]);
  }
};

// The unstructured view class of each application mesh kind.
template <typename Mesh>
struct KxViewOf;
// The primary template has no definition, so a mesh kind without a specialization fails to compile
// where its type is asked for.
template <>
struct KxViewOf<KiSurfaceMeshRegular> {
  using type = KxSurfaceMeshUnstructuredFromRegular;
};
template <>
struct KxViewOf<KiSurfaceMeshRectilinear> {
  using type = KxSurfaceMeshUnstructuredFromRectilinear;
};
template <>
struct KxViewOf<KiSurfaceMeshCurvilinear> {
  using type = KxSurfaceMeshUnstructuredFromCurvilinear;
};
template <>
struct KxViewOf<KiVolumeMeshRegular> {
  using type = KxVolumeMeshUnstructuredFromRegular;
};
template <>
struct KxViewOf<KiVolumeMeshRectilinear> {
  using type = KxVolumeMeshUnstructuredFromRectilinear;
};
template <>
struct KxViewOf<KiVolumeMeshCurvilinear> {
  using type = KxVolumeMeshUnstructuredFromCurvilinear;
};
template <>
struct KxViewOf<KiVolumeMeshUnstructuredIjk> {
  using type = KxVolumeMeshUnstructuredFromUnstIjk;
};
// Shares the view class of KiVolumeMeshUnstructuredIjk, so a change to that view affects both mesh
// kinds.
template <>
struct KxViewOf<KiVolumeMeshHexahedronIjk> {
  using type = KxVolumeMeshUnstructuredFromUnstIjk;
};
