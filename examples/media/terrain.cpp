// Rolling hills around a shallow basin at the origin, where the showcase drops its bodies. The
// record layout is the surface's stream record: header, control-point grid, patch fields, texture
// coordinate sets, all little-endian.
#include "terrain.h"

#include <stb_perlin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace kx::examples {
namespace {

constexpr int kPatches = 8;  // per side
constexpr float kOrigin = -48.0f;
constexpr float kSize = 96.0f;
constexpr int kResolution = 6;  // evaluation steps per patch side
constexpr std::int32_t kGlFill = 0x1B02;

float height(float x, float z) {
    const float r = std::hypot(x, z);
    const float hills = stb_perlin_fbm_noise3(x * 0.035f, z * 0.035f, 1.7f, 2.0f, 0.5f, 3) * 9.0f;
    const float rim = std::clamp((r - 14.0f) / 22.0f, 0.0f, 1.0f);  // flat basin, hills beyond
    return hills * rim + rim * rim * 6.0f - 0.5f;
}

class Writer {
  public:
    void byte(std::uint8_t v) { bytes_.push_back(v); }
    void i32(std::int32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    }
    void f32(float v) {
        std::int32_t bits;
        std::memcpy(&bits, &v, 4);
        i32(bits);
    }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
};

struct Point {
    float x, y, z;
};

}  // namespace

bool writeTerrain(const std::string& folder, std::string& error) {
    const int side = 2 * kPatches + 1;
    const float cell = kSize / kPatches;
    std::vector<Point> grid;
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j) {
            const float x = kOrigin + static_cast<float>(j) * cell / 2, z = kOrigin + static_cast<float>(i) * cell / 2;
            grid.push_back({x, height(x, z), z});
        }

    Writer w;
    for (int flag = 0; flag < 4; ++flag) w.byte(1);  // display lists, auto normals, texturing, normals up
    w.i32(kGlFill);
    w.i32(kPatches);
    w.i32(kPatches);
    for (float v : {kOrigin, kOrigin, kSize, kSize}) w.f32(v);
    w.i32(kResolution);
    w.i32(kResolution);
    w.f32(cell);
    w.f32(cell);
    w.i32(1);  // one texture-coordinate set
    for (const Point& p : grid) {
        w.f32(p.x);
        w.f32(p.y);
        w.f32(p.z);
    }
    for (int r = 0; r < kPatches; ++r)
        for (int c = 0; c < kPatches; ++c) {
            // The bounding sphere of the patch's nine control points (the patch lies in their hull).
            float lo = 1e9f, hi = -1e9f;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    const float y = grid[static_cast<std::size_t>((2 * r + i) * side + 2 * c + j)].y;
                    lo = std::min(lo, y), hi = std::max(hi, y);
                }
            const float cx = kOrigin + (static_cast<float>(c) + 0.5f) * cell, cz = kOrigin + (static_cast<float>(r) + 0.5f) * cell;
            const float halfY = (hi - lo) / 2;
            w.f32(cx);
            w.f32(lo + halfY);
            w.f32(cz);
            w.f32(std::sqrt(cell * cell / 2 + halfY * halfY));
            w.byte(1);  // visible
            w.byte(0);  // not flat
            w.byte(0);
            w.i32(0);
        }
    // Each patch shows the texture twice along each side.
    for (float v : {0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 0.0f, 2.0f, 2.0f}) w.f32(v);

    const std::string path = folder + "/terrain.srf";
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(w.bytes().data()), static_cast<std::streamsize>(w.bytes().size()));
    if (out) return true;
    error = "cannot write " + path;
    return false;
}

}  // namespace kx::examples
