#include "host/register_framework.h"

#include "math/register_math.h"
#include "mesh/register_mesh.h"
#include "scene/register_scene.h"
#include "script/bridge/declaration_check.h"
#include "script/builtins/register_builtins.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kx::host {
namespace {

TEST(RegisterFrameworkTest, EveryDeclarationMatchesItsFunction) {
    script::Registry reg;
    script::registerBuiltins(reg);  // as the player registers them: the built-ins and the scene first
    mesh::registerMesh(reg);
    scene::registerScene(reg, core::AssetReader(), core::Log());
    math::registerMath(reg);
    registerFramework(reg);
    EXPECT_EQ(script::declarationProblems(reg), std::vector<std::string>{});
    for (const char* name :
         {"WRITELN", "SWAPBUFFERS", "KEYPRESSED", "RANDINT", "FORMSETBORDERSTYLE", "SETCAPTION",
          "FORMCLIENTTOSCREEN", "TIMERGETINTERVAL", "CHANGEDISPLAYSETTINGS", "NEARESTOBJAT"}) {
        EXPECT_NE(reg.findFunction(name), nullptr) << name;
    }
    const script::ConstantEntry* escape = reg.findConstant("VK_ESCAPE");
    ASSERT_NE(escape, nullptr);
    EXPECT_EQ(std::get<std::int64_t>(escape->value), 27);
    for (const char* type : {"TSHIFTSTATE", "TMOUSEBUTTON", "TCLOSEACTION"}) {
        EXPECT_NE(reg.findType(type), nullptr) << type;
    }
}

TEST(RegisterFrameworkTest, StandsAloneWithoutTheBuiltIns) {
    script::Registry reg;
    registerFramework(reg);
    EXPECT_EQ(script::declarationProblems(reg), std::vector<std::string>{});
    EXPECT_NE(reg.findRecord("TPOINT"), nullptr);
    EXPECT_NE(reg.findRecord("TRECT"), nullptr);
}

}  // namespace
}  // namespace kx::host
