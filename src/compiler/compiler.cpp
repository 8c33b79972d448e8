/*
 * Runs one compilation from source text to bytes: parsing and code generation report into one
 * shared Diagnostics, generation starts only after a parse without errors, and the bytes are
 * dropped if generation reports one.
 */
#include "compiler/compiler.h"

#include "compiler/compilation.h"
#include "compiler/parser.h"

namespace kx::compiler {

CompileResult compile(std::string_view source, const std::string& fileName, const script::Registry& host) {
    Diagnostics diags(fileName);
    Program program = parseProgram(source, diags);
    CompileResult result;
    if (!diags.hasErrors()) {
        Compilation compilation(host, diags, fileName);
        result.bytes = compilation.run(program);
    }
    if (diags.hasErrors()) result.bytes.reset();
    result.diagnostics = diags.all();
    result.messages = diags.formatAll();
    return result;
}

}  // namespace kx::compiler
