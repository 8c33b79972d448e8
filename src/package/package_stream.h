// The decompression stream: a read-only stream of the decompressed bytes of one bzip2 section of a
// package file. It pulls compressed input in 65,536-byte chunks and reports progress after every
// decompression step. Damaged, foreign or truncated data ends in a PackageError, never in garbage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "package/package_file.h"

namespace kx::package {

inline constexpr std::size_t kCompressedChunkSize = 65536;

class DecompressionStream {
  public:
    using ProgressProc = std::function<void(const DecompressionStream&)>;

    // The section starts at `offset`; compressed input is never taken from at or beyond `limit` (the
    // start of the trailer), so a stream that runs into the trailer counts as truncated.
    DecompressionStream(std::shared_ptr<const PackageFile> file, std::uint64_t offset, std::uint64_t limit);
    DecompressionStream(DecompressionStream&&) noexcept;
    DecompressionStream& operator=(DecompressionStream&&) noexcept;
    ~DecompressionStream();

    // Up to `count` decompressed bytes; fewer only where the compressed stream ends.
    std::size_t read(void* buffer, std::size_t count);
    // Exactly `count` bytes, or a PackageError saying how many there were.
    void readExact(void* buffer, std::size_t count);
    std::string readExact(std::size_t count);
    // Reads to the end of the compressed stream and returns how many bytes it held.
    std::uint64_t skipToEnd();

    // The stream is read-only: always throws PackageError("Invalid stream operation").
    [[noreturn]] void write(const void* buffer, std::size_t count);

    // Decompressed bytes handed out so far.
    std::uint64_t position() const;
    // Decompressed bytes produced so far, including those buffered and not yet read.
    std::uint64_t bytesDecompressed() const;
    // Compressed bytes the decompressor has consumed; the stored size of the section once atEnd().
    std::uint64_t compressedBytesConsumed() const;
    bool atEnd() const;

    std::uint64_t sectionOffset() const { return offset_; }
    // What the section is, for messages: "section" unless the owner names it ("scene section").
    void setLabel(std::string label) { label_ = std::move(label); }
    void setProgress(ProgressProc progress) { progress_ = std::move(progress); }

  private:
    void decompressStep();
    void fillInput();
    [[noreturn]] void fail(const std::string& problem) const;
    [[noreturn]] void failShort(std::uint64_t start, std::size_t got, std::size_t wanted) const;

    struct Decompressor;

    std::shared_ptr<const PackageFile> file_;
    std::uint64_t offset_;
    std::uint64_t limit_;
    std::uint64_t inputFed_ = 0;
    std::string label_ = "section";
    std::unique_ptr<Decompressor> decompressor_;  // libbz2 points back into it, so it must not move
    std::vector<char> input_;
    // Decompressed bytes not yet handed out: small reads by a loader cost a copy, not a step each.
    std::vector<char> output_;
    std::size_t outputStart_ = 0;
    std::size_t outputEnd_ = 0;
    bool ended_ = false;
    ProgressProc progress_;
};

}  // namespace kx::package
