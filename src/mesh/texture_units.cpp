#include "mesh/texture_units.h"

#include "render/gl/texturing_off.h"
#include "scene/applied_state.h"

namespace kx::mesh {

void disableTexturingOnAllUnits() {
    render::gl::disableTexturingDownTo(0);
    // The targets the texture settings switched on are off now, and unit 0 is active: settings
    // applied before must be applied again, not skipped as still in effect.
    scene::AppliedState& cache = scene::appliedState();
    cache.textureSettings.fill(0);
    cache.currentUnit = 0;
}

}  // namespace kx::mesh
