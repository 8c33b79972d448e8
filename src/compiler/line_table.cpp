#include "compiler/line_table.h"

#include "compiler/compilation.h"

namespace kx::compiler {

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
        if (at > offset) break;
        line = l;
    }
    return line;
}

void attachLineTable(Compilation& c, uint32_t procNo, const LineTable& lines, const std::string* fileName) {
    uint32_t stringType = c.typeNumber(c.types().string());
    script::Attribute attr;
    attr.name = kLinesAttribute;
    attr.values.push_back(script::AttributeValue::ofString(stringType, encodeLineTable(lines)));
    c.writer_.addProcAttribute(procNo, std::move(attr));
    if (fileName) {
        script::Attribute file;
        file.name = kFileAttribute;
        file.values.push_back(script::AttributeValue::ofString(stringType, *fileName));
        c.writer_.addProcAttribute(procNo, std::move(file));
    }
}

}  // namespace kx::compiler
