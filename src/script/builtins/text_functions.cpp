// String and number-text functions of the built-in library.
#include "script/builtins/text_functions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "script/errors.h"
#include "script/types.h"
#include "script/values.h"

namespace kx::script::builtins {
namespace {

// Strings longer than the largest script value cannot be stored anyway; refuse them before
// allocating.
void checkLength(std::int64_t length) {
    if (length > static_cast<std::int64_t>(kMaxValueSize)) throw EOutOfMemory();
}

// Parses the integer text grammar into the low `bits` bits.
std::optional<std::int64_t> parseInteger(std::string_view text, int bits) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    // Either sign is stepped over, but only a minus sets the flag. The sign comes before any
    // hexadecimal prefix, so -$10 is -16.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    bool hex = false;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    const std::string_view digits = text.substr(i);
    // Rejects empty text as well as a lone sign or prefix, such as "-" or "$".
    if (digits.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, hex ? 16 : 10);
    // from_chars stops at the first character it cannot use, so the end must be compared too. This
    // refuses "12x" and also "12 ": blanks are accepted in front but not behind. A second sign
    // fails as well, because the target is unsigned.
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    // Shifting a 64-bit one by 64 is undefined, so the full width has its own case.
    const std::uint64_t full =
        bits == 64 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t{1} << bits) - 1;
    if (hex) {
        if (magnitude > full) return std::nullopt;
        // Hexadecimal text fills the width: the top bit is the sign.
        std::uint64_t value = negative ? (~magnitude + 1) & full : magnitude;
        // Copies the sign bit into the upper bits. For 32 bits, $FFFFFFFF becomes 64 one bits,
        // that is -1, and $80000000 becomes -2147483648.
        if (bits < 64 && (value >> (bits - 1)) != 0) value |= ~full;
        return static_cast<std::int64_t>(value);
    }
    // The negative side reaches one further: for 32 bits, -2147483648 is accepted and 2147483648
    // is not.
    const std::uint64_t limit = (std::uint64_t{1} << (bits - 1)) - (negative ? 0 : 1);
    if (magnitude > limit) return std::nullopt;
    // Negated as unsigned, because the magnitude of the lowest 64-bit value does not fit in a
    // signed integer.
    return negative ? static_cast<std::int64_t>(~magnitude + 1) : static_cast<std::int64_t>(magnitude);
}

[[noreturn]] void invalidInteger(std::string_view text) {
    throw EScriptError("'" + std::string(text) + "' is not a valid integer value");
}

// 1-based index and count clamped to the string; false when nothing is selected.
bool clampRange(std::size_t size, std::int64_t& index, std::int64_t& count) {
    if (index < 1) index = 1;
    if (count < 1 || index > static_cast<std::int64_t>(size)) return false;
    // For size 5, index 4 and count 10 the count becomes 2. Subtracting from the size, rather than
    // adding index and count, cannot overflow for a huge count. Raising a low index to 1 leaves
    // the count as given.
    count = std::min<std::int64_t>(count, static_cast<std::int64_t>(size) - index + 1);
    return true;
}

}  // namespace

std::string intToStr(std::int64_t value) {
    return std::to_string(value);
}

std::optional<std::int32_t> parseInt32(std::string_view text) {
    const auto value = parseInteger(text, 32);
    if (!value) return std::nullopt;
    // parseInteger has already limited and sign-extended the value, so the cast loses nothing.
    return static_cast<std::int32_t>(*value);
}

std::optional<std::int64_t> parseInt64(std::string_view text) {
    return parseInteger(text, 64);
}

std::int32_t strToInt(std::string_view text) {
    const auto value = parseInt32(text);
    if (!value) invalidInteger(text);
    return *value;
}

std::int64_t strToInt64(std::string_view text) {
    const auto value = parseInt64(text);
    if (!value) invalidInteger(text);
    return *value;
}

long double strToFloat(std::string_view text) {
    // Checked by hand first: the C conversions also take "inf", "nan", hex floats and locale
    // decimal separators.
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    std::size_t end = text.size();
    while (end > i && text[end - 1] == ' ')
        --end;
    const std::string_view number = text.substr(i, end - i);
    std::size_t p = 0;
    auto digits = [&] {
        const std::size_t start = p;
        while (p < number.size() && number[p] >= '0' && number[p] <= '9')
            ++p;
        return p - start;
    };
    if (p < number.size() && (number[p] == '-' || number[p] == '+')) ++p;
    // Digits on both sides of the point are counted together, so "5." and ".5" are valid but "."
    // is not.
    std::size_t mantissa = digits();
    if (p < number.size() && number[p] == '.') {
        ++p;
        mantissa += digits();
    }
    if (mantissa == 0) throw EScriptError("Invalid float");
    if (p < number.size() && (number[p] == 'e' || number[p] == 'E')) {
        ++p;
        if (p < number.size() && (number[p] == '-' || number[p] == '+')) ++p;
        // An exponent sign without digits, as in "1e+", is refused.
        if (digits() == 0) throw EScriptError("Invalid float");
    }
    if (p != number.size()) throw EScriptError("Invalid float");
    long double value = 0;
    // from_chars accepts a leading minus but not a plus. At least one digit was found above, so
    // number[0] exists.
    const std::string_view unsignedPart = number[0] == '+' ? number.substr(1) : number;
    std::from_chars(unsignedPart.data(), unsignedPart.data() + unsignedPart.size(), value);
    return value;
}

std::string floatToStr(long double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    // The first call only measures: a long double can have thousands of digits before the point,
    // too many for a fixed buffer. The second call gets size() + 1 because snprintf also writes a
    // terminating zero, which falls on the string's own terminator.
    const int size = std::snprintf(nullptr, 0, "%.12Lf", value);
    std::string text(static_cast<std::size_t>(size), '\0');
    std::snprintf(text.data(), text.size() + 1, "%.12Lf", value);
    return text;
}

std::int64_t roundHalfEven(long double value) {
    return roundToInt64(value);
}

std::int32_t pos(std::string_view sub, std::string_view text) {
    if (sub.empty()) return 0;
    const std::size_t found = text.find(sub);
    return found == std::string_view::npos ? 0 : static_cast<std::int32_t>(found + 1);
}

std::string copy(std::string_view text, std::int64_t index, std::int64_t count) {
    // An index below 1 starts at the first character: copy("hello", 0, 2) gives "he", and
    // copy("hello", 4, 10) gives "lo".
    if (!clampRange(text.size(), index, count)) return {};
    return std::string(text.substr(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count)));
}

void deleteChars(std::string& text, std::int64_t index, std::int64_t count) {
    // Unlike copy, an index below 1 deletes nothing. This has to be tested before clampRange,
    // which would raise the index to 1; after it, clampRange can only shorten the count.
    if (index < 1 || index > static_cast<std::int64_t>(text.size()) || count < 1) return;
    clampRange(text.size(), index, count);
    text.erase(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count));
}

void insertChars(std::string_view source, std::string& text, std::int64_t index) {
    checkLength(static_cast<std::int64_t>(source.size() + text.size()));
    // An index outside the text is moved to the nearest end: inserting X into abc at 99 gives
    // abcX, and at 0 gives Xabc.
    const std::int64_t at = std::clamp<std::int64_t>(index, 1, static_cast<std::int64_t>(text.size()) + 1);
    text.insert(static_cast<std::size_t>(at - 1), source);
}

std::string upperCaseAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Letters above 127 stay as they are; ansiUpperCase handles those.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return out;
}

std::string lowerCaseAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return out;
}

std::string trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    // Covers empty text and text of blanks only, so the search from the end below always finds a
    // character.
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

std::string padLeft(std::string_view text, std::int64_t length, char fill) {
    // Longer text is returned whole, never cut. Past this line length exceeds the size, so the
    // subtraction cannot wrap: padLeft("7", 3, '0') adds two characters and gives 007.
    if (length <= static_cast<std::int64_t>(text.size())) return std::string(text);
    checkLength(length);
    return std::string(static_cast<std::size_t>(length) - text.size(), fill) + std::string(text);
}

std::string padRight(std::string_view text, std::int64_t length) {
    if (length <= static_cast<std::int64_t>(text.size())) return std::string(text);
    checkLength(length);
    return std::string(text) + std::string(static_cast<std::size_t>(length) - text.size(), ' ');
}

std::string replicate(char c, std::int64_t count) {
    // Comes before the cast to size_t, which would turn a negative count into a huge one.
    if (count < 1) return {};
    checkLength(count);
    return std::string(static_cast<std::size_t>(count), c);
}

}  // namespace kx::script::builtins
