/*
 * Translates physical keys to Windows key codes through a table indexed by SDL scancode, and
 * supplies the separate list of VK_ names with their codes. The table is put together at compile
 * time from runs of consecutive keys plus a list of single keys, so a lookup at run time is one
 * range check and one array read. The two lists are independent: a key added to one doesn't appear
 * in the other.
 */
#include "host/virtual_keys.h"

#include <array>

namespace kx::host {
namespace {

struct ScancodeKey {
    SDL_Scancode scancode;
    std::uint16_t code;
};

// Several scancodes may share a code, so the mapping can't be reversed: Return and keypad Enter
// both give 0x0D, and the left and right Ctrl keys both give 0x11. Each scancode should stand here
// once, since a later entry for the same scancode would overwrite the earlier one.
constexpr ScancodeKey kNamedKeys[] = {
    {SDL_SCANCODE_RETURN, 0x0D},       {SDL_SCANCODE_ESCAPE, 0x1B},
    {SDL_SCANCODE_BACKSPACE, 0x08},    {SDL_SCANCODE_TAB, 0x09},
    {SDL_SCANCODE_SPACE, 0x20},        {SDL_SCANCODE_MINUS, 0xBD},
    {SDL_SCANCODE_EQUALS, 0xBB},       {SDL_SCANCODE_LEFTBRACKET, 0xDB},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD}, {SDL_SCANCODE_BACKSLASH, 0xDC},
    {SDL_SCANCODE_NONUSHASH, 0xDC},    {SDL_SCANCODE_SEMICOLON, 0xBA},
    {SDL_SCANCODE_APOSTROPHE, 0xDE},   {SDL_SCANCODE_GRAVE, 0xC0},
    {SDL_SCANCODE_COMMA, 0xBC},        {SDL_SCANCODE_PERIOD, 0xBE},
    {SDL_SCANCODE_SLASH, 0xBF},        {SDL_SCANCODE_CAPSLOCK, 0x14},
    {SDL_SCANCODE_PRINTSCREEN, 0x2C},  {SDL_SCANCODE_SCROLLLOCK, 0x91},
    {SDL_SCANCODE_PAUSE, 0x13},        {SDL_SCANCODE_INSERT, 0x2D},
    {SDL_SCANCODE_HOME, 0x24},         {SDL_SCANCODE_PAGEUP, 0x21},
    {SDL_SCANCODE_DELETE, 0x2E},       {SDL_SCANCODE_END, 0x23},
    {SDL_SCANCODE_PAGEDOWN, 0x22},     {SDL_SCANCODE_RIGHT, 0x27},
    {SDL_SCANCODE_LEFT, 0x25},         {SDL_SCANCODE_DOWN, 0x28},
    {SDL_SCANCODE_UP, 0x26},           {SDL_SCANCODE_NUMLOCKCLEAR, 0x90},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F},    {SDL_SCANCODE_KP_MULTIPLY, 0x6A},
    {SDL_SCANCODE_KP_MINUS, 0x6D},     {SDL_SCANCODE_KP_PLUS, 0x6B},
    {SDL_SCANCODE_KP_ENTER, 0x0D},     {SDL_SCANCODE_KP_0, 0x60},
    {SDL_SCANCODE_KP_PERIOD, 0x6E},    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2},
    {SDL_SCANCODE_APPLICATION, 0x5D},  {SDL_SCANCODE_MENU, 0x5D},
    {SDL_SCANCODE_HELP, 0x2F},         {SDL_SCANCODE_SELECT, 0x29},
    {SDL_SCANCODE_EXECUTE, 0x2B},      {SDL_SCANCODE_CLEAR, 0x0C},
    {SDL_SCANCODE_KP_CLEAR, 0x0C},     {SDL_SCANCODE_SEPARATOR, 0x6C},
    {SDL_SCANCODE_LCTRL, 0x11},        {SDL_SCANCODE_RCTRL, 0x11},
    {SDL_SCANCODE_LSHIFT, 0x10},       {SDL_SCANCODE_RSHIFT, 0x10},
    {SDL_SCANCODE_LALT, 0x12},         {SDL_SCANCODE_RALT, 0x12},
    {SDL_SCANCODE_LGUI, 0x5B},         {SDL_SCANCODE_RGUI, 0x5C},
};

using ScancodeTable = std::array<std::uint16_t, SDL_NUM_SCANCODES>;

// Sets `count` consecutive scancodes from `first` to consecutive codes from `firstCode`.
constexpr void setRun(ScancodeTable& table, int first, int count, int firstCode) {
    for (int i = 0; i < count; ++i) {
        // For the run of F1 with 12 keys from 0x70, i = 11 stores 0x7B for F12.
        table[static_cast<std::size_t>(first + i)] = static_cast<std::uint16_t>(firstCode + i);
    }
}

// Letters, digits and function keys are runs in both numberings; the rest is listed above.
constexpr ScancodeTable buildTable() {
    // Value initialisation sets every entry to 0, which is what a scancode that no run or list
    // entry covers keeps.
    ScancodeTable table{};
    setRun(table, SDL_SCANCODE_A, 26, 'A');
    setRun(table, SDL_SCANCODE_1, 9, '1');
    // SDL places 0 after 9, while the character codes place '0' before '1', so 0 can't be part of
    // the run above. Keypad 0 is listed singly in kNamedKeys for the same reason.
    setRun(table, SDL_SCANCODE_0, 1, '0');
    setRun(table, SDL_SCANCODE_F1, 12, 0x70);
    // F13 to F24 continue the codes after F12 (0x7B), but their scancodes don't follow F12
    // directly, hence a second run.
    setRun(table, SDL_SCANCODE_F13, 12, 0x7C);
    setRun(table, SDL_SCANCODE_KP_1, 9, 0x61);
    for (const ScancodeKey& key : kNamedKeys)
        setRun(table, key.scancode, 1, key.code);
    return table;
}

// Being constexpr, the table needs no start-up initialisation, and a run reaching past its end
// stops the compilation.
constexpr ScancodeTable kScancodeToVirtualKey = buildTable();

// Some of these codes never come out of the scancode table: the mouse buttons, and the sided ones
// such as VK_LSHIFT (0xA0), because either Shift key yields 0x10. Letters and digits have no name
// here; their codes are the characters themselves, 'A' being 0x41.
constexpr VirtualKeyName kVirtualKeyNames[] = {
    {"VK_LBUTTON", 0x01}, {"VK_RBUTTON", 0x02},   {"VK_CANCEL", 0x03},   {"VK_MBUTTON", 0x04},
    {"VK_BACK", 0x08},    {"VK_TAB", 0x09},       {"VK_CLEAR", 0x0C},    {"VK_RETURN", 0x0D},
    {"VK_SHIFT", 0x10},   {"VK_CONTROL", 0x11},   {"VK_MENU", 0x12},     {"VK_PAUSE", 0x13},
    {"VK_CAPITAL", 0x14}, {"VK_ESCAPE", 0x1B},    {"VK_SPACE", 0x20},    {"VK_PRIOR", 0x21},
    {"VK_NEXT", 0x22},    {"VK_END", 0x23},       {"VK_HOME", 0x24},     {"VK_LEFT", 0x25},
    {"VK_UP", 0x26},      {"VK_RIGHT", 0x27},     {"VK_DOWN", 0x28},     {"VK_SELECT", 0x29},
    {"VK_PRINT", 0x2A},   {"VK_EXECUTE", 0x2B},   {"VK_SNAPSHOT", 0x2C}, {"VK_INSERT", 0x2D},
    {"VK_DELETE", 0x2E},  {"VK_HELP", 0x2F},      {"VK_LWIN", 0x5B},     {"VK_RWIN", 0x5C},
    {"VK_APPS", 0x5D},    {"VK_NUMPAD0", 0x60},   {"VK_NUMPAD1", 0x61},  {"VK_NUMPAD2", 0x62},
    {"VK_NUMPAD3", 0x63}, {"VK_NUMPAD4", 0x64},   {"VK_NUMPAD5", 0x65},  {"VK_NUMPAD6", 0x66},
    {"VK_NUMPAD7", 0x67}, {"VK_NUMPAD8", 0x68},   {"VK_NUMPAD9", 0x69},  {"VK_MULTIPLY", 0x6A},
    {"VK_ADD", 0x6B},     {"VK_SEPARATOR", 0x6C}, {"VK_SUBTRACT", 0x6D}, {"VK_DECIMAL", 0x6E},
    {"VK_DIVIDE", 0x6F},  {"VK_F1", 0x70},        {"VK_F2", 0x71},       {"VK_F3", 0x72},
    {"VK_F4", 0x73},      {"VK_F5", 0x74},        {"VK_F6", 0x75},       {"VK_F7", 0x76},
    {"VK_F8", 0x77},      {"VK_F9", 0x78},        {"VK_F10", 0x79},      {"VK_F11", 0x7A},
    {"VK_F12", 0x7B},     {"VK_F13", 0x7C},       {"VK_F14", 0x7D},      {"VK_F15", 0x7E},
    {"VK_F16", 0x7F},     {"VK_F17", 0x80},       {"VK_F18", 0x81},      {"VK_F19", 0x82},
    {"VK_F20", 0x83},     {"VK_F21", 0x84},       {"VK_F22", 0x85},      {"VK_F23", 0x86},
    {"VK_F24", 0x87},     {"VK_NUMLOCK", 0x90},   {"VK_SCROLL", 0x91},   {"VK_LSHIFT", 0xA0},
    {"VK_RSHIFT", 0xA1},  {"VK_LCONTROL", 0xA2},  {"VK_RCONTROL", 0xA3}, {"VK_LMENU", 0xA4},
    {"VK_RMENU", 0xA5},
};

}  // namespace

std::uint16_t virtualKeyOf(SDL_Scancode scancode) {
    // The check comes before the cast, which would turn a negative value into a huge index.
    // SDL_NUM_SCANCODES is the table's size, so it is already out of range.
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return 0;
    return kScancodeToVirtualKey[static_cast<std::size_t>(scancode)];
}

std::span<const VirtualKeyName> virtualKeyNames() {
    // The span views the static array, so it stays valid for the whole run and the caller frees
    // nothing.
    return kVirtualKeyNames;
}

}  // namespace kx::host
