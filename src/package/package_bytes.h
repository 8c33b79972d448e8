// Little-endian 32-bit fields of the trailer and the file table, read and written byte by byte so the
// layout never depends on the host's struct packing or byte order.
#pragma once

#include <cstdint>

namespace kx::package {

inline std::int32_t readInt32LE(const std::uint8_t* bytes) {
    const std::uint32_t value = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
    return static_cast<std::int32_t>(value);
}

inline void writeInt32LE(std::uint8_t* bytes, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

}  // namespace kx::package
