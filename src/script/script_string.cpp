// Reference-counted script strings in the arena.
#include "script/script_string.h"

#include <algorithm>
#include <cstring>

#include "script/arena.h"
#include "script/value_access.h"

namespace kx::script {
namespace {

// Stores script strings as arena blocks whose 8-byte header sits just before the characters, so
// one word serves as plain C text and still leads to its count and length. A null word is the
// empty string, a positive count is the number of references, and a negative count marks a
// constant. The functions on raw words do the counting; those that take a value's cell build on
// them through loadPointer and storePointer. Text is changed in place only by a sole owner,
// otherwise a fresh block replaces the old one.
constexpr std::size_t kHeader = 8;  // s32 count, u32 length

uint8_t* blockOf(void* chars) {
    return static_cast<uint8_t*>(chars) - kHeader;
}
int32_t& countOf(void* chars) {
    return *reinterpret_cast<int32_t*>(blockOf(chars));
}
uint32_t& lengthOf(void* chars) {
    return *reinterpret_cast<uint32_t*>(blockOf(chars) + 4);
}

char* allocateChars(uint32_t length) {
    // The extra byte holds the terminator: a 5-character text takes 8 + 5 + 1 = 14 bytes.
    auto* block = static_cast<uint8_t*>(arenaAllocate(kHeader + std::size_t{length} + 1));
    auto* chars = reinterpret_cast<char*>(block + kHeader);
    countOf(chars) = 1;
    lengthOf(chars) = length;
    chars[length] = '\0';
    return chars;
}

}  // namespace

void* stringNew(std::string_view text) {
    if (text.empty()) return nullptr;
    char* chars = allocateChars(static_cast<uint32_t>(text.size()));
    std::memcpy(chars, text.data(), text.size());
    return chars;
}

void* stringNewConstant(std::string_view text) {
    // Unlike stringNew, an empty text still gets a block here, so the word is not null.
    char* chars = allocateChars(static_cast<uint32_t>(text.size()));
    std::memcpy(chars, text.data(), text.size());
    // The negative count makes stringAddRefWord and stringReleaseWord skip the block, and stops
    // stringAppend and stringUnique from taking it as solely owned.
    countOf(chars) = -1;
    return chars;
}

void stringFreeConstant(void* word) {
    if (word) arenaFree(blockOf(word));
}

void stringAddRefWord(void* word) {
    if (word && countOf(word) >= 0) ++countOf(word);
}

void stringReleaseWord(void* word) {
    if (!word || countOf(word) < 0) return;
    if (--countOf(word) == 0) arenaFree(blockOf(word));
}

std::string_view stringView(const void* value) {
    void* chars = loadPointer(value);
    if (!chars) return {};
    return {static_cast<const char*>(chars), lengthOf(chars)};
}

uint32_t stringLength(const void* value) {
    void* chars = loadPointer(value);
    return chars ? lengthOf(chars) : 0;
}

void stringAssign(void* value, std::string_view text) {
    // Built before the old block is released, since text may be a view into that very block.
    void* fresh = stringNew(text);
    stringReleaseWord(loadPointer(value));
    storePointer(value, fresh);
}

void stringRelease(void* value) {
    stringReleaseWord(loadPointer(value));
    storePointer(value, nullptr);
}

void stringCopy(void* dest, const void* source) {
    void* word = loadPointer(source);
    // Taking the new reference first matters when dest and source hold the same word: a count of 1
    // goes to 2 and back to 1, never to 0.
    stringAddRefWord(word);
    stringReleaseWord(loadPointer(dest));
    storePointer(dest, word);
}

void stringAppend(void* value, std::string_view text) {
    if (text.empty()) return;
    void* chars = loadPointer(value);
    uint32_t oldLength = chars ? lengthOf(chars) : 0;
    auto newLength = static_cast<uint32_t>(oldLength + text.size());
    if (chars && countOf(chars) == 1 &&
        arenaBlockSize(blockOf(chars)) >= kHeader + std::size_t{newLength} + 1) {
        // Sole owner with room in the block: append in place.
        std::memcpy(static_cast<char*>(chars) + oldLength, text.data(), text.size());
        lengthOf(chars) = newLength;
        static_cast<char*>(chars)[newLength] = '\0';
        return;
    }
    // Reserve some room so that a loop of appends does not copy every time.
    std::size_t capacity = newLength + newLength / 2 + 16;
    // For a new length of 20 the capacity is 20 + 10 + 16 = 46, so later appends up to length 46
    // can stay in place. The header keeps only the length; the spare room is found again through
    // arenaBlockSize.
    auto* block = static_cast<uint8_t*>(arenaAllocate(kHeader + capacity + 1));
    auto* fresh = reinterpret_cast<char*>(block + kHeader);
    countOf(fresh) = 1;
    lengthOf(fresh) = newLength;
    if (oldLength) std::memcpy(fresh, chars, oldLength);
    std::memcpy(fresh + oldLength, text.data(), text.size());
    fresh[newLength] = '\0';
    // Released only after both copies, because text may lie in the old block too.
    stringReleaseWord(chars);
    storePointer(value, fresh);
}

void stringSetLength(void* value, uint32_t length) {
    std::string_view old = stringView(value);
    if (length == old.size()) {
        // An unchanged length still promises the caller a block of its own, so a shared or
        // constant one is copied.
        stringUnique(value);
        return;
    }
    if (length == 0) {
        stringRelease(value);
        return;
    }
    char* fresh = allocateChars(length);
    std::size_t keep = std::min<std::size_t>(length, old.size());
    std::memcpy(fresh, old.data(), keep);
    std::memset(fresh + keep, 0, length - keep);
    stringReleaseWord(loadPointer(value));
    storePointer(value, fresh);
}

char* stringUnique(void* value) {
    void* chars = loadPointer(value);
    if (!chars) return nullptr;
    if (countOf(chars) == 1) return static_cast<char*>(chars);
    // Reached for shared blocks and constants. A constant of length 0 becomes null, as stringNew
    // makes no empty blocks.
    void* fresh = stringNew(stringView(value));
    stringReleaseWord(chars);
    storePointer(value, fresh);
    return static_cast<char*>(fresh);
}

const char* stringChars(const void* value) {
    static const char* empty = [] {
        char* chars = allocateChars(0);
        countOf(chars) = -1;
        return chars;
    }();
    void* chars = loadPointer(value);
    return chars ? static_cast<const char*>(chars) : empty;
}

}  // namespace kx::script
