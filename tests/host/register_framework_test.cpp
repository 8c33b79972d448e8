#include "host/register_framework.h"

#include "host/subsystems.h"
#include "script/bridge/declaration_check.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kx::host {
namespace {

TEST(RegisterFrameworkTest, EveryDeclarationMatchesItsFunction) {
    script::Registry reg;
    // As the player registers them: the built-ins and the other subsystems first (FONTGETTEXTURE
    // answers the renderer's TTexture2D).
    core::HandleTable handles;
    registerSubsystems(reg, {core::Log(), core::AssetReader(), handles});
    EXPECT_EQ(script::declarationProblems(reg), std::vector<std::string>{});
    for (const char* name :
         {"WRITELN", "SWAPBUFFERS", "KEYPRESSED", "RANDINT", "FORMSETBORDERSTYLE", "SETCAPTION",
          "FORMCLIENTTOSCREEN", "TIMERGETINTERVAL", "CHANGEDISPLAYSETTINGS", "FONTLOAD", "FONTGETTEXTURE", "WRITE",
          "NEARESTOBJAT"}) {
        EXPECT_NE(reg.findFunction(name), nullptr) << name;
    }
    const script::ConstantEntry* escape = reg.findConstant("VK_ESCAPE");
    ASSERT_NE(escape, nullptr);
    EXPECT_EQ(std::get<std::int64_t>(escape->value), 27);
    for (const char* type : {"TSHIFTSTATE", "TMOUSEBUTTON", "TCLOSEACTION"}) {
        EXPECT_NE(reg.findType(type), nullptr) << type;
    }
}

TEST(RegisterFrameworkTest, StandsAloneWithoutTheBuiltInsButForTheFontPictureClass) {
    script::Registry reg;
    registerFramework(reg);
    // The one name it takes from another subsystem is the class of font pictures.
    EXPECT_EQ(script::declarationProblems(reg),
              std::vector<std::string>{"function FONTGETTEXTURE result: unknown type TTEXTURE2D"});
    EXPECT_NE(reg.findRecord("TPOINT"), nullptr);
    EXPECT_NE(reg.findRecord("TRECT"), nullptr);
}

}  // namespace
}  // namespace kx::host
