// Runs a compiled script the way `kx run` does (built-in library, WRITELN to standard output),
// with or without the player's message-pump hook, so that run.sh can time the hook against the
// same run without it.
//
//     hook_runner SCRIPT.kxs [--hook]
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "host/application.h"
#include "host/form_gl.h"
#include "host/message_pump_hook.h"
#include "script/bridge/host_bridge.h"
#include "script/bridge/registry.h"
#include "script/builtins/register_builtins.h"
#include "script/exec.h"

namespace {

void writeLine(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: hook_runner SCRIPT.kxs [--hook]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bool hooked = argc > 2 && std::strcmp(argv[2], "--hook") == 0;

    kx::script::Registry registry;
    kx::script::registerBuiltins(registry);
    registry.function("WRITELN", writeLine, "procedure WriteLn(S: string);");
    kx::script::TPSExec exec;
    kx::script::HostBridge bridge(exec, registry);
    if (!exec.load(bytes)) {
        std::fprintf(stderr, "%s\n", exec.lastErrorText().c_str());
        return 2;
    }
    SDL_InitSubSystem(SDL_INIT_EVENTS);
    kx::host::TformGL form;  // never created: the pump sees no window
    kx::host::Application application(form);
    kx::host::MessagePumpHook hook(application);
    if (hooked) hook.install(exec);
    bool ok = exec.run();
    std::fflush(stdout);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    if (!ok) {
        std::fprintf(stderr, "%s\n", exec.lastErrorText().c_str());
        return 1;
    }
    return 0;
}
