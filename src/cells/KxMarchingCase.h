// One entry of a marching table: a set of flagged nodes and the polygons that separate them from
// the other nodes of a linear volume cell, plus the four cell-type-specific case classes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gridlux/Export.h"

// A polygon list is stored three ways: as triangle strips of local edge numbers (the form the
// tables are written in), as edges in boundary order, and as the node pairs of those edges.
// Polygons are separated by one -1 in each list.
//
// Exported because the kernel classes that own the tables are exported and expose them to
// derived application classes.
class GRIDLUX_API KxMarchingCase {
 public:
  KxMarchingCase(std::uint8_t baseCase, std::uint8_t caseId);
  KxMarchingCase(const KxMarchingCase& other) = default;
  KxMarchingCase& operator=(const KxMarchingCase&) = delete;
  virtual ~KxMarchingCase();

  /// Stores the strips and derives the boundary-order edges and the node pairs from them.
  void setEdgeStripSet(const std::vector<std::int32_t>& strips);

  /// This case turned n times by generator 1, 2 or 3 of the cell type; the caller owns the
  /// result. Null where the cell type has no such generator. n <= 0 gives an unchanged copy.
  virtual KxMarchingCase* getNewRotation1(int n) const = 0;
  virtual KxMarchingCase* getNewRotation2(int n) const = 0;
  virtual KxMarchingCase* getNewRotation3(int n) const = 0;
  /// This case with flagged and unflagged nodes swapped and the polygons reversed; caller owns it.
  virtual KxMarchingCase* getNewComplement() const = 0;
  virtual int getNumNodes() const = 0;
  virtual int getEdgeFirstNode(int e) const = 0;
  virtual int getEdgeSecondNode(int e) const = 0;
  virtual std::uint8_t getComplementCaseId() const = 0;

  std::uint8_t getCaseId() const { return caseId; }
  std::uint8_t getBaseCase() const { return baseCase; }
  const std::vector<std::int32_t>& getEdgeStripSet() const { return edgeStripSet; }
  const std::vector<std::int32_t>& getEdgeFaceSet() const { return edgeFaceSet; }
  const std::vector<std::int32_t>& getNodeFaceSet() const { return nodeFaceSet; }

  /// Boundary order of every polygon of a strip list (s0, s1, s3, s5, ..., then the even
  /// positions falling back to s2).
  static std::vector<std::int32_t> stripsToFaces(const std::vector<std::int32_t>& strips);
  /// Reverses the orientation of every strip: in each polygon, entries 1 and 2, 3 and 4, ... swap.
  static std::vector<std::int32_t> reverseStrips(const std::vector<std::int32_t>& strips);

  /// Positions in a strip of k edges, taken in the polygon's boundary order.
  static std::vector<std::size_t> boundaryOrder(std::size_t k);
  /// Calls f(begin, end) for every polygon [begin, end) of a list separated by -1, in order.
  template <typename F>
  static void forEachPolygon(const std::vector<std::int32_t>& list, F&& f) {
    std::size_t begin = 0;
    for (;;) {
      std::size_t end = begin;
      while (end < list.size() && list[end] != -1) ++end;
      f(begin, end);
      if (end == list.size()) return;
      begin = end + 1;
    }
  }

 protected:
  /// A rotation of the cell as images of its nodes and of its edges.
  struct Generator {
    const int* nodeImage;
    const int* edgeImage;
    std::size_t numEdges;
  };
  static std::int32_t turnEdge(const Generator& g, std::int32_t e);

  /// Turns this case in place n times by g (nothing for n <= 0).
  void rotate(const Generator& g, int n);
  /// Turns this case in place into its complement.
  void complement();
  void rebuildNodeFaceSet();

  template <typename Case>
  static KxMarchingCase* newTurned(const Case& c, const Generator& g, int n) {
    Case* out = new Case(c);
    out->rotate(g, n);
    return out;
  }
  template <typename Case>
  static KxMarchingCase* newComplement(const Case& c) {
    Case* out = new Case(c);
    out->complement();
    return out;
  }

  std::uint8_t caseId;
  std::vector<std::int32_t> edgeStripSet;
  std::uint8_t baseCase;
  std::vector<std::int32_t> edgeFaceSet;
  std::vector<std::int32_t> nodeFaceSet;
};

/// Hexahedron: 8 nodes, 12 edges, three quarter turns.
class GRIDLUX_API KxMarchingHexaCase : public KxMarchingCase {
 public:
  using KxMarchingCase::KxMarchingCase;
  KxMarchingCase* getNewRotation1(int n) const override;
  KxMarchingCase* getNewRotation2(int n) const override;
  KxMarchingCase* getNewRotation3(int n) const override;
  KxMarchingCase* getNewComplement() const override;
  int getNumNodes() const override { return 8; }
  int getEdgeFirstNode(int e) const override;
  int getEdgeSecondNode(int e) const override;
  std::uint8_t getComplementCaseId() const override;
};

/// Tetrahedron: 4 nodes, 6 edges, three third turns about the axes through nodes 0, 1 and 2.
class GRIDLUX_API KxMarchingTetraCase : public KxMarchingCase {
 public:
  using KxMarchingCase::KxMarchingCase;
  KxMarchingCase* getNewRotation1(int n) const override;
  KxMarchingCase* getNewRotation2(int n) const override;
  KxMarchingCase* getNewRotation3(int n) const override;
  KxMarchingCase* getNewComplement() const override;
  int getNumNodes() const override { return 4; }
  int getEdgeFirstNode(int e) const override;
  int getEdgeSecondNode(int e) const override;
  std::uint8_t getComplementCaseId() const override;
};

/// Pyramid: 5 nodes, 8 edges, only the quarter turn about the apex axis.
class GRIDLUX_API KxMarchingPyramidCase : public KxMarchingCase {
 public:
  using KxMarchingCase::KxMarchingCase;
  KxMarchingCase* getNewRotation1(int n) const override;
  KxMarchingCase* getNewRotation2(int n) const override;
  KxMarchingCase* getNewRotation3(int n) const override;
  KxMarchingCase* getNewComplement() const override;
  int getNumNodes() const override { return 5; }
  int getEdgeFirstNode(int e) const override;
  int getEdgeSecondNode(int e) const override;
  std::uint8_t getComplementCaseId() const override;
};

/// Wedge: 6 nodes, 9 edges, the half turn swapping the triangles and the third turn about the axis.
class GRIDLUX_API KxMarchingWedgeCase : public KxMarchingCase {
 public:
  using KxMarchingCase::KxMarchingCase;
  KxMarchingCase* getNewRotation1(int n) const override;
  KxMarchingCase* getNewRotation2(int n) const override;
  KxMarchingCase* getNewRotation3(int n) const override;
  KxMarchingCase* getNewComplement() const override;
  int getNumNodes() const override { return 6; }
  int getEdgeFirstNode(int e) const override;
  int getEdgeSecondNode(int e) const override;
  std::uint8_t getComplementCaseId() const override;
};
