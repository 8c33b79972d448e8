#include "sound/register_sound.h"

#include "script/bridge/declaration_check.h"
#include "sound/sound_manager.h"

#include <gtest/gtest.h>

namespace kx::sound {
namespace {

TEST(RegisterSound, EveryDeclarationMatchesItsMethod) {
    TSoundManager manager{SoundHost{}};
    script::Registry reg;
    registerSound(reg, manager);
    EXPECT_EQ(script::declarationProblems(reg), std::vector<std::string>{});
    EXPECT_EQ(reg.functions().size(), 25u);
}

}  // namespace
}  // namespace kx::sound
