// The run loop, the byte interpreter and the instruction semantics both interpreters share;
// calls and returns, exception frames, and running a procedure on behalf of native code.
// Errors are recorded through TPSExec, which moves execution to the innermost exception
// handler or pauses the run; the loop then simply carries on while the status is Running.
// Exceptions raised by conversions, arithmetic and natives are caught once per instruction and
// translated the same way.
#include "script/interpreter.h"

#include <cstring>

#include "script/arith.h"
#include "script/opcodes.h"
#include "script/script_string.h"
#include "script/value_access.h"
#include "script/values.h"

namespace kx::script {
namespace {

// Runs nested through natives (events inside events, callbacks calling back).
constexpr uint32_t kMaxNestedRuns = 200;
// Native stack that nested runs may take, well inside the usual 8 MiB of the main thread
// whatever a build's frame sizes are (sanitizer builds have much larger frames).
constexpr uintptr_t kNestedRunStackBudget = uintptr_t{4} << 20;

// Gives the address of this function's own stack frame. run keeps one such address for the
// outermost run and runProc subtracts a later one from it, so only the distance between two
// results matters.
uintptr_t nativeStackPosition() {
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
}


// Calls and returns are safe points of a polling hook whatever they did (see interpreter.h).
bool isCallOrReturn(uint8_t opcode) {
    // The byte comes straight from the code and may match no enumerator; the comparisons below
    // then simply yield false.
    auto op = static_cast<Opcode>(opcode);
    return op == Opcode::Call || op == Opcode::CallVar || op == Opcode::Ret;
}

}  // namespace

// ---- the loop ----

void Interpreter::loop(bool hookApplies) {
    bool safePoint = false;   // the instruction before ended at a safe point
    bool hookCalled = false;  // the hook has been called for the current position already
    while (x_.status_ == TPSStatus::Running) {
        // Without hookDue_ the hook is called before each instruction. With it the hook polls: it
        // is called only when the previous instruction ended at a safe point and the flag reads
        // true. hookCalled stops a second call when chain has already made it for this position.
        if (hookApplies && x_.hook_ && !hookCalled &&
            (!x_.hookDue_ || (safePoint && x_.hookDue_->load(std::memory_order_relaxed)))) {
            x_.hook_(x_, x_.hookData_);
            // The hook may have paused or stopped the run, so the status is tested again before
            // the next instruction executes.
            if (x_.status_ != TPSStatus::Running) break;
        }
        safePoint = hookCalled = false;
        const TPSInternalProcRec* proc = x_.currentProc_;
        uint32_t start = x_.position_;
        uint8_t opcode = static_cast<uint8_t>(Opcode::Nop);
        // Temporaries below this mark belong to instructions still in progress in outer runs, so
        // the cleanup after the instruction goes down to the mark and no further.
        uint32_t tempMark = x_.temps_.count();
        // Must be cleared before each attempt: the catch block takes a non-null raised_ as proof
        // that the pre-decoded interpreter was at work and replaces opcode and start from it.
        raised_ = nullptr;
        try {
            // Running off the end of the code is an ordinary script error, recorded like the
            // others. Without this test fastCode->at would be indexed and the opcode byte read out
            // of bounds.
            if (start >= x_.codeLength_) {
                fail(ErrorCode::OutOfRange);
            } else {
                // The pre-decoded table is indexed by byte position. A null entry, or fastAllowed
                // saying no, sends the instruction to the byte interpreter through Bail.
                const FastInstr* fast = fastAllowed(hookApplies) ? proc->fastCode->at[start] : nullptr;
                ChainEnd end = fast ? chain(fast, hookApplies) : ChainEnd::Bail;
                if (end != ChainEnd::Bail) {
                    hookCalled = end == ChainEnd::HookCalled;
                    safePoint = end == ChainEnd::SafePoint;
                    // Skips the bookkeeping at the bottom of the loop, which would overwrite the
                    // safePoint value just taken from the chain's result.
                    continue;
                }
                // The byte interpreter takes the instruction here; its hook has been called.
                proc = x_.currentProc_;
                // Read again because chain may have moved on before it bailed out; start must be
                // the position of the instruction executed now, since Ret and the safe point test
                // below use it.
                start = x_.position_;
                opcode = byte();
                execute(opcode, start);
            }
        } catch (...) {
            if (raised_) {
                // The pre-decoded interpreter was running this instruction.
                opcode = raised_->opcode;
                start = raised_->start;
                proc = x_.currentProc_;
            }
            x_.recordException(std::current_exception());
        }
        // Runs after success and after a caught exception alike, so a failed instruction leaves no
        // temporaries behind.
        if (x_.temps_.count() > tempMark) x_.temps_.popTo(tempMark);
        // Besides calls and returns, a position that did not move forward or a change of procedure
        // counts as a safe point. An instruction at 40 that leaves position_ at 12, or at 40
        // itself, qualifies; one that leaves it at 45 in the same procedure does not. A script
        // loop has to jump back somewhere, so a polling hook gets its turn in it.
        safePoint = isCallOrReturn(opcode) || x_.position_ <= start || x_.currentProc_ != proc;
    }
}

// Runs one instruction whose opcode byte is already consumed: position_ stands at the first
// operand byte, while start still names the opcode and is needed by Ret alone. Each case returns,
// so only a byte without a case reaches the fail at the end. Failures are recorded through fail
// rather than returned, and the loop sees their effect in the status and position.
void Interpreter::execute(uint8_t opcode, uint32_t start) {
    switch (static_cast<Opcode>(opcode)) {
        case Opcode::Assign:
            doAssign();
            return;
        case Opcode::Calc:
            doCalc();
            return;
        case Opcode::Push:
            doPush();
            return;
        case Opcode::PushVar:
            doPushVar();
            return;
        case Opcode::Pop:
            if (ErrorCode e = popCell(); e != ErrorCode::NoError) fail(e);
            return;
        case Opcode::Call: {
            if (!need(4)) return fail(ErrorCode::OutOfRange);
            uint32_t procNo = word();
            // callProc indexes the procedure table without a check, so the number has to be
            // validated here.
            if (procNo >= x_.procs_.size()) return fail(ErrorCode::OutOfProcRange);
            callProc(procNo);
            return;
        }
        case Opcode::Goto: {
            int32_t offset = 0;
            if (readOffset(offset)) jumpRelative(offset);
            return;
        }
        case Opcode::CondGoto:
            doCondGoto(true);
            return;
        case Opcode::CondNotGoto:
            doCondGoto(false);
            return;
        case Opcode::Ret:
            doRet(start);
            return;
        case Opcode::PushType: {
            if (!need(4)) return fail(ErrorCode::OutOfRange);
            const TPSTypeRec* type = x_.type(word());
            if (!type) return fail(ErrorCode::InvalidType);
            x_.stack_.push(type);
            return;
        }
        case Opcode::Compare:
            doCompare();
            return;
        case Opcode::CallVar:
            doCallVar();
            return;
        case Opcode::SetPtr:
            doSetPtr(false);
            return;
        case Opcode::BoolNot:
        case Opcode::Neg:
        case Opcode::IntNot:
            doUnary(static_cast<Opcode>(opcode));
            return;
        case Opcode::SetFlag:
            doSetFlag();
            return;
        case Opcode::FlagGoto: {
            int32_t offset = 0;
            // The offset is read first even when the flag is false, because reading it is what
            // moves position_ past the operand. Swapping the two conditions would make the next
            // instruction start inside the offset.
            if (readOffset(offset) && x_.jumpFlag_) jumpRelative(offset);
            return;
        }
        case Opcode::PushEH:
            doPushEH();
            return;
        case Opcode::PopEH:
            doPopEH();
            return;
        case Opcode::SetPtrToCopy:
            doSetPtr(true);
            return;
        case Opcode::Inc:
            doStep(true);
            return;
        case Opcode::Dec:
            doStep(false);
            return;
        case Opcode::Nop:
            return;
    }
    fail(ErrorCode::InvalidOpcode);
}

// ---- operands of the byte interpreter ----

bool Interpreter::readOperand(Operand& out, bool follow) {
    OperandCode code;
    // Decoding works on position_ itself, so operands must be read in the order in which the
    // instruction stores them. On failure the error has been recorded by the time false is
    // returned, and callers just return.
    ErrorCode e = decodeOperand(x_, x_.code_, x_.codeLength_, x_.position_, code);
    if (e == ErrorCode::NoError) {
        if (code.kind == OperandKind::Const) return materialiseConstant(code, out);
        OperandValue value;
        e = resolveOperand(x_, code, follow, value);
        out = {value.data, value.type, false};
    }
    if (e == ErrorCode::NoError) return true;
    fail(e);
    return false;
}

// An operand that the instruction writes: a constant is refused.
bool Interpreter::readDestination(Operand& out, bool follow) {
    // The operand is fully decoded before a constant is refused. Writing to a constant would only
    // change a temporary that disappears after the instruction.
    if (!readOperand(out, follow)) return false;
    if (!out.isConst) return true;
    fail(ErrorCode::InvalidOpcodeParameter);
    return false;
}

// A constant becomes a temporary, released after the instruction.
bool Interpreter::materialiseConstant(const OperandCode& code, Operand& out) {
    const TPSTypeRec* type = code.constType;
    if (type->baseType == BaseType::String || type->baseType == BaseType::PChar) {
        std::string_view text(reinterpret_cast<const char*>(code.constData), code.constLength);
        // A PChar constant needs two temporaries: a string cell that holds the characters and a
        // second cell that points at them. Both stay alive until the loop pops the instruction's
        // temporaries, so the pointer remains valid while the instruction uses it.
        TPSCell* cell = x_.temps_.push(type->baseType == BaseType::String ? type : &x_.internalString_);
        stringAssign(cell->data(), text);
        out = {cell->data(), cell->type, true};
        if (type->baseType == BaseType::PChar) {
            TPSCell* chars = x_.temps_.push(type);
            storePointer(chars->data(), stringChars(cell->data()));
            out = {chars->data(), type, true};
        }
        return true;
    }
    TPSCell* cell = x_.temps_.push(type);
    // A ProcPtr constant supplies only 4 bytes, fewer than the cell holds, so copying realSize
    // would read past the constant's data. The other types copy their full size.
    std::memcpy(cell->data(), code.constData, type->baseType == BaseType::ProcPtr ? 4 : type->realSize);
    out = {cell->data(), type, true};
    return true;
}

// Reads a signed 32-bit distance: the word 0xFFFFFFFB becomes -5. When fewer than 4 bytes remain
// it records OutOfRange and returns false, so the caller must not jump.
bool Interpreter::readOffset(int32_t& offset) {
    if (!need(4)) {
        fail(ErrorCode::OutOfRange);
        return false;
    }
    offset = static_cast<int32_t>(word());
    return true;
}

// ---- instructions of the byte interpreter ----

void Interpreter::doAssign() {
    Operand dest{}, source{};
    // The destination is stored before the source. The short circuit matters too: after a failed
    // operand position_ may already point at an exception handler, and reading on would move it.
    if (!readDestination(dest, true) || !readOperand(source, true)) return;
    if (ErrorCode e = assign(dest.value(), source.value()); e != ErrorCode::NoError) fail(e);
}

// The operator byte comes before the operands. calc combines the two values and writes the result
// over the destination.
void Interpreter::doCalc() {
    if (!need(1)) return fail(ErrorCode::OutOfRange);
    uint8_t op = byte();
    Operand dest{}, source{};
    if (!readDestination(dest, true) || !readOperand(source, true)) return;
    ErrorCode e = calc(x_, dest.data, dest.type, source.data, source.type, op);
    if (e != ErrorCode::NoError) fail(e);
}

// Layout is operator byte, result variable, left side, right side. Only the result must be
// writable; either side may be a constant.
void Interpreter::doCompare() {
    if (!need(1)) return fail(ErrorCode::OutOfRange);
    uint8_t op = byte();
    Operand dest{}, left{}, right{};
    if (!readDestination(dest, true) || !readOperand(left, true) || !readOperand(right, true)) return;
    ErrorCode e = compare(x_, dest.data, dest.type, left.data, left.type, right.data, right.type, op);
    if (e != ErrorCode::NoError) fail(e);
}

void Interpreter::doPush() {
    Operand source{};
    if (!readOperand(source, true)) return;
    if (ErrorCode e = push(source.value()); e != ErrorCode::NoError) fail(e);
}

// Asks for the variable itself (follow is false), because pushVar does its own step through a
// Pointer. A constant is refused, since the pushed pointer would outlive the temporary.
void Interpreter::doPushVar() {
    Operand var{};
    if (readDestination(var, false)) pushVar(var.value());
}

// The offset is stored ahead of the variable, yet the jump is made only after both are read, so
// position_ is past the whole instruction by then. With whenTrue a value of 5 jumps and 0 falls
// through; without it 0 jumps and 5 falls through.
void Interpreter::doCondGoto(bool whenTrue) {
    int32_t offset = 0;
    if (!readOffset(offset)) return;
    Operand var{};
    if (!readOperand(var, false)) return;
    if (!isOrdinal32(var.type->baseType)) return fail(ErrorCode::InvalidType);
    if ((ordinalIndex(var.data, var.type->baseType) != 0) == whenTrue) jumpRelative(offset);
}

void Interpreter::doCallVar() {
    Operand var{};
    if (!readOperand(var, true)) return;
    if (ErrorCode e = callVar(var.value()); e != ErrorCode::NoError) fail(e);
}

void Interpreter::doSetPtr(bool copy) {
    Operand dest{}, source{};
    if (!readOperand(dest, false) || !readOperand(source, false)) return;
    // A constant source is refused as well as a constant destination: without copy the pointer
    // would keep the address of a temporary that is popped when the instruction ends.
    if (dest.isConst || source.isConst) return fail(ErrorCode::InvalidOpcodeParameter);
    if (ErrorCode e = setPtr(dest.value(), source.value(), copy); e != ErrorCode::NoError) fail(e);
}

void Interpreter::doUnary(Opcode opcode) {
    Operand var{};
    if (!readOperand(var, true)) return;
    if (ErrorCode e = unary(opcode, var.value()); e != ErrorCode::NoError) fail(e);
}

void Interpreter::doSetFlag() {
    Operand var{};
    if (!readOperand(var, true)) return;
    if (!need(1)) return fail(ErrorCode::OutOfRange);
    bool invert = byte() != 0;
    if (!isOrdinal32(var.type->baseType)) return fail(ErrorCode::InvalidType);
    // Comparing with invert acts as an exclusive or: a value of 0 with invert set gives true, and
    // so does 7 without it. FlagGoto reads the flag later, and it keeps its value until something
    // sets it again.
    x_.jumpFlag_ = (ordinalIndex(var.data, var.type->baseType) != 0) != invert;
}

void Interpreter::doStep(bool increment) {
    Operand var{};
    if (!readDestination(var, true)) return;
    if (ErrorCode e = step(var.data, var.type, increment); e != ErrorCode::NoError) fail(e);
}

// ---- instruction semantics shared by both interpreters ----

ErrorCode Interpreter::assign(const OperandValue& dest, const OperandValue& source) {
    // Only the very same type record without anything to finalise qualifies for a plain byte copy.
    // Types that need finalising go through assignValue even when equal, because overwriting their
    // bytes would lose what the destination holds.
    if (dest.type == source.type && !dest.type->needsFinalise) {
        copyPlain(dest.data, source.data, dest.type->realSize);
        return ErrorCode::NoError;
    }
    return assignValue(dest.data, dest.type, source.data, source.type) ? ErrorCode::NoError
                                                                      : ErrorCode::TypeMismatch;
}

// The cell is pushed first and filled in place. If the value cannot be copied the cell is popped
// again, so a reported mismatch leaves the stack as it was.
ErrorCode Interpreter::push(const OperandValue& source) {
    TPSCell* cell = x_.stack_.push(source.type);
    if (copyValues(cell->data(), source.data, 1, source.type)) return ErrorCode::NoError;
    x_.stack_.pop();
    return ErrorCode::TypeMismatch;
}

// Pushes a non-owning pointer cell to the variable, which is how a callee gets to change it. If
// the variable is itself a Pointer its target is passed on instead, so the cell never leads to
// another pointer cell. A null target is stored with a null type.
void Interpreter::pushVar(const OperandValue& var) {
    void* target = var.data;
    const TPSTypeRec* type = var.type;
    if (type->baseType == BaseType::Pointer) {
        target = pointerTarget(var.data);
        type = pointerType(var.data);
    }
    TPSCell* cell = x_.stack_.push(x_.pointerTypeRec());
    setPointerRaw(cell->data(), target, target ? type : nullptr, false);
}

// Points dest at source, or at what source points to when source is a Pointer. With copy the
// destination gets and owns a fresh heap value; without it the destination merely refers to the
// target. A null target yields a null, non-owning pointer in both modes, except that nothing
// changes if dest has no Pointer type.
ErrorCode Interpreter::setPtr(const OperandValue& dest, const OperandValue& source, bool copy) {
    if (dest.type->baseType != BaseType::Pointer) return ErrorCode::InvalidOpcodeParameter;
    void* target = source.data;
    const TPSTypeRec* type = source.type;
    if (type->baseType == BaseType::Pointer) {
        target = pointerTarget(source.data);
        type = pointerType(source.data);
    }
    // What dest owns now is noted before anything is overwritten, because setPointerRaw replaces
    // the target, type and ownership together.
    void* owned = pointerOwns(dest.data) ? pointerTarget(dest.data) : nullptr;
    const TPSTypeRec* ownedType = pointerType(dest.data);
    if (!copy) {
        // Pointing a pointer at what it already owns keeps it owned: destroying it first would
        // leave the pointer dangling.
        if (owned && owned == target) return ErrorCode::NoError;
        destroyHeapValue(owned, ownedType);
        setPointerRaw(dest.data, target, target ? type : nullptr, false);
        return ErrorCode::NoError;
    }
    void* fresh = nullptr;
    if (target) {
        // Copy before releasing: the source may be what the destination owns.
        fresh = createHeapValue(type);
        if (!copyValues(fresh, target, 1, type)) {
            // A failed copy frees only the new value. The destination has not been touched yet and
            // still owns its old one.
            destroyHeapValue(fresh, type);
            return ErrorCode::TypeMismatch;
        }
    }
    destroyHeapValue(owned, ownedType);
    setPointerRaw(dest.data, fresh, fresh ? type : nullptr, fresh != nullptr);
    return ErrorCode::NoError;
}

// A return cell may not be popped by script code: doRet finds the caller through it, and the
// activation could not end properly without it. An empty stack gives the same error.
ErrorCode Interpreter::popCell() {
    TPSCell* top = x_.stack_.top();
    if (!top || isReturnCell(top)) return ErrorCode::OutOfStackRange;
    x_.stack_.pop();
    return ErrorCode::NoError;
}

ErrorCode Interpreter::unary(Opcode opcode, const OperandValue& var) {
    switch (opcode) {
        case Opcode::Neg:
            return negate(var.data, var.type);
        case Opcode::BoolNot:
            return boolNot(var.data, var.type);
        default:
            return intNot(var.data, var.type);
    }
}

// A ProcPtr value names either a script procedure by number or a native method by object and code
// address. A non-zero number wins, and so does a missing code address: number 0 without code is
// treated as procedure 0, which is refused if that is the main procedure.
ErrorCode Interpreter::callVar(const OperandValue& var) {
    if (var.type->baseType != BaseType::ProcPtr) return ErrorCode::TypeMismatch;
    uint32_t procNo = load<uint32_t>(byteAt(var.data, kProcPtrNumberOffset));
    void* object = loadPointer(byteAt(var.data, kProcPtrObjectOffset));
    void* code = loadPointer(byteAt(var.data, kProcPtrCodeOffset));
    if (procNo != 0 || !code) {
        if (procNo >= x_.procs_.size() || procNo == x_.mainProc_) return ErrorCode::OutOfProcRange;
        callProc(procNo);
        return ErrorCode::NoError;
    }
    uint64_t serial = x_.errorSerial_;
    const auto* type = static_cast<const TPSTypeRec_ProcPtr*>(var.type);
    bool ok = x_.nativeMethodCaller_ && x_.nativeMethodCaller_(x_, *type, object, code, x_.stack_);
    // CouldNotCallProc is reported only when the call failed without recording an error itself. A
    // changed errorSerial_ shows that a more precise error is already in place and must not be
    // replaced.
    return ok || x_.errorSerial_ != serial ? ErrorCode::NoError : ErrorCode::CouldNotCallProc;
}

// Needs a procNo already checked against the table. A native procedure has run to its end when
// this returns; a script procedure has only been entered, and the loop goes on with its
// instructions.
void Interpreter::callProc(uint32_t procNo) {
    TPSProcRec* proc = x_.procs_[procNo].get();
    if (proc->isExternal) return callNative(static_cast<TPSExternalProcRec&>(*proc));
    enter(static_cast<const TPSInternalProcRec*>(proc));
}

void Interpreter::callNative(TPSExternalProcRec& proc) {
    uint64_t serial = x_.errorSerial_;
    // A procedure without a handler counts as a failed call. As in callVar, the serial keeps an
    // error that the handler recorded itself.
    bool ok = proc.handler && proc.handler(x_, proc, x_.globals_, x_.stack_);
    if (!ok && x_.errorSerial_ == serial) fail(ErrorCode::CouldNotCallProc);
}

// ---- exception frames ----

void Interpreter::doPushEH() {
    if (!need(16)) return fail(ErrorCode::OutOfRange);
    uint32_t positions[4];
    // All four words are read before any is converted, because the offsets count from the end of
    // the instruction.
    for (uint32_t& p : positions)
        p = word();
    for (uint32_t& p : positions) {
        if (p == kNone) continue;
        // With the opcode at 100 the four words end at 117, so an offset of 20 becomes position
        // 137. kNone marks an absent block and must be skipped, or the addition would turn it into
        // a real-looking position.
        p += x_.position_;
        if (p >= x_.codeLength_) return fail(ErrorCode::OutOfRange);
    }
    // The procedure, stack base and stack size are kept so that control can return to this
    // activation from deeper calls; doRet restores all three before it enters a finally block.
    x_.frames_.push_back({x_.currentProc_, x_.stackBase_, x_.stack_.count(), positions[0], positions[1],
                          positions[2], positions[3], kNone});
}

void Interpreter::reraise() {
    // Works on a copy, since recording the error may replace lastError_ while its fields are still
    // being passed. The original procedure and position go along, so the error still names the
    // place where it first arose.
    TPSError error = x_.lastError_;
    x_.recordErrorAt(error.code, error.param, error.procNo, error.position, error.object);
}

// Ends the innermost frame and picks where to go on. A waiting Ret takes precedence over endAt;
// with neither, execution continues after the PopEH. The frame is removed before a pending error
// is raised again, so that the error goes to an outer handler and not back into this one.
void Interpreter::leaveFrame() {
    ExceptionFrame frame = x_.frames_.back();
    x_.frames_.pop_back();
    if (frame.pendingExit != kNone) {
        x_.position_ = frame.pendingExit;
    } else if (frame.endAt != kNone) {
        x_.position_ = frame.endAt;
    }
    if (x_.lastError_.code != ErrorCode::NoError) reraise();
}

// The operand byte tells which block has just ended. Each branch clears a block's position as it
// jumps there, so the block runs once. For an error with a finally and an except block, the end of
// the finally block leads to the except block, whose end clears the error; the second finally
// follows if present, and leaveFrame closes the frame.
void Interpreter::doPopEH() {
    if (!need(1)) return fail(ErrorCode::OutOfRange);
    uint8_t block = byte();
    if (block > 3) return;
    if (x_.frames_.empty()) return fail(ErrorCode::OutOfRange);
    ExceptionFrame& frame = x_.frames_.back();
    bool errorPending = x_.lastError_.code != ErrorCode::NoError;
    switch (block) {
        case 0:  // end of the protected block
            // Reached without an exception, so the except block is bypassed. When the first
            // finally block is entered exceptAt stays set, and block 1 can still turn to it if an
            // error is pending by then.
            if (frame.finallyAt != kNone) {
                x_.position_ = frame.finallyAt;
                frame.finallyAt = kNone;
            } else if (frame.secondFinallyAt != kNone) {
                // Nothing of this frame may run twice: an error inside the second finally
                // block must not land in it again.
                x_.position_ = frame.secondFinallyAt;
                frame.exceptAt = kNone;
                frame.secondFinallyAt = kNone;
            } else {
                leaveFrame();
            }
            return;
        case 1:  // end of a finally block
            if (errorPending && frame.exceptAt != kNone) {
                x_.position_ = frame.exceptAt;
                frame.exceptAt = kNone;
            } else if (frame.secondFinallyAt != kNone) {
                x_.position_ = frame.secondFinallyAt;
                frame.secondFinallyAt = kNone;
            } else {
                leaveFrame();
            }
            return;
        case 2:  // end of an except block: the exception is handled
            // Has to happen before leaveFrame, which would otherwise raise the handled error
            // again.
            x_.lastError_ = TPSError{};
            if (frame.secondFinallyAt != kNone) {
                x_.position_ = frame.secondFinallyAt;
                frame.secondFinallyAt = kNone;
            } else {
                leaveFrame();
            }
            return;
        default:  // end of the second finally block
            leaveFrame();
            return;
    }
}

void Interpreter::doRet(uint32_t retPosition) {
    // Finally blocks of this activation (and of deeper ones left behind) run first; the Ret
    // waits in the frame whose finally block it entered, so a nested call cannot lose it.
    while (!x_.frames_.empty() && frameOfActivation(x_.frames_.back())) {
        ExceptionFrame& frame = x_.frames_.back();
        // The frame may belong to a state with other cells on the stack or another current
        // procedure, so all of that is put back before position_ is set to a place in the frame's
        // code.
        x_.stack_.popTo(frame.stackSize);
        x_.stackBase_ = frame.stackBase;
        x_.setCurrentProc(frame.proc);
        uint32_t* finallyBlock = frame.finallyAt != kNone         ? &frame.finallyAt
                                 : frame.secondFinallyAt != kNone ? &frame.secondFinallyAt
                                                                  : nullptr;
        if (finallyBlock) {
            x_.position_ = *finallyBlock;
            *finallyBlock = kNone;
            // The Ret is executed a second time once the finally blocks are done. With Ret at 80
            // and a finally block at 60, execution goes to 60, its PopEH makes leaveFrame return
            // to 80, and the Ret then finds this frame gone and proceeds.
            frame.pendingExit = retPosition;
            return;
        }
        x_.frames_.pop_back();
    }
    if (x_.stackBase_ == kNone || x_.stackBase_ >= x_.stack_.count()) {
        // The outermost procedure returned.
        x_.status_ = x_.stackBase_ == kNone ? TPSStatus::Loaded : x_.statusOnRunEntry_;
        return;
    }
    TPSCell* cell = x_.stack_.item(x_.stackBase_);
    if (!isReturnCell(cell)) return fail(ErrorCode::OutOfStackRange);
    // runProc stores a null procedure in the return cell, and a null caller here is how that host
    // call is recognised.
    const TPSInternalProcRec* caller = leave(cell);
    if (!caller) {
        // The host called this procedure (runProc): hand control back.
        x_.status_ = x_.statusOnRunEntry_;
        return;
    }
    x_.setCurrentProc(caller);
}

// ---- TPSExec entry points ----

bool TPSExec::run() {
    // Frames are dropped only for a fresh start. A paused script needs them to resume, and a
    // nested run must not remove those of the outer one.
    if (status_ == TPSStatus::Loaded) frames_.clear();
    lastError_ = TPSError{};
    TPSStatus entry = status_;
    if (entry == TPSStatus::Loaded) {
        if (mainProc_ == kNone || procs_[mainProc_]->isExternal) {
            // Reported, so the host shows "no Main Proc" rather than "No Error".
            recordError(ErrorCode::NoMainProc, "");
            return false;
        }
        status_ = TPSStatus::Running;
        setCurrentProc(static_cast<const TPSInternalProcRec*>(procs_[mainProc_].get()));
        // Marks the main procedure as having no return cell; doRet relies on this value to detect
        // the end of the script.
        stackBase_ = kNone;
        position_ = 0;
    } else if (entry == TPSStatus::Paused && currentProc_) {
        status_ = TPSStatus::Running;
    } else {
        return false;
    }
    // Kept on the native stack because a run nested in a native call sets its own entry status;
    // the outer run needs its value back for its later Ret.
    TPSStatus outerEntry = statusOnRunEntry_;
    statusOnRunEntry_ = entry;
    if (runDepth_ == 0) nativeStackBase_ = nativeStackPosition();
    ++runDepth_;
    // Whether a hook applies is settled here for the entire loop: one installed during the run has
    // no effect on it, while one removed is noticed by the test in the loop.
    Interpreter(*this).loop(hook_ != nullptr);
    --runDepth_;
    statusOnRunEntry_ = outerEntry;
    // Only the outermost run owns the call stack; a nested run stopped inside a native call
    // must leave the cells of the outer run alone.
    if (status_ == TPSStatus::Loaded && runDepth_ == 0) {
        stack_.clear();
        temps_.clear();
    }
    // True says that no error is recorded, not that the procedure finished: a run paused without
    // an error returns true as well.
    return lastError_.code == ErrorCode::NoError;
}

bool TPSExec::runProc(uint32_t procNo, std::span<const TPSValueRef> params) {
    if (status_ == TPSStatus::NotLoaded) return false;
    if (procNo >= procs_.size() || procs_[procNo]->isExternal) {
        recordError(ErrorCode::OutOfProcRange, "");
        return false;
    }
    // The stack grows downwards: the distance from the outermost run is what nesting used.
    if (runDepth_ >= kMaxNestedRuns ||
        (runDepth_ > 0 && nativeStackBase_ - nativeStackPosition() > kNestedRunStackBudget)) {
        // A script that re-enters itself through natives without end would otherwise exhaust
        // the native stack.
        recordError(ErrorCode::OutOfStackRange, "");
        return false;
    }
    const uint32_t callerCount = stack_.count();
    for (const TPSValueRef& param : params) {
        if (!param.data || !param.type) {
            // A parameter without data or type removes the cells pushed so far and returns false
            // without recording an error.
            stack_.popTo(callerCount);
            return false;
        }
        void* target = param.data;
        const TPSTypeRec* type = param.type;
        if (type->baseType == BaseType::Pointer) {
            target = pointerTarget(param.data);
            type = pointerType(param.data);
        }
        // Parameters are passed by reference, as in pushVar: the procedure works directly on the
        // caller's values, which must stay alive until the call ends.
        TPSCell* cell = stack_.push(pointerTypeRec());
        setPointerRaw(cell->data(), target, target ? type : nullptr, false);
    }
    const uint32_t returnIndex = stack_.count();
    TPSCell* cell = stack_.push(returnAddressTypeRec());
    storePointer(cell->data(), nullptr);
    store<uint32_t>(byteAt(cell->data(), kReturnPositionOffset), position_);
    store<uint32_t>(byteAt(cell->data(), kReturnStackBaseOffset), stackBase_);

    const TPSInternalProcRec* savedProc = currentProc_;
    const TPSStatus savedStatus = status_;
    const uint32_t savedPosition = position_;
    const uint32_t savedStackBase = stackBase_;
    // The return cell sits right above the parameters. With 10 cells on the stack and two
    // parameters, these take indexes 10 and 11 and the return cell index 12; popping back to 10
    // afterwards removes all three.
    stackBase_ = returnIndex;
    setCurrentProc(static_cast<const TPSInternalProcRec*>(procs_[procNo].get()));
    position_ = 0;
    // run accepts Paused as a request to continue at the current position. Loaded would start the
    // main procedure instead, and Running would be rejected.
    status_ = TPSStatus::Paused;
    bool ok = run();

    // Whatever happened inside (return, error, stop), the caller's cells and state come back:
    // nothing below the caller's own stack top is touched.
    stack_.popTo(callerCount);
    bool stopped = status_ == TPSStatus::Loaded;
    setCurrentProc(savedProc);
    position_ = savedPosition;
    stackBase_ = savedStackBase;
    // If the script was stopped during a nested call, Loaded is passed on so that the outer loop
    // ends too. In other cases the caller's status returns, for example Running after a normal
    // return, which leaves Paused behind.
    status_ = stopped && savedStatus == TPSStatus::Running ? TPSStatus::Loaded : savedStatus;
    return ok;
}

}  // namespace kx::script
