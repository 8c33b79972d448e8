// Stream records of the settings and the material: sizes, field offsets, byte-exact round trips
// (write, read into a fresh object, write again) and refusal of every truncation. No GL context:
// the entry points are unresolved, so the assets' GL calls do nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "render/material.h"
#include "render/render_settings.h"
#include "render/texture_settings.h"

namespace kx::render {
namespace {

// Returns exactly the bytes the asset writes. Comparing two of these strings is therefore a
// byte-for-byte comparison that includes the header and the padding.
template <typename T>
std::string recordOf(const T& asset) {
    core::ByteWriter out;
    asset.WriteToStream(out);
    return out.take();
}

// Copies the bytes out instead of casting the pointer, because many record fields are not aligned:
// the stencil function of the render settings lies 289 bytes into the body. The value is read in
// the host's byte order. There is no range check, so `offset + sizeof(T)` must lie within the
// record.
template <typename T>
T readValue(const std::string& bytes, std::size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// Writes `asset`, reads the record into a fresh object, writes that again: the two records are
// equal, have the expected size, and every shorter prefix is refused.
template <typename T>
std::unique_ptr<T> roundTrip(const T& asset, std::size_t bodySize) {
    const std::string first = recordOf(asset);
    // The header has one fixed size whatever the length of the name, which is why body offsets can
    // be counted from `kHeaderSize` in every test here.
    EXPECT_EQ(first.size(), scene::TShader::kHeaderSize + bodySize);
    auto copy = std::make_unique<T>();
    core::ByteReader in(first);
    copy->ReadFromStream(in);
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(recordOf(*copy), first);
    // Runs from the empty record to one byte short of the full one. Each length gets a new target,
    // so nothing left by a partly read record can help or spoil the next attempt.
    for (std::size_t length = 0; length < first.size(); ++length) {
        T target;
        core::ByteReader shorter(std::string_view(first).substr(0, length));
        EXPECT_THROW(target.ReadFromStream(shorter), core::StreamError) << "length " << length;
    }
    return copy;
}

// Gives the groups values that differ from the defaults and mostly from each other, so that a
// field which is skipped or swapped on the way through the record shows up. Line width is left
// alone because the record does not carry it; the first test checks that separately.
RenderState unusualRenderState() {
    RenderState s;
    s.alphaTest = {2, GL_GREATER, 0.25f};
    s.blendFunc = {1, GL_ONE, GL_ZERO};
    s.color = {1, {0.1f, 0.2f, 0.3f, 0.4f}};
    s.colorMask = {1, {1, 0, 1, 0}};
    s.colorMaterial = {2, GL_FRONT, GL_DIFFUSE};
    s.cullFace = {3, GL_FRONT};
    s.depthTest = {2, GL_GEQUAL};
    s.depthWrite = 3, s.fog = 1, s.fragmentProgram = 3;
    s.frontFace = {1, GL_CW};
    s.lighting = 1, s.lineSmooth = 3;
    s.lineStipple = {2, 3, 0xA5A5};
    s.normalize = 1;
    s.pointParam = {1, 2, 30, 4, {0.5f, 0.25f, 0.125f}};
    s.pointSize = {1, 7};
    s.pointSmooth = 3;
    s.polyMode = {1, GL_LINE, GL_POINT};
    s.polySmooth = 1;
    s.polyStipple.state = 2;
    // The product wraps at 256, so byte 37 becomes 259 - 256 = 3. As 7 and 256 share no factor,
    // the 128 mask bytes all differ and a shifted or reordered mask cannot compare equal.
    for (std::size_t i = 0; i < s.polyStipple.mask.size(); ++i)
        s.polyStipple.mask[i] = static_cast<std::uint8_t>(i * 7);
    s.rescaleNormal = 1, s.separateColor = 3, s.smoothShading = 3;
    s.stencilTest = {2, GL_EQUAL, 5, 0x0F, GL_ZERO, GL_INCR, GL_REPLACE};
    s.texturing = 3, s.twoSided = 1, s.vertexProgram = 3;
    return s;
}

// The offsets pin down the layout. Groups follow each other without gaps, while the fields inside
// a group are padded: the line stipple group starts at 90 with its state, has its factor at 94 and
// its pattern at 98. Changing an offset here means changing the format of stored records.
TEST(AssetStreams, RenderSettingsRecordRoundTripsAndKeepsLineWidth) {
    TRenderSettings settings;
    settings.SetName("Glass");
    settings.setState(unusualRenderState());
    const std::string record = recordOf(settings);
    const std::size_t body = scene::TShader::kHeaderSize;
    EXPECT_EQ(readValue<std::int32_t>(record, 0), 10);
    EXPECT_EQ(readValue<std::uint8_t>(record, 4), 5);  // name length
    EXPECT_EQ(readValue<std::int32_t>(record, body + 4), GL_GREATER);
    EXPECT_EQ(readValue<std::uint8_t>(record, body + 77), 3);              // depth write
    EXPECT_EQ(readValue<std::uint16_t>(record, body + 98), 0xA5A5);        // line stipple pattern
    // The mask follows its state byte directly, without padding: 154 + 128 = 282, where the next
    // group starts.
    EXPECT_EQ(readValue<std::uint8_t>(record, body + 153), 2);             // polygon stipple state
    EXPECT_EQ(readValue<std::uint8_t>(record, body + 154 + 1), 7);         // its mask
    EXPECT_EQ(readValue<std::int32_t>(record, body + 285 + 4), GL_EQUAL);  // stencil function
    EXPECT_EQ(readValue<std::uint8_t>(record, body + 315), 3);             // vertex program
    // Bytes 1 to 3 only align the alpha function at 4. They have to be written as zeros, since
    // leftover memory in them would make equal settings produce different records.
    EXPECT_EQ(readValue<std::uint8_t>(record, body + 1), 0);               // pad bytes are zero

    TRenderSettings reader;
    // Set before reading, to show that a read replaces what is in the record but leaves the line
    // width of the object as it was.
    reader.SetLineWidth(1, 4.5f);
    core::ByteReader in(record);
    reader.ReadFromStream(in);
    EXPECT_EQ(reader.GetName(), "Glass");
    EXPECT_EQ(reader.state().lineWidth.flag, 1);
    EXPECT_EQ(reader.state().lineWidth.width, 4.5f);
    EXPECT_EQ(reader.state().stencilTest.dppass, GL_REPLACE);

    roundTrip(settings, TRenderSettings::kBodySize);
}

// The offsets follow from the group sizes. The texture environment ends with its alpha scale at
// 96, so the four generation groups start at 100. Each takes 24 bytes (state and padding, mode,
// four floats), which puts the fourth, Q, at 100 + 3 * 24 = 172 and the matrix group at 196.
TEST(AssetStreams, TextureSettingsRecordRoundTrips) {
    TTextureSettings settings;
    TextureState s;
    s.texActive = {1, GL_TEXTURE0 + 3};
    s.texture1D = 3, s.texture2D = 1, s.texture3D = 2, s.textureCubemap = 3;
    s.texEnv.flag = 1;
    s.texEnv.mode = GL_COMBINE;
    s.texEnv.color = {0.5f, 0.25f, 0.75f, 1};
    s.texEnv.combineRgb = GL_INTERPOLATE;
    s.texEnv.sources[2] = {GL_PRIMARY_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_TEXTURE, GL_ONE_MINUS_SRC_ALPHA};
    s.texEnv.rgbScale = 2, s.texEnv.alphaScale = 4;
    s.texGen[3] = {2, GL_OBJECT_LINEAR, {1, 2, 3, 4}};
    s.texMatrix.flag = 1;
    s.texMatrix.matrix[12] = 0.5f;
    s.texReflect = 1;
    settings.setState(s);
    const std::string record = recordOf(settings);
    const std::size_t body = scene::TShader::kHeaderSize;
    EXPECT_EQ(readValue<std::int32_t>(record, body + 4), GL_TEXTURE0 + 3);
    EXPECT_EQ(readValue<std::uint8_t>(record, body + 10), 2);  // 3D state
    EXPECT_EQ(readValue<std::int32_t>(record, body + 16), GL_COMBINE);
    EXPECT_EQ(readValue<std::int32_t>(record, body + 92), 2);                      // RGB scale
    EXPECT_EQ(readValue<std::int32_t>(record, body + 172 + 4), GL_OBJECT_LINEAR);  // Q mode
    // The matrix values start at 200, after the flag and its padding, and element 12 lies 12 * 4 =
    // 48 bytes further on. The 16 floats end at 264, where the reflection flag follows.
    EXPECT_EQ(readValue<float>(record, body + 200 + 48), 0.5f);
    EXPECT_EQ(readValue<std::uint8_t>(record, body + 264), 1);

    const auto copy = roundTrip(settings, TTextureSettings::kBodySize);
    EXPECT_EQ(copy->state().texEnv.sources[2].operandAlpha, GL_ONE_MINUS_SRC_ALPHA);
}

// The colours are groups of 20 bytes, a padded change flag and four floats. The first starts at
// 12, after the face and the shininess, so the fourth, emission, has its flag at 12 + 3 * 20 = 72
// and its value at 76.
TEST(AssetStreams, MaterialRecordReproducesItsValues) {
    TMaterial material;
    material.SetName("Chrome");
    material.SetShininess(1, 12);
    for (const auto color :
         {TMaterial::Color::Ambient, TMaterial::Color::Diffuse, TMaterial::Color::Specular})
        material.setColor(color, 1, {1, 1, 1, 1});
    // A value with its change flag at 0 must still be stored; the flag says whether to apply the
    // colour, not whether to keep it in the record.
    material.setColor(TMaterial::Color::Emission, 0, {0.5f, 0, 0, 1});
    const std::string record = recordOf(material);
    const std::size_t body = scene::TShader::kHeaderSize;
    EXPECT_EQ(readValue<std::int32_t>(record, body), GL_FRONT);
    EXPECT_EQ(readValue<float>(record, body + 8), 12.0f);
    EXPECT_EQ(readValue<std::uint8_t>(record, body + 72), 0);  // emission change flag
    EXPECT_EQ(readValue<float>(record, body + 76), 0.5f);

    const auto copy = roundTrip(material, TMaterial::kBodySize);
    EXPECT_EQ(copy->GetName(), "Chrome");
    EXPECT_EQ(copy->GetShininessValue(), 12.0f);
    EXPECT_EQ(copy->color(TMaterial::Color::Specular).value, (Rgba{1, 1, 1, 1}));
    EXPECT_EQ(copy->color(TMaterial::Color::Emission).change, 0);
}

TEST(AssetStreams, DefaultsOfNewAssets) {
    TRenderSettings settings;
    EXPECT_EQ(settings.GetName(), "RenderSettings");
    // This is every bit of a signed 32-bit integer but the sign bit, so the default is not the
    // all-ones mask -1.
    EXPECT_EQ(settings.state().stencilTest.mask, 2147483647);
    // Cutting off the header lets the offsets below count from the start of the body.
    std::string record = recordOf(settings).substr(scene::TShader::kHeaderSize);
    // Every state and flag byte of a new render settings object is 0: it changes nothing.
    for (const std::size_t offset : {0,   12,  24,  44,  49,  61,  69,  77,  78,  79,  80,  88,  89,  90,
                                     102, 103, 131, 139, 140, 152, 153, 282, 283, 284, 285, 313, 314, 315})
        EXPECT_EQ(record[offset], 0) << offset;
    TMaterial material;
    EXPECT_EQ(material.GetShininessChange(), 1);
    EXPECT_EQ(material.color(TMaterial::Color::Diffuse).value, (Rgba{0.8f, 0.8f, 0.8f, 1}));
    material.InitMaterial();
    EXPECT_EQ(material.color(TMaterial::Color::Ambient).change, 0);
}

// `CopyTo` does not mean the same for each kind. Texture settings pass on the 3D target and the
// active unit but leave the environment and the cube map state of the destination alone; a
// material passes on its name too; render settings pass on their state but not their name.
TEST(AssetStreams, CopiesTakeWhatTheirKindCopies) {
    TTextureSettings source, dest;
    source.SetTexEnv(1, GL_REPLACE, 1, 0, 0, 1);
    source.setTarget(TTextureSettings::Target::Cubemap, 1);
    source.setTarget(TTextureSettings::Target::Texture3D, 1);
    source.SetTexActive(true, GL_TEXTURE2);
    dest.SetTexEnv(1, GL_DECAL, 0, 0, 0, 0);
    source.CopyTo(&dest);
    EXPECT_EQ(dest.state().texEnv.mode, GL_DECAL);
    EXPECT_EQ(dest.getTarget(TTextureSettings::Target::Cubemap), 0);
    EXPECT_EQ(dest.getTarget(TTextureSettings::Target::Texture3D), 1);
    EXPECT_EQ(dest.selectedUnit(), 2);

    TMaterial material, other;
    material.SetName("Brass");
    material.SetShininess(1, 40);
    material.CopyTo(&other);
    EXPECT_EQ(other.GetName(), "Brass");
    EXPECT_EQ(other.GetShininessValue(), 40.0f);

    TRenderSettings settings, target;
    settings.setState(unusualRenderState());
    target.SetName("Target");
    settings.CopyTo(&target);
    // Only the bodies are compared, because the header holds the name, which stays different. As
    // the body has no line width, this comparison says nothing about whether that is copied.
    EXPECT_EQ(recordOf(target).substr(scene::TShader::kHeaderSize),
              recordOf(settings).substr(scene::TShader::kHeaderSize));
    EXPECT_EQ(target.GetName(), "Target");
}

TEST(AssetStreams, TextureUnitsOutsideTheCacheSelectNothing) {
    TTextureSettings settings;
    // These are the values just below and just past the 32 units, zero, and the smallest 32-bit
    // integer. The last would overflow if `GL_TEXTURE0` were subtracted from it in signed 32-bit
    // arithmetic before the range is checked.
    for (const std::int32_t unit : {GL_TEXTURE0 - 1, GL_TEXTURE0 + 32, 0, -2147483647 - 1}) {
        settings.SetTexActive(true, unit);
        EXPECT_EQ(settings.selectedUnit(), std::nullopt) << unit;
        // Kept as given, so the record still round-trips.
        std::int32_t stored = 0;
        EXPECT_TRUE(settings.GetTexActive(stored));
        EXPECT_EQ(stored, unit);
    }
    // The highest unit that still selects something, so the accepted range is 0 to 31 inclusive.
    settings.SetTexActive(true, GL_TEXTURE31);
    EXPECT_EQ(settings.selectedUnit(), 31);
}

// Each row of 32 bits becomes four mask bytes, lowest byte first on a little-endian host:
// 0x04030201 gives 1, 2, 3, 4 in bytes 0 to 3. Row 31 fills bytes 124 to 127, and -1 sets all
// their bits.
TEST(AssetStreams, StippleRowsAreStoredInMemoryOrder) {
    TRenderSettings settings;
    std::array<std::int32_t, 32> rows{};
    rows[0] = 0x04030201;
    rows[31] = -1;
    settings.SetPolyStippleMask(rows);
    const StippleMask& mask = settings.state().polyStipple.mask;
    EXPECT_EQ(mask[0], 1);
    EXPECT_EQ(mask[3], 4);
    EXPECT_EQ(mask[4], 0);
    EXPECT_EQ(mask[127], 0xFF);
}

}  // namespace
}  // namespace kx::render
