// The pictures are functions of the texel position, so every run writes the same bytes. Surface
// textures tile: their noise wraps at the picture's edges.
#include "pictures.h"

#include <stb_image_write.h>
#include <stb_perlin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <vector>

namespace kx::examples {
namespace {

struct Color {
    float r, g, b;
};

Color mix(Color a, Color b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Color scaled(Color c, float f) { return {c.r * f, c.g * f, c.b * f}; }

std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Fractal noise in [-1, 1] (roughly) that repeats every `period` units in x and y.
float tiledNoise(float x, float y, int period, int octaves, float seed = 0.0f) {
    float sum = 0.0f, amplitude = 1.0f, norm = 0.0f;
    int frequency = 1;
    for (int i = 0; i < octaves; ++i) {
        const int wrap = std::min(period * frequency, 256);
        sum += amplitude * stb_perlin_noise3(x * static_cast<float>(frequency), y * static_cast<float>(frequency),
                                             seed + static_cast<float>(i) * 7.31f, wrap, wrap, 0);
        norm += amplitude;
        amplitude *= 0.5f;
        frequency *= 2;
    }
    return sum / norm;
}

using Shader = std::function<Color(float u, float v)>;  // u, v in [0, 1), v downwards

struct Picture {
    int size;
    std::vector<std::uint8_t> rgba;
};

Picture render(int size, const Shader& shade) {
    Picture p{size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4)};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Color c = shade((static_cast<float>(x) + 0.5f) / static_cast<float>(size),
                                  (static_cast<float>(y) + 0.5f) / static_cast<float>(size));
            std::uint8_t* texel = &p.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            texel[0] = toByte(c.r);
            texel[1] = toByte(c.g);
            texel[2] = toByte(c.b);
            texel[3] = 255;
        }
    return p;
}

// ---- surface textures ---------------------------------------------------------------------

Color grass(float u, float v) {
    const float patches = tiledNoise(u * 4, v * 4, 4, 5);
    const float blades = tiledNoise(u * 32, v * 32, 32, 2, 3.0f);
    const Color lush{0.22f, 0.48f, 0.14f}, dry{0.50f, 0.46f, 0.22f};
    return scaled(mix(lush, dry, patches * 1.4f + 0.35f), 0.85f + 0.25f * blades);
}

Color rock(float u, float v) {
    const float n = tiledNoise(u * 8, v * 8, 8, 5, 11.0f);
    const float cracks = std::abs(tiledNoise(u * 4, v * 4, 4, 3, 5.0f));
    const Color light{0.62f, 0.60f, 0.56f}, dark{0.32f, 0.31f, 0.30f};
    return scaled(mix(dark, light, n + 0.55f), cracks < 0.04f ? 0.55f : 1.0f);
}

// Planks across the picture inside a frame, with grain along each plank.
Color crate(float u, float v) {
    const Color wood{0.66f, 0.45f, 0.24f}, darkWood{0.42f, 0.27f, 0.13f};
    const float border = 0.09f;
    const bool frame = u < border || u > 1 - border || v < border || v > 1 - border;
    const bool diagonal = std::abs(u - v) < border * 0.7f;
    const float grain = tiledNoise(u * 2, v * 32, 2, 3, 2.0f);
    Color c = mix(darkWood, wood, 0.6f + grain);
    if (frame || diagonal) c = scaled(c, 0.72f);
    const float plank = std::fmod(v * 5.0f, 1.0f);
    if (!frame && !diagonal && plank < 0.04f) c = scaled(c, 0.45f);
    return c;
}

Color marble(float u, float v) {
    const float turbulence = tiledNoise(u * 4, v * 4, 4, 5, 9.0f);
    const float veins = 0.5f + 0.5f * std::sin((u + v) * 6.2831853f * 2.0f + turbulence * 6.0f);
    return mix(Color{0.35f, 0.36f, 0.42f}, Color{0.93f, 0.92f, 0.90f}, std::pow(veins, 0.35f));
}

Color checker(float u, float v) {
    const bool odd = (static_cast<int>(u * 8) + static_cast<int>(v * 8)) % 2 != 0;
    return odd ? Color{0.85f, 0.12f, 0.10f} : Color{0.95f, 0.95f, 0.92f};
}

// Flares are drawn additively: black adds nothing, so the glow needs no alpha.
Color glow(float u, float v) {
    const float d = std::hypot(u - 0.5f, v - 0.5f) * 2.0f;
    const float f = std::pow(std::max(0.0f, 1.0f - d), 2.2f);
    return {f, f * 0.95f, f * 0.8f};
}

Color ring(float u, float v) {
    const float d = std::hypot(u - 0.5f, v - 0.5f) * 2.0f;
    const float f = std::exp(-std::pow((d - 0.75f) / 0.08f, 2.0f));
    return {f * 0.7f, f * 0.8f, f};
}

// ---- sky box --------------------------------------------------------------------------------

struct Vec {
    float x, y, z;
};

Vec normalised(Vec d) {
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return {d.x / l, d.y / l, d.z / l};
}

// The world direction that OpenGL's cube-map lookup sends to texel (s, t) of a face, with t = 0 in
// the face's first row. Faces in the loader's order: +X, -X, +Y, -Y, +Z, -Z.
Vec cubeDirection(int face, float s, float t) {
    const float sc = 2 * s - 1, tc = 2 * t - 1;
    switch (face) {
    case 0: return {1, -tc, -sc};
    case 1: return {-1, -tc, sc};
    case 2: return {sc, 1, tc};
    case 3: return {sc, -1, -tc};
    case 4: return {sc, -tc, 1};
    default: return {-sc, -tc, -1};
    }
}

// The sun stands where the showcase puts its light: high behind the starting camera.
constexpr Vec kSun{-0.43f, 0.66f, -0.59f};

Color sky(Vec d) {
    d = normalised(d);
    const Color zenith{0.16f, 0.33f, 0.68f}, horizon{0.72f, 0.80f, 0.88f}, ground{0.36f, 0.38f, 0.36f};
    Color c = d.y >= 0 ? mix(horizon, zenith, std::pow(d.y, 0.6f)) : mix(horizon, ground, std::pow(-d.y, 0.4f) * 2);
    if (d.y > 0.02f) {
        // Clouds: noise on a plane above the viewer, thinning towards the horizon.
        const float px = d.x / d.y * 0.8f, pz = d.z / d.y * 0.8f;
        const float cloud = stb_perlin_fbm_noise3(px, pz, 0.5f, 2.0f, 0.5f, 5);
        const float cover = std::clamp((cloud - 0.05f) * 2.5f, 0.0f, 1.0f) * std::min(1.0f, d.y * 4);
        c = mix(c, Color{0.97f, 0.97f, 0.98f}, cover * 0.85f);
    }
    const Vec sun = normalised(kSun);
    const float facing = std::max(0.0f, d.x * sun.x + d.y * sun.y + d.z * sun.z);
    const float halo = std::pow(facing, 64.0f) * 0.6f + (facing > 0.9985f ? 1.0f : 0.0f);
    return {c.r + halo, c.g + halo * 0.95f, c.b + halo * 0.8f};
}

// ---- files ----------------------------------------------------------------------------------

bool writePng(const std::string& path, const Picture& p, std::string& error) {
    if (stbi_write_png(path.c_str(), p.size, p.size, 4, p.rgba.data(), p.size * 4)) return true;
    error = "cannot write " + path;
    return false;
}

// Uncompressed 32-bit true-colour TGA, rows stored first to last as the player reads them.
bool writeTga(const std::string& path, const Picture& p, std::string& error) {
    std::ofstream out(path, std::ios::binary);
    std::array<std::uint8_t, 18> header{};
    header[2] = 2;  // uncompressed true colour
    header[12] = static_cast<std::uint8_t>(p.size & 0xFF);
    header[13] = static_cast<std::uint8_t>(p.size >> 8);
    header[14] = header[12];
    header[15] = header[13];
    header[16] = 32;
    header[17] = 0x28;  // 8 alpha bits, top-left origin: the first row is the top one
    out.write(reinterpret_cast<const char*>(header.data()), header.size());
    std::vector<std::uint8_t> bgra(p.rgba);
    for (std::size_t i = 0; i < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
    out.write(reinterpret_cast<const char*>(bgra.data()), static_cast<std::streamsize>(bgra.size()));
    if (out) return true;
    error = "cannot write " + path;
    return false;
}

}  // namespace

bool writePictures(const std::string& folder, std::string& error) {
    struct Surface {
        const char* name;
        int size;
        Color (*shade)(float, float);
    };
    const Surface surfaces[] = {{"grass.png", 256, grass}, {"rock.png", 128, rock},   {"crate.png", 128, crate},
                                {"marble.png", 128, marble}, {"checker.png", 64, checker}, {"glow.png", 64, glow},
                                {"ring.png", 64, ring}};
    for (const Surface& s : surfaces)
        if (!writePng(folder + "/" + s.name, render(s.size, s.shade), error)) return false;

    const char* faces[] = {"sky_px.tga", "sky_nx.tga", "sky_py.tga", "sky_ny.tga", "sky_pz.tga", "sky_nz.tga"};
    for (int face = 0; face < 6; ++face) {
        const Picture p = render(128, [face](float s, float t) { return sky(cubeDirection(face, s, t)); });
        if (!writeTga(folder + "/" + faces[face], p, error)) return false;
    }
    return true;
}

}  // namespace kx::examples
