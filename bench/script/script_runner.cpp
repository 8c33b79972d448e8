// Runs one engine benchmark program, built with the compiled-script writer. The same programs in
// Lua 5.4 lie beside this file; run.sh times the two against each other.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "script/exec.h"
#include "script/values.h"
#include "script/writer.h"

namespace {

using namespace kx::script;
using Op = CodeOperand;
using Label = CodeWriter::Label;

// The usual type table of a compiled script.
struct Program {
    // The writer must stay the first member: members are initialised in the order of their
    // declaration, and the type numbers below come from calls on it.
    ScriptWriter w;
    uint32_t tPointer = w.addType(BaseType::Pointer);
    uint32_t tU8 = w.addType(BaseType::U8);
    uint32_t tS32 = w.addType(BaseType::S32);
    uint32_t tDouble = w.addType(BaseType::Double);
    uint32_t tString = w.addType(BaseType::String);
    Op s32(int32_t v) const { return Op::constant(tS32, v); }
};

// for i := from to to do body  (i and the flag are globals)
void countedLoop(CodeWriter& c, uint32_t i, uint32_t flag, Op from, Op to,
                 const std::function<void()>& body) {
    // The test stands before the body, so a range with from above to runs it zero times. After a
    // full loop i is left at to + 1. The callback is called once, while the code is written; only
    // the code it emits repeats.
    Label top = c.newLabel(), done = c.newLabel();
    c.assign(Op::global(i), from);
    c.bind(top);
    // The flag is written anew at the top of each pass and read at once by the next instruction,
    // so the body may use the same variable for its own conditions.
    c.compare(CompareOp::LessEqual, Op::global(flag), Op::global(i), to);
    c.condNotGoto(done, Op::global(flag));
    body();
    c.inc(Op::global(i));
    c.jump(top);
    c.bind(done);
}

// function Fib(n: Integer): Integer; begin if n < 2 then Result := n
// else Result := Fib(n - 1) + Fib(n - 2) end;  Result := Fib(32)
Bytes fib() {
    Program p;
    uint32_t result = p.w.addVariable(p.tS32, "RESULT");
    // The procedure is added without code first, because its body calls itself and needs the
    // number; setProcCode fills it in once the body is complete.
    uint32_t fn = p.w.addProc({});
    CodeWriter f;
    Label other = f.newLabel();
    f.pushType(p.tU8);  // local 1: condition
    // Parameter 1 is the result and parameter 2 is n: the parameters count back from the last
    // value pushed, and callers push n first and the reference to the result last.
    f.compare(CompareOp::Less, Op::local(1), Op::param(2), p.s32(2));
    f.condNotGoto(other, Op::local(1));
    f.assign(Op::param(1), Op::param(2));
    f.ret();
    f.bind(other);
    for (int k = 1; k <= 2; ++k) {
        // The slot pushed here receives the result and stays on the stack after the call. For k =
        // 1 the slot is local 2 and the argument copy above it local 3; for k = 2 they are local 3
        // and local 4, since the first result still lies below.
        f.pushType(p.tS32);  // local 2, then 3: Fib(n - k)
        f.push(Op::param(2));
        // The subtraction works on the pushed copy, so parameter 2 keeps n for the second call.
        f.calc(CalcOp::Subtract, Op::local(k == 1 ? 3u : 4u), p.s32(k));
        f.pushVar(Op::local(k == 1 ? 2u : 3u));
        f.call(fn);
        // The two pops remove the reference and the argument, in that order, and leave the result
        // slot on top. One pop more or fewer would shift the local numbers used afterwards.
        f.pop();
        f.pop();
    }
    f.assign(Op::param(1), Op::local(2));
    f.calc(CalcOp::Add, Op::param(1), Op::local(3));
    f.ret();
    p.w.setProcCode(fn, f.finish());
    CodeWriter c;
    // The main program follows the same order as the recursive calls, with the global RESULT as
    // the target.
    c.push(p.s32(32));
    c.pushVar(Op::global(result));
    c.call(fn);
    c.pop();
    c.pop();
    c.ret();
    p.w.setMainProc(p.w.addProc(c.finish()));
    return p.w.build();
}

// for i := 1 to 20000000 do sum := sum xor i + (i and 7)
Bytes intLoop() {
    Program p;
    uint32_t i = p.w.addVariable(p.tS32), flag = p.w.addVariable(p.tU8),
             sum = p.w.addVariable(p.tS32, "RESULT"), t = p.w.addVariable(p.tS32);
    CodeWriter c;
    countedLoop(c, i, flag, p.s32(1), p.s32(20000000), [&] {
        // The operations change their left operand, so i is copied to t before the mask; masking i
        // itself would break the loop counter.
        c.assign(Op::global(t), Op::global(i));
        c.calc(CalcOp::And, Op::global(t), p.s32(7));
        // The xor comes before the addition, so a pass computes (sum xor i) + (i and 7). From sum
        // = 0, i = 1 gives 1 + 1 = 2, and i = 2 then gives 0 + 2 = 2.
        c.calc(CalcOp::Xor, Op::global(sum), Op::global(i));
        c.calc(CalcOp::Add, Op::global(sum), Op::global(t));
    });
    c.ret();
    p.w.setMainProc(p.w.addProc(c.finish()));
    return p.w.build();
}

// for i := 1 to 5000000 do x := x + i * 0.5 / (i + 1)
Bytes realLoop() {
    Program p;
    uint32_t i = p.w.addVariable(p.tS32), flag = p.w.addVariable(p.tU8),
             x = p.w.addVariable(p.tDouble, "RESULT"), a = p.w.addVariable(p.tDouble),
             b = p.w.addVariable(p.tDouble);
    CodeWriter c;
    countedLoop(c, i, flag, p.s32(1), p.s32(5000000), [&] {
        // The integer counter is assigned to Double variables, so the arithmetic after it, the
        // division included, is done on reals. For i = 1, a becomes 0.5, b becomes 2, and x grows
        // by 0.25.
        c.assign(Op::global(a), Op::global(i));
        c.calc(CalcOp::Multiply, Op::global(a), Op::constantDouble(p.tDouble, 0.5));
        c.assign(Op::global(b), Op::global(i));
        c.calc(CalcOp::Add, Op::global(b), Op::constantDouble(p.tDouble, 1.0));
        c.calc(CalcOp::Divide, Op::global(a), Op::global(b));
        c.calc(CalcOp::Add, Op::global(x), Op::global(a));
    });
    c.ret();
    p.w.setMainProc(p.w.addProc(c.finish()));
    return p.w.build();
}

// for i := 1 to 2000000 do begin if i mod 100 = 0 then s := ''; s := s + 'ab' end
Bytes stringConcat() {
    Program p;
    uint32_t i = p.w.addVariable(p.tS32), flag = p.w.addVariable(p.tU8),
             s = p.w.addVariable(p.tString, "RESULT"), t = p.w.addVariable(p.tS32);
    CodeWriter c;
    countedLoop(c, i, flag, p.s32(1), p.s32(2000000), [&] {
        Label keep = c.newLabel();
        c.assign(Op::global(t), Op::global(i));
        c.calc(CalcOp::Modulo, Op::global(t), p.s32(100));
        // The loop's own flag can serve here, because countedLoop has already tested it for this
        // pass and sets it again before the next test.
        c.compare(CompareOp::Equal, Op::global(flag), Op::global(t), p.s32(0));
        // Any i that is not a multiple of 100 jumps over the reset: 101 goes straight to keep, 200
        // does not. The append after the label runs in both cases.
        c.condNotGoto(keep, Op::global(flag));
        c.assign(Op::global(s), Op::constantString(p.tString, ""));
        c.bind(keep);
        c.calc(CalcOp::Add, Op::global(s), Op::constantString(p.tString, "ab"));
    });
    c.ret();
    p.w.setMainProc(p.w.addProc(c.finish()));
    return p.w.build();
}

bool setLength(TPSExec&, TPSExternalProcRec&, TPSStack&, TPSStack& stack) {
    // The top cell is the last value pushed. The script pushes the length and then the array
    // reference, so the reference is at -1 and the length at -2.
    TPSCell* array = stack.at(-1);  // by reference: a Pointer to the array variable
    TPSCell* length = stack.at(-2);
    // The reference cell carries both the address of the array variable and its type, and the
    // resize is given both.
    setArrayLength(pointerTarget(array->data()), pointerType(array->data()),
                   static_cast<uint32_t>(stack.getInt(-2)));
    (void)length;
    return true;
}

// SetLength(a, 1000000); 10 times: for i := 0 to 999999 do a[i] := i; for i ... sum := sum + a[i]
Bytes arrayFillSum() {
    Program p;
    uint32_t tArray = p.w.addArrayType(p.tS32);
    uint32_t i = p.w.addVariable(p.tS32), flag = p.w.addVariable(p.tU8),
             sum = p.w.addVariable(p.tS32, "RESULT"), a = p.w.addVariable(tArray),
             round = p.w.addVariable(p.tS32), roundFlag = p.w.addVariable(p.tU8);
    // The import name must be the one main registers the native function under.
    uint32_t setLengthProc = p.w.addImport("SETLENGTH", Bytes{0, 1, 0});
    CodeWriter c;
    // This order is what setLength reads from the stack, and the two pops after the call take both
    // values off again.
    c.push(p.s32(1000000));
    c.pushVar(Op::global(a));
    c.call(setLengthProc);
    c.pop();
    c.pop();
    // The outer loop needs a counter of its own, since the inner loops reset i. Those two can
    // share i and flag because they run one after the other.
    countedLoop(c, round, roundFlag, p.s32(1), p.s32(10), [&] {
        // The last index, 999,999, is the last element of the 1,000,000 set above. The element is
        // chosen at run time from the current value of i.
        countedLoop(c, i, flag, p.s32(0), p.s32(999999),
                    [&] { c.assign(Op::varIndex(a, Op::globalRef(i)), Op::global(i)); });
        countedLoop(c, i, flag, p.s32(0), p.s32(999999),
                    [&] { c.calc(CalcOp::Add, Op::global(sum), Op::varIndex(a, Op::globalRef(i))); });
    });
    c.ret();
    p.w.setMainProc(p.w.addProc(c.finish()));
    return p.w.build();
}

// r: record x, y: Integer; z: Double end; for i := 1 to 5000000 do
// begin r.x := r.x + 1; r.y := r.y + r.x; r.z := r.z + r.y end
Bytes recordFields() {
    Program p;
    uint32_t tRec = p.w.addRecordType({p.tS32, p.tS32, p.tDouble});
    uint32_t i = p.w.addVariable(p.tS32), flag = p.w.addVariable(p.tU8), r = p.w.addVariable(tRec, "RESULT");
    CodeWriter c;
    countedLoop(c, i, flag, p.s32(1), p.s32(5000000), [&] {
        // Fields are numbered from 0 in the order of the record type. Each line reads the field
        // the line before has just changed, so the order matters: starting from zeros, x, y, z go
        // 1, 1, 1, then 2, 3, 4, then 3, 6, 10.
        c.calc(CalcOp::Add, Op::constIndex(r, 0), p.s32(1));
        c.calc(CalcOp::Add, Op::constIndex(r, 1), Op::constIndex(r, 0));
        c.calc(CalcOp::Add, Op::constIndex(r, 2), Op::constIndex(r, 1));
    });
    c.ret();
    p.w.setMainProc(p.w.addProc(c.finish()));
    return p.w.build();
}

// The builder is kept as a function pointer, so only the program that was asked for is assembled.
struct Benchmark {
    const char* name;
    Bytes (*build)();
};

// The names are what the command line accepts and what --list prints, one on each line.
const Benchmark kBenchmarks[] = {
    {"fib", fib},
    {"int_loop", intLoop},
    {"real_loop", realLoop},
    {"string_concat", stringConcat},
    {"array_fill_sum", arrayFillSum},
    {"record_fields", recordFields},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const Benchmark& b : kBenchmarks)
            std::printf("%s\n", b.name);
        return 0;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: script_runner NAME | --list\nprograms:");
        for (const Benchmark& b : kBenchmarks)
            std::fprintf(stderr, " %s", b.name);
        std::fprintf(stderr, "\n");
        // Status 2 stands for wrong use, here and for an unknown name; status 1 means that the
        // program failed to load or to run.
        return 2;
    }
    for (const Benchmark& b : kBenchmarks) {
        if (std::strcmp(b.name, argv[1]) != 0) continue;
        // The bytes are passed to load as a view without a copy here; declared before exec, they
        // outlive it.
        Bytes bytes = b.build();
        TPSExec exec;
        // The function is registered before the load, whichever program was chosen, though only
        // array_fill_sum imports it.
        exec.registerNative("SETLENGTH", setLength, nullptr, nullptr);
        if (!exec.load(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
            std::fprintf(stderr, "load failed: %s\n", exec.lastErrorText().c_str());
            return 1;
        }
        if (!exec.run()) {
            std::fprintf(stderr, "run failed: %s\n", exec.lastErrorText().c_str());
            return 1;
        }
        return 0;
    }
    std::fprintf(stderr, "unknown program %s\n", argv[1]);
    return 2;
}
