/*
 * Attaches a procedure's encoded line table to it as a string attribute of the compiled output.
 * When fileName is not null, a second attribute with the file name follows; both values use the
 * same string type number.
 */
#include "compiler/line_table.h"

#include "compiler/compilation.h"

namespace kx::compiler {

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
