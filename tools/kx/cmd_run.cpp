// kx run: runs a script headless. The file is Pascal source (compiled in memory) or a compiled
// script (recognised by its magic). The engine gets the built-in library and every host
// function that needs no window; WRITELN prints its text and a newline on standard output.
// Exit code 0: the run ended without error; 1: it ended with an engine error (its text on
// standard error, with the source line when the file carries line information); 2: compiling
// or loading failed; the script's code when it called Halt(Code).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "command.h"
#include "compiler/compiler.h"
#include "script/line_info.h"
#include "script/bridge/host_bridge.h"
#include "script/bridge/registry.h"
#include "script/builtins/register_builtins.h"
#include "script/exec.h"
#include "script/values.h"

#include "core/asset_reader.h"
#include "core/handle_table.h"
#include "core/log.h"
#include "math/register_math.h"
#include "mesh/register_mesh.h"
#include "render/register_render.h"
#include "scene/register_scene.h"
#if KX_WITH_PHYSICS
#include "physics/initialize.h"
#include "physics/register_physics.h"
#endif

namespace {

void writeLine(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

// Halt(Code) ends the run where it is, with that exit status.
struct Halt {
    kx::script::TPSExec* exec = nullptr;
    std::optional<int> code;
    void halt(std::int32_t exitCode) {
        code = exitCode;
        if (exec) exec->stop();
    }
};

// Physics needs no window: a headless run gets the world, space and contact group the player makes.
struct HeadlessPhysics {
#if KX_WITH_PHYSICS
    kx::core::HandleTable handles;

    void registerNames(kx::script::Registry& registry) {
        kx::physics::registerPhysics(registry, handles, kx::core::Log());
    }
    bool start(kx::script::TPSExec& exec) {
        if (!kx::physics::PhysicInitialize()) return false;
        kx::physics::publishPhysics([&](std::string_view name, kx::core::TObject* object) {
            kx::script::setVariableToObject(exec, name, object);
        });
        kx::physics::connectContactEvent(exec);
        return true;
    }
    ~HeadlessPhysics() {
        kx::physics::disconnectContactEvent();
        kx::physics::endPhysics();
    }
#else
    void registerNames(kx::script::Registry&) {}
    bool start(kx::script::TPSExec&) { return true; }
#endif
};

void registerHeadlessNames(kx::script::Registry& registry, Halt& halt, HeadlessPhysics& physics) {
    kx::script::registerBuiltins(registry);
    kx::mesh::registerMesh(registry);
    kx::scene::registerScene(registry, kx::core::AssetReader(), kx::core::Log());
    registry.function("WRITELN", writeLine, "procedure WriteLn(S: string);");
    registry.method("HALT", &Halt::halt, &halt, "procedure Halt(Code: Integer);");
    kx::math::registerMath(registry);
    kx::render::registerRender(registry, kx::core::Log(), kx::core::AssetReader());
    kx::mesh::registerTriMeshes(registry, kx::core::AssetReader(), kx::core::Log());
    physics.registerNames(registry);
}

int run(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kx run FILE [ARGS...]\n");
        return 2;
    }
    std::string path = argv[1];
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "kx run: cannot read %s\n", path.c_str());
        return 2;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    kx::script::Registry registry;
    Halt halt;
    HeadlessPhysics physics;
    registerHeadlessNames(registry, halt, physics);

    std::vector<uint8_t> bytes;
    if (text.compare(0, 4, "IFPS") == 0) {
        bytes.assign(text.begin(), text.end());
    } else {
        kx::compiler::CompileResult result = kx::compiler::compile(text, path, registry);
        std::fputs(result.messages.c_str(), stderr);
        if (!result.bytes) return 2;
        bytes = std::move(*result.bytes);
    }

    kx::script::TPSExec exec;
    halt.exec = &exec;
    kx::script::HostBridge bridge(exec, registry);
    if (!exec.load(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        std::fprintf(stderr, "%s\n", exec.lastErrorText().c_str());
        return 2;
    }
    if (!physics.start(exec)) {
        std::fprintf(stderr, "kx run: PhysicInitialize failed\n");
        return 2;
    }
    bool ok = exec.run();
    std::fflush(stdout);
    if (halt.code) return *halt.code & 0xFF;
    if (!ok) {
        std::fprintf(stderr, "%s%s\n", kx::script::errorPlace(exec).c_str(), exec.lastErrorText().c_str());
        return 1;
    }
    return 0;
}

}  // namespace

KX_COMMAND(run, "kx run FILE [ARGS...]", "run a script (source or compiled) headless, WRITELN to stdout",
           run);
