// kx run: runs a script headless. The file is Pascal source (compiled in memory) or a compiled
// script (recognised by its magic). The engine gets the built-in library and every host
// function that needs no window; WRITELN prints its text and a newline on standard output.
// Exit code 0: the run ended without error; 1: it ended with an engine error (its text on
// standard error, with the source line when the file carries line information) or was stopped by
// --timeout; 2: the file could not be read, compiled or loaded; the script's code when it called
// Halt(Code) or RunError(Code).
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "command.h"
#include "input_file.h"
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
#include "mesh/register_surfaces.h"
#include "render/register_render.h"
#include "scene/register_bodies.h"
#include "scene/register_scene.h"
#include "scene/register_text.h"
#if KX_WITH_PHYSICS
#include "physics/initialize.h"
#include "physics/register_physics.h"
#endif

namespace {

void writeLine(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

// Text Write left without a line end when the program ends or halts.
void writeText(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// Halt(Code) ends the run where it is, with that exit status.
struct Halt {
    kx::script::TPSExec* exec = nullptr;
    std::optional<int> code;
    void halt(std::int32_t exitCode) {
        code = exitCode;
        if (exec) exec->stop();
    }
    // RunError(Code): Free Pascal's message on standard error, then Halt(Code).
    void runError(std::int32_t exitCode) {
        std::fflush(stdout);
        std::fprintf(stderr, "Runtime error %d\n", static_cast<int>(exitCode));
        halt(exitCode);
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
    kx::scene::registerBodies(registry, kx::core::AssetReader(), {});
    kx::scene::registerText(registry);
    registry.function("WRITELN", writeLine, "procedure WriteLn(S: string);");
    registry.function("CONSOLEWRITE", writeText, "procedure ConsoleWrite(S: string);");
    registry.method("HALT", &Halt::halt, &halt, "procedure Halt(Code: Integer);");
    registry.method("RUNERROR", &Halt::runError, &halt, "procedure RunError(Code: Integer);");
    kx::math::registerMath(registry);
    kx::render::registerRender(registry, kx::core::Log(), kx::core::AssetReader());
    kx::mesh::registerTriMeshes(registry, kx::core::AssetReader(), kx::core::Log());
    kx::mesh::registerSurfaces(registry, kx::core::AssetReader(), kx::core::Log());
    physics.registerNames(registry);
}

// Stops the run at the deadline: a timer thread raises the engine's hook flag then, and the hook,
// on the engine's own thread, stops it. The engine reads the flag at the loops' back jumps, calls
// and returns, so no script runs on past it.
class Deadline {
  public:
    Deadline(kx::script::TPSExec& exec, double seconds)
        : timer_([this, seconds](std::stop_token stop) {
              std::mutex mutex;
              std::condition_variable_any wake;
              std::unique_lock lock(mutex);
              const auto limit = std::chrono::duration<double>(seconds);
              if (!wake.wait_for(lock, stop, limit, [] { return false; }) && !stop.stop_requested())
                  due_.store(true);
          }) {
        exec.setRunLineHook(&Deadline::reached, this, &due_);
    }
    bool expired() const { return expired_; }

  private:
    static void reached(kx::script::TPSExec& exec, void* self) {
        auto* deadline = static_cast<Deadline*>(self);
        deadline->due_.store(false);
        deadline->expired_ = true;
        exec.stop();
    }

    std::atomic<bool> due_{false};
    bool expired_ = false;
    std::jthread timer_;  // last: stopped and joined before the flag goes
};

struct RunOptions {
    std::string path;
    std::optional<double> timeout;
};

constexpr std::string_view kUsage = "kx run [--timeout SECONDS] FILE [ARGS...]";

std::optional<RunOptions> parseOptions(int argc, char** argv) {
    RunOptions options;
    int i = 1;
    for (; i < argc && std::string_view(argv[i]).starts_with("-"); ++i) {
        const std::string_view arg = argv[i];
        double seconds = 0;
        if (arg == "--timeout" && i + 1 < argc) {
            const std::string_view text = argv[++i];
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
            if (error == std::errc() && end == text.data() + text.size() && seconds > 0 && seconds < 1e9) {
                options.timeout = seconds;
                continue;
            }
            std::fprintf(stderr, "kx run: --timeout needs a positive number of seconds, not \"%s\"\n",
                         kx::tool::escaped(text).c_str());
            return std::nullopt;
        }
        std::fprintf(stderr, "kx run: unknown option %s\nusage: %.*s\n", kx::tool::escaped(arg).c_str(),
                     static_cast<int>(kUsage.size()), kUsage.data());
        return std::nullopt;
    }
    if (i >= argc) {
        std::fprintf(stderr, "usage: %.*s\n", static_cast<int>(kUsage.size()), kUsage.data());
        return std::nullopt;
    }
    options.path = argv[i];
    return options;
}

int runFile(const RunOptions& options) {
    const std::string& path = options.path;
    const std::string text = kx::tool::readInputFile(path, "script", kx::tool::kMaxScriptBytes);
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
        if (!result.bytes) return kx::tool::kExitCompileError;
        bytes = std::move(*result.bytes);
    }

    kx::script::TPSExec exec;
    halt.exec = &exec;
    kx::script::HostBridge bridge(exec, registry);
    if (!exec.load(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        std::fprintf(stderr, "%s: cannot load: %s\n", kx::tool::escaped(path).c_str(),
                     kx::tool::escaped(exec.lastErrorText()).c_str());
        return 2;
    }
    if (!physics.start(exec)) {
        std::fprintf(stderr, "kx run: PhysicInitialize failed\n");
        return 2;
    }
    std::optional<Deadline> deadline;
    if (options.timeout) deadline.emplace(exec, *options.timeout);
    bool ok = exec.run();
    std::fflush(stdout);
    if (halt.code) return *halt.code & 0xFF;
    if (deadline && deadline->expired()) {
        std::fprintf(stderr, "%s: stopped after %g seconds (--timeout)\n", kx::tool::escaped(path).c_str(),
                     *options.timeout);
        return 1;
    }
    if (!ok) {
        std::fprintf(stderr, "%s%s\n", kx::script::errorPlace(exec).c_str(), exec.lastErrorText().c_str());
        return 1;
    }
    return 0;
}

int run(int argc, char** argv) {
    const std::optional<RunOptions> options = parseOptions(argc, argv);
    if (!options) return 2;
    try {
        return runFile(*options);
    } catch (const kx::tool::ToolError& error) {
        std::fprintf(stderr, "kx run: %s\n", error.what());
        return 2;
    }
}

}  // namespace

KX_COMMAND(run, kUsage, "run a script (source or compiled) headless, WRITELN to stdout", run);
