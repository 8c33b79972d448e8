// The hash stored beside every name in the engine's tables: rotate left by 7, add the byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kx::script {

constexpr uint32_t nameHash(std::string_view name) {
    uint32_t hash = 0;
    for (char c : name) {
        hash = ((hash << 7) | (hash >> 25)) + static_cast<uint8_t>(c);
    }
    return hash;
}

// Names given by the host are upper-cased first; only the ASCII letters change.
inline std::string upperName(std::string_view name) {
    std::string result(name);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

}  // namespace kx::script
