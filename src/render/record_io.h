// One description of a stream record serves both directions: a record's fields are listed once,
// in a template over the field visitor, and FieldWriter / FieldReader walk that list. So what
// WriteToStream writes is by construction what ReadFromStream reads, pad bytes included (written
// as zeros, skipped when read).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "core/byte_stream.h"

namespace kx::render {

class FieldWriter {
  public:
    explicit FieldWriter(core::ByteWriter& out) : out_(out) {}

    template <typename T>
    void operator()(const T& value, std::string_view = {}) {
        out_.write(value);
    }
    template <typename T, std::size_t N>
    void operator()(const std::array<T, N>& values, std::string_view = {}) {
        for (const T& value : values)
            out_.write(value);
    }
    void pad(std::size_t count) { out_.zeros(count); }

  private:
    core::ByteWriter& out_;
};

class FieldReader {
  public:
    explicit FieldReader(core::ByteReader& in) : in_(in) {}

    template <typename T>
    void operator()(T& value, std::string_view what = "field") {
        value = in_.read<T>(what);
    }
    template <typename T, std::size_t N>
    void operator()(std::array<T, N>& values, std::string_view what = "field") {
        for (T& value : values)
            value = in_.read<T>(what);
    }
    void pad(std::size_t count) { in_.skip(count); }

  private:
    core::ByteReader& in_;
};

// A state or flag byte followed by three pad bytes, the shape most settings start with.
template <typename Io, typename Byte>
void headByte(Io& io, Byte& value, std::string_view what) {
    io(value, what);
    io.pad(3);
}

}  // namespace kx::render
