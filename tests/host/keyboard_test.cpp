// Virtual-key codes from scancodes, and typed characters in Windows-1252.
#include "host/keyboard_text.h"
#include "host/virtual_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kx::host {
namespace {

// Several physical keys may share one code: both Shift keys give 0x10. A key without a Windows
// code gives 0.
TEST(VirtualKeyTest, MapsScancodesToWindowsCodes) {
    struct Case {
        SDL_Scancode scancode;
        std::uint16_t code;
    };
    for (Case c : {Case{SDL_SCANCODE_A, 0x41},         Case{SDL_SCANCODE_Z, 0x5A},
                   Case{SDL_SCANCODE_1, 0x31},         Case{SDL_SCANCODE_0, 0x30},
                   Case{SDL_SCANCODE_ESCAPE, 0x1B},    Case{SDL_SCANCODE_RETURN, 0x0D},
                   Case{SDL_SCANCODE_SPACE, 0x20},     Case{SDL_SCANCODE_LEFT, 0x25},
                   Case{SDL_SCANCODE_DOWN, 0x28},      Case{SDL_SCANCODE_F1, 0x70},
                   Case{SDL_SCANCODE_F12, 0x7B},       Case{SDL_SCANCODE_F24, 0x87},
                   Case{SDL_SCANCODE_KP_0, 0x60},      Case{SDL_SCANCODE_KP_9, 0x69},
                   Case{SDL_SCANCODE_LSHIFT, 0x10},    Case{SDL_SCANCODE_RSHIFT, 0x10},
                   Case{SDL_SCANCODE_RCTRL, 0x11},     Case{SDL_SCANCODE_LALT, 0x12},
                   Case{SDL_SCANCODE_SEMICOLON, 0xBA}, Case{SDL_SCANCODE_UNKNOWN, 0}}) {
        // The key's SDL name is printed on failure, since the loop alone would not tell which case
        // broke.
        EXPECT_EQ(virtualKeyOf(c.scancode), c.code) << SDL_GetScancodeName(c.scancode);
    }
    // SDL_NUM_SCANCODES is one past the last scancode, so this checks the upper bound of the
    // lookup.
    EXPECT_EQ(virtualKeyOf(static_cast<SDL_Scancode>(SDL_NUM_SCANCODES)), 0);
}

TEST(VirtualKeyTest, ScriptConstantsHaveUniqueNamesAndTheUsualValues) {
    std::set<std::string_view> names;
    for (const VirtualKeyName& key : virtualKeyNames()) {
        // insert() reports false for a name already in the set, which is how a duplicate shows up.
        EXPECT_TRUE(names.insert(key.name).second) << key.name;
        EXPECT_EQ(key.name.substr(0, 3), "VK_");
    }
    auto codeOf = [](std::string_view name) {
        for (const VirtualKeyName& key : virtualKeyNames()) {
            if (key.name == name) return int(key.code);
        }
        // No key code is negative, so -1 makes an absent name fail the comparisons below.
        return -1;
    };
    EXPECT_EQ(codeOf("VK_ESCAPE"), 27);
    EXPECT_EQ(codeOf("VK_SPACE"), 32);
    EXPECT_EQ(codeOf("VK_F1"), 0x70);
    EXPECT_EQ(codeOf("VK_NUMPAD5"), 0x65);
}

// Every character that cannot be converted becomes one question mark, so the text keeps its place
// for it.
TEST(KeyboardTextTest, ConvertsTypedTextToWindows1252) {
    EXPECT_EQ(utf8ToWindows1252("aZ~"), "aZ~");
    // Two-byte sequences: C3 A4 gives 3 * 64 + 36 = 228, which is 0xE4 in both Unicode and
    // Windows-1252.
    EXPECT_EQ(utf8ToWindows1252("\xC3\xA4\xC3\x9F"), "\xE4\xDF");  // ä ß
    // U+20AC lies above 0xFF yet has a place in the code page, so taking the low byte of the code
    // point would be wrong here.
    EXPECT_EQ(utf8ToWindows1252("\xE2\x82\xAC"), "\x80");          // €
    EXPECT_EQ(utf8ToWindows1252("\xE2\x80\x94"), "\x97");          // em dash
    EXPECT_EQ(utf8ToWindows1252("\xE4\xB8\xAD"), "?");             // outside the code page
    EXPECT_EQ(utf8ToWindows1252("\xC2\x81"), "?");                 // undefined in the code page
    // A valid four-byte sequence counts as one character and gives one question mark, not four.
    EXPECT_EQ(utf8ToWindows1252("\xF0\x9F\x98\x80"), "?");
    EXPECT_EQ(utf8ToWindows1252("\xC3"), "?");  // truncated sequence
    // The literal is split because a hex escape would otherwise take the letter a as a further
    // digit. The bad byte must not swallow the character after it.
    EXPECT_EQ(utf8ToWindows1252("\xFF"
                                "a"),
              "?a");
}

// Only keys that yield a control character have a value here; the others return nullopt.
TEST(KeyboardTextTest, KeysGiveTheirControlCharacters) {
    auto control = [](SDL_Scancode scancode, SDL_Keycode sym, std::uint16_t mod) {
        SDL_Keysym key{scancode, sym, mod, 0};
        return controlCharacterOf(key);
    };
    EXPECT_EQ(control(SDL_SCANCODE_RETURN, SDLK_RETURN, 0), '\r');
    EXPECT_EQ(control(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0), '\r');
    EXPECT_EQ(control(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0), '\b');
    EXPECT_EQ(control(SDL_SCANCODE_TAB, SDLK_TAB, 0), '\t');
    EXPECT_EQ(control(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0), '\x1B');
    // Ctrl with a letter gives the letter's position in the alphabet: A is 1 and Z is 26, or 0x1A.
    EXPECT_EQ(control(SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL), '\x01');
    EXPECT_EQ(control(SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL), '\x1A');
    EXPECT_EQ(control(SDL_SCANCODE_A, SDLK_a, 0), std::nullopt);  // printable: comes as text
    EXPECT_EQ(control(SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL | KMOD_RALT), std::nullopt);  // AltGr
}

}  // namespace
}  // namespace kx::host
