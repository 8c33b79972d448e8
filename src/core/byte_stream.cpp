/*
 * Moves through a byte buffer with bounds checks, and builds fixed-size string fields for output.
 * Reads go through take, which alone advances the position after a successful check. Failures all
 * end in fail, which puts the current position in the message.
 */
#include "core/byte_stream.h"

#include <algorithm>

namespace kx::core {

const char* ByteReader::take(std::size_t length, std::string_view what) {
    // Comparing with what is left, rather than adding to the position, cannot overflow for a huge
    // length.
    if (length > remaining()) {
        fail(what, "needs " + std::to_string(length) + " bytes, " + std::to_string(remaining()) + " left");
    }
    const char* start = bytes_.data() + position_;
    position_ += length;
    return start;
}

std::uint32_t ByteReader::count(std::string_view what, std::size_t elementSize, std::uint32_t limit) {
    // Restored on refusal, so the error gives the offset of the count itself, not of the byte
    // after it.
    const std::size_t at = position_;
    const auto value = read<std::int32_t>(what);
    auto refuse = [&](const std::string& problem) {
        position_ = at;
        fail(what, problem);
    };
    if (value < 0) refuse("negative count " + std::to_string(value));
    const auto n = static_cast<std::uint32_t>(value);
    if (n > limit) refuse("count " + std::to_string(n) + " above the limit " + std::to_string(limit));
    // Dividing avoids an overflowing product: with 10 bytes left and 4-byte elements, 10 / 4 = 2,
    // so a count of 3 is refused.
    if (elementSize != 0 && n > remaining() / elementSize) {
        refuse("count " + std::to_string(n) + " does not fit in the " + std::to_string(remaining()) +
               " bytes left");
    }
    return n;
}

std::string ByteReader::shortString(std::size_t capacity, std::string_view what) {
    const auto length = read<std::uint8_t>(what);
    // The full capacity is consumed whatever the length, which keeps the next field aligned.
    const std::string_view stored = bytes(capacity, what);
    if (length > capacity) fail(what, "length " + std::to_string(length) + " above " + std::to_string(capacity));
    return std::string(stored.substr(0, length));
}

void ByteReader::fail(std::string_view what, std::string_view problem) const {
    throw StreamError(source_ + ": " + std::string(what) + " at offset " + std::to_string(position_) + ": " +
                      std::string(problem));
}

void ByteWriter::shortString(std::string_view text, std::size_t capacity) {
    // The length must fit in one byte, hence 255; "abc" with capacity 63 gives 3, the text and 60
    // zeros.
    const std::size_t length = std::min(text.size(), std::min<std::size_t>(capacity, 255));
    write<std::uint8_t>(static_cast<std::uint8_t>(length));
    bytes_.append(text.substr(0, length));
    bytes_.append(capacity - length, '\0');
}

}  // namespace kx::core
