/*
 * Registers the sound operations twice, bound to a manager and to null, and expects 25 functions
 * and no declaration problems both times, so registering must not depend on a manager.
 */
#include "sound/register_sound.h"

#include "script/bridge/declaration_check.h"
#include "sound/openal_sound_manager.h"

#include <gtest/gtest.h>

namespace kx::sound {
namespace {

TEST(RegisterSound, EveryDeclarationMatchesItsOperationWithOrWithoutAManager) {
    OpenALSoundManager manager{SoundHost{}};
    for (TSoundManager* bound :
         {static_cast<TSoundManager*>(&manager), static_cast<TSoundManager*>(nullptr)}) {
        script::Registry reg;
        registerSound(reg, bound);
        EXPECT_EQ(script::declarationProblems(reg), std::vector<std::string>{});
        EXPECT_EQ(reg.functions().size(), 25u);
    }
}

}  // namespace
}  // namespace kx::sound
