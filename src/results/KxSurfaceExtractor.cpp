// Surface extractor base: the result mesh is built over the input mesh's topology.
#include "results/KxSurfaceExtractor.h"

KxSurfaceExtractor::KxSurfaceExtractor(const KiMeshUnstructuredI& mesh, KiTessellator* tessellator)
    : KxTessellatorExtractor(mesh, tessellator), m_result(mesh.getTopology()) {}

KxSurfaceExtractor::~KxSurfaceExtractor() = default;
