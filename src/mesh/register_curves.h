// Registers billboards, curves with their animators, and geodesic spheres with the script engine:
// TBillBoard, TEvaluator1D, TEv1DAnimator, TGeoSphere and TEvaluatorSphere. Needs TObj
// (registerScene) and TTriMesh (registerTriMeshes) registered first; the billboard's shader
// parameters name TShader, which the renderer registers.
#pragma once

namespace kx::script {
class Registry;
}

namespace kx::mesh {

void registerCurves(script::Registry& reg);

}  // namespace kx::mesh
