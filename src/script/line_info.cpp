/*
 * Packs (offset, line) tables into byte strings, unpacks them, and builds the place text put
 * before runtime errors. errorPlace takes the file name from the main procedure's attributes and
 * the line table from the failing procedure's, decodes that table on each call and searches it. An
 * attribute that is missing or not a string reads as empty, which ends in an empty result.
 */
#include "script/line_info.h"

#include "script/values.h"

namespace kx::script {
namespace {

// The string value of a procedure's attribute, or empty.
std::string attributeText(const TPSProcRec* proc, const char* name) {
    if (!proc) return {};
    const TPSRuntimeAttribute* attr = proc->attributes.find(name);
    if (!attr || attr->values.empty() || !attr->values[0].type ||
        attr->values[0].type->baseType != BaseType::String)
        return {};
    return readString(attr->values[0].data, attr->values[0].type);
}

}  // namespace

std::string encodeLineTable(const LineTable& lines) {
    std::string out;
    out.reserve(lines.size() * 8);
    uint32_t lastLine = 0;
    for (const auto& [offset, line] : lines) {
        // Consecutive entries for one line say nothing new.
        if (!out.empty() && line == lastLine) continue;
        for (uint32_t v : {offset, line})
            for (int i = 0; i < 4; ++i)
                out += static_cast<char>((v >> (8 * i)) & 0xFF);
        lastLine = line;
    }
    return out;
}

LineTable decodeLineTable(std::string_view data) {
    LineTable lines;
    if (data.size() % 8 != 0) return lines;
    // The step through uint8_t matters where char is signed: byte 0x80 would otherwise widen to
    // 0xFFFFFF80 and set the higher bits.
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(static_cast<uint8_t>(data[at + i])) << (8 * i);
        return v;
    };
    for (size_t at = 0; at < data.size(); at += 8)
        lines.push_back({u32(at), u32(at + 4)});
    return lines;
}

uint32_t lineAt(const LineTable& lines, uint32_t offset) {
    uint32_t line = 0;
    for (const auto& [at, l] : lines) {
        // Relies on rising offsets: with entries (0, 10) and (8, 12), offset 7 gives 10 and offset
        // 8 gives 12.
        if (at > offset) break;
        line = l;
    }
    return line;
}

std::string errorPlace(const TPSExec& exec) {
    return errorPlace(exec, exec.lastError().procNo, exec.lastError().position);
}

std::string errorPlace(const TPSExec& exec, uint32_t procNo, uint32_t position) {
    std::string file = attributeText(exec.proc(exec.mainProcNo()), kFileAttribute);
    std::string lines = attributeText(exec.proc(procNo), kLinesAttribute);
    if (file.empty() || lines.empty()) return {};
    // The engine records the position after the failing instruction's opcode.
    uint32_t at = position > 0 ? position - 1 : 0;
    // A one-byte instruction at 7 is recorded as 8, where the next line may already start;
    // stepping back finds its own.
    uint32_t line = lineAt(decodeLineTable(lines), at);
    if (line == 0) return file + ": ";
    return file + ":" + std::to_string(line) + ": ";
}

}  // namespace kx::script
