/*
 * Makes the 3D text body available to scripts, with its two constructors, its two methods and its
 * settings as properties. The constructor with arguments and SetDimensions share one parameter
 * list.
 */
#include "scene/register_text.h"

#include "scene/register_field_property.h"
#include "scene/text_body.h"
#include "script/bridge/registry.h"

#include <string>

namespace kx::scene {

void registerText(script::Registry& reg) {
    // Starts at the parenthesis and ends with the semicolon, so putting "constructor Create" or
    // "procedure SetDimensions" in front gives a complete declaration. The order must match the
    // constructor's template types below: a string, five floats, three integers, a string and a
    // bool.
    constexpr const char* kParameters =
        "(Font: string; Deviation, Extrusion, Escapement, Baseline, Weight: Single; "
        "Italic, Underline, Strikeout: Integer; Text: string; Lines: Boolean);";
    auto b = reg.cls<TGLText, TBody>("TGLTEXT");
    b.constructor<>("STANDARD", "constructor Standard;")
        .constructor<std::string, float, float, float, float, float, std::int32_t, std::int32_t, std::int32_t,
                     std::string, bool>("CREATE", std::string("constructor Create") + kParameters)
        .method("SETDIMENSIONS", &TGLText::SetDimensions, std::string("procedure SetDimensions") + kParameters)
        .method("MAKEGLTEXTBODY", &TGLText::MakeGLTextBody, "procedure MakeGLTextBody;");
    // These properties store straight into the fields and call no method of the body, so changing
    // one does not by itself run MakeGLTextBody.
    fieldProperty<&TGLText::Font>(b, "FONT", "property Font: string read write;");
    fieldProperty<&TGLText::Deviation>(b, "DEVIATION", "property Deviation: Single read write;");
    fieldProperty<&TGLText::Extrusion>(b, "EXTRUSION", "property Extrusion: Single read write;");
    fieldProperty<&TGLText::Escapement>(b, "ESCAPEMENT", "property Escapement: Single read write;");
    fieldProperty<&TGLText::Baseline>(b, "BASELINE", "property Baseline: Single read write;");
    fieldProperty<&TGLText::Weight>(b, "WEIGHT", "property Weight: Single read write;");
    fieldProperty<&TGLText::Italic>(b, "ITALIC", "property Italic: Integer read write;");
    fieldProperty<&TGLText::Underline>(b, "UNDERLINE", "property Underline: Integer read write;");
    fieldProperty<&TGLText::Strikeout>(b, "STRIKEOUT", "property Strikeout: Integer read write;");
    fieldProperty<&TGLText::Text>(b, "TEXT", "property Text: string read write;");
    fieldProperty<&TGLText::Lines>(b, "LINES", "property Lines: Boolean read write;");
}

}  // namespace kx::scene
