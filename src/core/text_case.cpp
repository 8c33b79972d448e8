#include "core/text_case.h"

namespace kx::core {

// Windows-1252: besides ASCII, the letters with a case partner are Š Œ Ž (0x8A 0x8C 0x8E,
// lower case 0x10 higher), Ÿ (0x9F, lower 0xFF) and À to Þ except × (0xC0-0xDE, lower 0x20
// higher). ß, µ and ƒ have no upper-case form in the code page.
char ansiUpper(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
    if (u == 0x9A || u == 0x9C || u == 0x9E) return static_cast<char>(u - 0x10);
    if (u == 0xFF) return static_cast<char>(0x9F);
    if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<char>(u - 0x20);
    return c;
}

char ansiLower(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 'A' && u <= 'Z') return static_cast<char>(u + 32);
    if (u == 0x8A || u == 0x8C || u == 0x8E) return static_cast<char>(u + 0x10);
    if (u == 0x9F) return static_cast<char>(0xFF);
    if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return static_cast<char>(u + 0x20);
    return c;
}

std::string ansiUpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = ansiUpper(c);
    return out;
}

std::string ansiLowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = ansiLower(c);
    return out;
}

}  // namespace kx::core
