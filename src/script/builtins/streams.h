// TStream and the streams over operating-system files: THandleStream (a file descriptor the
// script already has; not closed by the stream) and TFileStream (opens or creates a file and
// closes it when freed). Script buffers are strings: READ fills the buffer with the bytes it
// read, WRITE writes the first count bytes of its buffer.
//
// TFileStream modes use the customary numbers: $FF00 creates (or truncates) the file for
// reading and writing; otherwise the low two bits open an existing file for reading (0),
// writing (1) or both (2). The share flags $10 to $40 are accepted and have no effect: this
// platform has no mandatory share modes.
#pragma once

#include <cstdint>
#include <string>

#include "script/builtins/tobject.h"

namespace kx::script::builtins {

class TStream : public TObject {
  public:
    // Origins of SEEK.
    static constexpr std::uint16_t kFromBeginning = 0, kFromCurrent = 1, kFromEnd = 2;

    // Bytes actually read or written; a count below 1 does nothing.
    virtual std::int32_t Read(std::string& buffer, std::int32_t count) = 0;
    virtual std::int32_t Write(const std::string& buffer, std::int32_t count) = 0;
    // The new position; raises EScriptError for a bad origin or a position before the start.
    virtual std::int64_t Seek(std::int64_t offset, std::uint16_t origin) = 0;
    // Exact sizes; raise EScriptError("Stream read error" / "Stream write error") when short.
    void ReadBuffer(std::string& buffer, std::int32_t count);
    void WriteBuffer(const std::string& buffer, std::int32_t count);
    // Copies count bytes from the source's current position; count 0 copies the whole source
    // from its start. Returns the bytes copied.
    std::int64_t CopyFrom(TStream* source, std::int64_t count);

    std::int64_t GetPosition() { return Seek(0, kFromCurrent); }
    void SetPosition(std::int64_t position) { Seek(position, kFromBeginning); }
    std::int64_t GetSize();
    virtual void SetSize(std::int64_t size) = 0;
};

class THandleStream : public TStream {
  public:
    explicit THandleStream(std::int32_t handle) : handle_(handle) {}

    std::int32_t Read(std::string& buffer, std::int32_t count) override;
    std::int32_t Write(const std::string& buffer, std::int32_t count) override;
    std::int64_t Seek(std::int64_t offset, std::uint16_t origin) override;
    void SetSize(std::int64_t size) override;
    std::int32_t GetHandle() const { return handle_; }

  protected:
    std::int32_t handle_;
};

class TFileStream : public THandleStream {
  public:
    static constexpr std::uint16_t kCreate = 0xFF00;

    // Raises EScriptError when the file cannot be opened or created.
    TFileStream(const std::string& fileName, std::uint16_t mode);
    ~TFileStream() override;
};

}  // namespace kx::script::builtins
