// The framework's script interface: its operations, the window properties and actions, the
// interval timer, the VK_ key codes and the types of the event procedures' parameters.
#pragma once

#include "script/bridge/registry.h"

namespace kx::host {

class TFramework;

// The framework that registered natives act on; null while none exists. Calls made without one
// fail with a script error instead of touching a missing window, so a registry built only for its
// declarations (the compiler, the imports listing) stays safe to run.
TFramework* currentFramework();
void setCurrentFramework(TFramework* framework);

void registerFramework(script::Registry& reg);

}  // namespace kx::host
