// Unaligned access to value bytes. Script records are packed, so a field may sit at any
// address: every read and write of a value goes through these memcpy helpers, never through
// a typed pointer into the bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace kx::script {

template <typename T>
inline T load(const void* address) {
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    std::memcpy(&value, address, sizeof(T));
    return value;
}

template <typename T>
inline void store(void* address, T value) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(address, &value, sizeof(T));
}

// Extended reals are the x87 80-bit format, kept in 10 bytes (the rest of a long double is
// padding and never stored).
constexpr std::size_t kExtendedSize = 10;

inline long double loadExtended(const void* address) {
    long double value = 0;
    std::memcpy(&value, address, kExtendedSize);
    return value;
}

inline void storeExtended(void* address, long double value) {
    std::memcpy(address, &value, kExtendedSize);
}

inline void* loadPointer(const void* address) {
    return load<void*>(address);
}
inline void storePointer(void* address, const void* value) {
    store<const void*>(address, value);
}

// Copies a value that needs no finalising; the usual sizes without a library call.
inline void copyPlain(void* dest, const void* source, uint32_t size) {
    switch (size) {
        case 1:
            std::memcpy(dest, source, 1);
            return;
        case 4:
            std::memcpy(dest, source, 4);
            return;
        case 8:
            std::memcpy(dest, source, 8);
            return;
        default:
            std::memmove(dest, source, size);
    }
}

inline uint8_t* byteAt(void* base, std::size_t offset) {
    return static_cast<uint8_t*>(base) + offset;
}
inline const uint8_t* byteAt(const void* base, std::size_t offset) {
    return static_cast<const uint8_t*>(base) + offset;
}

}  // namespace kx::script
