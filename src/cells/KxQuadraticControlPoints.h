// Bernstein control points of the quadratic volume cells: a curved cell bulges past the box of its
// nodes, never past the convex hull of its control points.
#pragma once

#include <cstddef>

#include "gridlux/KbVec3.h"
#include "gridlux/KiCell.h"

// The quadratic volume cells of the kernels, by their node and facet counts. A linear cell or a
// polyhedron is none of them: a polyhedron of 4, 5 or 6 facets has at most 4, 6 or 8 vertices.
enum class KxQuadraticVolume : unsigned char {
  None,
  Tetrahedron10,
  Wedge15,
  Wedge18,
  Hexahedron20,
  Hexahedron21,
  Hexahedron27
};

// The kind of a volume cell of numNodes nodes and numFacets facets.
KxQuadraticVolume kxQuadraticVolumeOf(std::size_t numNodes, std::size_t numFacets);
// The kind of cell, whose getNumNodes is numNodes: None unless it is a volume cell whose node
// count is that of a quadratic kind, which alone is asked its getNumFacets.
KxQuadraticVolume kxQuadraticVolumeOf(const KiCell& cell, std::size_t numNodes);

// The most control points a kind has.
constexpr std::size_t kxMaxControlPoints = 27;

// Writes into control the control points of the cell of kind kind whose nodes, in its kernel's
// order, are nodes; returns their count (0 for None). The map of the cell over its reference cell
// is a polynomial in Bernstein form with these coefficients (tensor products of the quadratic
// triangle, tetrahedron and segment bases, nonnegative and summing to 1), so every point of the
// cell is a convex combination of them. The serendipity kinds (20- and 15-node) and the 21-node
// hexahedron map as the 27- and 18-node ones whose face and centre nodes lie where their own
// maps put those points. Control point k belongs to the Bernstein function of a reference point:
// node k's for the tetrahedron; (u, v, w) = (i, j, l) / 2 at k = i + 3 j + 9 l for the
// hexahedra; for the wedges, the triangle point t of (0, 0), (1, 0), (0, 1), (1/2, 0),
// (1/2, 1/2), (0, 1/2) at height w = l / 2 at k = t + 6 l.
std::size_t kxQuadraticControlPoints(KxQuadraticVolume kind, const KbVec3<double>* nodes,
                                     KbVec3<double>* control);
