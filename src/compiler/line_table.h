// The compiler's side of the line information (script/line_info.h): one table per procedure,
// attached to the compiled file as attributes.
#pragma once

#include <cstdint>
#include <string>

#include "script/line_info.h"

namespace kx::compiler {

using script::decodeLineTable;
using script::encodeLineTable;
using script::kFileAttribute;
using script::kLinesAttribute;
using script::LineTable;
using script::lineAt;

class Compilation;
void attachLineTable(Compilation& c, uint32_t procNo, const LineTable& lines, const std::string* fileName);

}  // namespace kx::compiler
