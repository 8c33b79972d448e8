/*
 * Walks the chunk layout of a MIDI file held in memory and stops at the first thing that does not
 * fit. checkMidiFile() reads the header fields through bigEndian(), then steps from chunk to chunk
 * by their declared lengths. Each length is compared with the bytes left before it is used to move
 * on.
 */
#include "sound/midi_file.h"

#include <cstdint>

namespace kx::sound {
namespace {

constexpr std::size_t kChunkHeaderSize = 8;  // four-letter type and a big-endian length
constexpr std::uint32_t kMinHeaderLength = 6;

// The caller guarantees that at + width lies inside the data and that width is at most 4. The
// bytes 01 E0 give 1 * 256 + 224 = 480.
std::uint32_t bigEndian(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

}  // namespace

bool looksLikeMidi(std::string_view bytes) {
    return bytes.starts_with("MThd");
}

std::string checkMidiFile(std::string_view bytes) {
    if (!looksLikeMidi(bytes) || bytes.size() < kChunkHeaderSize + kMinHeaderLength) return "not a MIDI file";
    const std::uint32_t headerLength = bigEndian(bytes, 4, 4);
    // The size check above guarantees at least 14 bytes, so the subtraction cannot wrap below
    // zero.
    if (headerLength < kMinHeaderLength || headerLength > bytes.size() - kChunkHeaderSize)
        return "damaged MIDI header";
    const std::uint32_t format = bigEndian(bytes, 8, 2);
    const std::uint32_t declaredTracks = bigEndian(bytes, 10, 2);
    const std::uint32_t division = bigEndian(bytes, 12, 2);
    if (format > 2) return "unknown MIDI format " + std::to_string(format);
    if (declaredTracks == 0 || division == 0) return "MIDI file without tracks or time division";
    std::size_t tracks = 0;
    // With a header length of 6 the first chunk starts at 8 + 6 = 14; a length of 20 there moves
    // on to 14 + 8 + 20 = 42. Chunks of other types are stepped over without being counted.
    for (std::size_t at = kChunkHeaderSize + headerLength; at < bytes.size();) {
        if (bytes.size() - at < kChunkHeaderSize) return "MIDI file ends inside a chunk header";
        const std::uint32_t length = bigEndian(bytes, at + 4, 4);
        if (length > bytes.size() - at - kChunkHeaderSize) return "MIDI chunk runs past the end of the file";
        if (bytes.substr(at, 4) == "MTrk") ++tracks;
        at += kChunkHeaderSize + length;
    }
    if (tracks == 0) return "MIDI file without tracks";
    return {};
}

}  // namespace kx::sound
