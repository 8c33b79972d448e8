// The interpreter of one run: the loop, the byte interpreter that executes any instruction from
// its bytes, and the pre-decoded interpreter that runs decoded procedures (fast_code.h) with
// typed handlers and hands whatever it does not take back to the byte interpreter. Both go
// through the same operand reader (operands.h), the same operations (operations.h, arith.h)
// and the same instruction semantics below, so they cannot end differently.
//
// The hook. A per-instruction hook (no due flag) is called before every instruction; the loop
// then runs every instruction through the byte interpreter, which is exact and need not be
// fast. A polling hook (one that names its due flag) is looked at only at safe points: after
// every Call, CallVar and Ret, and after every instruction that leaves the run at or before its
// own start or in another procedure (a jump back, an exception handler). No run of code lasts
// long between two of them, and events still run between instructions, never inside one.
#pragma once

#include <cstdint>

#include "script/exec.h"
#include "script/fast_code.h"
#include "script/operands.h"
#include "script/value_access.h"

namespace kx::script {

// A return cell: calling procedure, code position after the call, caller's stack base.
constexpr uint32_t kReturnPositionOffset = kWordSize;
constexpr uint32_t kReturnStackBaseOffset = kWordSize + 4;

class Interpreter {
  public:
    explicit Interpreter(TPSExec& exec) : x_(exec) {}

    void loop(bool hookApplies);

  private:
    // A value read for an instruction of the byte interpreter (a constant in a temporary).
    struct Operand {
        uint8_t* data;
        const TPSTypeRec* type;
        bool isConst;
        OperandValue value() const { return {data, type}; }
    };

    // ---- instruction semantics on operands already found, shared by both interpreters; each
    // answers the error to record (NoError when done) ----
    ErrorCode assign(const OperandValue& dest, const OperandValue& source);
    ErrorCode push(const OperandValue& source);
    void pushVar(const OperandValue& var);
    ErrorCode setPtr(const OperandValue& dest, const OperandValue& source, bool copy);
    ErrorCode popCell();
    ErrorCode unary(Opcode opcode, const OperandValue& var);
    // Internal procedures become current at position 0 (the return cell pushed); natives run.
    void callProc(uint32_t procNo);
    void callNative(TPSExternalProcRec& proc);
    ErrorCode callVar(const OperandValue& var);
    void doRet(uint32_t retPosition);

    static bool isReturnCell(const TPSCell* cell) { return cell->type->baseType == BaseType::ReturnAddress; }
    // Makes an internal procedure current at position 0, above a new return cell.
    void enter(const TPSInternalProcRec* proc) {
        TPSCell* cell = x_.stack_.push(x_.returnAddressTypeRec());
        storePointer(cell->data(), x_.currentProc_);
        store<uint32_t>(byteAt(cell->data(), kReturnPositionOffset), x_.position_);
        store<uint32_t>(byteAt(cell->data(), kReturnStackBaseOffset), x_.stackBase_);
        x_.stackBase_ = x_.stack_.count() - 1;
        x_.setCurrentProc(proc);
        x_.position_ = 0;
    }
    // Whether Ret runs the finally blocks of an exception frame first: a frame of this activation
    // or of a deeper one left behind.
    bool frameOfActivation(const ExceptionFrame& frame) const {
        uint32_t base = x_.stackBase_;
        return frame.proc && (frame.stackBase == base || (frame.stackBase > base && frame.stackBase != kNone));
    }
    // Leaves the current activation through its return cell: pops the cells above it and the cell
    // itself, restores position and stack base; answers the calling procedure (null when the
    // host called), which the caller makes current.
    const TPSInternalProcRec* leave(TPSCell* returnCell) {
        x_.stack_.popTo(x_.stackBase_ + 1);
        const auto* caller = static_cast<const TPSInternalProcRec*>(loadPointer(returnCell->data()));
        uint32_t position = load<uint32_t>(byteAt(returnCell->data(), kReturnPositionOffset));
        uint32_t stackBase = load<uint32_t>(byteAt(returnCell->data(), kReturnStackBaseOffset));
        x_.stack_.pop();
        x_.position_ = position;
        x_.stackBase_ = stackBase;
        return caller;
    }

    // ---- the byte interpreter ----
    void fail(ErrorCode code) { x_.recordError(code, ""); }
    bool need(uint32_t bytes) const { return x_.codeLength_ - x_.position_ >= bytes; }
    uint8_t byte() { return x_.code_[x_.position_++]; }
    uint32_t word() {
        uint32_t v = load<uint32_t>(x_.code_ + x_.position_);
        x_.position_ += 4;
        return v;
    }
    bool readOperand(Operand& out, bool follow);
    bool readDestination(Operand& out, bool follow);
    bool materialiseConstant(const OperandCode& code, Operand& out);
    bool readOffset(int32_t& offset);
    void jumpRelative(int32_t offset) { x_.position_ += static_cast<uint32_t>(offset); }
    void execute(uint8_t opcode, uint32_t start);
    void doAssign();
    void doCalc();
    void doPush();
    void doPushVar();
    void doCondGoto(bool whenTrue);
    void doCompare();
    void doCallVar();
    void doSetPtr(bool copy);
    void doUnary(Opcode opcode);
    void doSetFlag();
    void doStep(bool increment);
    void doPushEH();
    void doPopEH();
    // End of a frame's last block: continue at its pending exit, else at endAt; re-raise a
    // pending error.
    void leaveFrame();
    void reraise();

    // ---- the pre-decoded interpreter (fast_run.cpp) ----
    enum class ChainEnd {
        Continue,    // the loop goes on from the current position
        SafePoint,   // the same, after a safe point whose hook has not been looked at
        HookCalled,  // the same, and the hook has just been called for that position
        Bail,        // the instruction at the current position is the byte interpreter's
    };
    // Whether the pre-decoded interpreter may run now: not with a per-instruction hook.
    bool fastAllowed(bool hookApplies) const {
        return x_.predecoding_ && !(hookApplies && x_.hook_ && !x_.hookDue_);
    }
    ChainEnd chain(const FastInstr* in, bool hookApplies);
    // Calls the polling hook at a safe point before `position`; false when the chain must end
    // (the hook moved or ended the run, or changed the hook).
    bool pollHook(uint32_t position);
    // Plans the operands of the instruction and gives it its handler; false hands it to the
    // byte interpreter (an operand cannot be found: the byte interpreter reports why).
    bool prepare(FastInstr& in, const FastCode& fast);
    void joinCalc(FastInstr& in, const FastCode& fast);
    // After a typed handler's checks failed: back to Prepare, or for good to the untyped one.
    void replan(FastInstr& in);
    // The value of a decoded operand by its plan, else by the whole walk; false when it cannot
    // be found.
    bool find(const FastInstr& in, int operand, bool follow, OperandValue& out) const;

    TPSExec& x_;
    const FastCode* fast_ = nullptr;  // the decoded form of the current procedure, while a chain runs
    uint32_t hookSerial_ = 0;         // the hook's serial when the chain began
    const FastInstr* raised_ = nullptr;
};

}  // namespace kx::script
