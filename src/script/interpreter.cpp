// The run loop: operand decoding, every instruction, calls and returns, exception frames, and
// running a procedure on behalf of native code. Errors are recorded through TPSExec, which
// moves execution to the innermost exception handler or pauses the run; the loop then simply
// carries on while the status is Running. Exceptions raised by conversions, arithmetic and
// natives are caught once per instruction and translated the same way.
#include <cstring>

#include "script/arith.h"
#include "script/exec.h"
#include "script/fast_code.h"
#include "script/opcodes.h"
#include "script/operands.h"
#include "script/script_string.h"
#include "script/value_access.h"
#include "script/values.h"

namespace kx::script {
namespace {

// A return cell: calling procedure, code position after the call, caller's stack base.
constexpr uint32_t kReturnPositionOffset = kWordSize;
constexpr uint32_t kReturnStackBaseOffset = kWordSize + 4;
// Runs nested through natives (events inside events, callbacks calling back).
constexpr uint32_t kMaxNestedRuns = 200;
// Native stack that nested runs may take, well inside the usual 8 MiB of the main thread
// whatever a build's frame sizes are (sanitizer builds have much larger frames).
constexpr uintptr_t kNestedRunStackBudget = uintptr_t{4} << 20;

uintptr_t nativeStackPosition() {
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
}

struct Operand {
    uint8_t* data;
    const TPSTypeRec* type;
    bool isConst;
};

bool isReturnCell(const TPSCell* cell) {
    return cell->type->baseType == BaseType::ReturnAddress;
}

uint32_t ordinalValue(const uint8_t* data, BaseType type) {
    switch (type) {
        case BaseType::U8:
        case BaseType::S8:
            return load<uint8_t>(data);
        case BaseType::U16:
        case BaseType::S16:
            return load<uint16_t>(data);
        default:
            return load<uint32_t>(data);
    }
}

// Compare operators 0 to 5: >=, <=, >, <, <>, =.
template <typename T>
inline bool compareResult(uint8_t op, T l, T r) {
    switch (op) {
        case 0:
            return l >= r;
        case 1:
            return l <= r;
        case 2:
            return l > r;
        case 3:
            return l < r;
        case 4:
            return l != r;
        default:
            return l == r;
    }
}

// Copies a value that needs no finalising; the usual sizes without a library call.
inline void copyPlain(uint8_t* dest, const uint8_t* source, uint32_t size) {
    switch (size) {
        case 1:
            *dest = *source;
            return;
        case 4:
            store<uint32_t>(dest, load<uint32_t>(source));
            return;
        case 8:
            store<uint64_t>(dest, load<uint64_t>(source));
            return;
        default:
            std::memmove(dest, source, size);
    }
}

}  // namespace

class Interpreter {
  public:
    explicit Interpreter(TPSExec& exec) : x_(exec) {}

    void loop(bool hookApplies);

  private:
    // The pre-decoded shortcut; false (with nothing changed) hands the instruction back to
    // the byte interpreter.
    enum class ChainEnd { Normal, Bail };
    // Runs decoded instructions from `index` on while they follow each other. Bail: the
    // instruction at the current position is left to the byte interpreter (its hook was called).
    ChainEnd chain(const FastCode& fast, int32_t index, bool hookApplies);
    [[gnu::always_inline]] inline bool callHook(uint32_t position, const TPSInternalProcRec* proc);
    template <Opcode kOp>
    [[gnu::always_inline]] inline bool runFastChecked(const FastInstr& in);
    bool fastVar(const FastVar& v, TPSCell*& cell) const;
    [[gnu::always_inline]] inline bool fastOperand(const FastOperand& o, bool follow, uint8_t*& data,
                                                   const TPSTypeRec*& type) const;
    bool fastElement(const FastOperand& o, uint8_t*& data, const TPSTypeRec*& type) const;
    bool fastCalc(uint8_t op, uint8_t* dest, const TPSTypeRec* destType, const uint8_t* source,
                  const TPSTypeRec* sourceType);
    bool fastCompare(uint8_t op, uint8_t* dest, const TPSTypeRec* destType, const uint8_t* left,
                     const TPSTypeRec* leftType, const uint8_t* right, const TPSTypeRec* rightType);

    void fail(ErrorCode code) { x_.recordError(code, ""); }
    bool need(uint32_t bytes) const { return x_.codeLength_ - x_.position_ >= bytes; }
    uint8_t byte() { return x_.code_[x_.position_++]; }
    uint32_t word() {
        uint32_t v = load<uint32_t>(x_.code_ + x_.position_);
        x_.position_ += 4;
        return v;
    }

    bool readOperand(Operand& out, bool follow);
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
    void doUnary(ErrorCode (*op)(void*, const TPSTypeRec*));
    void doSetFlag();
    void doPushEH();
    void doPopEH();
    void doStep(bool increment);
    [[gnu::always_inline]] inline void callProc(uint32_t procNo);
    void callNative(TPSExternalProcRec& proc);
    [[gnu::always_inline]] inline void doRet(uint32_t retPosition);
    // End of a frame's last block: continue at its pending exit, else at endAt; re-raise a
    // pending error.
    void leaveFrame();
    void reraise();

    TPSExec& x_;
};

// ---- operands ----

bool Interpreter::readOperand(Operand& out, bool follow) {
    OperandCode code;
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

// A constant becomes a temporary, released after the instruction.
bool Interpreter::materialiseConstant(const OperandCode& code, Operand& out) {
    const TPSTypeRec* type = code.constType;
    if (type->baseType == BaseType::String || type->baseType == BaseType::PChar) {
        std::string_view text(reinterpret_cast<const char*>(code.constData), code.constLength);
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
    std::memcpy(cell->data(), code.constData, type->baseType == BaseType::ProcPtr ? 4 : type->realSize);
    out = {cell->data(), type, true};
    return true;
}

bool Interpreter::readOffset(int32_t& offset) {
    if (!need(4)) {
        fail(ErrorCode::OutOfRange);
        return false;
    }
    offset = static_cast<int32_t>(word());
    return true;
}

// ---- the loop ----

void Interpreter::loop(bool hookApplies) {
    const bool predecoding = x_.predecoding_;
    const TPSInternalProcRec* fastProc = nullptr;
    const FastCode* fast = nullptr;
    while (x_.status_ == TPSStatus::Running) {
        if (hookApplies && x_.hookWanted()) {
            x_.hook_(x_, x_.hookData_);
            if (x_.status_ != TPSStatus::Running) break;
        }
        if (x_.position_ >= x_.codeLength_) {
            fail(ErrorCode::OutOfRange);
            continue;
        }
        uint32_t start = x_.position_;
        uint32_t tempMark = x_.temps_.count();
        try {
            if (x_.currentProc_ != fastProc) {
                fastProc = x_.currentProc_;
                fast = predecoding ? fastProc->fastCode.get() : nullptr;
            }
            if (fast) {
                int32_t index = fast->at[start];
                if (index >= 0) {
                    if (chain(*fast, index, hookApplies) == ChainEnd::Normal) continue;
                    // The shortcut handed an instruction back; its hook has been called.
                    start = x_.position_;
                }
            }
            execute(byte(), start);
        } catch (...) {
            x_.recordException(std::current_exception());
        }
        if (x_.temps_.count() > tempMark) x_.temps_.popTo(tempMark);
    }
}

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
        case Opcode::Pop: {
            TPSCell* top = x_.stack_.top();
            if (!top || isReturnCell(top)) return fail(ErrorCode::OutOfStackRange);
            x_.stack_.pop();
            return;
        }
        case Opcode::Call: {
            if (!need(4)) return fail(ErrorCode::OutOfRange);
            uint32_t procNo = word();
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
            doUnary(boolNot);
            return;
        case Opcode::Neg:
            doUnary(negate);
            return;
        case Opcode::SetFlag:
            doSetFlag();
            return;
        case Opcode::FlagGoto: {
            int32_t offset = 0;
            if (readOffset(offset) && x_.jumpFlag_) jumpRelative(offset);
            return;
        }
        case Opcode::PushEH:
            doPushEH();
            return;
        case Opcode::PopEH:
            doPopEH();
            return;
        case Opcode::IntNot:
            doUnary(intNot);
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

// ---- the pre-decoded shortcut ----

inline bool Interpreter::fastVar(const FastVar& v, TPSCell*& cell) const {
    if (v.isGlobal) {
        cell = v.cell;
        return true;
    }
    cell = x_.stack_.item(x_.stackBase_ + v.rel);  // null beyond the top
    return cell != nullptr;
}

inline bool Interpreter::fastOperand(const FastOperand& o, bool follow, uint8_t*& data,
                                     const TPSTypeRec*& type) const {
    if (o.mode == FastMode::Direct) [[likely]] {
        data = o.bytes;
        type = o.type;
        return true;
    }
    TPSCell* cell = nullptr;
    if (o.mode == FastMode::Stack) {
        cell = x_.stack_.item(x_.stackBase_ + o.var.rel);  // null beyond the top
        if (!cell) return false;
        data = cell->data();
        type = cell->type;
    } else {
        if (!fastVar(o.var, cell)) return false;
        data = cell->data();
        type = cell->type;
        if (o.mode != FastMode::Global && !fastElement(o, data, type)) return false;
    }
    if (type->baseType == BaseType::Pointer) {
        if (!follow) return false;
        type = pointerType(data);
        data = static_cast<uint8_t*>(pointerTarget(data));
        if (!data) return false;
    }
    return true;
}

bool Interpreter::fastElement(const FastOperand& o, uint8_t*& data, const TPSTypeRec*& type) const {
    if (type->baseType == BaseType::Pointer) {
        type = pointerType(data);
        data = static_cast<uint8_t*>(pointerTarget(data));
        if (!data) return false;
    }
    uint32_t index = o.index;
    if (o.mode == FastMode::VarIndex) {
        TPSCell* indexCell = nullptr;
        if (!fastVar(o.indexVar, indexCell)) return false;
        BaseType it = indexCell->type->baseType;
        if (it != BaseType::S32 && it != BaseType::U32) return false;
        index = load<uint32_t>(indexCell->data());
    }
    switch (type->baseType) {
        case BaseType::Record: {
            const auto* record = static_cast<const TPSTypeRec_Record*>(type);
            if (index >= record->fieldTypes.size()) return false;
            data += record->fieldOffsets[index];
            type = record->fieldTypes[index];
            return true;
        }
        case BaseType::Array: {
            uint8_t* elements = arrayElements(data);
            if (index >= arrayWordLength(elements)) return false;
            type = static_cast<const TPSTypeRec_Array*>(type)->elementType;
            data = elements + std::size_t{index} * type->realSize;
            return true;
        }
        case BaseType::StaticArray: {
            const auto* array = static_cast<const TPSTypeRec_StaticArray*>(type);
            if (index >= array->size) return false;
            type = array->elementType;
            data += std::size_t{index} * type->realSize;
            return true;
        }
        default:
            return false;
    }
}

bool Interpreter::fastCalc(uint8_t op, uint8_t* dest, const TPSTypeRec* destType, const uint8_t* source,
                           const TPSTypeRec* sourceType) {
    BaseType dt = destType->baseType, st = sourceType->baseType;
    if ((dt == BaseType::S32 || dt == BaseType::U32) && st == dt) {
        uint32_t d = load<uint32_t>(dest), s = load<uint32_t>(source);
        bool isSigned = dt == BaseType::S32;
        uint32_t r;
        switch (op) {
            case 0:
                r = d + s;
                break;
            case 1:
                r = d - s;
                break;
            case 2:
                r = d * s;
                break;
            case 3:
            case 4:
                if (s == 0 || (isSigned && s == 0xFFFFFFFF)) return false;  // faults and wrap: the full path
                if (isSigned) {
                    auto a = static_cast<int32_t>(d), b = static_cast<int32_t>(s);
                    r = static_cast<uint32_t>(op == 3 ? a / b : a % b);
                } else {
                    r = op == 3 ? d / s : d % s;
                }
                break;
            case 5:
                r = d << (s & 31);
                break;
            case 6:
                r = d >> (s & 31);
                break;
            case 7:
                r = d & s;
                break;
            case 8:
                r = d | s;
                break;
            case 9:
                r = d ^ s;
                break;
            default:
                return false;
        }
        store<uint32_t>(dest, r);
        return true;
    }
    if (dt == BaseType::Double && op <= 3) {
        double s;
        if (st == BaseType::Double) {
            s = load<double>(source);
        } else if (st == BaseType::S32) {
            s = load<int32_t>(source);
        } else {
            return false;
        }
        double d = load<double>(dest);
        store<double>(dest, op == 0 ? d + s : op == 1 ? d - s : op == 2 ? d * s : d / s);
        return true;
    }
    if (dt == BaseType::String && op == 0 && st == BaseType::String && dest != source) {
        stringAppend(dest, stringView(source));
        return true;
    }
    return false;
}

bool Interpreter::fastCompare(uint8_t op, uint8_t* dest, const TPSTypeRec* destType, const uint8_t* left,
                              const TPSTypeRec* leftType, const uint8_t* right, const TPSTypeRec* rightType) {
    if (op > 5 || leftType->baseType != rightType->baseType) return false;
    bool result;
    switch (leftType->baseType) {
        case BaseType::S32:
            result = compareResult(op, load<int32_t>(left), load<int32_t>(right));
            break;
        case BaseType::U32:
            result = compareResult(op, load<uint32_t>(left), load<uint32_t>(right));
            break;
        default:
            return false;
    }
    switch (destType->baseType) {
        case BaseType::U8:
        case BaseType::S8:
            store<uint8_t>(dest, result ? 1 : 0);
            return true;
        case BaseType::U16:
        case BaseType::S16:
            store<uint16_t>(dest, result ? 1 : 0);
            return true;
        case BaseType::U32:
        case BaseType::S32:
            store<uint32_t>(dest, result ? 1 : 0);
            return true;
        default:
            return false;
    }
}

// One instruction of opcode kOp (CondGoto stands for both conditional jumps, Inc for Inc and
// Dec), with its operands checked at run time.
template <Opcode kOp>
inline bool Interpreter::runFastChecked(const FastInstr& in) {
    uint8_t *a = nullptr, *b = nullptr, *c = nullptr;
    const TPSTypeRec *ta = nullptr, *tb = nullptr, *tc = nullptr;
    switch (kOp) {
        case Opcode::Assign:
            if (!fastOperand(in.a, true, a, ta) || !fastOperand(in.b, true, b, tb)) return false;
            if (ta == tb && !ta->needsFinalise) {
                copyPlain(a, b, ta->realSize);
            } else if (ta == tb && ta->baseType == BaseType::String) {
                stringCopy(a, b);
            } else if (ta->baseType == BaseType::Double && tb->baseType == BaseType::S32) {
                store<double>(a, load<int32_t>(b));
            } else {
                return false;
            }
            break;
        case Opcode::Calc:
            if (!fastOperand(in.a, true, a, ta) || !fastOperand(in.b, true, b, tb)) return false;
            if (ta->baseType == BaseType::S32 && tb->baseType == BaseType::S32 && in.op <= 2) {
                // The common case without a call: S32 add, subtract, multiply with wrap-around.
                uint32_t d = load<uint32_t>(a), s = load<uint32_t>(b);
                store<uint32_t>(a, in.op == 0 ? d + s : in.op == 1 ? d - s : d * s);
            } else if (!fastCalc(in.op, a, ta, b, tb)) {
                return false;
            }
            break;
        case Opcode::Compare:
            if (!fastOperand(in.a, true, a, ta) || !fastOperand(in.b, true, b, tb) ||
                !fastOperand(in.c, true, c, tc)) {
                return false;
            }
            if (tb->baseType == BaseType::S32 && tc->baseType == BaseType::S32 &&
                ta->baseType == BaseType::U8 && in.op <= 5) {
                store<uint8_t>(a, compareResult(in.op, load<int32_t>(b), load<int32_t>(c)) ? 1 : 0);
            } else if (!fastCompare(in.op, a, ta, b, tb, c, tc)) {
                return false;
            }
            break;
        case Opcode::CondGoto:
        case Opcode::CondNotGoto: {
            if (!fastOperand(in.a, false, a, ta) || !isOrdinal32(ta->baseType)) return false;
            bool whenTrue = in.opcode == static_cast<uint8_t>(Opcode::CondGoto);
            x_.position_ = (ordinalValue(a, ta->baseType) != 0) == whenTrue ? in.target : in.next;
            return true;
        }
        case Opcode::FlagGoto:
            x_.position_ = x_.jumpFlag_ ? in.target : in.next;
            return true;
        case Opcode::SetFlag:
            if (!fastOperand(in.a, true, a, ta) || !isOrdinal32(ta->baseType)) return false;
            x_.jumpFlag_ = (ordinalValue(a, ta->baseType) != 0) != (in.op != 0);
            break;
        case Opcode::Inc:
        case Opcode::Dec: {
            if (!fastOperand(in.a, true, a, ta)) return false;
            if (ta->baseType != BaseType::S32 && ta->baseType != BaseType::U32) return false;
            uint32_t delta = in.opcode == static_cast<uint8_t>(Opcode::Inc) ? 1u : 0xFFFFFFFFu;
            store<uint32_t>(a, load<uint32_t>(a) + delta);
            break;
        }
        case Opcode::Push: {
            if (!fastOperand(in.a, true, a, ta)) return false;
            if (ta->needsFinalise && ta->baseType != BaseType::String) return false;
            x_.position_ = in.next;
            TPSCell* cell = x_.stack_.push(ta);
            if (ta->baseType == BaseType::String) {
                stringCopy(cell->data(), a);
            } else {
                copyPlain(cell->data(), a, ta->realSize);
            }
            return true;
        }
        case Opcode::PushVar: {
            if (!fastOperand(in.a, false, a, ta)) return false;
            x_.position_ = in.next;
            TPSCell* cell = x_.stack_.push(x_.pointerTypeRec());
            setPointerRaw(cell->data(), a, ta, false);
            return true;
        }
        case Opcode::Pop: {
            TPSCell* top = x_.stack_.top();
            if (!top || isReturnCell(top)) return false;
            x_.stack_.pop();
            break;
        }
        case Opcode::PushType:
            x_.position_ = in.next;
            x_.stack_.push(in.a.type);
            return true;
        case Opcode::Call:
            x_.position_ = in.next;
            callProc(in.target);
            return true;
        case Opcode::Ret:
            x_.position_ = in.next;
            doRet(in.start);
            return true;
        case Opcode::Nop:
            break;
        default:
            return false;
    }
    x_.position_ = in.next;
    return true;
}

// CompareS32: stores the result into the 1-byte destination and answers it.
inline bool storeCompareS32(const FastInstr& in) {
    bool result = compareResult(in.op, load<int32_t>(in.b.bytes), load<int32_t>(in.c.bytes));
    store<uint8_t>(in.a.bytes, result ? 1 : 0);
    return result;
}

// The hook inside a chain; false when the chain must end because the hook stopped or moved
// the run.
inline bool Interpreter::callHook(uint32_t position, const TPSInternalProcRec* proc) {
    x_.position_ = position;
    x_.hook_(x_, x_.hookData_);
    return x_.status_ == TPSStatus::Running && x_.currentProc_ == proc && x_.position_ == position;
}

// Threaded dispatch: every handler ends in its own indirect jump to the next one, so the branch
// predictor learns each instruction's successor instead of sharing one jump for them all. Labels
// as values are a GNU extension that both compilers we build with have.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"

// g++ would otherwise merge the handlers' identical jumps back into one.
#if defined(__GNUC__) && !defined(__clang__)
[[gnu::optimize("no-gcse", "no-crossjumping")]]
#endif
Interpreter::ChainEnd
Interpreter::chain(const FastCode& fast, int32_t index, bool hookApplies) {
    // Indexed by FastSpecial, in its order.
    static void* const kHandlers[] = {
        &&add32,  &&sub32,    &&mul32,   &&and32,          &&or32,       &&xor32,   &&shl32, &&shr32,
        &&addF64, &&subF64,   &&mulF64,  &&divF64,         &&compareS32, &&condU8,  &&inc32, &&dec32,
        &&copy4,  &&copy8,    &&jump,    &&compareS32Cond, &&inc32Jump,  &&assign,  &&calc,  &&compare,
        &&cond,   &&flagGoto, &&setFlag, &&step,           &&push,       &&pushVar, &&pop,   &&pushType,
        &&call,   &&ret,      &&nop};
    static_assert(std::size(kHandlers) == static_cast<std::size_t>(FastSpecial::Nop) + 1);
    // Instructions follow each other by index; the byte position is written back only where
    // something may look at it (natives, errors, the hook) and when the chain ends.
    const FastInstr* instrs = fast.instrs.data();
    const TPSInternalProcRec* proc = x_.currentProc_;
    const FastInstr* in = &instrs[index];
    bool compared = false;
    goto* kHandlers[static_cast<uint8_t>(in->special)];  // the loop has called the first hook

// Continues with the decoded instruction `nextIndex`, or leaves the chain at byte `position`.
#define KX_CONTINUE(nextIndex, position) \
    do {                                 \
        index = (nextIndex);             \
        if (index < 0) {                 \
            x_.position_ = (position);   \
            return ChainEnd::Normal;     \
        }                                \
        in = &instrs[index];             \
        KX_DISPATCH();                   \
    } while (false)
#define KX_DISPATCH()                                                                       \
    do {                                                                                    \
        if (hookApplies && x_.hookWanted() && !callHook(in->start, proc)) return ChainEnd::Normal; \
        goto* kHandlers[static_cast<uint8_t>(in->special)];                                 \
    } while (false)
// Straight-line code steps to the next table entry: the address of the next instruction then
// does not wait for a load, only for a well-predicted branch.
#define KX_NEXT()                             \
    do {                                      \
        if (in->nextFollows) {                \
            ++in;                             \
            KX_DISPATCH();                    \
        }                                     \
        KX_CONTINUE(in->nextIndex, in->next); \
    } while (false)
#define KX_CALC(T, expression)                                \
    do {                                                      \
        T d = load<T>(in->a.bytes), s = load<T>(in->b.bytes); \
        store<T>(in->a.bytes, (expression));                  \
        KX_NEXT();                                            \
    } while (false)

// The checked instructions: false hands the instruction to the byte interpreter. Those that
// cannot move the run go on to the next instruction directly; jumps, calls and returns go on
// from wherever they left the byte position.
#define KX_CHECKED(opcode)                                               \
    do {                                                                 \
        x_.position_ = in->start;                                        \
        if (!runFastChecked<Opcode::opcode>(*in)) return ChainEnd::Bail; \
    } while (false)
#define KX_CHECKED_STEP(opcode) \
    do {                        \
        KX_CHECKED(opcode);     \
        KX_NEXT();              \
    } while (false)
// A conditional jump has set the byte position to its target or to the next instruction.
#define KX_BRANCH()                                                             \
    do {                                                                        \
        if (x_.position_ != in->next) KX_CONTINUE(in->targetIndex, in->target); \
        KX_NEXT();                                                              \
    } while (false)
#define KX_CHECKED_FLOW(opcode)                                                                              \
    do {                                                                                                     \
        KX_CHECKED(opcode);                                                                                  \
        if (x_.status_ != TPSStatus::Running || x_.currentProc_ != proc || x_.position_ >= x_.codeLength_) { \
            return ChainEnd::Normal;                                                                         \
        }                                                                                                    \
        KX_CONTINUE(fast.at[x_.position_], x_.position_);                                                    \
    } while (false)

assign:
    KX_CHECKED_STEP(Assign);
calc:
    KX_CHECKED_STEP(Calc);
compare:
    KX_CHECKED_STEP(Compare);
setFlag:
    KX_CHECKED_STEP(SetFlag);
step:
    KX_CHECKED_STEP(Inc);
push:
    KX_CHECKED_STEP(Push);
pushVar:
    KX_CHECKED_STEP(PushVar);
pop:
    KX_CHECKED_STEP(Pop);
pushType:
    KX_CHECKED_STEP(PushType);
nop:
    KX_CHECKED_STEP(Nop);
cond:
    KX_CHECKED(CondGoto);
    KX_BRANCH();
flagGoto:
    KX_CHECKED(FlagGoto);
    KX_BRANCH();
call:
    KX_CHECKED_FLOW(Call);
ret:
    KX_CHECKED_FLOW(Ret);
add32:
    KX_CALC(uint32_t, d + s);
sub32:
    KX_CALC(uint32_t, d - s);
mul32:
    KX_CALC(uint32_t, d * s);
and32:
    KX_CALC(uint32_t, d & s);
or32:
    KX_CALC(uint32_t, d | s);
xor32:
    KX_CALC(uint32_t, d ^ s);
shl32:
    KX_CALC(uint32_t, d << (s & 31));
shr32:
    KX_CALC(uint32_t, d >> (s & 31));
addF64:
    KX_CALC(double, d + s);
subF64:
    KX_CALC(double, d - s);
mulF64:
    KX_CALC(double, d* s);
divF64:
    KX_CALC(double, d / s);
compareS32:
    storeCompareS32(*in);
    KX_NEXT();
condU8:
    if ((load<uint8_t>(in->a.bytes) != 0) == (in->opcode == static_cast<uint8_t>(Opcode::CondGoto))) {
        KX_CONTINUE(in->targetIndex, in->target);
    }
    KX_NEXT();
inc32:
    store<uint32_t>(in->a.bytes, load<uint32_t>(in->a.bytes) + 1);
    KX_NEXT();
dec32:
    store<uint32_t>(in->a.bytes, load<uint32_t>(in->a.bytes) - 1);
    KX_NEXT();
copy4:
    std::memcpy(in->a.bytes, in->b.bytes, 4);
    KX_NEXT();
copy8:
    std::memcpy(in->a.bytes, in->b.bytes, 8);
    KX_NEXT();
jump:
    KX_CONTINUE(in->targetIndex, in->target);
compareS32Cond:
    compared = storeCompareS32(*in);
    in = &instrs[in->nextIndex];
    if (hookApplies && x_.hookWanted()) {
        if (!callHook(in->start, proc)) return ChainEnd::Normal;
        compared = load<uint8_t>(in->a.bytes) != 0;  // the hook may have changed the variable
    }
    if (compared == (in->opcode == static_cast<uint8_t>(Opcode::CondGoto))) {
        KX_CONTINUE(in->targetIndex, in->target);
    }
    KX_NEXT();
inc32Jump:
    store<uint32_t>(in->a.bytes, load<uint32_t>(in->a.bytes) + 1);
    in = &instrs[in->nextIndex];
    if (hookApplies && x_.hookWanted() && !callHook(in->start, proc)) return ChainEnd::Normal;
    KX_CONTINUE(in->targetIndex, in->target);

#undef KX_CHECKED_FLOW
#undef KX_BRANCH
#undef KX_CHECKED_STEP
#undef KX_CHECKED
#undef KX_CALC
#undef KX_NEXT
#undef KX_DISPATCH
#undef KX_CONTINUE
}

#pragma GCC diagnostic pop

// ---- instructions ----

void Interpreter::doAssign() {
    Operand dest{}, source{};
    if (!readOperand(dest, true)) return;
    if (dest.isConst) return fail(ErrorCode::InvalidOpcodeParameter);
    if (!readOperand(source, true)) return;
    if (dest.type == source.type && !dest.type->needsFinalise) {
        copyPlain(dest.data, source.data, dest.type->realSize);
        return;
    }
    if (!assignValue(dest.data, dest.type, source.data, source.type)) fail(ErrorCode::TypeMismatch);
}

void Interpreter::doCalc() {
    if (!need(1)) return fail(ErrorCode::OutOfRange);
    uint8_t op = byte();
    Operand dest{}, source{};
    if (!readOperand(dest, true)) return;
    if (dest.isConst) return fail(ErrorCode::InvalidOpcodeParameter);
    if (!readOperand(source, true)) return;
    if (dest.type->baseType == BaseType::S32 && source.type->baseType == BaseType::S32 && op <= 2) {
        // The common case, inline: S32 add, subtract, multiply with wrap-around.
        uint32_t d = load<uint32_t>(dest.data), s = load<uint32_t>(source.data);
        store<uint32_t>(dest.data, op == 0 ? d + s : op == 1 ? d - s : d * s);
        return;
    }
    ErrorCode e = calc(x_, dest.data, dest.type, source.data, source.type, op);
    if (e != ErrorCode::NoError) fail(e);
}

void Interpreter::doPush() {
    Operand source{};
    if (!readOperand(source, true)) return;
    TPSCell* cell = x_.stack_.push(source.type);
    if (!copyValues(cell->data(), source.data, 1, source.type)) {
        x_.stack_.pop();
        fail(ErrorCode::TypeMismatch);
    }
}

void Interpreter::doPushVar() {
    Operand var{};
    if (!readOperand(var, false)) return;
    if (var.isConst) return fail(ErrorCode::InvalidOpcodeParameter);
    void* target = var.data;
    const TPSTypeRec* type = var.type;
    if (type->baseType == BaseType::Pointer) {
        target = pointerTarget(var.data);
        type = pointerType(var.data);
    }
    TPSCell* cell = x_.stack_.push(x_.pointerTypeRec());
    setPointerRaw(cell->data(), target, target ? type : nullptr, false);
}

void Interpreter::doCondGoto(bool whenTrue) {
    int32_t offset = 0;
    if (!readOffset(offset)) return;
    Operand var{};
    if (!readOperand(var, false)) return;
    if (!isOrdinal32(var.type->baseType)) return fail(ErrorCode::InvalidType);
    if ((ordinalValue(var.data, var.type->baseType) != 0) == whenTrue) jumpRelative(offset);
}

void Interpreter::doCompare() {
    if (!need(1)) return fail(ErrorCode::OutOfRange);
    uint8_t op = byte();
    Operand dest{}, left{}, right{};
    if (!readOperand(dest, true)) return;
    if (dest.isConst) return fail(ErrorCode::InvalidOpcodeParameter);
    if (!readOperand(left, true) || !readOperand(right, true)) return;
    if (left.type->baseType == BaseType::S32 && right.type->baseType == BaseType::S32 && op <= 5 &&
        dest.type->baseType == BaseType::U8) {
        store<uint8_t>(dest.data,
                       compareResult(op, load<int32_t>(left.data), load<int32_t>(right.data)) ? 1 : 0);
        return;
    }
    ErrorCode e = compare(x_, dest.data, dest.type, left.data, left.type, right.data, right.type, op);
    if (e != ErrorCode::NoError) fail(e);
}

void Interpreter::doCallVar() {
    Operand var{};
    if (!readOperand(var, true)) return;
    if (var.type->baseType != BaseType::ProcPtr) return fail(ErrorCode::TypeMismatch);
    uint32_t procNo = load<uint32_t>(byteAt(var.data, kProcPtrNumberOffset));
    void* object = loadPointer(byteAt(var.data, kProcPtrObjectOffset));
    void* code = loadPointer(byteAt(var.data, kProcPtrCodeOffset));
    if (procNo != 0 || !code) {
        if (procNo >= x_.procs_.size() || procNo == x_.mainProc_) return fail(ErrorCode::OutOfProcRange);
        callProc(procNo);
        return;
    }
    uint64_t serial = x_.errorSerial_;
    const auto* type = static_cast<const TPSTypeRec_ProcPtr*>(var.type);
    bool ok = x_.nativeMethodCaller_ && x_.nativeMethodCaller_(x_, *type, object, code, x_.stack_);
    if (!ok && x_.errorSerial_ == serial) fail(ErrorCode::CouldNotCallProc);
}

inline void Interpreter::callProc(uint32_t procNo) {
    TPSProcRec* proc = x_.procs_[procNo].get();
    if (proc->isExternal) return callNative(static_cast<TPSExternalProcRec&>(*proc));
    TPSCell* cell = x_.stack_.push(x_.returnAddressTypeRec());
    storePointer(cell->data(), x_.currentProc_);
    store<uint32_t>(byteAt(cell->data(), kReturnPositionOffset), x_.position_);
    store<uint32_t>(byteAt(cell->data(), kReturnStackBaseOffset), x_.stackBase_);
    x_.stackBase_ = x_.stack_.count() - 1;
    x_.setCurrentProc(static_cast<const TPSInternalProcRec*>(proc));
    x_.position_ = 0;
}

void Interpreter::callNative(TPSExternalProcRec& proc) {
    uint64_t serial = x_.errorSerial_;
    bool ok = proc.handler && proc.handler(x_, proc, x_.globals_, x_.stack_);
    if (!ok && x_.errorSerial_ == serial) fail(ErrorCode::CouldNotCallProc);
}

void Interpreter::doSetPtr(bool copy) {
    Operand dest{}, source{};
    if (!readOperand(dest, false) || !readOperand(source, false)) return;
    if (dest.isConst || source.isConst || dest.type->baseType != BaseType::Pointer) {
        return fail(ErrorCode::InvalidOpcodeParameter);
    }
    void* target = source.data;
    const TPSTypeRec* type = source.type;
    if (type->baseType == BaseType::Pointer) {
        target = pointerTarget(source.data);
        type = pointerType(source.data);
    }
    void* owned = pointerOwns(dest.data) ? pointerTarget(dest.data) : nullptr;
    const TPSTypeRec* ownedType = pointerType(dest.data);
    if (!copy) {
        // Pointing a pointer at what it already owns keeps it owned: destroying it first would
        // leave the pointer dangling.
        if (owned && owned == target) return;
        destroyHeapValue(owned, ownedType);
        setPointerRaw(dest.data, target, target ? type : nullptr, false);
        return;
    }
    void* fresh = nullptr;
    if (target) {
        // Copy before releasing: the source may be what the destination owns.
        fresh = createHeapValue(type);
        if (!copyValues(fresh, target, 1, type)) {
            destroyHeapValue(fresh, type);
            return fail(ErrorCode::TypeMismatch);
        }
    }
    destroyHeapValue(owned, ownedType);
    setPointerRaw(dest.data, fresh, fresh ? type : nullptr, fresh != nullptr);
}

void Interpreter::doUnary(ErrorCode (*op)(void*, const TPSTypeRec*)) {
    Operand var{};
    if (!readOperand(var, true)) return;
    ErrorCode e = op(var.data, var.type);
    if (e != ErrorCode::NoError) fail(e);
}

void Interpreter::doSetFlag() {
    Operand var{};
    if (!readOperand(var, true)) return;
    if (!need(1)) return fail(ErrorCode::OutOfRange);
    bool invert = byte() != 0;
    if (!isOrdinal32(var.type->baseType)) return fail(ErrorCode::InvalidType);
    x_.jumpFlag_ = (ordinalValue(var.data, var.type->baseType) != 0) != invert;
}

void Interpreter::doStep(bool increment) {
    Operand var{};
    if (!readOperand(var, true)) return;
    if (var.isConst) return fail(ErrorCode::InvalidOpcodeParameter);
    ErrorCode e = step(var.data, var.type, increment);
    if (e != ErrorCode::NoError) fail(e);
}

// ---- exception frames ----

void Interpreter::doPushEH() {
    if (!need(16)) return fail(ErrorCode::OutOfRange);
    uint32_t positions[4];
    for (uint32_t& p : positions)
        p = word();
    for (uint32_t& p : positions) {
        if (p == kNone) continue;
        p += x_.position_;
        if (p >= x_.codeLength_) return fail(ErrorCode::OutOfRange);
    }
    x_.frames_.push_back({x_.currentProc_, x_.stackBase_, x_.stack_.count(), positions[0], positions[1],
                          positions[2], positions[3], kNone});
}

void Interpreter::reraise() {
    TPSError error = x_.lastError_;
    x_.recordErrorAt(error.code, error.param, error.procNo, error.position, error.object);
}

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

void Interpreter::doPopEH() {
    if (!need(1)) return fail(ErrorCode::OutOfRange);
    uint8_t block = byte();
    if (block > 3) return;
    if (x_.frames_.empty()) return fail(ErrorCode::OutOfRange);
    ExceptionFrame& frame = x_.frames_.back();
    bool errorPending = x_.lastError_.code != ErrorCode::NoError;
    switch (block) {
        case 0:  // end of the protected block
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

inline void Interpreter::doRet(uint32_t retPosition) {
    // Finally blocks of this activation (and of deeper ones left behind) run first; the Ret
    // waits in the frame whose finally block it entered, so a nested call cannot lose it.
    while (!x_.frames_.empty()) {
        ExceptionFrame& frame = x_.frames_.back();
        bool ours =
            frame.stackBase == x_.stackBase_ || (frame.stackBase > x_.stackBase_ && frame.stackBase != kNone);
        if (!ours || !frame.proc) break;
        x_.stack_.popTo(frame.stackSize);
        x_.stackBase_ = frame.stackBase;
        x_.setCurrentProc(frame.proc);
        uint32_t* finallyBlock = frame.finallyAt != kNone         ? &frame.finallyAt
                                 : frame.secondFinallyAt != kNone ? &frame.secondFinallyAt
                                                                  : nullptr;
        if (finallyBlock) {
            x_.position_ = *finallyBlock;
            *finallyBlock = kNone;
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
    x_.stack_.popTo(x_.stackBase_ + 1);
    const auto* caller = static_cast<const TPSInternalProcRec*>(loadPointer(cell->data()));
    uint32_t position = load<uint32_t>(byteAt(cell->data(), kReturnPositionOffset));
    uint32_t stackBase = load<uint32_t>(byteAt(cell->data(), kReturnStackBaseOffset));
    x_.stack_.pop();
    x_.position_ = position;
    x_.stackBase_ = stackBase;
    if (!caller) {
        // The host called this procedure (runProc): hand control back.
        x_.status_ = x_.statusOnRunEntry_;
        return;
    }
    x_.setCurrentProc(caller);
}

// ---- TPSExec entry points ----

bool TPSExec::run() {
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
        stackBase_ = kNone;
        position_ = 0;
    } else if (entry == TPSStatus::Paused && currentProc_) {
        status_ = TPSStatus::Running;
    } else {
        return false;
    }
    TPSStatus outerEntry = statusOnRunEntry_;
    statusOnRunEntry_ = entry;
    if (runDepth_ == 0) nativeStackBase_ = nativeStackPosition();
    ++runDepth_;
    Interpreter(*this).loop(hook_ != nullptr);
    --runDepth_;
    statusOnRunEntry_ = outerEntry;
    // Only the outermost run owns the call stack; a nested run stopped inside a native call
    // must leave the cells of the outer run alone.
    if (status_ == TPSStatus::Loaded && runDepth_ == 0) {
        stack_.clear();
        temps_.clear();
    }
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
            stack_.popTo(callerCount);
            return false;
        }
        void* target = param.data;
        const TPSTypeRec* type = param.type;
        if (type->baseType == BaseType::Pointer) {
            target = pointerTarget(param.data);
            type = pointerType(param.data);
        }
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
    stackBase_ = returnIndex;
    setCurrentProc(static_cast<const TPSInternalProcRec*>(procs_[procNo].get()));
    position_ = 0;
    status_ = TPSStatus::Paused;
    bool ok = run();

    // Whatever happened inside (return, error, stop), the caller's cells and state come back:
    // nothing below the caller's own stack top is touched.
    stack_.popTo(callerCount);
    bool stopped = status_ == TPSStatus::Loaded;
    setCurrentProc(savedProc);
    position_ = savedPosition;
    stackBase_ = savedStackBase;
    status_ = stopped && savedStatus == TPSStatus::Running ? TPSStatus::Loaded : savedStatus;
    return ok;
}

}  // namespace kx::script
