// The static texture kinds: 1D, 2D, 3D and cube map. Each holds 32 slots of pixel records (slot i
// is mipmap level i), the number of filled slots from slot 0 up to the first empty one
// (ImageCount), its wrap modes and border colour, and uploads its slots on Compile.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "render/pixel_records.h"
#include "render/texture.h"

namespace kx::render {

using BorderColor = std::array<float, 4>;

template <typename Record>
class SlotTexture : public TTexture {
  public:
    static constexpr std::int32_t kSlots = 32;
    static constexpr int kWrapCount = Record::kWraps;

    // The record in slot index; null when it is empty or index lies outside 0 .. 31.
    Record* slot(std::int32_t index) const;
    // The slot setters of scripts: the slot gets a copy of record (null empties it), the record
    // it held before is freed, ImageCount is recounted and the texture compiled. An index
    // outside 0 .. 31 changes nothing.
    void setSlot(std::int32_t index, const Record* record);
    // The same for a record the caller hands over.
    void adoptSlot(std::int32_t index, std::unique_ptr<Record> record);
    std::int32_t imageCount() const { return imageCount_; }

    std::int32_t wrap(int axis) const { return wraps_[static_cast<std::size_t>(axis)]; }
    // Stores the wrap mode of axis 0 (S), 1 (T) or 2 (R) and sets it on the texture object.
    void setWrap(int axis, std::int32_t mode);
    const BorderColor& borderColor() const { return border_; }
    void SetBorderColor(float r, float g, float b, float a);

    void WriteToStream(core::ByteWriter& out) const override;
    // Reads the images into new records in slots 0 .. ImageCount − 1 (at most 32); does not compile.
    void ReadFromStream(core::ByteReader& in) override;
    // Base part; then, when dest is of this kind, a copy of slot 0, wraps and border colour, and
    // ImageCount 1 (its other slots stay), compiled.
    void CopyTo(TTexture* dest) const override;

  protected:
    SlotTexture(scene::ShaderIdentity identity, std::string_view name, std::int32_t target,
                std::int32_t wrap);

    // Filters, wraps and border colour on the bound object.
    void applyOwnParameters();
    void setMaxLevel();

  private:
    void recount();

    std::array<std::unique_ptr<Record>, kSlots> slots_;
    std::int32_t imageCount_ = 0;
    std::array<std::int32_t, 3> wraps_{};
    BorderColor border_{0, 0, 0, 1};
};

// Lines, images and boxes: one record per level, or with a single image a generated mipmap chain.
template <typename Record>
class FlatTexture : public SlotTexture<Record> {
  public:
    void Compile() override;

  protected:
    using SlotTexture<Record>::SlotTexture;
};

class TTexture1D : public FlatTexture<TTexLine> {
  public:
    TTexture1D();
};

class TTexture2D : public FlatTexture<TTexImage> {
  public:
    TTexture2D();
};

class TTexture3D : public FlatTexture<TTexBox> {
  public:
    TTexture3D();
};

class TTextureCubemap : public SlotTexture<TTexCube> {
  public:
    TTextureCubemap();
    void Compile() override;
    // Draws the sky box around the eye (sky_box.h).
    void DisplaySkyBox(float size);
};

// Unbinds every texture target: a shader that switches texturing off for what follows.
class TTextureDefault : public TTexture {
  public:
    TTextureDefault();
    void Display() override;
    // The same unbinding, outside the applied-state cache.
    void Compile() override;

  private:
    static void unbindAll();
};

}  // namespace kx::render
