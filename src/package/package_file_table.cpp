/*
 * Converts file-table records between their fixed byte layout and FileRecord, and finds records by
 * name. A record is a length byte, the name from byte 1 on, and two 32-bit numbers in fixed places
 * behind it. Decoding and encoding share fileNameProblem, so a name that would be refused on
 * reading cannot be written either.
 */
#include "package/package_file_table.h"

#include <algorithm>

#include "package/package_bytes.h"
#include "package/package_error.h"
#include "package/package_trailer.h"

namespace kx::package {

namespace {

// Leaves bytes 1 to 247 for the name; kMaxFileNameLength must not exceed that, or long names would
// run into the numbers.
constexpr std::size_t kOffsetField = 248;
constexpr std::size_t kLengthField = 252;

// Folds a to z only, whatever the locale. Other bytes must match exactly, so accented letters in
// different case make different names.
char upperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal would otherwise read past a shorter `b`.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return upperAscii(x) == upperAscii(y); });
}

[[noreturn]] void recordError(std::size_t index, const std::string& problem) {
    throw PackageError("file table record " + std::to_string(index + 1) + ": " + problem);
}

}  // namespace

std::string printableName(std::string_view name) {
    std::string out;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped too, so that one in the output always begins an escape. A line
        // feed, byte 0x0A, comes out as \x0A.
        if (byte >= 0x20 && byte < 0x7F && c != '\\') {
            out += c;
        } else {
            static constexpr char kDigits[] = "0123456789ABCDEF";
            out += {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 15]};
        }
    }
    return out;
}

// Returns the first problem found, or an empty string for a usable name.
std::string fileNameProblem(std::string_view name) {
    if (name.empty()) return "the name is empty";
    if (name.size() > kMaxFileNameLength) {
        return "the name has " + std::to_string(name.size()) + " characters, more than " +
               std::to_string(kMaxFileNameLength);
    }
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) {
        return "the name \"" + printableName(name) + "\" contains a folder separator";
    }
    if (name.find('\0') != std::string_view::npos) return "the name contains a NUL byte";
    // "." would be the extraction folder itself.
    if (name == "." || name.find("..") != std::string_view::npos) {
        // Two dots in a row are refused anywhere: "a..txt" ends here like "..", while "a.b.txt"
        // passes.
        return "the name \"" + printableName(name) + "\" is not a plain file name";
    }
    return {};
}

FileRecord decodeFileRecord(const FileRecordBytes& bytes, std::size_t index, std::uint64_t dataSize) {
    // The length byte can say up to 255, which would take in the two numbers, so it is checked
    // before the name is copied.
    const std::size_t nameLength = bytes[0];
    if (nameLength > kMaxFileNameLength) {
        recordError(index, "name length " + std::to_string(nameLength) + " exceeds " +
                               std::to_string(kMaxFileNameLength));
    }
    FileRecord record;
    record.Name.assign(reinterpret_cast<const char*>(bytes.data() + 1), nameLength);
    record.Offset = readInt32LE(bytes.data() + kOffsetField);
    record.Length = readInt32LE(bytes.data() + kLengthField);

    if (const std::string problem = fileNameProblem(record.Name); !problem.empty())
        recordError(index, problem);
    if (!offsetInData(record.Offset, dataSize))
        recordError(index, offsetOutsideData("Offset", record.Offset, dataSize));
    // Has no upper limit from dataSize, because it counts decompressed bytes.
    if (record.Length < 0) recordError(index, "Length " + std::to_string(record.Length) + " is negative");
    return record;
}

FileRecordBytes encodeFileRecord(const FileRecord& record) {
    if (const std::string problem = fileNameProblem(record.Name); !problem.empty()) {
        throw PackageError("cannot store \"" + printableName(record.Name) + "\" in a file table: " + problem);
    }
    // Zero-filled, so the bytes behind a short name are defined and equal records give equal
    // bytes.
    FileRecordBytes bytes{};
    bytes[0] = static_cast<std::uint8_t>(record.Name.size());
    std::copy(record.Name.begin(), record.Name.end(), bytes.begin() + 1);
    writeInt32LE(bytes.data() + kOffsetField, record.Offset);
    writeInt32LE(bytes.data() + kLengthField, record.Length);
    return bytes;
}

// Searches from the front, and the first match wins. The result points into `table` and becomes
// invalid when the vector reallocates.
const FileRecord* findFileRecord(const std::vector<FileRecord>& table, std::string_view name) {
    const auto found = std::find_if(table.begin(), table.end(), [&](const FileRecord& record) {
        return equalIgnoringCase(record.Name, name);
    });
    return found == table.end() ? nullptr : &*found;
}

}  // namespace kx::package
