// Each effect is a sum of decaying sine partials, optionally swept in pitch, plus a little noise
// for the attack. 22,050 samples per second are plenty for these.
#include "sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

namespace kx::examples {
namespace {

constexpr int kRate = 22050;
constexpr double kTwoPi = 6.283185307179586;

// Both frequencies must be nonzero and share a sign, because synthesise raises endHz / startHz to
// a fractional power. Equal values hold a steady pitch.
struct Partial {
    double startHz, endHz;  // the pitch glides exponentially from start to end
    double amplitude;
    double decay;  // per second
};

struct Effect {
    const char* name;
    double seconds;
    std::vector<Partial> partials;
    double noise;  // amplitude of the noise burst at the start
};

std::vector<std::int16_t> synthesise(const Effect& e) {
    const int count = static_cast<int>(e.seconds * kRate);
    std::vector<std::int16_t> samples(count);
    std::vector<double> phase(e.partials.size(), 0.0);
    std::uint32_t seed = 12345;
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double v = 0;
        for (std::size_t k = 0; k < e.partials.size(); ++k) {
            const Partial& p = e.partials[k];
            // Equal times give equal pitch ratios: the first bounce partial falls from 190 to 70
            // Hz in 0.3 s and passes sqrt(190 * 70), about 115 Hz, at 0.15 s.
            const double hz = p.startHz * std::pow(p.endHz / p.startHz, t / e.seconds);
            // Phase is summed sample by sample because the pitch moves; sin(kTwoPi * hz * t) would
            // apply the current pitch to all the time already past.
            phase[k] += kTwoPi * hz / kRate;
            v += p.amplitude * std::exp(-p.decay * t) * std::sin(phase[k]);
        }
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits of seed map to [-1, 1), and the burst is down to about 5% after 0.05 s.
        v += e.noise * std::exp(-60.0 * t) * (static_cast<double>(seed >> 8) / 8388608.0 - 1.0);
        const double fade = std::min(1.0, (count - i) / (0.01 * kRate));  // no click at the end
        // The amplitudes in bounce.wav add up to 1.4, which would reach 44800 and overflow 16 bits
        // without the clamp.
        samples[i] = static_cast<std::int16_t>(std::lround(std::clamp(v * fade, -1.0, 1.0) * 32000.0));
    }
    return samples;
}

void put16(std::ofstream& out, std::uint32_t v) {
    const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
    out.write(b, 2);
}

void put32(std::ofstream& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

bool writeWave(const std::string& path, const std::vector<std::int16_t>& samples) {
    std::ofstream out(path, std::ios::binary);
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // Counts the bytes after this field: 36 more of the header plus the samples. For tone.wav,
    // 22050 samples make 44100 data bytes and 44136 here.
    put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, kRate);
    put32(out, kRate * 2);
    put16(out, 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, dataBytes);
    for (std::int16_t s : samples) put16(out, static_cast<std::uint16_t>(s));
    // A failed open or write leaves a state that later writes do not clear, so this also reports a
    // file that never opened.
    return static_cast<bool>(out);
}

}  // namespace

bool writeSounds(const std::string& folder, std::string& error) {
    const Effect effects[] = {
        {"bounce.wav", 0.3, {{190, 70, 0.8, 14}, {420, 160, 0.25, 30}}, 0.35},
        {"pick.wav", 0.45, {{880, 880, 0.45, 7}, {1320, 1320, 0.3, 9}, {1760, 1760, 0.15, 12}}, 0.0},
        {"tone.wav", 1.0, {{440, 440, 0.6, 1.5}, {880, 880, 0.15, 3}}, 0.0},
    };
    for (const Effect& e : effects) {
        const std::string path = folder + "/" + e.name;
        if (!writeWave(path, synthesise(e))) {
            error = "cannot write " + path;
            return false;
        }
    }
    return true;
}

}  // namespace kx::examples
