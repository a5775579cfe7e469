// A legacy VTK (.vtk text) writer: a file is written section by section (points, cells, cell
// types, scalar fields), and the usual surface and line meshes of the library have a writer each.
#pragma once

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gridlux/Gridlux.h"

namespace app {

/// One legacy VTK text file, written in the order of the calls: the header at construction, then
/// dimensions, points, cells and the data sections. Doubles are written with 17 digits.
class VtkWriter {
 public:
  using Ids = std::vector<std::size_t>;

  /// dataSet: POLYDATA, STRUCTURED_GRID or UNSTRUCTURED_GRID.
  VtkWriter(const std::string& path, const std::string& title, const char* dataSet) : m_out(path) {
    m_out << "# vtk DataFile Version 3.0\n" << title << "\nASCII\nDATASET " << dataSet << '\n';
    m_out.precision(17);
  }

  /// The point counts of a structured grid.
  VtkWriter& dimensions(std::size_t ni, std::size_t nj, std::size_t nk) {
    m_out << "DIMENSIONS " << ni << ' ' << nj << ' ' << nk << '\n';
    return *this;
  }
  VtkWriter& points(std::size_t count, const std::function<KbVec3d(std::size_t)>& point) {
    m_out << "POINTS " << count << " double\n";
    for (std::size_t n = 0; n < count; ++n) {
      const KbVec3d p = point(n);
      m_out << p.x << ' ' << p.y << ' ' << p.z << '\n';
    }
    return *this;
  }
  VtkWriter& points(const std::vector<KbVec3d>& all) {
    return points(all.size(), [&](std::size_t n) { return all[n]; });
  }
  /// A cell section: keyword POLYGONS, LINES (polygon data) or CELLS (unstructured grid), each
  /// cell as its node ids.
  VtkWriter& cells(const char* keyword, const std::vector<Ids>& all) {
    std::size_t numIds = 0;
    for (const Ids& cell : all) numIds += 1 + cell.size();
    m_out << keyword << ' ' << all.size() << ' ' << numIds << '\n';
    for (const Ids& cell : all) {
      m_out << cell.size();
      for (std::size_t id : cell) m_out << ' ' << id;
      m_out << '\n';
    }
    return *this;
  }
  /// The type code of every cell of an unstructured grid.
  VtkWriter& cellTypes(const std::vector<int>& types) {
    m_out << "CELL_TYPES " << types.size() << '\n';
    for (int t : types) m_out << t << '\n';
    return *this;
  }
  /// A scalar field of count values per point (perCell false) or per cell; type is the legacy
  /// type name (double, int) and value(i) the i-th value. Blanks in the name become underscores,
  /// since the format ends a name at the first blank.
  template <typename Value>
  VtkWriter& scalars(bool perCell, std::size_t count, std::string name, const char* type,
                     const Value& value) {
    const int binding = perCell ? 1 : 0;
    if (binding != m_binding) {
      m_out << (perCell ? "CELL_DATA " : "POINT_DATA ") << count << '\n';
      m_binding = binding;
    }
    std::replace(name.begin(), name.end(), ' ', '_');
    m_out << "SCALARS " << name << ' ' << type << " 1\nLOOKUP_TABLE default\n";
    for (std::size_t i = 0; i < count; ++i) m_out << value(i) << '\n';
    return *this;
  }
  /// Whether everything so far was written.
  bool good() const { return static_cast<bool>(m_out); }

 private:
  std::ofstream m_out;
  int m_binding = -1;
};

/// The node ids of a cell, in local order.
inline std::vector<std::size_t> cellNodes(const KiCell* cell) {
  std::vector<std::size_t> ids(cell->getNumNodes());
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = cell->getNodeIndex(i);
  return ids;
}

/// The node ids of every cell of an explicit topology.
inline std::vector<std::vector<std::size_t>> cellNodes(const KiTopologyExplicitI& topology) {
  std::vector<std::vector<std::size_t>> all(topology.getNumCells());
  for (std::size_t c = 0; c < all.size(); ++c) all[c] = cellNodes(topology.getCell(c));
  return all;
}

/// Legacy VTK polygon data: the surface's nodes, its polygons and a carried field per node (or
/// per cell).
inline bool writeVtk(const std::string& path, const KiSurfaceMeshUnstructured& surface,
                     const KiScalardSetI& field, const char* title = "Gridlux skin",
                     bool perCell = false) {
  const KiSurfaceTopologyExplicitI& cells = surface.getTopology();
  const KiGeometryI& geometry = surface.getGeometry();
  VtkWriter out(path, title, "POLYDATA");
  if (!out.good()) return false;
  out.points(cells.getEndNodeId(), [&](std::size_t n) { return geometry.getCoord(n); })
      .cells("POLYGONS", cellNodes(cells))
      .scalars(perCell, perCell ? cells.getNumCells() : cells.getEndNodeId(), field.getName(),
               "double", [&](std::size_t i) { return field.get(i); });
  return out.good();
}

/// Legacy VTK polygon data holding only line cells, with an optional per-node field.
inline bool writeLinesVtk(const std::string& path, const KiLineMeshUnstructured& lines,
                          const char* title = "Gridlux line skin",
                          const KiScalardSetI* nodeField = nullptr) {
  const KiLineTopologyExplicitI& cells = lines.getTopology();
  const KiGeometryI& geometry = lines.getGeometry();
  VtkWriter out(path, title, "POLYDATA");
  if (!out.good()) return false;
  out.points(cells.getEndNodeId(), [&](std::size_t n) { return geometry.getCoord(n); })
      .cells("LINES", cellNodes(cells));
  if (nodeField != nullptr)
    out.scalars(false, cells.getEndNodeId(), nodeField->getName(), "double",
                [&](std::size_t i) { return nodeField->get(i); });
  return out.good();
}

/// Legacy VTK structured grid: the (ni + 1) x (nj + 1) points of a curvilinear surface, I
/// fastest, and a per-node field.
inline bool writeVtk(const std::string& path, const KiSurfaceMeshCurvilinear& surface,
                     const KiDataSetIj<double>& field, const char* title) {
  const std::size_t ni = surface.getTopology().getNumCellsI() + 1;
  const std::size_t nj = surface.getTopology().getNumCellsJ() + 1;
  VtkWriter out(path, title, "STRUCTURED_GRID");
  if (!out.good()) return false;
  out.dimensions(ni, nj, 1)
      .points(ni * nj,
              [&](std::size_t n) { return surface.getGeometry().getCoord(n % ni, n / ni); })
      .scalars(false, ni * nj, field.getName(), "double",
               [&](std::size_t n) { return field.get(n % ni, n / ni); });
  return out.good();
}

}  // namespace app
