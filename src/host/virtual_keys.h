// Windows virtual-key codes, the numbering scripts use for keys (KEYDOWN, OnFormKeyDown).
//
// One table maps SDL scancodes (physical keys) to these codes, so a key means the same to a
// script whatever the keyboard layout; both Shift, both Ctrl and both Alt keys give the generic
// VK_SHIFT, VK_CONTROL and VK_MENU as the original key messages do.
#pragma once

#include <SDL_scancode.h>

#include <cstdint>
#include <span>
#include <string_view>

namespace kx::host {

// 0 for a key without a virtual-key code.
std::uint16_t virtualKeyOf(SDL_Scancode scancode);

struct VirtualKeyName {
    std::string_view name;  // "VK_ESCAPE"
    std::uint16_t code;
};

// The VK_ constants declared for scripts.
std::span<const VirtualKeyName> virtualKeyNames();

}  // namespace kx::host
