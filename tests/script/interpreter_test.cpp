// The interpreter: every error code from a small program, exception frames with Ret through
// finally blocks, natives (errors, exceptions, re-entrant runs), globals across runs, the hook.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "engine_fixture.h"
#include "script/arena.h"
#include "script/script_string.h"
#include "script/values.h"

namespace kx::script {
namespace {

using test::asText;
using test::globalS32;
using test::ProgramBuilder;
using Op = CodeOperand;

// Runs small hand-written scripts through the engine and checks the error, status, globals and
// hook calls they leave behind. A test writes code with CodeWriter, adds variables and procedures
// to a ProgramBuilder, turns them into bytes, loads these into a TPSExec and runs it. Pre-decoding
// is chosen and natives are registered before the load. Scripts report through globals, which are
// read by the number addVariable returned; natives and hooks report through a state struct handed
// over as a raw pointer, which has to outlive the run.
bool failingNative(TPSExec&, TPSExternalProcRec&, TPSStack&, TPSStack&) {
    return false;
}
// A standard exception leaving a native is turned into ExceptionRaised, and its text gets
// "Exception: " in front; the table below expects "Exception: boom".
bool throwingNative(TPSExec&, TPSExternalProcRec&, TPSStack&, TPSStack&) {
    throw std::runtime_error("boom");
}
// Unlike a plain runtime_error, this type maps to DivideByZero, the same code and text that the
// script's own integer division gives.
bool divideNative(TPSExec&, TPSExternalProcRec&, TPSStack&, TPSStack&) {
    throw EDivByZero();
}
// An EPSException keeps its message without a prefix and is reported as CustomError. The last two
// arguments take the places where the re-entrant natives further down pass the failing procedure
// and position.
bool scriptFailureNative(TPSExec& exec, TPSExternalProcRec&, TPSStack&, TPSStack&) {
    throw EPSException("inner failed", &exec, 7, 3);
}
// Records the error code seen while a handler runs into the S32 parameter it gets by reference.
bool errorCodeNative(TPSExec& exec, TPSExternalProcRec&, TPSStack&, TPSStack& stack) {
    // Index -1 is the top cell. The scripts push it with pushVar, so the number written here lands
    // in the global they named.
    stack.setInt(-1, static_cast<int32_t>(exec.lastErrorCode()));
    return true;
}

// Owns the engine, so a test can still read globals, stack and last error after loadAndRun has
// returned.
struct RunResult {
    std::unique_ptr<TPSExec> exec = std::make_unique<TPSExec>();
    bool loaded = false;
    // Stays false when the load failed, because the run is then not tried; tests that care about
    // the difference look at loaded first.
    bool ok = false;
};

// Every test runs twice: with pre-decoded procedures and through the byte interpreter alone.
class Modes : public ::testing::TestWithParam<bool> {
  public:
    // Public and static so that the free function loadAndRun can read the mode without having a
    // fixture object.
    static bool mode() { return predecoding; }

  protected:
    // GoogleTest calls this before each test body, so the shared static flag holds the current
    // parameter by the time an engine is made. A derived suite that overrides SetUp has to call
    // this one.
    void SetUp() override { predecoding = GetParam(); }
    static inline bool predecoding = true;
};

// Keeps a fixed order: mode, then natives, then load, then run. The optional setup is a plain
// function pointer, so a lambda passed here can't capture anything.
RunResult loadAndRun(const Bytes& bytes, void (*setup)(TPSExec&) = nullptr) {
    RunResult r;
    r.exec->setPredecoding(Modes::mode());
    if (setup) setup(*r.exec);
    // The engine gets only a view of the bytes. They belong to the caller and stay alive through
    // this call, even when they are a temporary built in the argument.
    r.loaded = r.exec->load(asText(bytes));
    if (r.loaded) r.ok = r.exec->run();
    return r;
}

// The names must match those the scripts give to addImport. Registering natives that a script does
// not import does no harm, so one list serves all the callers.
void registerTestNatives(TPSExec& exec) {
    exec.registerNative("FAILS", failingNative, nullptr, nullptr);
    exec.registerNative("THROWS", throwingNative, nullptr, nullptr);
    exec.registerNative("DIVIDES", divideNative, nullptr, nullptr);
    exec.registerNative("SCRIPTFAILS", scriptFailureNative, nullptr, nullptr);
    exec.registerNative("ERRORCODE", errorCodeNative, nullptr, nullptr);
}

// Empty classes that give each group its own suite name while sharing the mode switch. A new one
// also needs an instantiation line at the end, or its tests are not run.
class InterpreterErrors : public Modes {};
class InterpreterRun : public Modes {};
class ExceptionFrames : public Modes {};
class Reentry : public Modes {};
class Hook : public Modes {};

// One small program per error code: each builds main's code on a fresh builder.
struct ErrorCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table capture nothing and get all they need
    // from the two arguments. Code written to c becomes the main procedure.
    void (*build)(ProgramBuilder& p, CodeWriter& c);
    ErrorCode expected;
    // Compared for equality with the engine's last error text, prefix included, so a changed
    // message breaks the case.
    const char* text;
};

// The runner adds no Ret to these programs. In a case that expects another code, a faulty
// instruction that got through would usually run off the end and show up as Out Of Range, as the
// first entry demonstrates.
const ErrorCase kErrorCases[] = {
    {"code ends without Ret", [](ProgramBuilder&, CodeWriter& c) { c.nop(); }, ErrorCode::OutOfRange,
     "Out Of Range"},
    {"Pop on an empty stack", [](ProgramBuilder&, CodeWriter& c) { c.pop(); }, ErrorCode::OutOfStackRange,
     "Out Of Stack Range"},
    {"Pop of a return cell",
     [](ProgramBuilder& p, CodeWriter& c) {
         CodeWriter callee;
         // The callee has pushed nothing of its own, so the top of the stack is the cell the call
         // left for returning. Popping it would lose the way back, and it is refused with the same
         // code as an empty stack.
         callee.pop();
         callee.ret();
         c.call(p.w.addProc(callee.finish()));
         c.ret();
     },
     ErrorCode::OutOfStackRange, "Out Of Stack Range"},
    {"PushType with the type count", [](ProgramBuilder& p, CodeWriter& c) { c.pushType(p.w.typeCount()); },
     ErrorCode::InvalidType, "Invalid Type"},
    {"record field index equal to the field count",
     [](ProgramBuilder& p, CodeWriter& c) {
         uint32_t rec = p.w.addRecordType({p.tS32, p.tU8});
         uint32_t g = p.w.addVariable(rec);
         // The record has two fields, so 0 and 1 are valid and 2 is the first index past the end.
         c.assign(Op::constIndex(g, 2), p.s32(1));
     },
     ErrorCode::OutOfRange, "Out Of Range"},
    {"Assign to a constant", [](ProgramBuilder& p, CodeWriter& c) { c.assign(p.s32(1), p.s32(2)); },
     ErrorCode::InvalidOpcodeParameter, "Invalid Opcode Parameter"},
    {"opcode 10", [](ProgramBuilder&, CodeWriter& c) { c.opcode(10); }, ErrorCode::InvalidOpcode,
     "Invalid Opcode"},
    {"operand kind 4",
     [](ProgramBuilder&, CodeWriter& c) {
         // Opcode and operand are written by hand: a kind byte of 4, followed by four zero bytes.
         c.opcode(static_cast<uint8_t>(Opcode::Push));
         c.raw({4, 0, 0, 0, 0});
     },
     ErrorCode::InvalidOpcodeParameter, "Invalid Opcode Parameter"},
    {"global out of range", [](ProgramBuilder&, CodeWriter& c) { c.push(Op::global(3)); },
     ErrorCode::OutOfGlobalVarsRange, "Out of Global Vars range"},
    {"Call beyond the procedures", [](ProgramBuilder&, CodeWriter& c) { c.call(99); },
     ErrorCode::OutOfProcRange, "Out of Proc Range"},
    {"integer division by zero",
     [](ProgramBuilder& p, CodeWriter& c) {
         uint32_t g = p.w.addVariable(p.tS32);
         c.calc(CalcOp::Divide, Op::global(g), p.s32(0));
     },
     ErrorCode::DivideByZero, "divide by Zero"},
    {"string assigned to an integer",
     [](ProgramBuilder& p, CodeWriter& c) { c.assign(Op::global(p.w.addVariable(p.tS32)), p.str("12")); },
     ErrorCode::ExceptionRaised, "Exception: Type Mismatch"},
    {"distinct record types",
     [](ProgramBuilder& p, CodeWriter& c) {
         // Both records have the same single S32 field, but two addRecordType calls make two
         // types. Assignment goes by the type, not by an equal layout.
         uint32_t a = p.w.addVariable(p.w.addRecordType({p.tS32}));
         uint32_t b = p.w.addVariable(p.w.addRecordType({p.tS32}));
         c.assign(Op::global(a), Op::global(b));
     },
     ErrorCode::TypeMismatch, "Type Mismatch"},
    {"null pointer",
     [](ProgramBuilder& p, CodeWriter& c) { c.assign(Op::global(p.w.addVariable(p.tPointer)), p.s32(1)); },
     ErrorCode::NullPointerException, "Null Pointer Exception"},
    {"native answers false",
     [](ProgramBuilder& p, CodeWriter& c) { c.call(p.w.addImport("FAILS", Bytes{0})); },
     ErrorCode::CouldNotCallProc, "Could not call proc"},
    {"set element outside the set",
     [](ProgramBuilder& p, CodeWriter& c) {
         uint32_t set = p.w.addVariable(p.w.addSetType(7));
         // The operands are result, element, set. The set type was made with 7, so elements run
         // from 0 to 6 and the value 7 is the first one outside.
         c.compare(CompareOp::In, Op::global(p.w.addVariable(p.tU8)), p.u8(7), Op::global(set));
     },
     ErrorCode::OutOfRecordFieldsRange, "Out of Record Fields Range"},
    {"Calc operator 11",
     [](ProgramBuilder& p, CodeWriter& c) { c.calcRaw(11, Op::global(p.w.addVariable(p.tS32)), p.s32(1)); },
     ErrorCode::InvalidOpcodeParameter, "Invalid Opcode Parameter"},
    {"condition of type String",
     [](ProgramBuilder& p, CodeWriter& c) {
         // The label is bound right behind the jump, so taking it or not leads to the same place
         // and the test depends on the operand's type alone.
         auto l = c.newLabel();
         c.condGoto(l, Op::global(p.w.addVariable(p.tString)));
         c.bind(l);
     },
     ErrorCode::InvalidType, "Invalid Type"},
    {"CallVar on an integer",
     [](ProgramBuilder& p, CodeWriter& c) { c.callVar(Op::global(p.w.addVariable(p.tS32))); },
     ErrorCode::TypeMismatch, "Type Mismatch"},
    {"native raises", [](ProgramBuilder& p, CodeWriter& c) { c.call(p.w.addImport("THROWS", Bytes{0})); },
     ErrorCode::ExceptionRaised, "Exception: boom"},
    {"native divides by zero",
     [](ProgramBuilder& p, CodeWriter& c) { c.call(p.w.addImport("DIVIDES", Bytes{0})); },
     ErrorCode::DivideByZero, "divide by Zero"},
    {"script failure inside a native",
     [](ProgramBuilder& p, CodeWriter& c) { c.call(p.w.addImport("SCRIPTFAILS", Bytes{0})); },
     ErrorCode::CustomError, "inner failed"},
    {"PushEH target outside the code",
     [](ProgramBuilder&, CodeWriter& c) {
         c.opcode(static_cast<uint8_t>(Opcode::PushEH));
         // Four little-endian 32-bit offsets in the order pushEH takes its labels: 100 first, then
         // three with all bits set. With the opcode byte the code is 17 bytes long, so 100 lies
         // outside it.
         c.raw({100, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
     },
     ErrorCode::OutOfRange, "Out Of Range"},
    {"PopEH without a frame", [](ProgramBuilder&, CodeWriter& c) { c.popEH(0); }, ErrorCode::OutOfRange,
     "Out Of Range"},
    {"Inc of a string",
     [](ProgramBuilder& p, CodeWriter& c) { c.inc(Op::global(p.w.addVariable(p.tString))); },
     ErrorCode::TypeMismatch, "Type Mismatch"},
    {"endless recursion",
     [](ProgramBuilder& p, CodeWriter& c) {
         // The body has to call its own number, which exists only once the procedure is added. So
         // an empty procedure goes in first and setProcCode fills it afterwards.
         uint32_t self = p.w.addProc({});
         CodeWriter body;
         body.call(self);
         body.ret();
         p.w.setProcCode(self, body.finish());
         c.call(self);
     },
     ErrorCode::OutOfMemory, "Out Of Memory"},
    {"SetPtr into a non-pointer",
     [](ProgramBuilder& p, CodeWriter& c) {
         uint32_t g = p.w.addVariable(p.tS32);
         c.setPtr(Op::global(g), Op::global(g));
     },
     ErrorCode::InvalidOpcodeParameter, "Invalid Opcode Parameter"},
};

TEST_P(InterpreterErrors, EachCodeFromASmallProgram) {
    // Measured before the first engine exists. Each pass of the loop destroys its builder and
    // engine, so the count has to come back to this figure at the end.
    std::size_t before = arenaBytesInUse();
    for (const ErrorCase& e : kErrorCases) {
        ProgramBuilder p;
        CodeWriter c;
        e.build(p, c);
        RunResult r = loadAndRun(p.withMain(c), registerTestNatives);
        // Loading must succeed: these errors are meant to arise while the script runs, and a
        // refused load would leave ok false for the wrong reason.
        ASSERT_TRUE(r.loaded) << e.name << ": " << r.exec->lastErrorText();
        EXPECT_FALSE(r.ok) << e.name;
        EXPECT_EQ(r.exec->lastErrorCode(), e.expected) << e.name;
        EXPECT_EQ(r.exec->lastErrorText(), e.text) << e.name;
        // A failed run leaves the engine Paused, unlike a failed runProc from the host, which
        // leaves it Loaded.
        EXPECT_EQ(r.exec->status(), TPSStatus::Paused) << e.name;
    }
    EXPECT_EQ(arenaBytesInUse(), before);  // failed runs leave nothing behind
}

TEST_P(InterpreterErrors, PositionAndProcedureAreRecorded) {
    ProgramBuilder p;
    CodeWriter c;
    // Takes one byte at position 0, so the bad opcode sits at 1 and the reported position is 2.
    // Without it, a position that ignored the preceding code would be harder to tell from a right
    // one.
    c.nop();
    c.opcode(10);
    RunResult r = loadAndRun(p.withMain(c));
    EXPECT_EQ(r.exec->lastErrorProc(), r.exec->mainProcNo());
    EXPECT_EQ(r.exec->lastErrorPosition(), 2u);  // just after the bad opcode byte
}

TEST_P(InterpreterRun, MainReturnsAndGlobalsSurviveASecondRun) {
    ProgramBuilder p;
    uint32_t g = p.w.addVariable(p.tS32, "COUNTER");
    CodeWriter c;
    // Adds to the global without setting it first, so the value shows how many runs have built on
    // each other: 5 after one, 10 after two.
    c.calc(CalcOp::Add, Op::global(g), p.s32(5));
    c.pushType(p.tString);  // a local, cleared when main returns
    c.ret();
    RunResult r = loadAndRun(p.withMain(c));
    ASSERT_TRUE(r.ok) << r.exec->lastErrorText();
    EXPECT_EQ(r.exec->status(), TPSStatus::Loaded);
    // The string cell pushed by main is gone although the script never popped it; Ret clears the
    // locals.
    EXPECT_EQ(r.exec->stack().count(), 0u);
    // The script bytes were a temporary in the loadAndRun call and no longer exist, so this run
    // also shows that the engine does not need them after loading.
    EXPECT_TRUE(r.exec->run());
    EXPECT_EQ(globalS32(*r.exec, g), 10);
    r.exec->resetGlobals();
    EXPECT_EQ(globalS32(*r.exec, g), 0);
    // Declared in capitals and looked up in small letters. The answer is the global's number as a
    // signed 64-bit value.
    EXPECT_EQ(r.exec->findVar("counter"), int64_t{g});
}

TEST_P(InterpreterRun, NoMainProcedureIsReported) {
    ProgramBuilder p;
    TPSExec exec;
    exec.setPredecoding(Modes::mode());
    // Built directly instead of through withMain, so no main procedure is set. Such a script still
    // loads; only run refuses it.
    ASSERT_TRUE(exec.load(asText(p.w.build())));
    EXPECT_FALSE(exec.run());
    EXPECT_EQ(exec.lastErrorText(), "no Main Proc");
    // Nothing was started, so the engine does not go to Paused as it does after an error inside a
    // run.
    EXPECT_EQ(exec.status(), TPSStatus::Loaded);
}

TEST_P(InterpreterRun, CallsPassParametersAndResults) {
    // function Twice(x: S32): S32 -- result pointer at param 1, x at param 2.
    ProgramBuilder p;
    uint32_t g = p.w.addVariable(p.tS32);
    CodeWriter twice;
    twice.assign(Op::param(1), Op::param(2));
    twice.calc(CalcOp::Multiply, Op::param(1), p.s32(2));
    twice.ret();
    uint32_t fn = p.w.addProc(twice.finish(), "TWICE", "6 @6");
    CodeWriter c;
    // Parameters are counted from the top of the stack down: the argument goes first and becomes
    // param 2, the result reference goes last and becomes param 1. Twice then copies 21 into the
    // global and doubles it to 42.
    c.push(p.s32(21));
    c.pushVar(Op::global(g));
    c.call(fn);
    // The callee leaves its parameters on the stack, so the caller removes both, the result
    // reference and the argument.
    c.pop();
    c.pop();
    c.ret();
    RunResult r = loadAndRun(p.withMain(c));
    ASSERT_TRUE(r.ok) << r.exec->lastErrorText();
    EXPECT_EQ(globalS32(*r.exec, g), 42);
}

TEST_P(InterpreterRun, LoopsAndFlags) {
    ProgramBuilder p;
    uint32_t i = p.w.addVariable(p.tS32), sum = p.w.addVariable(p.tS32), flag = p.w.addVariable(p.tU8);
    CodeWriter c;
    auto top = c.newLabel(), done = c.newLabel();
    c.bind(top);
    // Sets flag once i reaches 10. The body therefore runs for i from 0 to 9, and the sum is 45.
    c.compare(CompareOp::GreaterEqual, Op::global(flag), Op::global(i), p.s32(10));
    c.condGoto(done, Op::global(flag));
    c.calc(CalcOp::Add, Op::global(sum), Op::global(i));
    c.inc(Op::global(i));
    // flag is 0 here, since the jump above would have left the loop otherwise. The true argument
    // turns the value round, so flagGoto takes the jump back.
    c.setFlag(Op::global(flag), true);
    c.flagGoto(top);
    c.bind(done);
    c.ret();
    RunResult r = loadAndRun(p.withMain(c));
    ASSERT_TRUE(r.ok) << r.exec->lastErrorText();
    EXPECT_EQ(globalS32(*r.exec, sum), 45);
}

// ---- exception frames ----

TEST_P(ExceptionFrames, ExceptHandlerSeesTheErrorAndClearsIt) {
    ProgramBuilder p;
    uint32_t seen = p.w.addVariable(p.tS32), after = p.w.addVariable(p.tS32), g = p.w.addVariable(p.tS32);
    uint32_t errorCode = p.w.addImport("ERRORCODE", Bytes{0, 1});
    CodeWriter c;
    auto except = c.newLabel(), end = c.newLabel();
    // The labels are, in order: finally, except, a second finally that follows the except part,
    // and the end. kNoLabel marks a part the frame does not have.
    c.pushEH(CodeWriter::kNoLabel, except, CodeWriter::kNoLabel, end);
    c.calc(CalcOp::Divide, Op::global(g), p.s32(0));
    // Closes the guarded part. The argument of popEH names the part that ends: 0 guarded code, 1
    // finally, 2 except handler, 3 the finally after a handler. Here the division has already
    // jumped to the handler.
    c.popEH(0);
    c.bind(except);
    c.pushVar(Op::global(seen));
    c.call(errorCode);
    c.pop();
    c.popEH(2);
    c.bind(end);
    // The same native is asked again behind the frame. It must now answer 0, as leaving the
    // handler cleared the error.
    c.pushVar(Op::global(after));
    c.call(errorCode);
    c.pop();
    c.ret();
    RunResult r = loadAndRun(p.withMain(c), registerTestNatives);
    ASSERT_TRUE(r.ok) << r.exec->lastErrorText();
    EXPECT_EQ(globalS32(*r.exec, seen), static_cast<int32_t>(ErrorCode::DivideByZero));
    EXPECT_EQ(globalS32(*r.exec, after), 0);
}

TEST_P(ExceptionFrames, NativeExceptionsAreCatchable) {
    ProgramBuilder p;
    uint32_t handled = p.w.addVariable(p.tS32);
    CodeWriter c;
    auto except = c.newLabel(), end = c.newLabel();
    c.pushEH(CodeWriter::kNoLabel, except, CodeWriter::kNoLabel, end);
    // The C++ exception is turned into a script error at the call, so the script's own handler
    // catches it and the run still counts as successful.
    c.call(p.w.addImport("THROWS", Bytes{0}));
    c.popEH(0);
    c.bind(except);
    c.assign(Op::global(handled), p.s32(1));
    c.popEH(2);
    c.bind(end);
    c.ret();
    RunResult r = loadAndRun(p.withMain(c), registerTestNatives);
    ASSERT_TRUE(r.ok) << r.exec->lastErrorText();
    EXPECT_EQ(globalS32(*r.exec, handled), 1);
}

TEST_P(ExceptionFrames, FinallyRunsAndReRaises) {
    ProgramBuilder p;
    uint32_t ran = p.w.addVariable(p.tS32), g = p.w.addVariable(p.tS32);
    CodeWriter c;
    auto fin = c.newLabel(), end = c.newLabel();
    c.pushEH(fin, CodeWriter::kNoLabel, CodeWriter::kNoLabel, end);
    // The remainder by zero raises the same error code as a division by zero.
    c.calc(CalcOp::Modulo, Op::global(g), p.s32(0));
    c.popEH(0);
    c.bind(fin);
    c.assign(Op::global(ran), p.s32(1));
    // Ends the finally block. As an error is still pending, it is raised again here instead of
    // execution going on at the end label.
    c.popEH(1);
    c.bind(end);
    c.assign(Op::global(ran), p.s32(2));  // not reached: the error is raised again
    c.ret();
    RunResult r = loadAndRun(p.withMain(c));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.exec->lastErrorCode(), ErrorCode::DivideByZero);
    // The value tells two things at once: 0 would mean the finally block was skipped, 2 that
    // execution went on behind it.
    EXPECT_EQ(globalS32(*r.exec, ran), 1);
}

// function F: S32; begin try try Result := 1; Exit finally Inner; Log += 10 end finally Log += 100 end;
// Result := 99 end -- Inner is another script procedure called from the finally block. The Ret
// must survive that call and both finally blocks, and Result stays 1.
TEST_P(ExceptionFrames, RetThroughNestedFinallyBlocksThatCallProcedures) {
    ProgramBuilder p;
    uint32_t log = p.w.addVariable(p.tS32), result = p.w.addVariable(p.tS32);
    CodeWriter inner;
    auto innerFin = inner.newLabel(), innerEnd = inner.newLabel();
    inner.pushEH(innerFin, CodeWriter::kNoLabel, CodeWriter::kNoLabel, innerEnd);
    inner.calc(CalcOp::Add, Op::global(log), p.s32(1));
    inner.ret();  // a Ret of its own, through its own finally block
    inner.popEH(0);
    inner.bind(innerFin);
    inner.calc(CalcOp::Add, Op::global(log), p.s32(1000));
    // Reached through the Ret above, so it completes that Ret and the procedure is left here; the
    // code behind innerEnd does not run.
    inner.popEH(1);
    inner.bind(innerEnd);
    inner.ret();
    uint32_t innerProc = p.w.addProc(inner.finish());

    CodeWriter f;
    auto outerFin = f.newLabel(), outerEnd = f.newLabel(), fin = f.newLabel(), end = f.newLabel();
    // The outer frame is pushed first, so the inner one is on top and its finally block runs first
    // when the function returns.
    f.pushEH(outerFin, CodeWriter::kNoLabel, CodeWriter::kNoLabel, outerEnd);
    f.pushEH(fin, CodeWriter::kNoLabel, CodeWriter::kNoLabel, end);
    f.assign(Op::param(1), p.s32(1));
    // With two frames open this can't leave at once. It is kept pending while control goes to fin,
    // then to outerFin, and only then back to the caller.
    f.ret();
    f.popEH(0);
    f.bind(fin);
    // Runs while F's own Ret is pending. Inner has a frame and a pending Ret too, and neither may
    // overwrite what F still has to finish.
    f.call(innerProc);
    f.calc(CalcOp::Add, Op::global(log), p.s32(10));
    // Resumes the pending Ret, which leads on to outerFin and not to the end label. Otherwise the
    // code behind the outer frame would set the result to 99.
    f.popEH(1);
    f.bind(end);
    f.popEH(0);
    f.bind(outerFin);
    f.calc(CalcOp::Add, Op::global(log), p.s32(100));
    f.popEH(1);
    f.bind(outerEnd);
    f.assign(Op::param(1), p.s32(99));
    f.ret();
    uint32_t fProc = p.w.addProc(f.finish());

    CodeWriter c;
    c.pushVar(Op::global(result));
    c.call(fProc);
    c.pop();
    c.ret();
    RunResult r = loadAndRun(p.withMain(c));
    ASSERT_TRUE(r.ok) << r.exec->lastErrorText();
    EXPECT_EQ(globalS32(*r.exec, result), 1);
    // Every step adds to a different decimal place: 1 and 1000 from Inner, 10 from the inner
    // finally, 100 from the outer one. A step that was skipped or run twice would show in its
    // digit.
    EXPECT_EQ(globalS32(*r.exec, log), 1111);
    EXPECT_EQ(r.exec->exceptionFrameCount(), 0u);
}

// try Log += 1 except Log += 10 finally Log += 100; Exit; Log += 1000 end; Log += 5000
// -- the Ret sits inside the finally block: it leaves the function after the block.
TEST_P(ExceptionFrames, RetInsideAFinallyBlockAfterAHandledError) {
    ProgramBuilder p;
    uint32_t log = p.w.addVariable(p.tS32), g = p.w.addVariable(p.tS32);
    CodeWriter f;
    auto except = f.newLabel(), fin = f.newLabel(), end = f.newLabel();
    // This frame has both a handler and a finally block behind it, so finally goes in the third
    // place, not the first.
    f.pushEH(CodeWriter::kNoLabel, except, fin, end);
    f.calc(CalcOp::Add, Op::global(log), p.s32(1));
    f.calc(CalcOp::Divide, Op::global(g), p.s32(0));
    f.popEH(0);
    f.bind(except);
    f.calc(CalcOp::Add, Op::global(log), p.s32(10));
    // Ends the handler and goes on to the second finally block, not straight to the end label.
    f.popEH(2);
    f.bind(fin);
    f.calc(CalcOp::Add, Op::global(log), p.s32(100));
    // The error has been handled and no other frame is open, so this Ret leaves the function at
    // once, and the additions of 1000 and 5000 are not reached.
    f.ret();
    f.calc(CalcOp::Add, Op::global(log), p.s32(1000));
    f.popEH(3);
    f.bind(end);
    f.calc(CalcOp::Add, Op::global(log), p.s32(5000));
    f.ret();
    uint32_t proc = p.w.addProc(f.finish());
    CodeWriter c;
    c.call(proc);
    c.calc(CalcOp::Add, Op::global(log), p.s32(20000));
    c.ret();
    RunResult r = loadAndRun(p.withMain(c));
    ASSERT_TRUE(r.ok) << r.exec->lastErrorText();
    // 1 + 10 + 100 from the function, then 20000 from main, which shows that the caller went on
    // normally after the call.
    EXPECT_EQ(globalS32(*r.exec, log), 20111);
    EXPECT_EQ(r.exec->exceptionFrameCount(), 0u);
}

// Small programs and the value they leave in global 0 (read as S32) or 1 (as text).
struct ValueCase {
    const char* name;
    // out and text are the numbers of the two result globals. The runner appends the closing Ret,
    // so these programs don't write their own.
    void (*build)(ProgramBuilder& p, CodeWriter& c, uint32_t out, uint32_t text);
    int32_t expected;
    const char* expectedText;
};

const ValueCase kValueCases[] = {
    {"array element through an index variable",
     [](ProgramBuilder& p, CodeWriter& c, uint32_t out, uint32_t) {
         uint32_t arr = p.w.addVariable(p.w.addStaticArrayType(p.tS32, 4)), i = p.w.addVariable(p.tS32);
         c.assign(Op::global(i), p.s32(3));
         // Writes through the index held in i and reads back through the constant index 3, the
         // last of four elements. Both ways have to reach the same element.
         c.assign(Op::varIndex(arr, Op::globalRef(i)), p.s32(9));
         c.assign(Op::global(out), Op::constIndex(arr, 3));
     },
     9, ""},
    {"pointer set to a variable and written through",
     [](ProgramBuilder& p, CodeWriter& c, uint32_t out, uint32_t) {
         uint32_t ptr = p.w.addVariable(p.tPointer);
         // Makes the pointer refer to out itself, so the assignment that follows goes through it
         // and changes out.
         c.setPtr(Op::global(ptr), Op::global(out));
         c.assign(Op::global(ptr), p.s32(31));
     },
     31, ""},
    {"pointer owning a copy keeps the old value",
     [](ProgramBuilder& p, CodeWriter& c, uint32_t out, uint32_t) {
         uint32_t ptr = p.w.addVariable(p.tPointer), v = p.w.addVariable(p.tS32);
         c.assign(Op::global(v), p.s32(4));
         // Gives the pointer its own copy of v, which is 4 at this time. Setting v to 5 afterwards
         // does not reach the copy, so reading through the pointer still gives 4.
         c.setPtrToCopy(Op::global(ptr), Op::global(v));
         c.assign(Op::global(v), p.s32(5));
         c.assign(Op::global(out), Op::global(ptr));
     },
     4, ""},
    {"call through a procedure value",
     [](ProgramBuilder& p, CodeWriter& c, uint32_t out, uint32_t) {
         CodeWriter callee;
         callee.assign(Op::global(0), p.s32(12));
         callee.ret();
         uint32_t proc = p.w.addProc(callee.finish());
         uint32_t pp = p.w.addVariable(p.w.addProcPtrType({0}));
         // A procedure value is filled with the plain number of the procedure, given as a U32
         // constant.
         c.assign(Op::global(pp), Op::constant(p.tU32, proc));
         c.callVar(Op::global(pp));
         (void)out;
     },
     12, ""},
    {"variant arithmetic back into an integer",
     [](ProgramBuilder& p, CodeWriter& c, uint32_t out, uint32_t) {
         uint32_t v = p.w.addVariable(p.tVariant);
         c.assign(Op::global(v), p.str("40"));
         // The variant holds the text "40" and the other side is an integer, so the text is
         // converted and added as a number: 42, not "402".
         c.calc(CalcOp::Add, Op::global(v), p.s32(2));
         c.assign(Op::global(out), Op::global(v));
     },
     42, ""},
    {"string built from constants and characters",
     [](ProgramBuilder& p, CodeWriter& c, uint32_t, uint32_t text) {
         c.assign(Op::global(text), p.str("ab"));
         c.calc(CalcOp::Add, Op::global(text), Op::constant(p.tChar, uint8_t{'c'}));
         // Source and target are the same variable. The old text has to be read in full before the
         // target changes, so "abc" becomes "abcabc".
         c.calc(CalcOp::Add, Op::global(text), Op::global(text));
     },
     0, "abcabc"},
    {"PChar constant assigned to a string",
     [](ProgramBuilder& p, CodeWriter& c, uint32_t, uint32_t text) {
         c.assign(Op::global(text), Op::constantString(p.tPChar, "chars"));
     },
     0, "chars"},
    {"negating a constant changes nothing",
     [](ProgramBuilder& p, CodeWriter& c, uint32_t out, uint32_t) {
         // Accepted without an error, unlike an assignment to a constant, and the constant 5 used
         // next keeps its value.
         c.neg(p.s32(5));
         c.assign(Op::global(out), p.s32(5));
     },
     5, ""},
    {"U8 wraps, S64 shifts",
     [](ProgramBuilder& p, CodeWriter& c, uint32_t out, uint32_t) {
         uint32_t b = p.w.addVariable(p.tU8), w = p.w.addVariable(p.tS64);
         c.assign(Op::global(b), p.u8(250));
         // 250 + 10 is 260, which wraps to 4 in a U8.
         c.calc(CalcOp::Add, Op::global(b), p.s32(10));
         c.assign(Op::global(w), p.s32(1));
         // 1 shifted left by 40 needs more than 32 bits; shifted right by 38 it becomes 4. With
         // the wrapped 4 from above, the sum is 8.
         c.calc(CalcOp::Shl, Op::global(w), p.s32(40));
         c.calc(CalcOp::Shr, Op::global(w), p.s32(38));
         c.assign(Op::global(out), Op::global(w));
         c.calc(CalcOp::Add, Op::global(out), Op::global(b));
     },
     8, ""},
};

TEST_P(InterpreterRun, ProgramsLeaveTheirValues) {
    for (const ValueCase& v : kValueCases) {
        ProgramBuilder p;
        // The order matters: out becomes global 0 and text global 1, and the callee in the
        // procedure value case writes to global 0 by its number. Variables added by the cases come
        // after these.
        uint32_t out = p.w.addVariable(p.tS32), text = p.w.addVariable(p.tString);
        CodeWriter c;
        v.build(p, c, out, text);
        c.ret();
        RunResult r = loadAndRun(p.withMain(c));
        ASSERT_TRUE(r.ok) << v.name << ": " << r.exec->lastErrorText();
        EXPECT_EQ(globalS32(*r.exec, out), v.expected) << v.name;
        EXPECT_EQ(stringView(r.exec->global(text)->data()), v.expectedText) << v.name;
    }
}

// ---- natives that re-enter ----

struct ReentryState {
    // Filled in after loading, when the procedure can be looked up by name. The native reads it
    // only when called, so it can be registered before the number is known.
    int64_t callbackProc = -1;
    int depth = 0;
};

bool runCallbackNative(TPSExec& exec, TPSExternalProcRec& proc, TPSStack&, TPSStack& stack) {
    auto* reentry = static_cast<ReentryState*>(proc.data1);
    // The parameter (by value, S32) is the top cell; hand it to the callback by reference.
    TPSCell* arg = stack.at(-1);
    // Refers to the data of the stack cell without copying it, so the cell must stay in place
    // until runProc returns.
    TPSValueRef param{arg->data(), arg->type};
    // Separates the callback from the frames main has open. A failure inside must come back here
    // as false rather than end up in main's handler, so the barrier is also removed before
    // anything is thrown.
    std::size_t barrier = exec.pushBarrierFrame();
    bool ok = exec.runProc(static_cast<uint32_t>(reentry->callbackProc), std::span(&param, 1));
    exec.removeBarrierFrame(barrier);
    // Counted before the check, so a failed callback is included.
    ++reentry->depth;
    // Passes the inner error on with its text, procedure and position. To the script that called
    // the native it looks like an exception of that native, which its handler can catch.
    if (!ok) throw EPSException(exec.lastErrorText(), &exec, exec.lastErrorProc(), exec.lastErrorPosition());
    return true;
}

TEST_P(Reentry, RunProcFromANativeWhileMainSitsInIt) {
    ProgramBuilder p;
    uint32_t g = p.w.addVariable(p.tS32), caught = p.w.addVariable(p.tS32);
    uint32_t callNative = p.w.addImport("CALLBACK", Bytes{0, 0});
    // procedure OnEvent(var x: S32): g := g + x; x := 0; fails when x = 0
    CodeWriter cb;
    auto bad = cb.newLabel();
    // Pushes a U8 cell as the procedure's first local; local(1) below is this cell and takes the
    // result of the comparison.
    cb.pushType(p.tU8);
    cb.compare(CompareOp::Equal, Op::local(1), Op::param(1), p.s32(0));
    cb.condGoto(bad, Op::local(1));
    cb.calc(CalcOp::Add, Op::global(g), Op::param(1));
    cb.ret();
    cb.bind(bad);
    cb.calc(CalcOp::Divide, Op::global(g), p.s32(0));
    cb.ret();
    uint32_t onEvent = p.w.addProc(cb.finish(), "ONEVENT", "-1 !6");

    CodeWriter c;
    auto except = c.newLabel(), end = c.newLabel();
    c.push(p.s32(5));
    c.call(callNative);
    c.pop();
    // The frame is opened only after the first call, which is expected to succeed; the second
    // passes 0 and fails within it.
    c.pushEH(CodeWriter::kNoLabel, except, CodeWriter::kNoLabel, end);
    c.push(p.s32(0));
    c.call(callNative);  // the event fails; the error comes back as an exception of the native
    c.pop();
    c.popEH(0);
    c.bind(except);
    c.assign(Op::global(caught), p.s32(1));
    c.popEH(2);
    c.bind(end);
    c.ret();
    Bytes bytes = p.withMain(c);

    // Declared before the engine that holds a pointer to it, so it is destroyed after the engine.
    ReentryState reentry;
    TPSExec exec;
    exec.setPredecoding(Modes::mode());
    exec.registerNative("CALLBACK", runCallbackNative, &reentry, nullptr);
    ASSERT_TRUE(exec.load(asText(bytes)));
    reentry.callbackProc = exec.findProc("onevent");
    ASSERT_EQ(reentry.callbackProc, int64_t{onEvent});
    ASSERT_TRUE(exec.run()) << exec.lastErrorText();
    EXPECT_EQ(globalS32(exec, g), 5);
    EXPECT_EQ(globalS32(exec, caught), 1);
    // Both callbacks are counted, while g holds just the 5 of the first: the second one jumps to
    // bad before the addition.
    EXPECT_EQ(reentry.depth, 2);
    EXPECT_EQ(exec.status(), TPSStatus::Loaded);
}

TEST_P(Reentry, RunProcFromTheHostAndWithBadArguments) {
    ProgramBuilder p;
    uint32_t g = p.w.addVariable(p.tS32);
    CodeWriter cb;
    cb.assign(Op::global(g), Op::param(1));
    cb.ret();
    uint32_t proc = p.w.addProc(cb.finish(), "SETG", "-1 @6");
    uint32_t imported = p.w.addImport("FAILS", Bytes{0});
    TPSExec exec;
    exec.setPredecoding(Modes::mode());
    registerTestNatives(exec);
    // No main procedure is set; runProc needs only a loaded script.
    ASSERT_TRUE(exec.load(asText(p.w.build())));
    int32_t value = 77;
    // Borrows the host's variable, so value has to live until the call has returned.
    TPSValueRef param{&value, exec.type(p.tS32)};
    EXPECT_TRUE(exec.runProc(proc, std::span(&param, 1)));
    EXPECT_EQ(globalS32(exec, g), 77);
    EXPECT_EQ(exec.status(), TPSStatus::Loaded);
    EXPECT_EQ(exec.stack().count(), 0u);
    // An imported procedure has a number too, but runProc takes only those written in script code
    // and answers OutOfProcRange for this one.
    EXPECT_FALSE(exec.runProc(imported, {}));
    EXPECT_EQ(exec.lastErrorCode(), ErrorCode::OutOfProcRange);
    EXPECT_EQ(exec.status(), TPSStatus::Loaded);  // an error outside a run pauses nothing
    // A reference with neither data nor type. It is refused, and the next line checks that nothing
    // half pushed stays on the stack.
    TPSValueRef missing{};
    EXPECT_FALSE(exec.runProc(proc, std::span(&missing, 1)));
    EXPECT_EQ(exec.stack().count(), 0u);
}

// A callback that calls the native that calls it back, without end: refused at some depth
// with an error instead of running out of native stack.
bool recurseNative(TPSExec& exec, TPSExternalProcRec& proc, TPSStack&, TPSStack&) {
    // data1 carries the procedure number itself in the pointer's bits, not the address of
    // anything, so it must not be dereferenced.
    auto procNo = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(proc.data1));
    std::size_t barrier = exec.pushBarrierFrame();
    bool ok = exec.runProc(procNo, {});
    exec.removeBarrierFrame(barrier);
    // Each level throws again once the deepest call was refused, so the error travels back through
    // all the nested runs to the outermost one.
    if (!ok) throw EPSException(exec.lastErrorText(), &exec, exec.lastErrorProc(), exec.lastErrorPosition());
    return true;
}

TEST_P(Reentry, EndlessReentryIsRefused) {
    ProgramBuilder p;
    uint32_t native = p.w.addImport("RECURSE", Bytes{0});
    CodeWriter again;
    again.call(native);
    again.ret();
    uint32_t proc = p.w.addProc(again.finish(), "AGAIN", "-1");
    CodeWriter c;
    c.call(native);
    c.ret();
    Bytes bytes = p.withMain(c);
    TPSExec exec;
    exec.setPredecoding(Modes::mode());
    // The number comes from the builder, so unlike in the test above no lookup after loading is
    // needed.
    exec.registerNative("RECURSE", recurseNative, reinterpret_cast<void*>(uintptr_t{proc}), nullptr);
    ASSERT_TRUE(exec.load(asText(bytes)));
    EXPECT_FALSE(exec.run());
    // The text is still that of the refusal at the deepest level, although it was passed on by
    // every native in between.
    EXPECT_EQ(exec.lastErrorText(), "Out Of Stack Range");
}

// ---- the hook ----

struct HookState {
    int calls = 0;
    // The count is raised before it is compared, so it starts at 1 and the default of -1 stops
    // nothing.
    int stopAt = -1;
};

void countingHook(TPSExec& exec, void* data) {
    auto* state = static_cast<HookState*>(data);
    if (++state->calls == state->stopAt) exec.stop();
}

// An endless loop that calls nothing: a hook before every instruction sees both of its
// instructions, a polling hook always due its jump back; either stops it.
TEST_P(Hook, StopsALoopThatCallsNothing) {
    ProgramBuilder p;
    uint32_t g = p.w.addVariable(p.tS32);
    CodeWriter c;
    auto top = c.newLabel();
    c.bind(top);
    c.inc(Op::global(g));
    c.jump(top);
    Bytes bytes = p.withMain(c);
    for (bool polling : {false, true}) {
        TPSExec exec;
        exec.setPredecoding(Modes::mode());
        std::atomic<bool> due{true};
        HookState state{0, 101};
        // With a null third argument the hook is called before every instruction. With a flag it
        // is called at safe points while the flag is set, and here nothing clears it.
        exec.setRunLineHook(countingHook, &state, polling ? &due : nullptr);
        ASSERT_TRUE(exec.load(asText(bytes)));
        EXPECT_TRUE(exec.run());
        EXPECT_EQ(state.calls, 101);
        // Without polling, odd calls come before the Inc and even ones before the jump, so call
        // 101 stops ahead of the 51st Inc and leaves 50. With polling, each call belongs to one
        // jump back, so 101 steps are done.
        EXPECT_EQ(globalS32(exec, g), polling ? 101 : 50);
        EXPECT_EQ(exec.status(), TPSStatus::Loaded);
    }
}

// Where the run is at each hook call, and the loop's variables once the hook stopped it.
struct HookTrace {
    std::vector<uint32_t> positions;
    int stopAt = -1;
};

void tracingHook(TPSExec& exec, void* data) {
    auto* trace = static_cast<HookTrace*>(data);
    // Packs procedure and position into one number, which is unambiguous as long as positions stay
    // below 1000.
    trace->positions.push_back(exec.currentProcNo() * 1000 + exec.currentPosition());
    // The cast to int keeps the comparison signed, so a stopAt of -1 matches no size.
    if (static_cast<int>(trace->positions.size()) == trace->stopAt) exec.stop();
}

// A hook that names its due flag is looked at only at safe points, and called there while the
// flag is set: after a call (at the callee's start), after a return, after a jump back.
TEST_P(Hook, WithADueFlagCalledAtSafePointsWhileTheFlagIsSet) {
    ProgramBuilder p;
    uint32_t i = p.w.addVariable(p.tS32), flag = p.w.addVariable(p.tU8);
    CodeWriter callee;
    callee.inc(Op::global(i));
    callee.ret();
    uint32_t proc = p.w.addProc(callee.finish());
    CodeWriter c;
    auto top = c.newLabel();
    c.bind(top);
    // Positions are noted while the code is written, so the expected trace follows the real
    // instruction lengths instead of fixed numbers.
    uint32_t topAt = c.position();
    c.call(proc);
    uint32_t afterCall = c.position();
    c.compare(CompareOp::Less, Op::global(flag), Op::global(i), p.s32(3));
    c.condGoto(top, Op::global(flag));
    c.ret();
    Bytes bytes = p.withMain(c);
    // withMain adds the main procedure last, right after the callee. Adding another procedure in
    // between would break this.
    uint32_t mainProc = proc + 1;
    TPSExec exec;
    exec.setPredecoding(Modes::mode());
    std::atomic<bool> due{false};
    HookTrace trace;
    exec.setRunLineHook(tracingHook, &trace, &due);
    ASSERT_TRUE(exec.load(asText(bytes)));
    EXPECT_TRUE(exec.run());
    EXPECT_TRUE(trace.positions.empty());
    EXPECT_EQ(globalS32(exec, i), 3);

    due = true;
    // i is 3 after the first run. Without the reset the next call would make it 4 and the loop
    // would end after one round.
    exec.resetGlobals();
    EXPECT_TRUE(exec.run());
    std::vector<uint32_t> expected;
    for (int round = 1; round <= 3; ++round) {
        // Each round gives the callee's start at position 0, then the place behind the call. The
        // jump back is missing in round 3, where i is 3 and no longer below 3, so there are eight
        // entries.
        expected.push_back(proc * 1000);
        expected.push_back(mainProc * 1000 + afterCall);
        if (round < 3) expected.push_back(mainProc * 1000 + topAt);
    }
    EXPECT_EQ(trace.positions, expected);
}

void pausingHook(TPSExec& exec, void* data) {
    auto* state = static_cast<HookState*>(data);
    if (++state->calls == state->stopAt) exec.pause();
}

TEST_P(Hook, PauseAndContinue) {
    ProgramBuilder p;
    uint32_t g = p.w.addVariable(p.tS32);
    CodeWriter c;
    for (int i = 0; i < 4; ++i)
        c.inc(Op::global(g));
    c.ret();
    Bytes bytes = p.withMain(c);
    TPSExec exec;
    exec.setPredecoding(Modes::mode());
    HookState state{0, 3};
    exec.setRunLineHook(pausingHook, &state);
    ASSERT_TRUE(exec.load(asText(bytes)));
    // A pause is not a failure: run answers true, and the status alone tells that the script has
    // not finished.
    EXPECT_TRUE(exec.run());
    EXPECT_EQ(exec.status(), TPSStatus::Paused);
    // The third call comes before the third Inc, so two are done.
    EXPECT_EQ(globalS32(exec, g), 2);
    EXPECT_TRUE(exec.run());
    // The second run goes on from the pause. Starting again from the top would have given 2 + 4 =
    // 6, since globals survive between runs.
    EXPECT_EQ(globalS32(exec, g), 4);
    EXPECT_EQ(exec.status(), TPSStatus::Loaded);
}

void selfClearingHook(TPSExec& exec, void* data) {
    ++static_cast<HookState*>(data)->calls;
    // Clears the hook from inside its own call, so the engine has to cope with the hook changing
    // while it runs.
    exec.setRunLineHook(nullptr);
}

bool setHookNative(TPSExec& exec, TPSExternalProcRec& proc, TPSStack&, TPSStack&) {
    // Takes the HookState from the data given at registration. Its stopAt is left at -1, so this
    // hook only counts.
    exec.setRunLineHook(countingHook, proc.data1);
    return true;
}

TEST_P(Hook, DecidedOnceWhenTheRunStarts) {
    ProgramBuilder p;
    uint32_t g = p.w.addVariable(p.tS32);
    uint32_t setHook = p.w.addImport("SETHOOK", Bytes{0});
    CodeWriter c;
    c.call(setHook);
    for (int i = 0; i < 5; ++i)
        c.inc(Op::global(g));
    c.ret();
    Bytes bytes = p.withMain(c);
    TPSExec exec;
    exec.setPredecoding(Modes::mode());
    HookState late{};
    exec.registerNative("SETHOOK", setHookNative, &late, nullptr);
    ASSERT_TRUE(exec.load(asText(bytes)));
    EXPECT_TRUE(exec.run());
    EXPECT_EQ(late.calls, 0);  // set during a run that started without one: not called
    HookState once{};
    exec.setRunLineHook(selfClearingHook, &once);
    EXPECT_TRUE(exec.run());  // this run sets the counting hook again, after clearing
    // The first call comes before the call of the native and removes the hook, so there is no
    // second one.
    EXPECT_EQ(once.calls, 1);
    EXPECT_GT(late.calls, 0);  // the hook set inside a run that had one applies at once
}

// A counted loop in the shape the compiler gives `for` loops (compare, jump out, step, jump
// back) and a compare-and-jump, which the pre-decoded interpreter runs joined: a polling hook
// that stops the run at any of its calls must leave the loop exactly where the byte
// interpreter leaves it.
TEST(HookAtSafePoints, StopsJoinedInstructionsLikeTheByteInterpreter) {
    ProgramBuilder p;
    uint32_t i = p.w.addVariable(p.tS32), flag = p.w.addVariable(p.tU8), sum = p.w.addVariable(p.tS32),
             j = p.w.addVariable(p.tS32);
    CodeWriter c;
    auto top = c.newLabel(), done = c.newLabel(), inner = c.newLabel(), innerDone = c.newLabel();
    c.assign(Op::global(i), p.s32(0));
    c.bind(top);
    c.calc(CalcOp::Add, Op::global(sum), Op::global(i));
    c.assign(Op::global(j), p.s32(0));
    c.bind(inner);
    // Compare and conditional jump stand next to each other, as do the step and the jump back
    // below. Code put between them would change what the test exercises.
    c.compare(CompareOp::Less, Op::global(flag), Op::global(j), Op::global(i));
    c.condNotGoto(innerDone, Op::global(flag));
    c.inc(Op::global(j));
    c.jump(inner);
    c.bind(innerDone);
    c.compare(CompareOp::Equal, Op::global(flag), Op::global(i), p.s32(4));
    c.condGoto(done, Op::global(flag));
    c.inc(Op::global(i));
    c.jump(top);
    c.bind(done);
    c.ret();
    Bytes bytes = p.withMain(c);
    // Answers the hook positions followed by the final globals in one vector, so a single
    // comparison covers both. It uses EXPECT because GoogleTest's ASSERT macros can't be used in a
    // function that returns a value.
    auto traceOf = [&](bool predecoding, int stopAt) {
        TPSExec exec;
        exec.setPredecoding(predecoding);
        std::atomic<bool> due{true};
        HookTrace trace{{}, stopAt};
        exec.setRunLineHook(tracingHook, &trace, &due);
        EXPECT_TRUE(exec.load(asText(bytes)));
        EXPECT_TRUE(exec.run());
        for (uint32_t g : {i, j, sum})
            trace.positions.push_back(static_cast<uint32_t>(globalS32(exec, g)));
        // flag is a U8, so it is read as one byte and not with globalS32.
        trace.positions.push_back(load<uint8_t>(exec.global(flag)->data()));
        return trace.positions;
    };
    std::vector<uint32_t> whole = traceOf(false, -1);
    // The outer loop jumps back 4 times, the inner one i times for i from 0 to 4, which is 10.
    // That makes 14 hook calls, and the four globals bring the size to 18.
    EXPECT_EQ(whole.size(), 4 + 0 + 1 + 2 + 3 + 4 + 4u);  // jumps back of both loops, then the globals
    EXPECT_EQ(traceOf(true, -1), whole);
    // Covers stopping at each of the 14 hook calls.
    for (int stopAt = 1; stopAt < 15; ++stopAt)
        EXPECT_EQ(traceOf(true, stopAt), traceOf(false, stopAt)) << "stopped at hook call " << stopAt;
}

void flagClearingHook(TPSExec& exec, void* data) {
    // data points to the number of the global to clear, not to its storage.
    store<uint8_t>(exec.global(*static_cast<uint32_t*>(data))->data(), 0);
}

// The hook between a compare and the conditional jump testing its result may change that
// result; the jump must follow the value as it is then.
TEST_P(Hook, AJumpTestsTheConditionAsTheHookLeftIt) {
    ProgramBuilder p;
    uint32_t i = p.w.addVariable(p.tS32), flag = p.w.addVariable(p.tU8), reached = p.w.addVariable(p.tS32);
    CodeWriter c;
    auto skip = c.newLabel();
    c.compare(CompareOp::Less, Op::global(flag), Op::global(i), p.s32(3));
    // The compare has set flag to 1, as 0 is less than 3, and the hook then clears it before this
    // jump. The jump must read the variable again and be taken; using the compare's own result
    // would raise reached to 1.
    c.condNotGoto(skip, Op::global(flag));
    c.inc(Op::global(reached));
    c.bind(skip);
    c.ret();
    Bytes bytes = p.withMain(c);
    TPSExec exec;
    exec.setPredecoding(Modes::mode());
    // Without a due flag, so the hook also runs between the compare and the jump. The address of
    // the local flag stays valid for the whole run.
    exec.setRunLineHook(flagClearingHook, &flag);
    ASSERT_TRUE(exec.load(asText(bytes)));
    EXPECT_TRUE(exec.run());
    EXPECT_EQ(globalS32(exec, reached), 0);
}

// Bool() supplies false and true, which gives the two runs of each TEST_P. HookAtSafePoints is a
// plain TEST and needs no line here.
INSTANTIATE_TEST_SUITE_P(Predecoding, InterpreterErrors, ::testing::Bool());
INSTANTIATE_TEST_SUITE_P(Predecoding, InterpreterRun, ::testing::Bool());
INSTANTIATE_TEST_SUITE_P(Predecoding, ExceptionFrames, ::testing::Bool());
INSTANTIATE_TEST_SUITE_P(Predecoding, Reentry, ::testing::Bool());
INSTANTIATE_TEST_SUITE_P(Predecoding, Hook, ::testing::Bool());

}  // namespace
}  // namespace kx::script
