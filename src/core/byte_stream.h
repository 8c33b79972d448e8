// Reading and writing the little-endian records of stream and file formats (scene files, object
// files, mesh and asset records), field by field: nothing is ever read or written by dumping a
// struct, because script records are packed and a 64-bit build lays structs out differently.
//
// A ByteReader never reads past its end: every read checks what is left and throws StreamError
// naming the record and the offset, so a loader refuses a short or lying file instead of reading
// garbage. Counts read from a file go through count(), which also checks that the elements they
// announce can still be in the file before anything is allocated for them.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace kx::core {

class StreamError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class ByteReader {
  public:
    explicit ByteReader(std::string_view bytes, std::string source = "stream")
        : bytes_(bytes), source_(std::move(source)) {}

    template <typename T>
    T read(std::string_view what = "value") {
        static_assert(std::is_arithmetic_v<T>, "records are read field by field");
        T value;
        std::memcpy(&value, take(sizeof(T), what), sizeof(T));
        return value;
    }
    // An int32 count of elements of `elementSize` bytes each that must still fit in what is left,
    // and at most `limit`; a negative count is refused.
    std::uint32_t count(std::string_view what, std::size_t elementSize, std::uint32_t limit = 0x7FFFFFFF);
    std::string_view bytes(std::size_t length, std::string_view what = "bytes") {
        return {take(length, what), length};
    }
    // A short string: a length byte and `capacity` bytes (names are stored as 1 + 63 bytes).
    std::string shortString(std::size_t capacity = 63, std::string_view what = "name");
    void skip(std::size_t length, std::string_view what = "padding") { take(length, what); }

    std::size_t position() const { return position_; }
    std::size_t remaining() const { return bytes_.size() - position_; }
    bool atEnd() const { return position_ == bytes_.size(); }
    const std::string& source() const { return source_; }

    // Throws StreamError "<source>: <what> at offset N: <problem>".
    [[noreturn]] void fail(std::string_view what, std::string_view problem) const;

  private:
    const char* take(std::size_t length, std::string_view what);

    std::string_view bytes_;
    std::string source_;
    std::size_t position_ = 0;
};

class ByteWriter {
  public:
    template <typename T>
    void write(T value) {
        static_assert(std::is_arithmetic_v<T>, "records are written field by field");
        bytes_.append(reinterpret_cast<const char*>(&value), sizeof(T));
    }
    void bytes(std::string_view data) { bytes_.append(data); }
    // A length byte and `capacity` bytes, zero-filled; longer text is cut at `capacity`.
    void shortString(std::string_view text, std::size_t capacity = 63);
    void zeros(std::size_t count) { bytes_.append(count, '\0'); }

    const std::string& result() const { return bytes_; }
    std::string take() { return std::move(bytes_); }
    std::size_t size() const { return bytes_.size(); }

  private:
    std::string bytes_;
};

}  // namespace kx::core
