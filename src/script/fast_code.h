// The pre-decoded form of a procedure: every instruction up to the first bytes that are no
// instruction, with its operands read once, its jump target linked, and a handler that the
// pre-decoded interpreter picks the first time it runs the instruction, from the types its
// operands have then (and again when they change). The handler knows the operation and the
// types, and finds each operand by its plan (operands.h) with a few checks; an instruction
// whose operands turn out unusual at run time is handed to the byte interpreter untouched,
// which then does exactly what the code says, errors included. Code positions stay byte
// offsets of the original code throughout.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "script/operands.h"
#include "script/types.h"

namespace kx::script {

class TPSExec;
struct TPSInternalProcRec;

// The handlers, in the order of the interpreter's table. Prepare chooses one of the others from
// the operand types; the typed ones fall back to Prepare when their checks fail.
#define KX_FAST_OPS(X)                                                                           \
    /* flow and stack */                                                                         \
    X(Prepare) X(Bail) X(Leave) X(Nop) X(Jump) X(JumpBack) X(FlagJump) X(Cond) X(CondU8)         \
    X(SetFlag) X(PushType) X(Push) X(PushPlain) X(PushString) X(PushVar) X(PushAddress) X(Pop)   \
    X(Call) X(CallVar) X(Ret) X(SetPtr) X(PointTo)                                               \
    /* Assign */                                                                                 \
    X(Assign) X(Copy1) X(Copy2) X(Copy4) X(Copy8) X(Copy10) X(CopyBlock) X(CopyString)          \
    X(DoubleFromS32) X(IntegerFromInteger)                                                      \
    /* Calc */                                                                                   \
    X(Calc) X(Add32) X(Sub32) X(Mul32) X(DivS32) X(ModS32) X(DivU32) X(ModU32) X(Shl32)          \
    X(Shr32) X(And32) X(Or32) X(Xor32) X(Add8) X(Sub8) X(And8) X(Or8) X(Xor8) X(Add64) X(Sub64) \
    X(Mul64) X(AddF32) X(SubF32) X(MulF32) X(DivF32) X(AddF64) X(SubF64) X(MulF64) X(DivF64)     \
    X(AddF64S32) X(SubF64S32) X(MulF64S32) X(DivF64S32) X(AddF64F32) X(SubF64F32) X(MulF64F32)   \
    X(DivF64F32) X(AddF32S32) X(SubF32S32) X(MulF32S32) X(DivF32S32) X(AddF80) X(SubF80)          \
    X(MulF80) X(DivF80)                                                                          \
    X(AppendString) X(AppendChar)                                                                \
    /* an Assign joined with the Calc on its destination after it, T := A op B */               \
    X(CopyAdd32) X(CopySub32) X(CopyMul32) X(CopyDivS32) X(CopyModS32) X(CopyDivU32)             \
    X(CopyModU32) X(CopyShl32) X(CopyShr32) X(CopyAnd32) X(CopyOr32) X(CopyXor32) X(CopyAddF32)  \
    X(CopySubF32) X(CopyMulF32) X(CopyDivF32) X(CopyAddF64) X(CopySubF64) X(CopyMulF64)          \
    X(CopyDivF64) X(CopyAddF64S32) X(CopySubF64S32) X(CopyMulF64S32) X(CopyDivF64S32)            \
    X(CopyAddF64F32) X(CopySubF64F32) X(CopyMulF64F32) X(CopyDivF64F32) X(CopyAddF32S32)          \
    X(CopySubF32S32) X(CopyMulF32S32) X(CopyDivF32S32)                                           \
    X(CopyAdd64) X(CopySub64) X(CopyMul64) X(FromS32AddF64) X(FromS32SubF64) X(FromS32MulF64)    \
    X(FromS32DivF64)                                                                             \
    /* Compare, alone and with the conditional jump that tests its result */                    \
    X(Compare) X(CmpS32) X(CmpU32) X(CmpU8) X(CmpS64) X(CmpS64S32) X(CmpF32) X(CmpF64) X(CmpF80) \
    X(CmpF64S32) X(CmpString) X(CmpS32Jump) X(CmpU32Jump) X(CmpU8Jump) X(CmpS64Jump)             \
    X(CmpS64S32Jump) X(CmpF32Jump) X(CmpF64Jump) X(CmpF80Jump) X(CmpF64S32Jump) X(CmpStringJump) \
    /* the end of a counted loop: compare, jump out, step, jump back */                          \
    X(ForStep)                                                                                   \
    /* Inc, Dec and the unary operations */                                                      \
    X(Step) X(Inc32) X(Dec32) X(Unary) X(NegS32) X(NegF32) X(NegF64) X(NotU8) X(NotS32)

enum class FastOp : uint8_t {
#define KX_FAST_OP_ENUM(name) name,
    KX_FAST_OPS(KX_FAST_OP_ENUM)
#undef KX_FAST_OP_ENUM
};

struct FastInstr {
    FastOp op = FastOp::Bail;
    uint8_t opcode = 0;
    uint8_t param = 0;       // Calc and Compare operator, SetFlag invert byte
    uint8_t mask = 0;        // Compare: the orderings its operator accepts (operations.h)
    bool whenTrue = false;   // CondGoto (jump when not 0) rather than CondNotGoto
    bool backward = false;   // the jump target lies at or before the instruction
    uint8_t replans = 0;     // how often its checks failed: after a few, the untyped handler stays
    uint8_t operands = 0;    // how many variable operands it has
    uint32_t start = 0;      // byte offset of the opcode
    uint32_t next = 0;       // byte offset after the instruction
    uint32_t target = 0;     // jump target, procedure or type number; Pop: the Pops in a row from here
    const FastInstr* jump = nullptr;     // the entry of the jump target
    const TPSTypeRec* type = nullptr;    // PushType: the type pushed
    std::array<OperandPlan, 3> plans{};  // in operand order
};

struct FastCode {
    FastCode() = default;
    FastCode(const FastCode&) = delete;
    FastCode& operator=(const FastCode&) = delete;
    ~FastCode();
    // Per code byte: the entry of the instruction starting there, or null.
    std::vector<FastInstr*> at;
    // The instructions in code order, then a Leave entry where decoding stopped, then one Leave
    // entry for every jump target that is no instruction.
    std::vector<FastInstr> instrs;
    // The operands of instrs[i], as read from the code.
    std::vector<std::array<OperandCode, 3>> codes;
    std::deque<void*> strings;  // String words of string constants (never-released blocks)
    std::deque<std::array<uint8_t, kProcPtrSize>> values;  // PChar and ProcPtr constants

    const OperandCode& code(const FastInstr& in, int operand) const {
        return codes[static_cast<std::size_t>(&in - instrs.data())][static_cast<std::size_t>(operand)];
    }
};

// Decodes the procedure; the globals must be loaded already.
std::unique_ptr<FastCode> decodeFastCode(const TPSExec& exec, const TPSInternalProcRec& proc);

}  // namespace kx::script
