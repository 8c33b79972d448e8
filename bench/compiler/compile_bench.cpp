// Compile speed: a generated program of about 10,000 lines (routines with locals, loops,
// conditions, records, strings and calls) compiled from source to the file format.
#include <benchmark/benchmark.h>

#include <string>

#include "compiler/compiler.h"
#include "script/builtins/register_builtins.h"

namespace {

// Builds Pascal-like source text in memory and times how long the compiler takes to turn it into
// bytes. The generator writes a fixed header, the numbered routines and a main block that calls
// each of them once. The benchmark makes the text and the registry before its timed loop, so
// generating the program doesn't count towards the result. A failed compile marks the run as an
// error with the compiler's messages.
std::string generatedProgram(int routines) {
    std::string src =
        "program Generated;\ntype TItem = record A, B: Integer; Name: string; end;\nvar Total: Integer;\n";
    for (int r = 0; r < routines; ++r) {
        // The number goes into the name, so that no two routines clash.
        std::string n = std::to_string(r);
        src += "function Work" + n + "(X: Integer; const S: string): Integer;\n";
        src += "var I, J: Integer;\n    Item: TItem;\n    Text: string;\n";
        src += "begin\n";
        src += "  Result := 0;\n";
        src += "  Item.A := X;\n";
        src += "  Item.B := X * 2 + " + n + ";\n";
        src += "  Item.Name := S + IntToStr(X);\n";
        src += "  for I := 1 to X do\n";
        src += "  begin\n";
        src += "    if (I mod 3 = 0) and (Item.A > 0) then\n";
        src += "      Result := Result + I * Item.B\n";
        src += "    else\n";
        src += "      Result := Result - I;\n";
        src += "    J := I;\n";
        src += "    while J > 0 do\n";
        src += "      J := J div 2;\n";
        src += "  end;\n";
        src += "  case X of\n";
        src += "    0: Text := 'zero';\n";
        src += "    1..9: Text := 'small';\n";
        src += "  else\n";
        src += "    Text := 'large';\n";
        src += "  end;\n";
        src += "  Result := Result + Length(Text) + Length(Item.Name);\n";
        src += "end;\n\n";
    }
    src += "begin\n  Total := 0;\n";
    for (int r = 0; r < routines; ++r)
        src += "  Total := Total + Work" + std::to_string(r) + "(5, 'x');\n";
    src += "end.\n";
    return src;
}

void BM_Compile10kLines(benchmark::State& state) {
    kx::script::Registry registry;
    kx::script::registerBuiltins(registry);
    const std::string source = generatedProgram(400);
    // Each routine takes 28 lines and one call in the main block; with the 6 fixed lines, 400
    // routines give 400 * 29 + 6 = 11,606.
    int lines = 0;
    for (char c : source)
        lines += c == '\n';
    for (auto _ : state) {
        kx::compiler::CompileResult r = kx::compiler::compile(source, "generated.pas", registry);
        if (!r.bytes) state.SkipWithError(r.messages.c_str());
        benchmark::DoNotOptimize(r.bytes);
    }
    state.counters["lines"] = lines;
    // The rate flag multiplies the per-iteration count by the iterations and divides by the
    // elapsed time.
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Compile10kLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
