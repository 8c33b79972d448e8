// kx compile: Pascal-dialect source to a compiled script file.
// Exit code 0: compiled; 2: a bad command line, a file that cannot be read or written, or errors in
// the source (printed as file:line:col: error: message).
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "command.h"
#include "compiler/compiler.h"
#include "input_file.h"
#include "player_names.h"
#include "script/bridge/registry.h"

namespace {

// Turns one source file into one compiled file. run sorts the arguments and hands the two paths to
// compileFile, which reads, checks, compiles and writes in that order, so the output is opened
// only once there are bytes to put in it. Problems with files travel as ToolError and are printed
// in run, while errors in the source come back as messages in the result.
constexpr std::string_view kUsage = "kx compile SRC.pas [-o OUT]";

// A dot counts as the start of an extension only after the last slash: dir/x.pas becomes
// dir/x.kxs, but a.b/x becomes a.b/x.kxs.
std::string defaultOutput(const std::string& source) {
    size_t slash = source.find_last_of('/');
    size_t dot = source.find_last_of('.');
    std::string base = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                           ? source.substr(0, dot)
                           : source;
    return base + ".kxs";
}

int compileFile(const std::string& source, std::string output) {
    if (output.empty()) output = defaultOutput(source);
    const std::string text = kx::tool::readInputFile(source, "script source", kx::tool::kMaxScriptBytes);
    // Comparing the text catches equal names, and sameFile catches another spelling or a link. A
    // source that already ends in .kxs meets this check too, as its default output is itself.
    if (output == source || kx::tool::sameFile(output, source))
        throw kx::tool::ToolError(kx::tool::escaped(output) + ": the output would overwrite its source");
    kx::script::Registry registry;
    // The names the player offers must be registered before compiling, since the compiler looks up
    // what the source uses in this registry.
    kx::tool::registerPlayerNames(registry);
    kx::compiler::CompileResult result = kx::compiler::compile(text, source, registry);
    // Printed before the result is checked, so messages appear even when compiling succeeded.
    std::fputs(result.messages.c_str(), stderr);
    // Returning here leaves an output file from an earlier run as it was.
    if (!result.bytes) return kx::tool::kExitCompileError;
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(result.bytes->data()),
              static_cast<std::streamsize>(result.bytes->size()));
    // A failed open also ends up here, because writing to a stream that is not open leaves it in a
    // failed state.
    if (!out) throw kx::tool::ToolError(kx::tool::escaped(output) + ": cannot write");
    return 0;
}

int run(int argc, char** argv) {
    std::string source, output;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // An -o with nothing after it does not match and falls through to the unknown option
        // message. When it is given twice, the last one counts.
        if (arg == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "kx compile: unknown option %s\nusage: %.*s\n", kx::tool::escaped(arg).c_str(),
                         static_cast<int>(kUsage.size()), kUsage.data());
            return 2;
        } else if (source.empty()) {
            source = argv[i];
        } else {
            std::fprintf(stderr, "kx compile: more than one source file\n");
            return 2;
        }
    }
    if (source.empty()) {
        std::fprintf(stderr, "usage: %.*s\n", static_cast<int>(kUsage.size()), kUsage.data());
        return 2;
    }
    try {
        return compileFile(source, output);
    } catch (const kx::tool::ToolError& error) {
        std::fprintf(stderr, "kx compile: %s\n", error.what());
        return 2;
    }
}

}  // namespace

KX_COMMAND(compile, kUsage, "compile Pascal-dialect source to the compiled format", run);
