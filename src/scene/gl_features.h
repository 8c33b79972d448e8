// The OpenGL capabilities the scene, mesh and renderer code guard their newer calls with. The
// window detects them at every context creation and hands them down here (these libraries know
// nothing of the window); until then every flag is false and only OpenGL 1.1 is used.
#pragma once

namespace kx::scene {

struct GLFeatures {
    bool gl12 = false;
    bool gl13 = false;
    bool gl14 = false;
    bool gl15 = false;
    bool arbVertexProgram = false;
};

const GLFeatures& glFeatures();
void setGLFeatures(const GLFeatures& features);

}  // namespace kx::scene
