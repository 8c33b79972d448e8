// The applied-state cache lives with TShader below the assets (scene/applied_state.h), because
// scene code empties it too; the assets use it under the renderer's names.
#pragma once

#include "scene/applied_state.h"

namespace kx::render {

using scene::alreadyApplied;
using scene::AppliedState;
using scene::appliedState;
using scene::invalidateShaderUpdate;

}  // namespace kx::render
