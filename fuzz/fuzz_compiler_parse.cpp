// The compiler on arbitrary source: lexing and parsing must end with diagnostics or a tree,
// never a crash or a hang; programs that parse go on through checking and code generation.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "compiler/compiler.h"
#include "compiler/parser.h"
#include "script/builtins/register_builtins.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static kx::script::Registry* registry = [] {
        auto* r = new kx::script::Registry;
        kx::script::registerBuiltins(*r);
        return r;
    }();
    std::string_view source(reinterpret_cast<const char*>(data), size);
    kx::compiler::Diagnostics diags("fuzz.pas");
    kx::compiler::parseProgram(source, diags);
    if (!diags.hasErrors()) kx::compiler::compile(source, "fuzz.pas", *registry);
    return 0;
}
