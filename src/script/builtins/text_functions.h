// String and number-text functions of the built-in library, as plain C++ over 8-bit strings.
// Indexes are 1-based as scripts see them; every index is checked, nothing reads outside the
// string on any input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/text_case.h"

namespace kx::script::builtins {

std::string intToStr(std::int64_t value);

// Integer text: optional leading blanks, an optional sign, then decimal digits, or hexadecimal
// digits after "$", "x" or "0x". Hexadecimal text may use all bits of the width (so $FFFFFFFF
// is -1 for 32 bits); decimal text must fit. Anything else, empty text included, is nullopt.
std::optional<std::int32_t> parseInt32(std::string_view text);
std::optional<std::int64_t> parseInt64(std::string_view text);
// The same, raising EScriptError("'text' is not a valid integer value") for invalid text.
std::int32_t strToInt(std::string_view text);
std::int64_t strToInt64(std::string_view text);

// Decimal text with "." and an optional exponent; raises EScriptError("Invalid float").
long double strToFloat(std::string_view text);
// Fixed point with exactly 12 digits after the point (1.5 gives 1.500000000000).
std::string floatToStr(long double value);
// Nearest integer, ties to even.
std::int64_t roundHalfEven(long double value);

// 1-based position of the first occurrence; 0 when absent or when the substring is empty.
std::int32_t pos(std::string_view sub, std::string_view text);
std::string copy(std::string_view text, std::int64_t index, std::int64_t count);
void deleteChars(std::string& text, std::int64_t index, std::int64_t count);
void insertChars(std::string_view source, std::string& text, std::int64_t index);

std::string upperCaseAscii(std::string_view text);
std::string lowerCaseAscii(std::string_view text);
// Windows-1252 case tables (scripts and their files are 8-bit).
using core::ansiLowerCase;
using core::ansiUpper;
using core::ansiUpperCase;

// Removes blanks (character 32 only) from both ends.
std::string trim(std::string_view text);
std::string padLeft(std::string_view text, std::int64_t length, char fill = ' ');
std::string padRight(std::string_view text, std::int64_t length);
std::string replicate(char c, std::int64_t count);

}  // namespace kx::script::builtins
