// The pre-decoded form of a procedure: the instructions the interpreter meets most, with their
// operands resolved once (global cells, stack offsets, constants, jump targets), indexed by the
// byte offset where each starts. It is only a shortcut: a decoded instruction whose operands
// turn out unusual at run time (other types, null pointers, indexes out of range) is handed
// back to the byte interpreter untouched, which then does exactly what the code says,
// errors included. Code positions stay byte offsets of the original code throughout.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "script/stack.h"
#include "script/types.h"

namespace kx::script {

class TPSExec;
struct TPSInternalProcRec;

// Direct: a global that is not a pointer, or a constant: its bytes and type are known once
// and for all. Global: a pointer global, followed at run time.
enum class FastMode : uint8_t { Direct, Global, Stack, ConstIndex, VarIndex };

// Where a variable or index lives: a global cell, or a cell relative to the stack base.
struct FastVar {
    bool isGlobal = false;
    TPSCell* cell = nullptr;  // global
    uint32_t rel = 0;         // stack: index = stack base + rel (modulo 2^32)
};

struct FastOperand {
    FastMode mode = FastMode::Direct;
    FastVar var;         // Global, Stack, and the base of the indexed modes
    FastVar indexVar;    // VarIndex
    uint32_t index = 0;  // ConstIndex
    bool isConst = false;
    uint8_t* bytes = nullptr;          // Direct: the value bytes
    const TPSTypeRec* type = nullptr;  // Direct; for PushType the type pushed
};

// How the interpreter runs a decoded instruction. The first shapes have operands that are all
// direct (globals and constants, types known at load time) and run without any check at all.
enum class FastSpecial : uint8_t {
    Add32,  // dest and source both S32 or both U32
    Sub32,
    Mul32,
    And32,
    Or32,
    Xor32,
    Shl32,
    Shr32,
    AddF64,  // Double dest, Double source
    SubF64,
    MulF64,
    DivF64,
    CompareS32,  // ordinal dest of 1 byte, S32 left and right
    CondU8,      // CondGoto and CondNotGoto on a U8
    Inc32,
    Dec32,
    Copy4,  // Assign of two values of one 4-byte type
    Copy8,
    Jump,  // Goto
    // Pairs, joined after decoding: each still runs both instructions (and the hook before the
    // second), only without dispatching between them.
    CompareS32Cond,  // CompareS32 whose result the next instruction, a CondU8, tests
    Inc32Jump,       // Inc32 followed by a Goto
    // The other shapes, by opcode: operands resolved and checked at run time.
    Assign,
    Calc,
    Compare,
    Cond,  // CondGoto and CondNotGoto
    FlagGoto,
    SetFlag,
    Step,  // Inc and Dec
    Push,
    PushVar,
    Pop,
    PushType,
    Call,
    Ret,
    Nop,
};

struct FastInstr {
    uint8_t opcode = 0;
    FastSpecial special = FastSpecial::Nop;
    uint8_t op = 0;            // Calc and Compare operator, SetFlag invert byte
    uint32_t start = 0;        // byte offset of the opcode
    uint32_t next = 0;         // byte offset after the instruction
    uint32_t target = 0;       // jump target, procedure or type number
    int32_t nextIndex = -1;    // decoded instruction at `next`, or -1
    int32_t targetIndex = -1;  // decoded instruction at a jump target, or -1
    bool nextFollows = false;  // the instruction at `next` is the next one in the table
    FastOperand a, b, c;
};

struct FastCode {
    FastCode() = default;
    FastCode(const FastCode&) = delete;
    FastCode& operator=(const FastCode&) = delete;
    ~FastCode();
    std::vector<int32_t> at;  // per code byte: index into instrs, or -1
    std::vector<FastInstr> instrs;
    std::deque<void*> strings;  // String words of string constants (never-released blocks)
};

// Decodes what it can of the procedure; the globals must be loaded already.
std::unique_ptr<FastCode> decodeFastCode(const TPSExec& exec, const TPSInternalProcRec& proc);

}  // namespace kx::script
