// Script strings: reference-counted 8-bit character blocks in the script arena. A String value
// is one word holding the address of the characters (NUL-terminated) or null for the empty
// string; the 32-bit count and the 32-bit length sit 8 and 4 bytes before the characters. A
// negative count marks a block that is never released.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kx::script {

// All functions take the address of a String value (the cell bytes), which may be unaligned.
std::string_view stringView(const void* value);
uint32_t stringLength(const void* value);
void stringAssign(void* value, std::string_view text);
void stringRelease(void* value);
// dest := source, sharing the block.
void stringCopy(void* dest, const void* source);
void stringAppend(void* value, std::string_view text);
// Changes the length, keeping the first characters; new characters are zero.
void stringSetLength(void* value, uint32_t length);
// Makes the block the value's own and returns its characters for writing (null when empty).
char* stringUnique(void* value);
// NUL-terminated characters of the value; an empty string gives a text of length 0 that lives
// in the arena too, so its address also fits 32 bits.
const char* stringChars(const void* value);

// A String word made from text, owning one reference (for building values outside cells).
void* stringNew(std::string_view text);
// Drop one reference of a raw block word (null is fine).
void stringReleaseWord(void* word);
void stringAddRefWord(void* word);
// A block that reference counting never releases (constants); freed only by stringFreeConstant.
void* stringNewConstant(std::string_view text);
void stringFreeConstant(void* word);

}  // namespace kx::script
