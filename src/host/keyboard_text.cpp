/*
 * Turns SDL keyboard input into single bytes by two separate paths. Typed text is decoded from
 * UTF-8 one code point at a time and each is mapped to its code page byte, while keys without text
 * are mapped from the key event itself.
 */
#include "host/keyboard_text.h"

#include <array>

namespace kx::host {
namespace {

// Code points of the bytes 0x80 to 0x9F; 0 where the code page leaves the byte undefined.
constexpr std::array<char32_t, 32> kHighControlRange = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Decodes one UTF-8 sequence at `at`; advances `at`; nullopt for a malformed sequence.
std::optional<char32_t> nextCodePoint(std::string_view text, size_t& at) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at++);
    if (lead < 0x80) return lead;
    // 0x80 to 0xC1 cannot start a sequence and give 0. Leads from 0xF5 up come out as 3 here, so
    // the next line has to reject them separately.
    int length = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (length == 0 || lead >= 0xF5) return std::nullopt;
    // Keeps the payload bits of the lead: mask 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. E2 82 AC
    // gives 0x2, 0x82, then 0x20AC, which toWindows1252 finds at index 0 and returns as 0x80.
    char32_t value = lead & (0x3F >> (length - 1));
    for (int i = 1; i < length; ++i) {
        // The offending byte is not consumed, so it is decoded afresh: C3 41 becomes "?A".
        if (at >= text.size() || (byte(at) & 0xC0) != 0x80) return std::nullopt;
        value = (value << 6) | (byte(at++) & 0x3F);
    }
    return value;
}

}  // namespace

char toWindows1252(char32_t codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
        return static_cast<char>(static_cast<unsigned char>(codePoint));
    }
    for (size_t i = 0; i < kHighControlRange.size(); ++i) {
        if (kHighControlRange[i] != 0 && kHighControlRange[i] == codePoint) {
            return static_cast<char>(static_cast<unsigned char>(0x80 + i));
        }
    }
    return '?';
}

std::string utf8ToWindows1252(std::string_view utf8) {
    std::string result;
    size_t at = 0;
    while (at < utf8.size()) {
        std::optional<char32_t> codePoint = nextCodePoint(utf8, at);
        result.push_back(codePoint ? toWindows1252(*codePoint) : '?');
    }
    return result;
}

std::optional<char> controlCharacterOf(const SDL_Keysym& key) {
    switch (key.scancode) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return '\r';
        case SDL_SCANCODE_BACKSPACE:
            return '\b';
        case SDL_SCANCODE_TAB:
            return '\t';
        case SDL_SCANCODE_ESCAPE:
            return '\x1B';
        default:
            break;
    }
    // Ctrl together with Alt gives no control character. Ctrl+C gives 3.
    bool ctrl = (key.mod & KMOD_CTRL) != 0 && (key.mod & KMOD_ALT) == 0;
    if (ctrl && key.sym >= SDLK_a && key.sym <= SDLK_z) return static_cast<char>(key.sym - SDLK_a + 1);
    return std::nullopt;
}

}  // namespace kx::host
