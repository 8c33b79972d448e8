// kx compile: Pascal-dialect source to a compiled script file.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "command.h"
#include "compiler/compiler.h"
#include "player_names.h"
#include "script/bridge/registry.h"

namespace {

std::string defaultOutput(const std::string& source) {
    size_t slash = source.find_last_of('/');
    size_t dot = source.find_last_of('.');
    std::string base = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                           ? source.substr(0, dot)
                           : source;
    return base + ".kxs";
}

int run(int argc, char** argv) {
    std::string source, output;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "kx compile: unknown option %s\n", argv[i]);
            return 2;
        } else if (source.empty()) {
            source = argv[i];
        } else {
            std::fprintf(stderr, "kx compile: more than one source file\n");
            return 2;
        }
    }
    if (source.empty()) {
        std::fprintf(stderr, "usage: kx compile SRC.pas [-o OUT]\n");
        return 2;
    }
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "kx compile: cannot read %s\n", source.c_str());
        return 2;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    kx::script::Registry registry;
    kx::tool::registerPlayerNames(registry);
    kx::compiler::CompileResult result = kx::compiler::compile(text, source, registry);
    std::fputs(result.messages.c_str(), stderr);
    if (!result.bytes) return 2;
    if (output.empty()) output = defaultOutput(source);
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(result.bytes->data()),
              static_cast<std::streamsize>(result.bytes->size()));
    if (!out) {
        std::fprintf(stderr, "kx compile: cannot write %s\n", output.c_str());
        return 2;
    }
    return 0;
}

}  // namespace

KX_COMMAND(compile, "kx compile SRC.pas [-o OUT]", "compile Pascal-dialect source to the compiled format", run);
