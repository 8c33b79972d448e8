/*
 * Builds the "file:line: " text for a runtime error from two string attributes of the compiled
 * script. The file name is read from the main procedure and the line table from the procedure that
 * failed, so both procedures are looked up. Without either attribute the result is empty.
 */
#include "compiler/error_place.h"

#include "compiler/line_table.h"
#include "script/values.h"

namespace kx::compiler {
namespace {

// The string value of a procedure's attribute, or empty.
std::string attributeText(const script::TPSProcRec* proc, const char* name) {
    if (!proc) return {};
    const script::TPSRuntimeAttribute* attr = proc->attributes.find(name);
    // The type is tested before the data is read, since the value may be missing or not a string.
    if (!attr || attr->values.empty() || !attr->values[0].type ||
        attr->values[0].type->baseType != script::BaseType::String)
        return {};
    return script::readString(attr->values[0].data, attr->values[0].type);
}

}  // namespace

std::string errorPlace(const script::TPSExec& exec) {
    const script::TPSError& err = exec.lastError();
    std::string file = attributeText(exec.proc(exec.mainProcNo()), kFileAttribute);
    std::string lines = attributeText(exec.proc(err.procNo), kLinesAttribute);
    if (file.empty() || lines.empty()) return {};
    // The engine records the position after the failing instruction's opcode.
    uint32_t at = err.position > 0 ? err.position - 1 : 0;
    uint32_t line = lineAt(decodeLineTable(lines), at);
    // A line of 0 stands for no known line, so only the file is named.
    if (line == 0) return file + ": ";
    return file + ":" + std::to_string(line) + ": ";
}

}  // namespace kx::compiler
