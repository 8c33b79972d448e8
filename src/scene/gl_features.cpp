/*
 * Keeps one process-wide set of feature flags, replaced as a whole.
 */
#include "scene/gl_features.h"

namespace kx::scene {

namespace {
GLFeatures current;
}

const GLFeatures& glFeatures() {
    return current;
}

void setGLFeatures(const GLFeatures& features) {
    current = features;
}

}  // namespace kx::scene
