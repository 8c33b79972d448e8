// Typed characters as scripts see them: single Windows-1252 bytes, control characters included.
#pragma once

#include <SDL_keyboard.h>

#include <optional>
#include <string>
#include <string_view>

namespace kx::host {

// The Windows-1252 byte of a Unicode code point; '?' when the code page has none.
char toWindows1252(char32_t codePoint);

// The typed text (UTF-8, as text input events carry it) as Windows-1252 bytes; malformed
// sequences become '?'.
std::string utf8ToWindows1252(std::string_view utf8);

// The control character a key produces on the original platform (Return 13, Backspace 8, Tab 9,
// Escape 27, Ctrl+letter 1 to 26), which text input events never carry.
std::optional<char> controlCharacterOf(const SDL_Keysym& key);

}  // namespace kx::host
