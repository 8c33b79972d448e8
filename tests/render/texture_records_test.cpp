// Texture slots and stream records without a GL context: ImageCount, the bounded and owning slot
// setters, byte-exact records of every kind, refused records, CopyTo, and the holders that drop
// a freed texture or a destroyed bound object.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "render/dynamic_textures.h"
#include "render/sky_box.h"
#include "render/static_textures.h"
#include "scene/obj.h"
#include "scene/renderer_state.h"

namespace kx::render {
namespace {

std::unique_ptr<TTexImage> filledImage(std::int32_t w, std::int32_t h, std::uint8_t value) {
    auto image = std::make_unique<TTexImage>(w, h);
    std::fill(image->pixels.begin(), image->pixels.end(), value);
    return image;
}

template <typename T>
std::string recordOf(const T& texture) {
    core::ByteWriter out;
    texture.WriteToStream(out);
    return out.take();
}

template <typename T>
std::string roundTrip(const T& texture) {
    const std::string first = recordOf(texture);
    T copy;
    core::ByteReader in(first);
    copy.ReadFromStream(in);
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(recordOf(copy), first);
    for (std::size_t length = 0; length < first.size(); length += 7) {
        T target;
        core::ByteReader shorter(std::string_view(first).substr(0, length));
        EXPECT_THROW(target.ReadFromStream(shorter), core::StreamError) << length;
    }
    return first;
}

TEST(TextureSlots, ImageCountCountsFilledSlotsFromZero) {
    TTexture2D texture;
    EXPECT_EQ(texture.imageCount(), 0);
    texture.adoptSlot(0, filledImage(4, 4, 1));
    texture.adoptSlot(2, filledImage(1, 1, 3));
    EXPECT_EQ(texture.imageCount(), 1);
    texture.adoptSlot(1, filledImage(2, 2, 2));
    EXPECT_EQ(texture.imageCount(), 3);
    texture.adoptSlot(1, nullptr);
    EXPECT_EQ(texture.imageCount(), 1);
}

TEST(TextureSlots, SlotIndexesOutsideTheTableChangeNothing) {
    TTexture2D texture;
    TTexImage image(2, 2);
    for (const std::int32_t index : {-1, 32, 1000, -2147483647 - 1}) {
        texture.setSlot(index, &image);
        EXPECT_EQ(texture.slot(index), nullptr) << index;
    }
    EXPECT_EQ(texture.imageCount(), 0);
}

TEST(TextureSlots, SettersOwnCopiesAndFreeWhatTheyReplace) {
    TTexture2D a, b;
    TTexImage scripts(2, 2);
    a.setSlot(0, &scripts);
    TTexImage* held = a.slot(0);
    ASSERT_NE(held, nullptr);
    EXPECT_NE(held, &scripts);  // a copy: the script's record stays its own
    const core::ObjectRef heldRef = held->ref();

    b.setSlot(0, a.slot(0));  // one texture's record into another: copied, never shared
    EXPECT_NE(b.slot(0), a.slot(0));

    a.setSlot(0, nullptr);
    EXPECT_EQ(core::liveObject(heldRef), nullptr);  // the replaced record is freed
    EXPECT_NE(b.slot(0), nullptr);
    a.setSlot(0, a.slot(0));  // setting a slot to its own (empty) record is harmless
    b.setSlot(0, b.slot(0));
    EXPECT_EQ(b.slot(0)->width, 2);
}

TEST(TextureRecords, StaticKindsRoundTripByteExactly) {
    TTexture2D flat;
    flat.SetName("Bricks");
    flat.adoptSlot(0, filledImage(4, 2, 0x11));
    flat.adoptSlot(1, filledImage(2, 1, 0x22));
    flat.setWrap(1, GL_CLAMP);
    flat.SetBorderColor(0.5f, 0.25f, 0, 1);
    const std::string record = roundTrip(flat);
    // Header, base body, count, (4, 2, 32 bytes), (2, 1, 8 bytes), two wraps, border.
    EXPECT_EQ(record.size(), 68u + 20 + 4 + (8 + 32) + (8 + 8) + 8 + 16);

    TTexture1D line;
    auto texels = std::make_unique<TTexLine>(3);
    texels->pixels[5] = 9;
    line.adoptSlot(0, std::move(texels));
    roundTrip(line);

    TTexture3D volume;
    volume.adoptSlot(0, std::make_unique<TTexBox>(2, 2, 2));
    EXPECT_EQ(roundTrip(volume).size(), 68u + 20 + 4 + 12 + 32 + 12 + 16);

    TTextureCubemap cube;
    auto faces = std::make_unique<TTexCube>(2);
    faces->faces[4][0] = 44;
    cube.adoptSlot(0, std::move(faces));
    EXPECT_EQ(roundTrip(cube).size(), 68u + 20 + 4 + 4 + 6 * 16 + 12 + 16);

    TTextureDefault none;
    EXPECT_EQ(roundTrip(none).size(), 68u + 20);
}

TEST(TextureRecords, DynamicKindsRoundTripAndStoreAnEmptyNameWhenUnbound) {
    TDynamicTexture2D flat;
    flat.Rescale(128, 32);
    flat.SetFoV(60);
    flat.SetBorderColor(1, 0, 0, 1);
    const std::string record = roundTrip(flat);
    ASSERT_EQ(record.size(), 68u + 20 + DynamicTexture::kBodySize);
    const std::size_t body = 68 + 20;
    std::int32_t width = 0;
    std::memcpy(&width, record.data() + body, 4);
    EXPECT_EQ(width, 128);
    double fov = 0;
    std::memcpy(&fov, record.data() + body + 96, 8);
    EXPECT_EQ(fov, 60.0);
    EXPECT_EQ(record[body + 128], 0);  // BoundName: empty

    TDynamicTextureCubemap cube;
    cube.Rescale(32);
    EXPECT_EQ(roundTrip(cube).size(), 68u + 20 + DynamicTexture::kBodySize);
    EXPECT_EQ(cube.view().fov, 90.0);
}

// A record whose image count says 33 (beyond the 32 slots) or whose image announces more pixels
// than follow is refused, and the texture keeps what it had.
TEST(TextureRecords, ImpossibleCountsAndSizesAreRefused) {
    TTexture2D source;
    source.adoptSlot(0, filledImage(2, 2, 7));
    const std::string good = recordOf(source);
    const std::size_t countAt = 68 + 20;

    std::string tooMany = good;
    tooMany[countAt] = 33;
    std::string negative = good;
    negative[countAt + 4 + 3] = static_cast<char>(0x80);  // width < 0
    std::string huge = good;
    huge[countAt + 4 + 2] = 0x10;  // width 2 + 2^20: more pixels than the record holds
    for (const std::string& bad : {tooMany, negative, huge}) {
        TTexture2D target;
        target.adoptSlot(0, filledImage(1, 1, 1));
        core::ByteReader in(bad);
        EXPECT_THROW(target.ReadFromStream(in), core::StreamError);
        ASSERT_NE(target.slot(0), nullptr);
        EXPECT_EQ(target.slot(0)->width, 1);
    }
}

TEST(TextureCopies, CopyToGivesTheDestinationItsOwnPixelsAndKeepsItsObject) {
    auto source = std::make_unique<TTexture2D>();
    source->SetName("Source");
    source->adoptSlot(0, filledImage(2, 2, 0x5A));
    source->setWrap(0, GL_CLAMP_TO_EDGE);
    TTexture2D dest;
    dest.adoptSlot(3, filledImage(1, 1, 1));
    source->CopyTo(&dest);
    EXPECT_EQ(dest.GetName(), "Source");
    EXPECT_EQ(dest.imageCount(), 1);
    EXPECT_NE(dest.slot(3), nullptr);  // other slots stay
    EXPECT_EQ(dest.wrap(0), GL_CLAMP_TO_EDGE);
    EXPECT_NE(dest.slot(0), source->slot(0));
    source.reset();
    ASSERT_NE(dest.slot(0), nullptr);
    EXPECT_EQ(dest.slot(0)->pixels[3], 0x5A);

    // A texture of another kind takes the base part only.
    TTexture1D other;
    TTexture2D flat;
    flat.SetMinFilter(GL_NEAREST);
    flat.CopyTo(&other);
    EXPECT_EQ(other.GetMinFilter(), GL_NEAREST);
    EXPECT_EQ(other.imageCount(), 0);
}

TEST(TextureHolders, AFreedSkyBoxAndADestroyedBoundObjectAreDropped) {
    auto cube = std::make_unique<TTextureCubemap>();
    setSkyBoxTexture(cube.get());
    EXPECT_EQ(scene::rendererState().skyBoxTexture, cube.get());
    cube.reset();
    EXPECT_EQ(scene::rendererState().skyBoxTexture, nullptr);

    TDynamicTexture2D dynamic;
    auto target = std::make_unique<scene::TObj>();
    target->SetName("Camera");
    dynamic.Bind(target.get());
    EXPECT_EQ(dynamic.GetBoundObj(), target.get());
    EXPECT_EQ(dynamic.boundName(), "Camera");
    core::ByteWriter out;
    dynamic.WriteToStream(out);
    EXPECT_EQ(out.result()[68 + 20 + 128], 6);  // BoundName: the bound object's name
    target.reset();
    EXPECT_EQ(dynamic.GetBoundObj(), nullptr);
    EXPECT_EQ(dynamic.boundName(), "-");
}

}  // namespace
}  // namespace kx::render
