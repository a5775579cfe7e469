// Observer that an extractor tells before and after it recomputes its result.
#pragma once

#include "gridlux/Export.h"

/// Implemented by the application and handed to KiBaseExtractor::setExtractorCallback.
/// Both operations are called on the thread that runs the extraction, never from inside a
/// parallel loop, with the same three flags: (true, false, false) when only node coordinates were
/// updated, (true, true, false) when the result's cells were rebuilt, (false, false, true) around
/// the mapping of a data set by the extractors that announce mappings (listed below; the others
/// carry their sets without any callback). Nothing is called when nothing changed.
///
/// What the application provides:
/// - Required: beginCallback and endCallback.
/// - Extractors that announce data-set mappings with (false, false, true): every isosurface,
///   isoline, clip-line, plane, sphere and cylinder slice, interpolated logical slice, cell,
///   per-cell to per-node, tessellated surface and line, polyhedral-to-mix, grid-plane slice and
///   streamline extractor; the logical slices of regular, rectilinear and curvilinear meshes; the
///   outlines of unstructured surface meshes and of hexahedron-ijk meshes. The skins, the other
///   outlines and the logical slice of unstructured-ijk meshes carry their sets without any
///   callback.
class GRIDLUX_API KiExtractorCallback {
 public:
  KiExtractorCallback() = default;
  KiExtractorCallback(const KiExtractorCallback&) = default;
  KiExtractorCallback& operator=(const KiExtractorCallback&) = default;
  virtual ~KiExtractorCallback() = default;

  /// Called just before a recomputation.
  virtual void beginCallback(bool geometryChanged, bool topologyChanged, bool dataSetChanged) = 0;
  /// Called just after a recomputation, with the flags given to beginCallback.
  virtual void endCallback(bool geometryChanged, bool topologyChanged, bool dataSetChanged) = 0;
};
