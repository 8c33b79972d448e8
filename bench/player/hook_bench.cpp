// A compute-bound script (a counting loop, three instructions per round) run by the engine with no
// hook, as `kx run` runs it, with the player's message-pump hook, which the engine looks at only at
// safe points and which must stay within a few per cent, and with an empty hook called before
// every instruction (which the engine runs through its byte interpreter), for comparison.
#include "host/application.h"
#include "host/form_gl.h"
#include "host/message_pump_hook.h"
#include "script/exec.h"
#include "script/writer.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <string>

namespace {

using kx::script::BaseType;
using kx::script::CodeOperand;

constexpr std::int32_t kRounds = 1'000'000;

std::string countingScript() {
    kx::script::ScriptWriter writer;
    uint32_t s32 = writer.addType(BaseType::S32);
    uint32_t flag = writer.addType(BaseType::U8);
    uint32_t counter = writer.addVariable(s32);
    uint32_t more = writer.addVariable(flag);
    kx::script::CodeWriter code;
    auto loop = code.newLabel();
    code.bind(loop);
    code.inc(CodeOperand::global(counter));
    code.compare(kx::script::CompareOp::Less, CodeOperand::global(more), CodeOperand::global(counter),
                 CodeOperand::constant(s32, kRounds));
    code.condGoto(loop, CodeOperand::global(more));
    code.ret();
    writer.setMainProc(writer.addProc(code.finish()));
    kx::script::Bytes bytes = writer.build();
    return {bytes.begin(), bytes.end()};
}

enum class Hook { None, Empty, Player };

void emptyHook(kx::script::TPSExec&, void*) {}

void runScript(benchmark::State& state, Hook which) {
    SDL_InitSubSystem(SDL_INIT_EVENTS);
    std::string script = countingScript();
    kx::host::TformGL form;  // not created: the pump sees no window
    kx::host::Application application(form);
    kx::host::MessagePumpHook hook(application);
    for (auto _ : state) {
        kx::script::TPSExec engine;
        if (which == Hook::Empty) engine.setRunLineHook(emptyHook);
        if (which == Hook::Player) hook.install(engine);
        if (!engine.load(script) || !engine.run()) state.SkipWithError(engine.lastErrorText().c_str());
    }
    state.SetItemsProcessed(state.iterations() * kRounds * 3);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

void withoutHook(benchmark::State& state) {
    runScript(state, Hook::None);
}
// The price of a hook before every instruction, for comparison.
void withEmptyHook(benchmark::State& state) {
    runScript(state, Hook::Empty);
}
void withPlayerHook(benchmark::State& state) {
    runScript(state, Hook::Player);
}

BENCHMARK(withoutHook)->Unit(benchmark::kMillisecond);
BENCHMARK(withEmptyHook)->Unit(benchmark::kMillisecond);
BENCHMARK(withPlayerHook)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
