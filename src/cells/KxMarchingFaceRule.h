// One rule for the quadrilateral faces whose flagged nodes lie on a diagonal: the cut edges are
// joined around each flagged corner, so the flagged nodes stay apart on that face.
#pragma once

#include <cstdint>
#include <vector>

class KxMarchingCase;
class KxTabOfMarchingCase;

// Two cells sharing such a face must join its four cut edges the same way, or the isosurface
// has a crack there. Rotating a case keeps its choice but complementing swaps it, so the cases
// derived by complement disagree with their neighbours; they are rebuilt by tracing the rule
// face by face. Every quadrilateral face of the hexahedron, pyramid and wedge follows it, so
// mixed meshes close as well.
class KxMarchingFaceRule {
 public:
  /// The polygons the rule gives for the case's id, as strips: each polygon follows its cut
  /// edges face by face and faces the flagged nodes. Empty for a cell type it does not know.
  static std::vector<std::int32_t> traceStrips(const KxMarchingCase& c);

  /// True when every pair of consecutive edges of the case's polygons is a pair the rule joins.
  static bool followsRule(const KxMarchingCase& c);

  /// Gives every case of the table that joins a diagonal face the other way the traced polygons
  /// (same id, same base case). Returns the number of cases changed.
  static int apply(KxTabOfMarchingCase& table);

  /// Turns polygons in boundary order (separated by -1) into the strips whose boundary order
  /// they are.
  static std::vector<std::int32_t> facesToStrips(const std::vector<std::int32_t>& faces);
};
