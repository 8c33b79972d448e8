// The renderer's script interface: the shading assets (render and texture settings, materials,
// textures, GPU programs) and the registries' functions.
#include "render/register_render.h"

#include <array>
#include <deque>
#include <string>
#include <type_traits>
#include <utility>

#include "core/byte_stream.h"
#include "math/types.h"
#include "render/asset_registries.h"
#include "render/build_texture_3d.h"
#include "render/dynamic_textures.h"
#include "render/material.h"
#include "render/occlusion.h"
#include "render/program.h"
#include "render/program_environment.h"
#include "render/register_renderer.h"
#include "render/render_settings.h"
#include "render/sky_box.h"
#include "render/static_textures.h"
#include "render/texture.h"
#include "render/texture_factory.h"
#include "render/texture_settings.h"
#include "scene/applied_state.h"
#include "scene/obj.h"
#include "scene/object_registry.h"
#include "scene/register_scene.h"
#include "scene/renderer_state.h"
#include "script/bridge/registry.h"
#include "script/builtins/streams.h"

namespace kx::render {
namespace {

using scene::TShader;
using script::builtins::TStream;

// ---- streams: a shader record written to or read from a script's stream ----------------

void writeShader(TShader* shader, TStream* stream) {
    // The record is first built in memory and handed over in one piece, so if WriteToStream throws
    // halfway, the script's stream has not received a partial record. The call is virtual, which
    // lets this one function serve every class derived from TShader.
    core::ByteWriter out;
    shader->WriteToStream(out);
    scene::writeRecord(stream, out);
}

// Records do not say their length up front: the rest of the stream is parsed, and the stream is
// left just behind the record.
void readShader(TShader* shader, TStream* stream) {
    // Without a stream the call does nothing and the shader keeps its present state.
    if (stream == nullptr) return;
    // The start is remembered because the final position is counted from here and not from
    // wherever the bulk read ends.
    const std::int64_t start = stream->GetPosition();
    const std::int64_t left = stream->GetSize() - start;
    // ReadBuffer takes a 32-bit count, so more than 2^31 - 1 remaining bytes would not survive the
    // cast below. The check looks at everything left in the stream, not at the record alone, and
    // it comes before the shader is touched.
    if (left > 0x7FFFFFFF) throw std::runtime_error("ReadFromStream: stream too large");
    std::string bytes;
    stream->ReadBuffer(bytes, static_cast<std::int32_t>(left));
    core::ByteReader in(bytes, "stream");
    // If parsing throws, the repositioning below is skipped and the shader may already hold the
    // fields read up to that point.
    shader->ReadFromStream(in);
    // Puts the stream just behind the bytes that were consumed, so that several records can be
    // read in a row. With start 100, 900 bytes left and a record of 40 bytes, the next read begins
    // at 140 and not at 1000.
    stream->SetPosition(start + static_cast<std::int64_t>(in.position()));
}

// The base of the shading classes registered below, so it has to come first. The lambdas around
// GetName return by value, which gives the script its own string whatever the C++ getter returns.
// GetName, SetName and the Name property all end in the same two members. The stream methods are
// bound to the free functions above, which translate between a script stream and the byte reader
// and writer.
void registerShader(script::Registry& reg) {
    reg.cls<TShader, core::TObject>("TShader")
        .constructor<>("Create", "constructor Create;")
        .method("GetIdentity", &TShader::GetIdentity, "function GetIdentity: Integer;")
        .method(
            "SetName", [](TShader* s, const std::string& name) { s->SetName(name); },
            "procedure SetName(Name: string);")
        .method(
            "GetName", [](TShader* s) { return s->GetName(); }, "function GetName: string;")
        .property(
            "Name", [](TShader* s) { return s->GetName(); },
            [](TShader* s, const std::string& name) { s->SetName(name); },
            "property Name: string read write;")
        .virtualMethod("Display", &TShader::Display, "procedure Display;")
        .virtualMethod("WriteToStream", writeShader, "procedure WriteToStream(Stream: TStream);")
        .virtualMethod("ReadFromStream", readShader, "procedure ReadFromStream(Stream: TStream);");
}

// ---- render settings ----------------------------------------------------------------------

struct SwitchRow {
    // The part of the script name that follows "Set"; the getter's name is not derived from it.
    const char* name;
    // Spelled out in full because it does not always match: LineSmooth goes with GetLinesmooth,
    // and scripts depend on that exact spelling.
    const char* getter;
    TRenderSettings::Switch which;
    // False where a setter of the same name with other parameters is registered by hand. This
    // applies to PolyStipple, whose SetPolyStipple also takes a mask; its state alone is set
    // through SetPolyStippleState.
    bool plainSetter;
};

// Every on/off setting that is handled by setSwitch and getSwitch. A new row is enough to give
// scripts its getter and, with plainSetter, its setter; the enumerator must exist in
// TRenderSettings::Switch. The 15 rows give 15 getters and 14 setters.
constexpr SwitchRow kSwitches[] = {
    {"DepthWrite", "GetDepthWrite", TRenderSettings::Switch::DepthWrite, true},
    {"Fog", "GetFog", TRenderSettings::Switch::Fog, true},
    {"FragmentProgram", "GetFragmentProgram", TRenderSettings::Switch::FragmentProgram, true},
    {"Lighting", "GetLighting", TRenderSettings::Switch::Lighting, true},
    {"LineSmooth", "GetLinesmooth", TRenderSettings::Switch::LineSmooth, true},
    {"Normalize", "GetNormalize", TRenderSettings::Switch::Normalize, true},
    {"PointSmooth", "GetPointSmooth", TRenderSettings::Switch::PointSmooth, true},
    {"PolySmooth", "GetPolySmooth", TRenderSettings::Switch::PolySmooth, true},
    {"PolyStipple", "GetPolyStipple", TRenderSettings::Switch::PolyStipple, false},
    {"RescaleNormal", "GetRescaleNormal", TRenderSettings::Switch::RescaleNormal, true},
    {"SeparateColor", "GetSeparateColor", TRenderSettings::Switch::SeparateColor, true},
    {"SmoothShading", "GetSmoothShading", TRenderSettings::Switch::SmoothShading, true},
    {"Texturing", "GetTexturing", TRenderSettings::Switch::Texturing, true},
    {"TwoSided", "GetTwoSided", TRenderSettings::Switch::TwoSided, true},
    {"VertexProgram", "GetVertexProgram", TRenderSettings::Switch::VertexProgram, true},
};

// Each registration pairs a C++ member with its script declaration, and the two have to agree in
// parameter order and type: Byte for an unsigned 8-bit value, Integer for a 32-bit one, Single for
// float, Word for an unsigned 16-bit one, and var for a non-const reference. When a C++ signature
// changes, its declaration string has to change with it, since the string is ordinary text to the
// C++ compiler.
void registerRenderSettings(script::Registry& reg) {
    using RS = TRenderSettings;
    // OpenGL's polygon stipple is 32 x 32 bits, which makes 32 rows of 4 bytes, or 128 bytes. The
    // type is registered ahead of the class because the declaration of SetPolyStipple names it.
    reg.type("TPolyStippleMask", "array[0..127] of Byte;");
    // The builder is kept in a variable because the class is filled in three steps: the methods
    // with parameters of their own, the table of switches, and the actions on the whole object.
    auto rs = reg.cls<RS, TShader>("TRenderSettings");
    rs.constructor<>("Create", "constructor Create;")
        .method("SetAlphaTest", &RS::SetAlphaTest,
                "procedure SetAlphaTest(State: Byte; Func: Integer; Ref: Single);")
        .method("GetAlphaTest", &RS::GetAlphaTest,
                "function GetAlphaTest(var Func: Integer; var Ref: Single): Byte;")
        .method("SetBlendFunc", &RS::SetBlendFunc, "procedure SetBlendFunc(State: Byte; Src, Dst: Integer);")
        .method("GetBlendFunc", &RS::GetBlendFunc, "function GetBlendFunc(var Src, Dst: Integer): Byte;")
        .method("SetColor", &RS::SetColor, "procedure SetColor(Flag: Byte; R, G, B, A: Single);")
        .method("GetColor", &RS::GetColor, "function GetColor(var R, G, B, A: Single): Byte;")
        .method("SetColorMask", &RS::SetColorMask, "procedure SetColorMask(Flag, R, G, B, A: Byte);")
        .method("GetColorMask", &RS::GetColorMask, "function GetColorMask(var R, G, B, A: Byte): Byte;")
        .method("SetColorMaterial", &RS::SetColorMaterial,
                "procedure SetColorMaterial(State: Byte; Face, Mode: Integer);")
        .method("GetColorMaterial", &RS::GetColorMaterial,
                "function GetColorMaterial(var Face, Mode: Integer): Byte;")
        .method("SetCullFace", &RS::SetCullFace, "procedure SetCullFace(State: Byte; Mode: Integer);")
        .method("GetCullFace", &RS::GetCullFace, "function GetCullFace(var Mode: Integer): Byte;")
        .method("SetDepthTest", &RS::SetDepthTest, "procedure SetDepthTest(State: Byte; Func: Integer);")
        .method("GetDepthTest", &RS::GetDepthTest, "function GetDepthTest(var Func: Integer): Byte;")
        .method("SetFrontFace", &RS::SetFrontFace, "procedure SetFrontFace(Flag: Byte; Mode: Integer);")
        .method("GetFrontFace", &RS::GetFrontFace, "function GetFrontFace(var Mode: Integer): Byte;")
        .method("SetLineStipple", &RS::SetLineStipple,
                "procedure SetLineStipple(State: Byte; Factor: Integer; Pattern: Word);")
        .method("GetLineStipple", &RS::GetLineStipple,
                "function GetLineStipple(var Factor: Integer; var Pattern: Word): Byte;")
        .method("SetLineWidth", &RS::SetLineWidth, "procedure SetLineWidth(Flag: Byte; Width: Single);")
        .method("GetLineWidth", &RS::GetLineWidth, "function GetLineWidth(var Width: Single): Byte;")
        .method("SetPointParam", &RS::SetPointParam,
                "procedure SetPointParam(Flag: Byte; MinSize, MaxSize, FadeThreshold, A0, A1, A2: Single);")
        .method("GetPointParam", &RS::GetPointParam,
                "function GetPointParam(var MinSize, MaxSize, FadeThreshold, A0, A1, A2: Single): Byte;")
        .method("SetPointSize", &RS::SetPointSize, "procedure SetPointSize(Flag: Byte; Size: Single);")
        .method("GetPointSize", &RS::GetPointSize, "function GetPointSize(var Size: Single): Byte;")
        .method("SetPolyMode", &RS::SetPolyMode, "procedure SetPolyMode(Flag: Byte; Front, Back: Integer);")
        .method("GetPolyMode", &RS::GetPolyMode, "function GetPolyMode(var Front, Back: Integer): Byte;")
        .method("SetPolyStipple", &RS::SetPolyStipple,
                "procedure SetPolyStipple(State: Byte; const Mask: TPolyStippleMask);")
        .method("SetPolyStippleState", &RS::SetPolyStippleState,
                "procedure SetPolyStippleState(State: Byte);")
        .method(
            "SetPolyStippleMask",
            [](RS* s, std::int32_t r0, std::int32_t r1, std::int32_t r2, std::int32_t r3, std::int32_t r4,
               std::int32_t r5, std::int32_t r6, std::int32_t r7, std::int32_t r8, std::int32_t r9,
               std::int32_t r10, std::int32_t r11, std::int32_t r12, std::int32_t r13, std::int32_t r14,
               std::int32_t r15, std::int32_t r16, std::int32_t r17, std::int32_t r18, std::int32_t r19,
               std::int32_t r20, std::int32_t r21, std::int32_t r22, std::int32_t r23, std::int32_t r24,
               std::int32_t r25, std::int32_t r26, std::int32_t r27, std::int32_t r28, std::int32_t r29,
               std::int32_t r30, std::int32_t r31) {
                // Takes the mask as 32 integers, one for each pattern row of 32 pixels, so a
                // script can write it out in a call without filling an array. The parameters go
                // into the list in the order R0 to R31; a swapped pair would swap two rows of the
                // pattern.
                s->SetPolyStippleMask({r0,  r1,  r2,  r3,  r4,  r5,  r6,  r7,  r8,  r9,  r10,
                                       r11, r12, r13, r14, r15, r16, r17, r18, r19, r20, r21,
                                       r22, r23, r24, r25, r26, r27, r28, r29, r30, r31});
            },
            "procedure SetPolyStippleMask(R0, R1, R2, R3, R4, R5, R6, R7, R8, R9, R10, R11, R12, R13, R14, "
            "R15, R16, R17, R18, R19, R20, R21, R22, R23, R24, R25, R26, R27, R28, R29, R30, R31: Integer);")
        .method("SetStencilTest", &RS::SetStencilTest,
                "procedure SetStencilTest(State: Byte; Func, Ref, Mask, SFail, DPFail, DPPass: Integer);")
        .method("GetStencilTest", &RS::GetStencilTest,
                "function GetStencilTest(var Func, Ref, Mask, SFail, DPFail, DPPass: Integer): Byte;");
    // Turns each row into methods. The LineSmooth row, for example, gives "procedure
    // SetLineSmooth(State: Byte);" and "function GetLinesmooth: Byte;".
    for (const SwitchRow& row : kSwitches) {
        // The closures outlive this loop, so they capture a copy of the enumerator and not a
        // reference to the loop variable.
        const RS::Switch which = row.which;
        // Skipped for PolyStipple, so that the two-parameter SetPolyStipple registered above
        // remains the only method of that name.
        if (row.plainSetter)
            rs.method(
                std::string("Set") + row.name,
                [which](RS* s, std::uint8_t state) { s->setSwitch(which, state); },
                std::string("procedure Set") + row.name + "(State: Byte);");
        // Registered for every row, with or without a plain setter, so the state of PolyStipple
        // can be queried like the others.
        rs.method(
            row.getter, [which](RS* s) { return s->getSwitch(which); },
            std::string("function ") + row.getter + ": Byte;");
    }
    // These act on the settings as a whole and take no part in the switch table. CopyTo accepts
    // only another TRenderSettings, unlike the CopyTo of textures, which is declared on their
    // common base class.
    rs.method("InitRenderSettings", &RS::InitRenderSettings, "procedure InitRenderSettings;")
        .method("DoNotIgnore", &RS::DoNotIgnore, "procedure DoNotIgnore;")
        .method("ReadGLRendersettings", &RS::ReadGLRendersettings, "procedure ReadGLRendersettings;")
        .method("Compile", &RS::Compile, "procedure Compile;")
        .method("CopyTo", &RS::CopyTo, "procedure CopyTo(Dest: TRenderSettings);");
}

// ---- texture settings ---------------------------------------------------------------------

void registerTextureSettings(script::Registry& reg) {
    using TS = TTextureSettings;
    // Built like the render settings: fixed members are chained directly, while families of
    // methods that differ only in a target, a number or a coordinate come from loops. In those
    // loops the name and the declaration string are put together from the same pieces, so they
    // can't drift apart.
    auto ts = reg.cls<TS, TShader>("TTextureSettings");
    ts.constructor<>("Create", "constructor Create;")
        .method("SetTexActive", &TS::SetTexActive, "procedure SetTexActive(Flag: Boolean; AUnit: Integer);")
        .method("GetTexActive", &TS::GetTexActive, "function GetTexActive(var AUnit: Integer): Boolean;");
    // Script name and enumerator side by side. They differ for the cube map, which scripts call
    // TextureCubemap and the enumeration calls Cubemap. The array is local to this function, so
    // nothing registered may keep a reference into it.
    constexpr std::pair<const char*, TS::Target> kTargets[] = {{"Texture1D", TS::Target::Texture1D},
                                                               {"Texture2D", TS::Target::Texture2D},
                                                               {"Texture3D", TS::Target::Texture3D},
                                                               {"TextureCubemap", TS::Target::Cubemap}};
    for (const auto& [name, target] : kTargets) {
        // A plain copy, because target is a structured binding, which lambdas cannot capture
        // before C++20. Capturing the copy by value also keeps the closure independent of the
        // local table.
        const TS::Target which = target;
        ts.method(
            std::string("Set") + name, [which](TS* s, std::uint8_t state) { s->setTarget(which, state); },
            std::string("procedure Set") + name + "(State: Byte);");
        ts.method(
            std::string("Get") + name, [which](TS* s) { return s->getTarget(which); },
            std::string("function Get") + name + ": Byte;");
    }
    // The settings that exist once per object. The combine mode and scale each take an RGB and an
    // alpha value together, while the sources and operands are split by number in the loop below.
    ts.method("SetTexEnv", &TS::SetTexEnv,
              "procedure SetTexEnv(Flag: Byte; Mode: Integer; R, G, B, A: Single);")
        .method("GetTexEnv", &TS::GetTexEnv,
                "function GetTexEnv(var Mode: Integer; var R, G, B, A: Single): Byte;")
        .method("SetTexEnvCombineMode", &TS::SetTexEnvCombineMode,
                "procedure SetTexEnvCombineMode(RGB, Alpha: Integer);")
        .method("GetTexEnvCombineMode", &TS::GetTexEnvCombineMode,
                "function GetTexEnvCombineMode(var RGB, Alpha: Integer): Byte;")
        .method("SetTexEnvCombineScale", &TS::SetTexEnvCombineScale,
                "procedure SetTexEnvCombineScale(RGB, Alpha: Integer);")
        .method("GetTexEnvCombineScale", &TS::GetTexEnvCombineScale,
                "function GetTexEnvCombineScale(var RGB, Alpha: Integer): Byte;");
    // OpenGL's combine mode has up to three arguments, numbered 0 to 2. The loop gives
    // SetTexEnvCombine0 to SetTexEnvCombine2 and the matching getters, each closure holding its
    // own number.
    for (std::size_t index = 0; index < 3; ++index) {
        const std::string suffix = std::to_string(index);
        ts.method(
            "SetTexEnvCombine" + suffix,
            [index](TS* s, std::int32_t sourceRgb, std::int32_t operandRgb, std::int32_t sourceAlpha,
                    std::int32_t operandAlpha) {
                // The braces fill CombineSource by position, so this order has to follow the order
                // of its members. All four values are 32-bit integers, so the compiler would not
                // notice a swap.
                s->setCombineSource(index, {sourceRgb, operandRgb, sourceAlpha, operandAlpha});
            },
            "procedure SetTexEnvCombine" + suffix +
                "(SourceRGB, OperandRGB, SourceAlpha, OperandAlpha: Integer);");
        ts.method(
            "GetTexEnvCombine" + suffix,
            [index](TS* s, std::int32_t& sourceRgb, std::int32_t& operandRgb, std::int32_t& sourceAlpha,
                    std::int32_t& operandAlpha) {
                // Value-initialised, so the script's variables receive zeros and not stray memory
                // if the call leaves the structure unfilled.
                CombineSource source{};
                // The flag says whether the setting is in force and becomes the function's result;
                // the four values travel back through the var parameters whatever the flag is.
                const std::uint8_t flag = s->getCombineSource(index, source);
                sourceRgb = source.sourceRgb, operandRgb = source.operandRgb;
                sourceAlpha = source.sourceAlpha, operandAlpha = source.operandAlpha;
                return flag;
            },
            "function GetTexEnvCombine" + suffix +
                "(var SourceRGB, OperandRGB, SourceAlpha, OperandAlpha: Integer): Byte;");
    }
    // The position in this array is the coordinate number passed to setTexGen and getTexGen, so
    // the order S, T, R, Q must not change.
    constexpr const char* kCoordinates[] = {"S", "T", "R", "Q"};
    for (std::size_t coordinate = 0; coordinate < 4; ++coordinate) {
        // Used for both methods: coordinate 2, for instance, gives "TexGenR" and so SetTexGenR and
        // GetTexGenR.
        const std::string name = std::string("TexGen") + kCoordinates[coordinate];
        ts.method(
            "Set" + name,
            [coordinate](TS* s, std::uint8_t state, std::int32_t mode, float a, float b, float c, float d) {
                // Script declarations list the plane as four separate numbers A to D; here they
                // become the array that the C++ side takes, A first.
                s->setTexGen(coordinate, state, mode, {a, b, c, d});
            },
            "procedure Set" + name + "(State: Byte; Mode: Integer; A, B, C, D: Single);");
        ts.method(
            "Get" + name,
            [coordinate](TS* s, std::int32_t& mode, float& a, float& b, float& c, float& d) {
                // Starts at zero, so A to D are defined even if getTexGen does not fill the plane.
                // The mode is passed straight through as a reference and has no such default here.
                std::array<float, 4> plane{};
                const std::uint8_t state = s->getTexGen(coordinate, mode, plane);
                // Undoes the packing of the setter, element by element, so a plane that was set
                // comes back with A to D in their places.
                a = plane[0], b = plane[1], c = plane[2], d = plane[3];
                return state;
            },
            "function Get" + name + "(var Mode: Integer; var A, B, C, D: Single): Byte;");
    }
    ts.method(
          "SetTexMatrix",
          [](TS* s, bool flag, float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
             float m8, float m9, float m10, float m11, float m12, float m13, float m14, float m15) {
              // The sixteen numbers keep their order, M0 at index 0 and M15 at index 15. In
              // OpenGL's column-major layout M12, M13 and M14 are the translation, the same places
              // that picking.cpp reads from a TMat4f.
              s->SetTexMatrix(flag, {m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15});
          },
          "procedure SetTexMatrix(Flag: Boolean; M0, M1, M2, M3, M4, M5, M6, M7, M8, M9, M10, M11, M12, M13, "
          "M14, M15: Single);")
        .method(
            "GetTexMatrix",
            [](TS* s, math::TMat4f& matrix) {
                // The settings hold the matrix as a std::array while scripts use TMat4f, hence the
                // detour through a local.
                std::array<float, 16> m{};
                const bool flag = s->GetTexMatrix(m);
                // Copies index for index without transposing, so what SetTexMatrix was given comes
                // back unchanged. The script's matrix is overwritten even when the returned flag
                // is false.
                std::copy(m.begin(), m.end(), matrix.m);
                return flag;
            },
            "function GetTexMatrix(var Matrix: TMat4f): Boolean;")
        .method("SetTexReflect", &TS::SetTexReflect, "procedure SetTexReflect(State: Byte);")
        .method("GetTexReflect", &TS::GetTexReflect, "function GetTexReflect: Byte;")
        .method("InitTextureSettings", &TS::InitTextureSettings, "procedure InitTextureSettings;")
        .method("DoNotIgnore", &TS::DoNotIgnore, "procedure DoNotIgnore;")
        .method("ReadGLTextureSettings", &TS::ReadGLTextureSettings, "procedure ReadGLTextureSettings;")
        .method("Compile", &TS::Compile, "procedure Compile;")
        .method("CopyTo", &TS::CopyTo, "procedure CopyTo(Dest: TTextureSettings);");
}

// ---- materials ----------------------------------------------------------------------------

void registerMaterial(script::Registry& reg) {
    // The record text describes the memory of the C++ structure, so fields, order and sizes must
    // match ShininessRecord. Change is a 32-bit Cardinal inside the records, although the setters
    // and the Get...Change functions pass it as a Byte. Both record types are registered before
    // the class because its declarations name them.
    reg.record<ShininessRecord>("TMaterialShininess", "record Change: Cardinal; Value: Single; end;");
    // The script sees four separate fields R, G, B, A where the C++ side has one array of four
    // floats; both take up the same 16 bytes.
    reg.record<ColorRecord>("TMaterialColor", "record Change: Cardinal; R, G, B, A: Single; end;");
    auto material = reg.cls<TMaterial, TShader>("TMaterial");
    // Shininess is a single number and so is registered by hand, in the same pattern the colours
    // follow below: the whole record, the value alone and the change flag alone.
    material.constructor<>("Create", "constructor Create;")
        .method("SetFace", &TMaterial::SetFace, "procedure SetFace(Face: Integer);")
        .method("GetFace", &TMaterial::GetFace, "function GetFace: Integer;")
        .method("SetShininess", &TMaterial::SetShininess,
                "procedure SetShininess(Change: Byte; Value: Single);")
        .method(
            "GetShininess", [](TMaterial* m, ShininessRecord& record) { record = m->GetShininess(); },
            "procedure GetShininess(var Rec: TMaterialShininess);")
        .method("GetShininessValue", &TMaterial::GetShininessValue, "function GetShininessValue: Single;")
        .method("GetShininessChange", &TMaterial::GetShininessChange, "function GetShininessChange: Byte;");
    // One row per colour of an OpenGL material. Each row yields four methods; Ambient gives
    // SetAmbient, GetAmbient, GetAmbientColor and GetAmbientChange.
    constexpr std::pair<const char*, TMaterial::Color> kColors[] = {{"Ambient", TMaterial::Color::Ambient},
                                                                    {"Diffuse", TMaterial::Color::Diffuse},
                                                                    {"Specular", TMaterial::Color::Specular},
                                                                    {"Emission", TMaterial::Color::Emission}};
    for (const auto& [name, color] : kColors) {
        // As with the texture targets, the binding is copied into a variable that the lambdas may
        // capture by value.
        const TMaterial::Color which = color;
        // A std::string is needed for the joins below, because "Set" + name would try to add two
        // character pointers.
        const std::string n = name;
        material
            .method(
                "Set" + n,
                [which](TMaterial* m, std::uint8_t change, float r, float g, float b, float a) {
                    // The four components are grouped into one value for setColor, and the change
                    // flag goes along with them, so one script call replaces both.
                    m->setColor(which, change, {r, g, b, a});
                },
                "procedure Set" + n + "(Change: Byte; R, G, B, A: Single);")
            .method(
                "Get" + n,
                [which](TMaterial* m, ColorRecord& record) {
                    // Hands over the flag and the colour together, flag first, as the record text
                    // declares them.
                    record = {m->color(which).change, m->color(which).value};
                },
                "procedure Get" + n + "(var Rec: TMaterialColor);")
            .method(
                "Get" + n + "Color",
                [which](TMaterial* m, math::TColor4f& out) {
                    // The same colour without its flag, repacked into the general TColor4f, so a
                    // script can pass it on wherever a colour is expected.
                    const Rgba& v = m->color(which).value;
                    out = {v[0], v[1], v[2], v[3]};
                },
                "procedure Get" + n + "Color(var Color: TColor4f);")
            .method(
                "Get" + n + "Change", [which](TMaterial* m) { return m->color(which).change; },
                "function Get" + n + "Change: Byte;");
    }
    material.method("Compile", &TMaterial::Compile, "procedure Compile;")
        .method("InitMaterial", &TMaterial::InitMaterial, "procedure InitMaterial;")
        .method("CopyTo", &TMaterial::CopyTo, "procedure CopyTo(Dest: TMaterial);");
}

// ---- textures -----------------------------------------------------------------------------

void registerTextureBase(script::Registry& reg) {
    // What the texture kinds have in common. Filters and components are registered only here and
    // reach the kinds through inheritance, which is why this must run before registerTextureKinds.
    // Compile and CopyTo are registered as virtual methods, as they are meant to act according to
    // the actual kind of texture. CopyTo is declared with a plain TTexture, so the declaration
    // does not rule out a destination of another kind.
    reg.cls<TTexture, TShader>("TTexture")
        .constructor<>("Create", "constructor Create;")
        .method("GetMinFilter", &TTexture::GetMinFilter, "function GetMinFilter: Integer;")
        .method("GetMagFilter", &TTexture::GetMagFilter, "function GetMagFilter: Integer;")
        .method("GetComponents", &TTexture::GetComponents, "function GetComponents: Integer;")
        .method("SetMinFilter", &TTexture::SetMinFilter, "procedure SetMinFilter(Value: Integer);")
        .method("SetMagFilter", &TTexture::SetMagFilter, "procedure SetMagFilter(Value: Integer);")
        .method("SetComponents", &TTexture::SetComponents, "procedure SetComponents(Value: Integer);")
        .virtualMethod("Compile", &TTexture::Compile, "procedure Compile;")
        .virtualMethod("CopyTo", &TTexture::CopyTo, "procedure CopyTo(Dest: TTexture);");
}

// Names of the wrap directions by axis number. There are three, so a wrapCount above 3 would read
// past the end; the calls below pass at most 3.
constexpr const char* kAxes[3] = {"S", "T", "R"};

// Wraps, border colour: the same members on every kind that has them.
template <typename T, typename Builder>
void registerWrapsAndBorder(Builder& builder, int wrapCount) {
    // A count of 1 registers only GetWrapS and SetWrapS, 2 adds the T pair and 3 the R pair. A
    // script therefore can't ask a one-dimensional texture for a direction it does not have.
    for (int axis = 0; axis < wrapCount; ++axis) {
        const std::string name = std::string("Wrap") + kAxes[axis];
        // The axis is captured by value; by reference, the closures would refer to a loop variable
        // that is gone when a script calls them.
        builder.method(
            "Get" + name, [axis](T* t) { return t->wrap(axis); }, "function Get" + name + ": Integer;");
        builder.method(
            "Set" + name, [axis](T* t, std::int32_t mode) { t->setWrap(axis, mode); },
            "procedure Set" + name + "(Mode: Integer);");
    }
    builder
        .method(
            "GetBorderColor",
            [](T* t) {
                // The stored colour is read by index and rebuilt as TColor4f, the type named in
                // the declaration. The setter needs no such step, as it already takes four plain
                // numbers.
                const auto& c = t->borderColor();
                return math::TColor4f{c[0], c[1], c[2], c[3]};
            },
            "function GetBorderColor: TColor4f;")
        .method("SetBorderColor", &T::SetBorderColor, "procedure SetBorderColor(R, G, B, A: Single);");
}

// A static kind with its slot record class: Get<Slot>(Index) and Set<Slot>(Index, Record).
template <typename T, typename Record>
void registerStaticKind(script::Registry& reg, const char* name, const char* slotName,
                        const char* recordName) {
    // One template serves the four static kinds; only the names and the record class differ. With
    // the slot name "Image" the methods are GetImage(Index) and SetImage(Index, Rec). As
    // pixel_records.h states, a slot keeps its own copy, so the record passed in remains separate
    // from the texture.
    auto builder = reg.cls<T, TTexture>(name);
    // The word template is required here: the builder's type depends on T, and without it the
    // compiler would not take constructor as a member template.
    builder.template constructor<>("Create", "constructor Create;")
        .method(
            std::string("Get") + slotName, [](T* t, std::int32_t index) { return t->slot(index); },
            std::string("function Get") + slotName + "(Index: Integer): " + recordName + ";")
        .method(
            std::string("Set") + slotName,
            [](T* t, std::int32_t index, Record* record) { t->setSlot(index, record); },
            std::string("procedure Set") + slotName + "(Index: Integer; Rec: " + recordName + ");");
    // The number of wrap directions comes from the record class: 1 for a line, 2 for an image, 3
    // for a box or a cube.
    registerWrapsAndBorder<T>(builder, Record::kWraps);
    // Resolved at compile time, so the method exists only for the cube map kind and the other
    // instantiations do not contain the call at all.
    if constexpr (std::is_same_v<T, TTextureCubemap>)
        builder.method("DisplaySkyBox", &TTextureCubemap::DisplaySkyBox,
                       "procedure DisplaySkyBox(Size: Single);");
}

// Scripts create records by size and get zeroed pixels. The null setter makes each size property
// read-only, which matters because the pixel vector is allocated to fit the size and would no
// longer match after a change. A size that is negative or needs more than 1 GiB raises
// std::length_error from the constructor.
void registerPixelRecords(script::Registry& reg) {
    reg.cls<TTexLine, core::TObject>("TTexLine")
        .constructor<std::int32_t>("Create", "constructor Create(Width: Integer);")
        .property("Width", &TTexLine::GetWidth, nullptr, "property Width: Integer read;");
    reg.cls<TTexImage, core::TObject>("TTexImage")
        .constructor<std::int32_t, std::int32_t>("Create", "constructor Create(Width, Height: Integer);")
        .property("Width", &TTexImage::GetWidth, nullptr, "property Width: Integer read;")
        .property("Height", &TTexImage::GetHeight, nullptr, "property Height: Integer read;");
    // Width x height x depth x 4 bytes counts against the limit: 1024 x 1024 x 256 is exactly 2^30
    // and is accepted, while a depth of 257 is refused.
    reg.cls<TTexBox, core::TObject>("TTexBox")
        .constructor<std::int32_t, std::int32_t, std::int32_t>(
            "Create", "constructor Create(Width, Height, Depth: Integer);")
        .property("Width", &TTexBox::GetWidth, nullptr, "property Width: Integer read;")
        .property("Height", &TTexBox::GetHeight, nullptr, "property Height: Integer read;")
        .property("Depth", &TTexBox::GetDepth, nullptr, "property Depth: Integer read;");
    reg.cls<TTexCube, core::TObject>("TTexCube")
        .constructor<std::int32_t>("Create", "constructor Create(Size: Integer);")
        .property("Size", &TTexCube::GetSize, nullptr, "property Size: Integer read;");
}

template <typename T>
void registerDynamicKind(script::Registry& reg, const char* name, int wrapCount) {
    // Shared by the two textures whose camera is described by a view: matrix, field of view,
    // aspect ratio and the near and far distances. The getters read that structure directly, while
    // each change goes through a setter of the texture itself, so the texture is told of every
    // change a script makes.
    auto builder = reg.cls<T, TTexture>(name);
    builder.template constructor<>("Create", "constructor Create;")
        .method(
            "GetMatrix", [](T* t, math::TMat4f& m) { m = t->view().matrix; },
            "procedure GetMatrix(var M: TMat4f);")
        .method(
            "SetMatrix", [](T* t, const math::TMat4f& m) { t->SetMatrix(m); },
            "procedure SetMatrix(const M: TMat4f);")
        .method(
            "SetMatrixCoeff",
            [](T* t, float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8,
               float m9, float m10, float m11, float m12, float m13, float m14, float m15) {
                // The outer braces build the TMat4f and the inner ones its array of sixteen
                // floats. Both script forms, the matrix and the sixteen coefficients, end in the
                // same SetMatrix, so they have the same effect.
                t->SetMatrix({{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15}});
            },
            "procedure SetMatrixCoeff(M0, M1, M2, M3, M4, M5, M6, M7, M8, M9, M10, M11, M12, M13, M14, M15: "
            "Single);")
        .method(
            "GetFoV", [](T* t) { return t->view().fov; }, "function GetFoV: Double;")
        .method("SetFoV", &T::SetFoV, "procedure SetFoV(Value: Double);")
        .method(
            "GetAspRat", [](T* t) { return t->view().aspRat; }, "function GetAspRat: Double;")
        .method("SetAspRat", &T::SetAspRat, "procedure SetAspRat(Value: Double);")
        .method(
            "GetNearZ", [](T* t) { return t->view().nearZ; }, "function GetNearZ: Double;")
        .method("SetNearZ", &T::SetNearZ, "procedure SetNearZ(Value: Double);")
        .method(
            "GetFarZ", [](T* t) { return t->view().farZ; }, "function GetFarZ: Double;")
        .method("SetFarZ", &T::SetFarZ, "procedure SetFarZ(Value: Double);");
    // Lets a script tie the texture to a scene object and ask for it again.
    builder.method("Bind", &T::Bind, "procedure Bind(Obj: TObj);")
        .method("GetBoundObj", &T::GetBoundObj, "function GetBoundObj: TObj;");
    // The count is a parameter here because, unlike the static kinds, this template has no record
    // class to take it from.
    registerWrapsAndBorder<T>(builder, wrapCount);
    // The sizes differ in number: the flat texture has a width and a height, the cube map a single
    // side. Any T other than TDynamicTexture2D lands in the else branch, so a third dynamic kind
    // would need a branch of its own.
    if constexpr (std::is_same_v<T, TDynamicTexture2D>) {
        builder.method("Rescale", &TDynamicTexture2D::Rescale, "procedure Rescale(Width, Height: Integer);")
            .method("GetWidth", &TDynamicTexture2D::GetWidth, "function GetWidth: Integer;")
            .method("GetHeight", &TDynamicTexture2D::GetHeight, "function GetHeight: Integer;");
    } else {
        // Rescale carries the same script name as in the flat texture but takes one number, so
        // that all six faces stay square and of equal size.
        builder.method("Rescale", &TDynamicTextureCubemap::Rescale, "procedure Rescale(Side: Integer);")
            .method("GetSide", &TDynamicTextureCubemap::GetSide, "function GetSide: Integer;")
            .method("DisplaySkyBox", &TDynamicTextureCubemap::DisplaySkyBox,
                    "procedure DisplaySkyBox(Size: Single);");
    }
}

// The pixel records come first because the slot methods of the static kinds name them in their
// declarations. TTexture itself must already be registered, since every texture kind here gives it
// as its parent.
void registerTextureKinds(script::Registry& reg) {
    registerPixelRecords(reg);
    registerStaticKind<TTexture1D, TTexLine>(reg, "TTexture1D", "Line", "TTexLine");
    registerStaticKind<TTexture2D, TTexImage>(reg, "TTexture2D", "Image", "TTexImage");
    registerStaticKind<TTexture3D, TTexBox>(reg, "TTexture3D", "Box", "TTexBox");
    registerStaticKind<TTextureCubemap, TTexCube>(reg, "TTextureCubemap", "Cubemap", "TTexCube");
    // The last argument is the number of wrap directions: S and T for the flat texture, S, T and R
    // for the cube map, the same as for their static counterparts.
    registerDynamicKind<TDynamicTexture2D>(reg, "TDynamicTexture2D", 2);
    registerDynamicKind<TDynamicTextureCubemap>(reg, "TDynamicTextureCubemap", 3);
    // Adds only a constructor; everything else a script can do with it comes from TTexture and
    // TShader.
    reg.cls<TTextureDefault, TTexture>("TTextureDefault").constructor<>("Create", "constructor Create;");
}

// The loading functions are members bound to one factory, while a script sees them as ordinary
// functions without an object. Only the factory's address is handed over, so the factory must stay
// alive and in place for as long as scripts can call them. BuildTexture3D and the last two entries
// need no factory and are registered as free functions.
void registerTextureFunctions(script::Registry& reg, const TextureFactory& factory) {
    using F = TextureFactory;
    reg.method("NewTexture1D", &F::NewTexture1D, &factory,
               "function NewTexture1D(FileName: string; Components: Integer): TTexture1D;")
        .method("NewTexture2D", &F::NewTexture2D, &factory,
                "function NewTexture2D(FileName: string; Components: Integer): TTexture2D;")
        .method("NewTexture3D", &F::NewTexture3D, &factory,
                "function NewTexture3D(FileName: string; Components: Integer): TTexture3D;")
        .method("NewTextureCubemap", &F::NewTextureCubemap, &factory,
                "function NewTextureCubemap(FileName: string; Components: Integer): TTextureCubemap;")
        .method("NewTextureCubemapFromTGAs", &F::NewTextureCubemapFromTGAs, &factory,
                "function NewTextureCubemapFromTGAs(File1, File2, File3, File4, File5, File6: string; "
                "Components: Integer): TTextureCubemap;")
        .method("NewDynamicTexture2D", &F::NewDynamicTexture2D, &factory,
                "function NewDynamicTexture2D(Width, Height, Components: Integer): TDynamicTexture2D;")
        .method("NewDynamicTextureCubeMap", &F::NewDynamicTextureCubeMap, &factory,
                "function NewDynamicTextureCubeMap(Size, Components: Integer): TDynamicTextureCubemap;")
        .method("NewTextureDefault", &F::NewTextureDefault, &factory,
                "function NewTextureDefault: TTextureDefault;")
        .function(
            "BuildTexture3D", BuildTexture3D,
            "function BuildTexture3D(Obj: TObj; Width, Height, Depth, Components: Integer): TTexture3D;")
        .function("UpdateDynamicTextures", UpdateDynamicTextures, "procedure UpdateDynamicTextures;")
        .function("kxSetSkyBoxTexture", setSkyBoxTexture, "procedure kxSetSkyBoxTexture(Texture: TTexture);");
}

// ---- GPU programs ------------------------------------------------------------------------

// What GetProgramMatrix copies into the script's record; the bound object is its result, since
// host records hold plain data only.
struct ScriptProgramMatrix {
    // Must stay ahead of index, in the order of the TProgramMatrix record text below.
    math::TMat4f matrix;
    std::int32_t index;
};

// Null is returned in two cases: the position is outside the table, and then entry is untouched,
// or the entry has no bound object, and then entry has been filled. A script that walks the table
// should therefore not take nil for its end.
scene::TObj* getProgramMatrix(std::int32_t position, ScriptProgramMatrix& entry) {
    ProgramMatrixEntry found;
    if (!GetProgramMatrix(position, found)) return nullptr;
    // Copies matrix and index only; the object pointer leaves through the result. The matrix of a
    // bound object is the one from the last upload, or the one stored before if none has happened
    // since the binding.
    entry = {found.matrix, found.index};
    return found.object;
}

// The registry takes over the new program through the unique_ptr, and the script receives only a
// plain pointer. The downcast relies on addVertexProgram returning the very object it was given,
// which was created here as a TVertexProgram.
TVertexProgram* NewVertexProgram() {
    return static_cast<TVertexProgram*>(addVertexProgram(std::make_unique<TVertexProgram>()));
}
// Same hand-over as for vertex programs, but into the separate registry of fragment programs.
TFragmentProgram* NewFragmentProgram() {
    return static_cast<TFragmentProgram*>(addFragmentProgram(std::make_unique<TFragmentProgram>()));
}
// The parameter type keeps the two families apart: a fragment program can't be passed to the
// vertex registry by mistake. The result is that of the registry, unchanged.
bool RemoveVertexProgram(TVertexProgram* program) {
    return removeVertexProgram(program);
}
bool RemoveFragmentProgram(TFragmentProgram* program) {
    return removeFragmentProgram(program);
}
// The index refers to the vertex program registry alone, so a fragment program may well have the
// same number in its own.
std::int32_t GetVertexProgramIndex(TVertexProgram* program) {
    return assetRegistries().vertexPrograms.indexOf(program);
}
std::int32_t GetFragmentProgramIndex(TFragmentProgram* program) {
    return assetRegistries().fragmentPrograms.indexOf(program);
}

void registerPrograms(script::Registry& reg) {
    // ProgramParameter can be shared with scripts as it stands, because it holds only four floats
    // and an integer. The text has to follow its order, value first and index second.
    reg.record<ProgramParameter>("TProgramParam", "record Value: TVec4f; Index: Integer; end;");
    reg.record<ScriptProgramMatrix>("TProgramMatrix", "record Matrix: TMat4f; Index: Integer; end;");
    using P = TProgram;
    // Registered before its two derived classes, which name it as their parent. GetProgramString
    // goes through a lambda that returns a copy, because the C++ getter returns a reference to the
    // program's own text. SetProgramString also compiles, so a script needs no separate Compile
    // after changing the text.
    reg.cls<P, TShader>("TProgram")
        .constructor<>("Create", "constructor Create;")
        .virtualMethod("Compile", &P::Compile, "procedure Compile;")
        .method(
            "GetProgramString", [](P* p) { return p->GetProgramString(); }, "function GetProgramString: string;")
        .method("SetProgramString", &P::SetProgramString, "procedure SetProgramString(Text: string);")
        .method("UpdateParams", &P::UpdateParams, "procedure UpdateParams;")
        .method("GetParamNum", &P::GetParamNum, "function GetParamNum: Integer;")
        .method("SetParam", &P::SetParam, "procedure SetParam(Index: Integer; X, Y, Z, W: Single);")
        .method("SetParamv", &P::SetParamv, "procedure SetParamv(Index: Integer; const V: TVec4f);")
        .method("GetParam", &P::GetParam, "procedure GetParam(Index: Integer; var V: TVec4f);")
        .method("RemoveParam", &P::RemoveParam, "procedure RemoveParam(Index: Integer);");
    // The derived classes add no members; they differ in the identity, name and OpenGL target
    // their constructors pass on.
    reg.cls<TVertexProgram, P>("TVertexProgram").constructor<>("Create", "constructor Create;");
    reg.cls<TFragmentProgram, P>("TFragmentProgram").constructor<>("Create", "constructor Create;");


    // Setters and getters of the environment count differently: a setter takes the parameter's
    // index, a getter the position in the table. After setting index 10 and then index 3, position
    // 0 holds 10 and position 1 holds 3. A script can list all entries by raising the position
    // until the getter returns false. The values reach OpenGL only with UpdateVPEnvParams and
    // UpdateFPEnvParams.
    reg.function("NewVertexProgram", NewVertexProgram, "function NewVertexProgram: TVertexProgram;")
        .function("NewFragmentProgram", NewFragmentProgram, "function NewFragmentProgram: TFragmentProgram;")
        .function("RemoveVertexProgram", RemoveVertexProgram,
                  "function RemoveVertexProgram(Obj: TVertexProgram): Boolean;")
        .function("RemoveFragmentProgram", RemoveFragmentProgram,
                  "function RemoveFragmentProgram(Obj: TFragmentProgram): Boolean;")
        .function("GetVertexProgramIndex", GetVertexProgramIndex,
                  "function GetVertexProgramIndex(Obj: TVertexProgram): Integer;")
        .function("GetFragmentProgramIndex", GetFragmentProgramIndex,
                  "function GetFragmentProgramIndex(Obj: TFragmentProgram): Integer;")
        .function("SetVPEnvParam", SetVPEnvParam, "procedure SetVPEnvParam(Index: Integer; X, Y, Z, W: Single);")
        .function("SetVPEnvParamv", SetVPEnvParamv, "procedure SetVPEnvParamv(Index: Integer; const V: TVec4f);")
        .function("GetVPEnvParam", GetVPEnvParam,
                  "function GetVPEnvParam(Position: Integer; var Entry: TProgramParam): Boolean;")
        .function("SetFPEnvParam", SetFPEnvParam, "procedure SetFPEnvParam(Index: Integer; X, Y, Z, W: Single);")
        .function("SetFPEnvParamv", SetFPEnvParamv, "procedure SetFPEnvParamv(Index: Integer; const V: TVec4f);")
        .function("GetFPEnvParam", GetFPEnvParam,
                  "function GetFPEnvParam(Position: Integer; var Entry: TProgramParam): Boolean;")
        .function("SetProgramMatrix", SetProgramMatrix,
                  "procedure SetProgramMatrix(Index: Integer; const M: TMat4f);")
        .function("BindProgramMatrix", BindProgramMatrix, "procedure BindProgramMatrix(Index: Integer; Obj: TObj);")
        .function("GetProgramMatrix", getProgramMatrix,
                  "function GetProgramMatrix(Position: Integer; var Entry: TProgramMatrix): TObj;")
        .function("UpdateVPEnvParams", UpdateVPEnvParams, "procedure UpdateVPEnvParams;")
        .function("UpdateFPEnvParams", UpdateFPEnvParams, "procedure UpdateFPEnvParams;");
}

// ---- registries ---------------------------------------------------------------------------

void registerRegistries(script::Registry& reg) {
    // Creation, removal and lookup for materials, both kinds of settings and textures. Programs
    // have their own set in registerPrograms, and textures are created through the factory
    // functions. The last entries come from the scene side: they give scripts access to objects by
    // index and to the list of shown ones, the list that Pick draws from.
    reg.function("NewMaterial", NewMaterial, "function NewMaterial: TMaterial;")
        .function("NewRenderSettings", NewRenderSettings, "function NewRenderSettings: TRenderSettings;")
        .function("NewTextureSettings", NewTextureSettings, "function NewTextureSettings: TTextureSettings;")
        .function("RemoveMaterial", RemoveMaterial, "function RemoveMaterial(Obj: TMaterial): Boolean;")
        .function("RemoveRenderSettings", RemoveRenderSettings,
                  "function RemoveRenderSettings(Obj: TRenderSettings): Boolean;")
        .function("RemoveTextureSettings", RemoveTextureSettings,
                  "function RemoveTextureSettings(Obj: TTextureSettings): Boolean;")
        .function("GetMaterialIndex", GetMaterialIndex, "function GetMaterialIndex(Obj: TMaterial): Integer;")
        .function("GetRenderSettingsIndex", GetRenderSettingsIndex,
                  "function GetRenderSettingsIndex(Obj: TRenderSettings): Integer;")
        .function("GetTextureSettingsIndex", GetTextureSettingsIndex,
                  "function GetTextureSettingsIndex(Obj: TTextureSettings): Integer;")
        .function("GetTextureIndex", GetTextureIndex, "function GetTextureIndex(Obj: TTexture): Integer;")
        .function("RemoveTexture", RemoveTexture, "function RemoveTexture(Tex: TTexture): Boolean;")
        .function("kxInvalidateShaderUpdate", scene::invalidateShaderUpdate,
                  "procedure kxInvalidateShaderUpdate;")
        .function("GetObj", scene::GetObj, "function GetObj(Index: Integer): TObj;")
        .function("ShowObj", scene::ShowObj, "procedure ShowObj(Obj: TObj);")
        .function("HideObj", scene::HideObj, "procedure HideObj(Obj: TObj);");
}

}  // namespace

void registerRender(script::Registry& reg, const core::Log& log, const core::AssetReader& assets) {
    // ---- shading assets -----------------------------------------------------------------
    registerShader(reg);
    // The order of these calls follows the dependencies: TShader before everything derived from
    // it, TTexture before its kinds, and the classes before the registry functions whose
    // declarations name them. A new class belongs after its parent and ahead of any function that
    // mentions it.
    registerRenderSettings(reg);
    registerTextureSettings(reg);
    registerMaterial(reg);
    registerTextureBase(reg);
    registerTextureKinds(reg);
    registerRegistries(reg);
    registerPrograms(reg);
    // The natives keep the factory for as long as the registry lives, which is the process.
    static std::deque<TextureFactory> factories;
    // A deque leaves its elements in place when another is appended, so the addresses bound by
    // earlier calls remain valid if a second registry is set up; a vector could move them. Note
    // that the factory takes the assets first and the log second, the reverse of this function's
    // parameters.
    registerTextureFunctions(reg, factories.emplace_back(assets, log));

    // ---- occlusion against the depth buffer ---------------------------------------------
    reg.function("POINTISOCCLUDED", PointIsOccluded, "function PointIsOccluded(const P: TVec3f): Boolean;");
    reg.function("RECTISOCCLUDED", RectIsOccluded,
                 "function RectIsOccluded(const P: TVec3f; HalfWidth, HalfHeight: Integer): Single;");

    // ---- the scene renderer, lights, fog and flares -------------------------------------
    registerRenderer(reg);
}

// For callers without a log or asset source of their own: both are default-constructed and the
// rest is identical, including one more factory kept for the life of the process.
void registerRender(script::Registry& reg) {
    registerRender(reg, core::Log(), core::AssetReader());
}

}  // namespace kx::render
