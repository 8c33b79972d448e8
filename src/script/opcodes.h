// The instruction set: one opcode byte followed by its operands. A variable operand ("var") is
// a kind byte (OperandKind) and a u32, plus data that depends on the kind.
#pragma once

#include <cstdint>

namespace kx::script {

enum class Opcode : uint8_t {
    Assign = 0,         // dest var, source var: dest := source with conversion
    Calc = 1,           // op byte, dest var, source var: dest := dest op source
    Push = 2,           // source var: push a copy of the source
    PushVar = 3,        // var: push a non-owning Pointer to the variable
    Pop = 4,            // pop and finalise the top cell
    Call = 5,           // u32 procedure number
    Goto = 6,           // s32 offset from the end of the instruction
    CondGoto = 7,       // s32 offset, var: jump when var <> 0
    CondNotGoto = 8,    // s32 offset, var: jump when var = 0
    Ret = 9,            // return from the procedure (through pending finally blocks)
    PushType = 11,      // u32 type number: push a fresh value
    Compare = 12,       // op byte, dest var, left var, right var: dest := left op right
    CallVar = 13,       // var: call through a ProcPtr value
    SetPtr = 14,        // dest var, source var (pointers themselves): dest references source
    BoolNot = 15,       // var
    Neg = 16,           // var
    SetFlag = 17,       // var, invert byte: flag := (var <> 0) xor invert
    FlagGoto = 18,      // s32 offset: jump when the flag is set
    PushEH = 19,        // four s32: finally, except, second finally, end (-1 absent)
    PopEH = 20,         // block byte: 0 try, 1 finally, 2 except, 3 second finally
    IntNot = 21,        // var
    SetPtrToCopy = 22,  // dest var, source var: dest owns a new heap copy of the source
    Inc = 23,           // var: add 1 in the variable's width
    Dec = 24,           // var: subtract 1 in the variable's width
    Nop = 255,
};

enum class OperandKind : uint8_t {
    Var = 0,            // u32 variable reference
    Const = 1,          // u32 type number, then the constant's bytes
    VarConstIndex = 2,  // u32 variable reference, u32 element or field index
    VarVarIndex = 3,    // u32 variable reference, u32 variable reference of the index
};

// Variable references below this are global variable numbers.
constexpr uint32_t kFirstStackRef = 0x40000000;
// A stack reference r names the cell at stack base + (r - kStackBaseRef) (modulo 2^32):
// kStackBaseRef + 1 is the first local, kStackBaseRef - 1 the last item pushed before the call.
constexpr uint32_t kStackBaseRef = 0x60000000;

}  // namespace kx::script
