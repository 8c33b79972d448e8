// Registers joint animation with the script engine: the joint and animation members of TObj
// (added to its class while it registers) and the global functions IKChain, IKSetup, IKCompute
// and kxAnimate. SetJointAnimByFile finds files through `assets` and logs what it cannot load.
#pragma once

#include "core/asset_reader.h"
#include "core/log.h"

namespace kx::script {
class Registry;
template <typename T>
class ClassBuilder;
}  // namespace kx::script

namespace kx::scene {

class TObj;

void registerJointMembers(script::Registry& reg, script::ClassBuilder<TObj>& obj, const core::AssetReader& assets,
                          const core::Log& log);
void registerAnimationFunctions(script::Registry& reg);

}  // namespace kx::scene
