// The pre-decoded interpreter. An instruction starts at Prepare, which plans its operands from
// where they lie now and picks the handler for the operation and the types it finds there
// (select below); the typed handler then finds the operands by their plans and computes with
// the operation of operations.h for those types. When a plan's checks fail (a cell of another
// type, a null pointer, an index out of range) the instruction is prepared again; after a few
// times it keeps the untyped handler, which reads operands of any type and uses the same
// instruction semantics as the byte interpreter. Whatever no handler takes goes back to the
// byte interpreter untouched (Bail), which then does exactly what the code says.
//
// Calls and returns between decoded procedures stay inside the chain; natives are called from
// it. The byte position is written back only where something may look at it: before natives,
// hooks and anything that may raise, and when the chain ends.
#include <atomic>
#include <cstring>

#include "script/arith.h"
#include "script/interpreter.h"
#include "script/operations.h"
#include "script/script_string.h"
#include "script/value_access.h"

namespace kx::script {
namespace {

// The poll flag of a chain that has no polling hook: never set.
const std::atomic<bool> kNeverDue{false};
// How often an instruction is prepared again before it keeps its untyped handler.
constexpr uint8_t kMaxReplans = 8;

// The one-byte types that selectCalc sends to the byte handlers. Those load both operands as
// uint8_t and store a single byte, so for adding and subtracting it makes no difference which of
// the three types either side has.
bool isOneByteInteger(BaseType t) {
    return t == BaseType::U8 || t == BaseType::S8 || t == BaseType::Char;
}
// The two 32-bit types whose bits can share a handler where signedness does not change the result.
// Where it does, as in division, the callers look at the left or destination type again.
bool isWord(BaseType t) {
    return t == BaseType::S32 || t == BaseType::U32;
}
bool isInteger(BaseType t) {
    return isOrdinal32(t) || t == BaseType::S64 || t == BaseType::Char;
}
// Currency counts here but is not named in isInteger. Two Currency values of different type
// records may therefore be copied as bytes, while a mix of Currency and an integer type does not
// pass as a plain widening.
bool isIntegerScalar(BaseType t) {
    return isInteger(t) || t == BaseType::Currency;
}

// Whether the byte interpreter follows a Pointer when it reads the instruction's operands.
bool follows(const FastInstr& in) {
    // With false the plan describes the Pointer cell itself, not what it points to. PushAddress
    // and PointTo depend on that: they test for a Pointer type and read the target out of the cell
    // themselves. The answer must be the same in prepare and in find, or a plan and a later lookup
    // would mean different cells.
    switch (static_cast<Opcode>(in.opcode)) {
        case Opcode::CondGoto:
        case Opcode::CondNotGoto:
        case Opcode::PushVar:
        case Opcode::SetPtr:
            return false;
        default:
            return true;
    }
}

// The handler that takes the instruction with operands of any type.
FastOp untyped(uint8_t opcode) {
    // Both select, for an operand whose plan is General, and replan, once an instruction has used
    // up its attempts, end here. The handlers named below look up operands with find or hand over
    // through Bail, so they need no particular type. A new opcode without a case goes to the byte
    // interpreter.
    switch (static_cast<Opcode>(opcode)) {
        case Opcode::Assign:
            return FastOp::Assign;
        case Opcode::Calc:
            return FastOp::Calc;
        case Opcode::Compare:
            return FastOp::Compare;
        case Opcode::CondGoto:
        case Opcode::CondNotGoto:
            return FastOp::Cond;
        case Opcode::SetFlag:
            return FastOp::SetFlag;
        case Opcode::Push:
            return FastOp::Push;
        case Opcode::PushVar:
            return FastOp::PushVar;
        case Opcode::Inc:
        case Opcode::Dec:
            return FastOp::Step;
        case Opcode::BoolNot:
        case Opcode::Neg:
        case Opcode::IntNot:
            return FastOp::Unary;
        case Opcode::CallVar:
            return FastOp::CallVar;
        case Opcode::SetPtr:
            return FastOp::SetPtr;
        default:
            return FastOp::Bail;
    }
}

// Picks the cheapest copy that gives the right bytes, trying the raw copy first. An S32 from an
// S32 of another type record becomes Copy4, a String from the same String type CopyString, and a
// U8 from an S32 IntegerFromInteger. What fits none of these keeps the untyped Assign.
FastOp selectAssign(const TPSTypeRec* d, const TPSTypeRec* s) {
    // The byte interpreter copies the bytes of two values of one type; integers of one base type
    // convert to the same bytes.
    bool sameBytes = (d == s && !d->needsFinalise) || (d->baseType == s->baseType && isIntegerScalar(d->baseType));
    // A type that needs finalising never gets a raw copy, even from its own type; strings are
    // picked up further down. The sizes listed here have a handler with a fixed length, and any
    // other size, such as a 12-byte record, goes to CopyBlock, which reads the length from the
    // plan at run time.
    if (sameBytes) {
        switch (d->realSize) {
            case 1:
                return FastOp::Copy1;
            case 2:
                return FastOp::Copy2;
            case 4:
                return FastOp::Copy4;
            case 8:
                return FastOp::Copy8;
            case 10:
                return FastOp::Copy10;
            default:
                return FastOp::CopyBlock;
        }
    }
    // Both sides must have the very same type record here. Two different String types fall through
    // to the untyped Assign.
    if (d == s && d->baseType == BaseType::String) return FastOp::CopyString;
    if (d->baseType == BaseType::Double && s->baseType == BaseType::S32) return FastOp::DoubleFromS32;
    // Integers of any widths: the value widened by its signedness, its low bytes kept.
    if (isInteger(d->baseType) && isInteger(s->baseType)) return FastOp::IntegerFromInteger;
    return FastOp::Assign;
}

// The order of the tests runs from the narrowest match to the fallback, and a pair of types
// without a typed handler ends at Calc. The destination is also the left operand, so its type
// decides how the operation is done and the source is read to suit it.
FastOp selectCalc(CalcOp op, const TPSTypeRec* d, const TPSTypeRec* s) {
    BaseType db = d->baseType, sb = s->baseType;
    if (isWord(db) && isWord(sb)) {
        // The destination alone decides the signedness. An S32 destination with a U32 source
        // divides as signed, and a U32 destination with an S32 source divides as unsigned.
        bool isSigned = db == BaseType::S32;
        // Indexed by the numeric value of CalcOp, so its order must follow that enum, with Add at
        // 0 and Xor at 9. Entries 3 and 4 only keep the places of Divide and Modulo, since both
        // return before the table is read.
        static constexpr FastOp kWordOps[] = {FastOp::Add32, FastOp::Sub32, FastOp::Mul32, FastOp::DivU32,
                                              FastOp::ModU32, FastOp::Shl32, FastOp::Shr32, FastOp::And32,
                                              FastOp::Or32,  FastOp::Xor32};
        if (op == CalcOp::Divide) return isSigned ? FastOp::DivS32 : FastOp::DivU32;
        if (op == CalcOp::Modulo) return isSigned ? FastOp::ModS32 : FastOp::ModU32;
        if (op <= CalcOp::Xor) return kWordOps[static_cast<uint8_t>(op)];
        return FastOp::Calc;
    }
    // In one byte, these keep only the low bits of their 32-bit results, whatever the signs.
    if (isOneByteInteger(db) && isOneByteInteger(sb)) {
        // Adding and subtracting work on Char bytes as on any other, but the bit operations on a
        // Char destination are left to calc to judge. Multiplication, division, remainder and
        // shifts have no byte handler at all.
        bool isChar = db == BaseType::Char;
        switch (op) {
            case CalcOp::Add:
                return FastOp::Add8;
            case CalcOp::Subtract:
                return FastOp::Sub8;
            case CalcOp::And:
                return isChar ? FastOp::Calc : FastOp::And8;
            case CalcOp::Or:
                return isChar ? FastOp::Calc : FastOp::Or8;
            case CalcOp::Xor:
                return isChar ? FastOp::Calc : FastOp::Xor8;
            default:
                return FastOp::Calc;
        }
    }
    // The bound keeps the index inside the three-entry table. Division and remainder of S64 values
    // go on to the untyped Calc.
    if (db == BaseType::S64 && sb == BaseType::S64 && op <= CalcOp::Multiply) {
        static constexpr FastOp kOps[] = {FastOp::Add64, FastOp::Sub64, FastOp::Mul64};
        return kOps[static_cast<uint8_t>(op)];
    }
    // Add, Subtract, Multiply and Divide are the values 0 to 3, which index each table of four
    // below. Modulo, shifts and bit operations on real types skip the block and reach Calc, as do
    // pairs not listed, for example a Single destination with a Double source.
    if (op <= CalcOp::Divide) {
        auto index = static_cast<uint8_t>(op);
        if (db == BaseType::Single && sb == BaseType::Single) {
            static constexpr FastOp kOps[] = {FastOp::AddF32, FastOp::SubF32, FastOp::MulF32, FastOp::DivF32};
            return kOps[index];
        }
        if (db == BaseType::Double && sb == BaseType::Double) {
            static constexpr FastOp kOps[] = {FastOp::AddF64, FastOp::SubF64, FastOp::MulF64, FastOp::DivF64};
            return kOps[index];
        }
        if (db == BaseType::Double && sb == BaseType::S32) {
            static constexpr FastOp kOps[] = {FastOp::AddF64S32, FastOp::SubF64S32, FastOp::MulF64S32,
                                              FastOp::DivF64S32};
            return kOps[index];
        }
        if (db == BaseType::Double && sb == BaseType::Single) {
            static constexpr FastOp kOps[] = {FastOp::AddF64F32, FastOp::SubF64F32, FastOp::MulF64F32,
                                              FastOp::DivF64F32};
            return kOps[index];
        }
        if (db == BaseType::Single && sb == BaseType::S32) {
            static constexpr FastOp kOps[] = {FastOp::AddF32S32, FastOp::SubF32S32, FastOp::MulF32S32,
                                              FastOp::DivF32S32};
            return kOps[index];
        }
        if (db == BaseType::Extended && sb == BaseType::Extended) {
            static constexpr FastOp kOps[] = {FastOp::AddF80, FastOp::SubF80, FastOp::MulF80, FastOp::DivF80};
            return kOps[index];
        }
    }
    // Appending is the single typed operation on strings. A source of another type, or another
    // operator, is left to calc.
    if (db == BaseType::String && op == CalcOp::Add) {
        if (sb == BaseType::String) return FastOp::AppendString;
        if (sb == BaseType::Char) return FastOp::AppendChar;
    }
    return FastOp::Calc;
}

// The typed comparison of two operand types (the left one deciding how the right is read),
// or Compare when there is none.
FastOp selectCompare(const TPSTypeRec* l, const TPSTypeRec* r) {
    BaseType lb = l->baseType, rb = r->baseType;
    // The right word is reinterpreted in the left type. With S32 on the left, a U32 right value of
    // 4294967295 is read as -1, so 1 is greater; with U32 on the left, an S32 right value of -1 is
    // read as 4294967295, so 1 is less.
    if (lb == BaseType::S32 && isWord(rb)) return FastOp::CmpS32;
    if (lb == BaseType::U32 && isWord(rb)) return FastOp::CmpU32;
    // A U8 may meet a Char on the right, but a Char on the left takes only another Char. A Char
    // compared with a U8 and any comparison with an S8 go to the untyped Compare.
    if ((lb == BaseType::U8 && (rb == BaseType::U8 || rb == BaseType::Char)) ||
        (lb == BaseType::Char && rb == BaseType::Char)) {
        return FastOp::CmpU8;
    }
    if (lb == BaseType::S64 && rb == BaseType::S64) return FastOp::CmpS64;
    if (lb == BaseType::S64 && rb == BaseType::S32) return FastOp::CmpS64S32;
    if (lb == BaseType::Single && rb == BaseType::Single) return FastOp::CmpF32;
    if (lb == BaseType::Double && rb == BaseType::Double) return FastOp::CmpF64;
    if (lb == BaseType::Double && rb == BaseType::S32) return FastOp::CmpF64S32;
    if (lb == BaseType::Extended && rb == BaseType::Extended) return FastOp::CmpF80;
    if (lb == BaseType::String && rb == BaseType::String) return FastOp::CmpString;
    return FastOp::Compare;
}

// The typed comparison joined with the conditional jump that follows it.
FastOp withJump(FastOp compare) {
    // The default stands for CmpString, because selectCompareInstr returns before this call when
    // the comparison is untyped. A new typed comparison needs its own case here, or its operands
    // would be run through the string handler.
    switch (compare) {
        case FastOp::CmpS32:
            return FastOp::CmpS32Jump;
        case FastOp::CmpU32:
            return FastOp::CmpU32Jump;
        case FastOp::CmpU8:
            return FastOp::CmpU8Jump;
        case FastOp::CmpS64:
            return FastOp::CmpS64Jump;
        case FastOp::CmpS64S32:
            return FastOp::CmpS64S32Jump;
        case FastOp::CmpF32:
            return FastOp::CmpF32Jump;
        case FastOp::CmpF64:
            return FastOp::CmpF64Jump;
        case FastOp::CmpF64S32:
            return FastOp::CmpF64S32Jump;
        case FastOp::CmpF80:
            return FastOp::CmpF80Jump;
        default:
            return FastOp::CmpStringJump;
    }
}

// An Assign (a copy, or a Double from an S32) joined with the typed Calc on its destination that
// follows it; Bail when the two do not join.
FastOp joined(FastOp assign, FastOp calc) {
    // A linear search is enough, since it runs when an Assign is prepared and not each time the
    // joined handler runs.
    auto pick = [calc](std::initializer_list<std::pair<FastOp, FastOp>> pairs) {
        for (const auto& [single, join] : pairs)
            if (single == calc) return join;
        return FastOp::Bail;
    };
    switch (assign) {
        // Copy4 says only that four bytes are moved, so the same case covers S32, U32 and Single.
        // The Calc handler chosen for the destination tells which of them it is, and the joined
        // handler then copies in that type.
        case FastOp::Copy4:
            return pick({{FastOp::Add32, FastOp::CopyAdd32},   {FastOp::Sub32, FastOp::CopySub32},
                         {FastOp::Mul32, FastOp::CopyMul32},   {FastOp::DivS32, FastOp::CopyDivS32},
                         {FastOp::ModS32, FastOp::CopyModS32}, {FastOp::DivU32, FastOp::CopyDivU32},
                         {FastOp::ModU32, FastOp::CopyModU32}, {FastOp::Shl32, FastOp::CopyShl32},
                         {FastOp::Shr32, FastOp::CopyShr32},   {FastOp::And32, FastOp::CopyAnd32},
                         {FastOp::Or32, FastOp::CopyOr32},     {FastOp::Xor32, FastOp::CopyXor32},
                         {FastOp::AddF32, FastOp::CopyAddF32}, {FastOp::SubF32, FastOp::CopySubF32},
                         {FastOp::MulF32, FastOp::CopyMulF32}, {FastOp::DivF32, FastOp::CopyDivF32},
                         {FastOp::AddF32S32, FastOp::CopyAddF32S32}, {FastOp::SubF32S32, FastOp::CopySubF32S32},
                         {FastOp::MulF32S32, FastOp::CopyMulF32S32}, {FastOp::DivF32S32, FastOp::CopyDivF32S32}});
        // Eight bytes cover both Double and S64 destinations, again told apart by the Calc
        // handler.
        case FastOp::Copy8:
            return pick({{FastOp::AddF64, FastOp::CopyAddF64},       {FastOp::SubF64, FastOp::CopySubF64},
                         {FastOp::MulF64, FastOp::CopyMulF64},       {FastOp::DivF64, FastOp::CopyDivF64},
                         {FastOp::AddF64S32, FastOp::CopyAddF64S32}, {FastOp::SubF64S32, FastOp::CopySubF64S32},
                         {FastOp::MulF64S32, FastOp::CopyMulF64S32}, {FastOp::DivF64S32, FastOp::CopyDivF64S32},
                         {FastOp::AddF64F32, FastOp::CopyAddF64F32}, {FastOp::SubF64F32, FastOp::CopySubF64F32},
                         {FastOp::MulF64F32, FastOp::CopyMulF64F32}, {FastOp::DivF64F32, FastOp::CopyDivF64F32},
                         {FastOp::Add64, FastOp::CopyAdd64},         {FastOp::Sub64, FastOp::CopySub64},
                         {FastOp::Mul64, FastOp::CopyMul64}});
        // The destination is a Double by now, so just the pairs with a Double source are joined. A
        // Double set from an S32 and then combined with another S32 runs as two instructions.
        case FastOp::DoubleFromS32:
            return pick({{FastOp::AddF64, FastOp::FromS32AddF64},
                         {FastOp::SubF64, FastOp::FromS32SubF64},
                         {FastOp::MulF64, FastOp::FromS32MulF64},
                         {FastOp::DivF64, FastOp::FromS32DivF64}});
        default:
            return FastOp::Bail;
    }
}

// A Leave entry is no instruction, so its opcode field must not be believed; op is tested for that
// reason.
bool isCondJump(const FastInstr& in) {
    auto op = static_cast<Opcode>(in.opcode);
    return in.op != FastOp::Leave && (op == Opcode::CondGoto || op == Opcode::CondNotGoto);
}

// Chooses between the comparison alone, the comparison joined with the conditional jump after it,
// and the whole loop end as ForStep. Joining changes only this entry: the instructions behind it
// keep their own entries and handlers, so a jump that lands on one of them still runs it alone.
FastOp selectCompareInstr(const FastInstr& in, const FastCode& fast) {
    const OperandPlan &dest = in.plans[0], &left = in.plans[1];
    // The typed handlers store one byte, 0 or 1, so the destination must be a one-byte ordinal. A
    // wider destination would keep stale upper bytes. Operators after Equal are not orderings that
    // a mask can answer and stay with the untyped Compare.
    if (in.param > static_cast<uint8_t>(CompareOp::Equal) || dest.type->realSize != 1 ||
        !isOrdinal32(dest.type->baseType)) {
        return FastOp::Compare;
    }
    FastOp op = selectCompare(left.type, in.plans[2].type);
    // Looking one entry ahead stays inside instrs, because the decoded instructions are followed
    // by at least one Leave entry.
    if (op == FastOp::Compare) return op;
    // The conditional jump after it reads the destination itself; joined, the two read it once.
    const FastInstr& cond = (&in)[1];
    // Equal operand code is not enough to join. The Compare follows a Pointer in its destination
    // while the conditional jump looks at the cell itself, so the same code could name two
    // different cells. With a Fixed or Cell base both mean the same byte.
    bool destPlain = dest.base == PlanBase::Fixed || dest.base == PlanBase::Cell;
    if (!destPlain || !isCondJump(cond) || !fast.code(cond, 0).sameAs(fast.code(in, 0))) return op;
    // for I := A to B: compare I = B, jump out when equal, step I, jump back.
    const FastInstr &step = (&in)[2], &back = (&in)[3];
    // The conditional jump is a real instruction by now, so the entry after it exists, if only as
    // a Leave. The fourth entry is read further down only after the third has proved to be no
    // Leave, so the order of the tests matters.
    auto stepOp = static_cast<Opcode>(step.opcode);
    // The flag must jump out when it is true, the step must act on the very operand compared on
    // the left, and a Goto must follow. Inc gives an upward loop and Dec a downward one; ForStep
    // reads which from the opcode of the step.
    if (op == FastOp::CmpS32 && in.param == static_cast<uint8_t>(CompareOp::Equal) && cond.whenTrue &&
        step.op != FastOp::Leave && (stepOp == Opcode::Inc || stepOp == Opcode::Dec) &&
        fast.code(step, 0).sameAs(fast.code(in, 1)) && back.op != FastOp::Leave &&
        back.opcode == static_cast<uint8_t>(Opcode::Goto)) {
        return FastOp::ForStep;
    }
    return withJump(op);
}

// S32 and U32 share NegS32 and NotS32, which work on the bits. The default case means IntNot, the
// one opcode left of the three that select passes in.
FastOp selectUnary(Opcode opcode, const TPSTypeRec* t) {
    BaseType b = t->baseType;
    switch (opcode) {
        case Opcode::Neg:
            if (isWord(b)) return FastOp::NegS32;
            if (b == BaseType::Single) return FastOp::NegF32;
            if (b == BaseType::Double) return FastOp::NegF64;
            return FastOp::Unary;
        case Opcode::BoolNot:
            return b == BaseType::U8 || b == BaseType::S8 ? FastOp::NotU8 : FastOp::Unary;
        default:
            return isWord(b) ? FastOp::NotS32 : FastOp::Unary;
    }
}

// The handler for the instruction with its planned operand types.
FastOp select(const FastInstr& in, const FastCode& fast) {
    // One operand with a General plan is enough to give up the typed handlers, because they reach
    // each operand through its plan.
    for (int i = 0; i < in.operands; ++i) {
        if (in.plans[static_cast<std::size_t>(i)].base == PlanBase::General) return untyped(in.opcode);
    }
    const TPSTypeRec* a = in.plans[0].type;
    // For an instruction with a single operand this type is not meaningful, and the cases for such
    // instructions do not use it.
    const TPSTypeRec* b = in.plans[1].type;
    auto opcode = static_cast<Opcode>(in.opcode);
    switch (opcode) {
        case Opcode::Assign:
            return selectAssign(a, b);
        // The operator byte comes from the code and may hold any value. It is checked before the
        // cast so that it cannot index past the tables in selectCalc; an unknown operator goes to
        // calc, which decides about it.
        case Opcode::Calc:
            return in.param <= static_cast<uint8_t>(CalcOp::Xor) ? selectCalc(static_cast<CalcOp>(in.param), a, b)
                                                                 : FastOp::Calc;
        case Opcode::Compare:
            return selectCompareInstr(in, fast);
        case Opcode::CondGoto:
        case Opcode::CondNotGoto:
            return a->baseType == BaseType::U8 ? FastOp::CondU8 : FastOp::Cond;
        // A value that needs no finalising can be pushed as bytes. Strings have their own handler,
        // and other types that need finalising use the general push.
        case Opcode::Push:
            if (!a->needsFinalise) return FastOp::PushPlain;
            return a->baseType == BaseType::String ? FastOp::PushString : FastOp::Push;
        case Opcode::PushVar:
            return FastOp::PushAddress;
        case Opcode::SetPtr:
            return a->baseType == BaseType::Pointer ? FastOp::PointTo : FastOp::SetPtr;
        case Opcode::Inc:
            return isWord(a->baseType) ? FastOp::Inc32 : FastOp::Step;
        case Opcode::Dec:
            return isWord(a->baseType) ? FastOp::Dec32 : FastOp::Step;
        case Opcode::BoolNot:
        case Opcode::Neg:
        case Opcode::IntNot:
            return selectUnary(opcode, a);
        default:
            return untyped(in.opcode);
    }
}

}  // namespace

// Resolves each operand as it stands now, which also fills in its plan, and then chooses the
// handler. On failure op is still Prepare: the caller bails, the byte interpreter runs the
// instruction this once, and the next visit tries to prepare it again. Failing here does not count
// towards the limit in replan.
bool Interpreter::prepare(FastInstr& in, const FastCode& fast) {
    for (int i = 0; i < in.operands; ++i) {
        const OperandCode& code = fast.code(in, i);
        if (code.kind == OperandKind::Const) continue;  // planned when decoded
        OperandValue value;
        if (resolveOperand(x_, code, follows(in), value, &in.plans[static_cast<std::size_t>(i)]) !=
            ErrorCode::NoError) {
            return false;
        }
    }
    // The typed comparisons look at this mask and never at the operator, so it has to be set
    // before one of them is chosen. For Equal it accepts just the equal ordering.
    if (in.opcode == static_cast<uint8_t>(Opcode::Compare)) in.mask = compareMask(static_cast<CompareOp>(in.param));
    in.op = select(in, fast);
    // The join has to come after select, because joinCalc decides by the handler just stored in
    // op.
    if (in.opcode == static_cast<uint8_t>(Opcode::Assign)) joinCalc(in, fast);
    return true;
}

// T := A; T := T op B, the compiler's T := A op B, runs as one handler.
void Interpreter::joinCalc(FastInstr& in, const FastCode& fast) {
    // The next entry always exists, as the instructions end with a Leave. X := Y followed by X :=
    // X + 1 on S32 values gives Copy4 here and Add32 there, which join to CopyAdd32; the Calc
    // keeps Add32 in its own entry, and the joined handler checks that on each run.
    FastInstr& next = (&in)[1];
    if (next.op == FastOp::Leave || next.opcode != static_cast<uint8_t>(Opcode::Calc) ||
        !fast.code(next, 0).sameAs(fast.code(in, 0))) {
        return;
    }
    // The Calc is prepared ahead of its first run to learn its handler. If its operands cannot be
    // resolved yet, the Assign keeps its own handler and the Calc is prepared when it is reached.
    if (next.op == FastOp::Prepare && !prepare(next, fast)) return;
    if (FastOp both = joined(in.op, next.op); both != FastOp::Bail) in.op = both;
}

void Interpreter::replan(FastInstr& in) {
    // The count goes up before the test. With a limit of 8, the first seven failures prepare the
    // instruction again, and the eighth gives it the untyped handler, which never comes back here.
    // This also ends the cycle of Prepare, typed handler and failed check for an operand whose
    // type keeps changing.
    in.op = ++in.replans < kMaxReplans ? FastOp::Prepare : untyped(in.opcode);
}

// The lookup of the untyped handlers. It tries the plan first and, when that does not hold,
// resolves the operand from the code without changing the plan. False means the operand cannot be
// resolved; the handlers then bail, and the byte interpreter meets the same condition and deals
// with it.
bool Interpreter::find(const FastInstr& in, int operand, bool follow, OperandValue& out) const {
    const OperandPlan& plan = in.plans[static_cast<std::size_t>(operand)];
    if (uint8_t* data = nullptr; locate(Frame::of(x_.stack_, x_.stackBase_), plan, data)) {
        out = {data, plan.type};
        return true;
    }
    return resolveOperand(x_, fast_->code(in, operand), follow, out) == ErrorCode::NoError;
}

// Runs the hook with the position written back, so that the hook sees where the script stands. The
// result is true only if the chain may go on with what it holds in locals: still running, in the
// same procedure, at the same position and with the same hook. Otherwise the chain ends and the
// state has to be read afresh.
bool Interpreter::pollHook(uint32_t position) {
    const TPSInternalProcRec* proc = x_.currentProc_;
    x_.position_ = position;
    x_.hook_(x_, x_.hookData_);
    return x_.status_ == TPSStatus::Running && x_.currentProc_ == proc && x_.position_ == position &&
           x_.hookSerial_ == hookSerial_;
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
Interpreter::chain(const FastInstr* first, bool hookApplies) {
#define KX_FAST_LABEL(name) &&op_##name,
    // The labels and the FastOp values come from the same list, so an op is its own index into
    // this table. A name added to KX_FAST_OPS needs a label of that name in this function, or it
    // does not compile.
    static void* const kLabels[] = {KX_FAST_OPS(KX_FAST_LABEL)};
#undef KX_FAST_LABEL
    // Locals, not members: the stores of values through byte pointers could alias any member.
    TPSExec& x = x_;
    // The entries are not const in practice: prepare and replan rewrite op, plans and counters in
    // place through this pointer.
    FastInstr* in = const_cast<FastInstr*>(first);
    fast_ = x.currentProc_->fastCode.get();
    // Remembered so that pollHook and the call of a native can tell whether the hook was changed
    // meanwhile. The poll pointer below is chosen once per chain, so a changed hook has to end the
    // chain.
    hookSerial_ = x.hookSerial_;
    // The pointer is never null, so a safe point costs one load and one branch, with or without a
    // hook.
    const std::atomic<bool>* poll = hookApplies && x.hook_ && x.hookDue_ ? x.hookDue_ : &kNeverDue;
    TPSStack& stack = x.stack_;
    // The current activation's cells, read again after everything that may push or pop.
    Frame frame = Frame::of(stack, x.stackBase_);

// Dispatching does not advance. After in has been set to a jump target, or op has been rewritten
// in place, this runs the entry that in points to; KX_NEXT is the form that steps on.
#define KX_DISPATCH() goto* kLabels[static_cast<uint8_t>(in->op)]
#define KX_REFRESH() frame = Frame::of(stack, x.stackBase_)
#define KX_NEXT()     \
    do {              \
        ++in;         \
        KX_DISPATCH(); \
    } while (false)
// A safe point before the instruction at `position`: the polling hook runs when due.
#define KX_SAFE_POINT(position)                                      \
    if (poll->load(std::memory_order_relaxed)) {                     \
        if (!pollHook(position)) return ChainEnd::HookCalled;        \
        KX_REFRESH();                                                \
    }
// The jump entry is kept in from_ because the argument is usually in itself, which the next line
// overwrites. Only backward jumps are safe points: a loop has to take one on each round, so it
// cannot escape the hook. The position given is that of the target, since the jump has been made
// by then.
#define KX_TAKE_JUMP(jumpInstr)                            \
    do {                                                   \
        const FastInstr* from_ = (jumpInstr);              \
        in = const_cast<FastInstr*>(from_->jump);          \
        if (from_->backward) KX_SAFE_POINT(in->start);     \
        KX_DISPATCH();                                     \
    } while (false)
// The byte interpreter repeats the whole instruction from its first byte. A handler must therefore
// bail before it has done anything that the repeat would do a second time, or first move in to the
// instruction that is still to be done, as the joined handlers and Pop do.
#define KX_BAIL()                  \
    do {                           \
        x.position_ = in->start;  \
        return ChainEnd::Bail;     \
    } while (false)
#define KX_FIND(n, var)                                      \
    OperandValue var;                                        \
    if (!find(*in, n, follows(*in), var)) KX_BAIL()
// Typed handlers: their operands by plan, or prepared again when a check fails.
#define KX_LOCATE(n, var) \
    uint8_t* var;         \
    if (!locate(frame, in->plans[n], var)) goto replan
// The operands get the names a, b and c in operand order, and the handler bodies rely on these
// names. They are located before the body stores anything, so a failed check can start the
// instruction over.
#define KX_OPERANDS1 KX_LOCATE(0, a)
#define KX_OPERANDS2 \
    KX_LOCATE(0, a); \
    KX_LOCATE(1, b)
#define KX_OPERANDS3 \
    KX_LOCATE(0, a); \
    KX_LOCATE(1, b); \
    KX_LOCATE(2, c)
// The joined form checks that the Calc still has the handler it was joined with; a Calc that
// fails leaves the copy done and goes to the byte interpreter itself.
#define KX_JOINED_OPERANDS(single)                              \
    if (in[1].op != FastOp::single) goto replan;                \
    KX_OPERANDS2;                                               \
    uint8_t* c;                                                 \
    if (!locate(frame, in[1].plans[1], c)) goto replan
// Defines the plain handler and its Copy form. In the Copy form the right value is loaded after
// the copy is stored, as in the two separate instructions: T := 3 and T := T + T gives 6, whatever
// T held before. If integerOp refuses, the copy stands, so in moves on to the Calc before bailing
// and only that is repeated.
#define KX_INTEGER(name, U, kOp, isSigned)                                         \
    op_##name : {                                                                  \
        KX_OPERANDS2;                                                              \
        U r;                                                                       \
        if (!integerOp<kOp>(load<U>(a), load<U>(b), isSigned, r)) KX_BAIL();       \
        store<U>(a, r);                                                            \
        KX_NEXT();                                                                 \
    }                                                                              \
    op_Copy##name : {                                                              \
        KX_JOINED_OPERANDS(name);                                                  \
        store<U>(a, load<U>(b));                                                   \
        U r;                                                                       \
        if (!integerOp<kOp>(load<U>(a), load<U>(c), isSigned, r)) {                \
            ++in;                                                                  \
            KX_BAIL();                                                             \
        }                                                                          \
        store<U>(a, r);                                                            \
        in += 2;                                                                   \
        KX_DISPATCH();                                                             \
    }
// Computes in 32 bits and keeps the low byte: 250 + 10 is 260, hex 104, and stores 4; 3 - 5 stores
// 254, which an S8 reads as -2. What integerOp returns is ignored, so an operator that can fail,
// such as a division, must not be defined with this.
#define KX_BYTE(name, kOp)                                                                 \
    op_##name : {                                                                          \
        KX_OPERANDS2;                                                                      \
        uint32_t r;                                                                        \
        integerOp<kOp>(uint32_t{load<uint8_t>(a)}, uint32_t{load<uint8_t>(b)}, false, r);  \
        store<uint8_t>(a, static_cast<uint8_t>(r));                                        \
        KX_NEXT();                                                                         \
    }
// The source is converted to the destination's type before the operation. An S32 read as a float
// is rounded beyond 24 bits, so 16777217 counts as 16777216, while a double holds any S32 exactly.
// There is no failure path, so these handlers never bail.
#define KX_REAL(name, R, S, kOp)                                                   \
    op_##name : {                                                                  \
        KX_OPERANDS2;                                                              \
        store<R>(a, realOp<kOp>(load<R>(a), static_cast<R>(load<S>(b))));          \
        KX_NEXT();                                                                 \
    }                                                                              \
    op_Copy##name : {                                                              \
        KX_JOINED_OPERANDS(name);                                                  \
        store<R>(a, load<R>(b));                                                   \
        store<R>(a, realOp<kOp>(load<R>(a), static_cast<R>(load<S>(c))));          \
        in += 2;                                                                   \
        KX_DISPATCH();                                                             \
    }
// T := I (a Double from an S32), then T := T op B.
#define KX_FROM_S32(name, kOp)                                                     \
    op_FromS32##name : {                                                           \
        KX_JOINED_OPERANDS(name);                                                  \
        store<double>(a, load<int32_t>(b));                                        \
        store<double>(a, realOp<kOp>(load<double>(a), load<double>(c)));           \
        in += 2;                                                                   \
        KX_DISPATCH();                                                             \
    }
// Extended cells are read and written through their own helpers, not as a long double in memory.
// There is no Copy form, which agrees with joined: a Copy10 before one of these stays a separate
// instruction.
#define KX_EXTENDED(name, kOp)                                                     \
    op_##name : {                                                                  \
        KX_OPERANDS2;                                                              \
        storeExtended(a, realOp<kOp>(loadExtended(a), loadExtended(b)));           \
        KX_NEXT();                                                                 \
    }
// The length is a constant in each use, so the memcpy can become a plain load and store.
#define KX_COPY(name, size)                 \
    op_##name : {                           \
        KX_OPERANDS2;                       \
        std::memcpy(a, b, size);            \
        KX_NEXT();                          \
    }
// The typed comparisons: the left value read by loadLeft, the right by loadRight, both compared as T.
#define KX_COMPARE(name, T, loadLeft, loadRight)                                                        \
    op_##name : {                                                                                       \
        KX_OPERANDS3;                                                                                   \
        uint8_t order = orderBit<T>(static_cast<T>(loadLeft(b)), static_cast<T>(loadRight(c)));         \
        store<uint8_t>(a, holds(in->mask, order) ? 1 : 0);                                              \
        KX_NEXT();                                                                                      \
    }                                                                                                   \
    op_##name##Jump : {                                                                                 \
        KX_OPERANDS3;                                                                                   \
        bool result = holds(in->mask, orderBit<T>(static_cast<T>(loadLeft(b)), static_cast<T>(loadRight(c)))); \
        store<uint8_t>(a, result ? 1 : 0);                                                              \
        ++in;                                                                                           \
        if (result == in->whenTrue) KX_TAKE_JUMP(in);                                                   \
        KX_NEXT();                                                                                      \
    }

    // One try block spans the handlers, so that whatever a value operation, a native or the hook
    // throws passes the catch at the end while in is still known.
    try {
        KX_DISPATCH();

    op_Prepare:
        // On success the same entry is dispatched again and now runs the handler just chosen; in
        // has not moved.
        if (!prepare(*in, *fast_)) KX_BAIL();
        KX_DISPATCH();
    replan:
        // The typed handlers jump here when a check fails, before they have stored anything. The
        // entry then goes through Prepare again or straight to its untyped handler.
        replan(*in);
        KX_DISPATCH();
    op_Bail:
        KX_BAIL();
    op_Leave:
        // Reached where decoding stopped or where a jump leads to bytes that are no instruction.
        // Nothing is wrong yet: the position is set there and the byte interpreter goes on from
        // it.
        x.position_ = in->start;
        return ChainEnd::Continue;
    op_Nop:
        KX_NEXT();

        // ---- flow ----
    op_Jump:
        in = const_cast<FastInstr*>(in->jump);
        KX_DISPATCH();
    op_JumpBack:
        in = const_cast<FastInstr*>(in->jump);
        // The jump has been made already, so the position shown to the hook is that of the target.
        // Forward jumps above need no safe point, as they cannot form a loop by themselves.
        KX_SAFE_POINT(in->start);
        KX_DISPATCH();
    op_FlagJump:
        if (x.jumpFlag_) KX_TAKE_JUMP(in);
        KX_NEXT();
    op_Cond : {
        KX_FIND(0, v);
        // A condition of a type without an ordinal value is not judged here but left to the byte
        // interpreter.
        if (!isOrdinal32(v.type->baseType)) KX_BAIL();
        if ((ordinalIndex(v.data, v.type->baseType) != 0) == in->whenTrue) KX_TAKE_JUMP(in);
        KX_NEXT();
    }
    op_CondU8 : {
        KX_OPERANDS1;
        if ((load<uint8_t>(a) != 0) == in->whenTrue) KX_TAKE_JUMP(in);
        KX_NEXT();
    }
    op_SetFlag : {
        KX_FIND(0, v);
        if (!isOrdinal32(v.type->baseType)) KX_BAIL();
        // The operand as a truth value, inverted when the parameter is not 0. A value of 5 with
        // parameter 0 sets the flag; with parameter 1 it clears it. FlagJump tests the flag later.
        x.jumpFlag_ = (ordinalIndex(v.data, v.type->baseType) != 0) != (in->param != 0);
        KX_NEXT();
    }
    op_ForStep : {
        KX_OPERANDS3;  // the flag, the control variable, the bound
        int32_t i = load<int32_t>(b);
        if (i == load<int32_t>(c)) {
            store<uint8_t>(a, 1);
            // The jumps are those of the instructions joined here: the conditional jump is one
            // entry on and the Goto three. They are taken from those entries, so their own targets
            // and backward marks apply.
            KX_TAKE_JUMP(in + 1);
        }
        store<uint8_t>(a, 0);
        bool up = in[2].opcode == static_cast<uint8_t>(Opcode::Inc);
        store<uint32_t>(b, stepBits(static_cast<uint32_t>(i), up));
        KX_TAKE_JUMP(in + 3);
    }

        // ---- stack ----
    op_PushType:
        x.position_ = in->next;  // a push may raise OutOfMemory
        stack.push(in->type);
        KX_REFRESH();
        KX_NEXT();
    op_Push : {
        // A value of any type. The position is moved on before the push, because it may raise, and
        // set back to the start if the push reports an error and the handler bails.
        KX_FIND(0, v);
        x.position_ = in->next;
        if (push(v) != ErrorCode::NoError) KX_BAIL();
        KX_REFRESH();
        KX_NEXT();
    }
    op_PushPlain : {
        KX_OPERANDS1;
        x.position_ = in->next;
        const TPSTypeRec* type = in->plans[0].type;
        TPSCell* cell = stack.push(type);
        // The cell was pushed with the operand's own type, so source and destination have the same
        // size and layout.
        copyPlain(cell->data(), a, type->realSize);
        KX_REFRESH();
        KX_NEXT();
    }
    op_PushString : {
        KX_OPERANDS1;
        x.position_ = in->next;
        TPSCell* cell = stack.push(in->plans[0].type);
        // A string goes through stringCopy and not through the raw copy, since its type needs
        // finalising.
        stringCopy(cell->data(), a);
        KX_REFRESH();
        KX_NEXT();
    }
    op_PushVar : {
        KX_FIND(0, v);
        x.position_ = in->next;
        pushVar(v);
        KX_REFRESH();
        KX_NEXT();
    }
    op_PushAddress : {
        KX_OPERANDS1;
        x.position_ = in->next;
        void* target = a;
        const TPSTypeRec* type = in->plans[0].type;
        // A Pointer operand is not pointed to in its turn: its target and type are passed on, so a
        // reference handed through several calls keeps naming the variable it began with. A null
        // pointer gives a null target with a null type.
        if (type->baseType == BaseType::Pointer) {
            target = pointerTarget(a);
            type = target ? pointerType(a) : nullptr;
        }
        setPointerRaw(stack.push(x.pointerTypeRec())->data(), target, type, false);
        KX_REFRESH();
        KX_NEXT();
    }
    op_Pop:
        // The Pops in a row, one after the other; one that cannot pop is the byte interpreter's.
        for (uint32_t pops = in->target; pops > 0; --pops, ++in) {
            // An empty stack or a return cell stops the run. The Pops before it are done and in
            // stands on the one that cannot, so the byte interpreter repeats just that one. Each
            // Pop counts the run from itself on, so with three in a row a jump to the second pops
            // two.
            TPSCell* top = stack.top();
            if (!top || isReturnCell(top)) KX_BAIL();
            stack.pop();
        }
        KX_REFRESH();
        // The loop has already moved in past the last Pop, so this dispatches without stepping on.
        KX_DISPATCH();
    op_SetPtr : {
        KX_FIND(0, dest);
        KX_FIND(1, source);
        if (setPtr(dest, source, false) != ErrorCode::NoError) KX_BAIL();
        KX_NEXT();
    }
    op_PointTo : {
        KX_OPERANDS2;
        if (pointerOwns(a)) goto op_SetPtr;  // what it owns goes first
        void* target = b;
        const TPSTypeRec* type = in->plans[1].type;
        // As in PushAddress, a Pointer on the right hands over what it points to, not its own
        // address. When that is null, the destination gets a null type too, so no type is kept
        // without a target.
        if (type->baseType == BaseType::Pointer) {
            target = pointerTarget(b);
            type = pointerType(b);
        }
        setPointerRaw(a, target, target ? type : nullptr, false);
        KX_NEXT();
    }

        // ---- calls and returns ----
    op_Call : {
        x.position_ = in->next;
        TPSProcRec* proc = x.procs_[in->target].get();
        if (proc->isExternal) {
            // Kept to see afterwards whether the native left the script where it was. The pointer
            // in belongs to this procedure's code and is good only while procedure and position
            // are unchanged; otherwise the chain ends and the new state is picked up outside it.
            const TPSInternalProcRec* caller = x.currentProc_;
            callNative(static_cast<TPSExternalProcRec&>(*proc));
            // The native may have recorded an error, paused, run a nested script or changed the hook.
            if (x.status_ != TPSStatus::Running || x.currentProc_ != caller || x.position_ != in->next ||
                x.hookSerial_ != hookSerial_) {
                return ChainEnd::SafePoint;
            }
            KX_REFRESH();
            KX_SAFE_POINT(in->next);
            KX_NEXT();
        }
        // The position already stands behind the call, where the caller is to go on when the
        // procedure returns.
        enter(static_cast<const TPSInternalProcRec*>(proc));
        goto entered;
    }
    op_CallVar : {
        KX_FIND(0, v);
        if (v.type->baseType != BaseType::ProcPtr) KX_BAIL();
        // The number is judged before the position is written or anything is entered, so each
        // refusal below can still bail and have the whole call repeated.
        uint32_t procNo = load<uint32_t>(byteAt(v.data, kProcPtrNumberOffset));
        // A native method reached through the value is the byte interpreter's.
        if ((procNo == 0 && loadPointer(byteAt(v.data, kProcPtrCodeOffset))) || procNo >= x.procs_.size() ||
            procNo == x.mainProc_ || x.procs_[procNo]->isExternal) {
            KX_BAIL();
        }
        x.position_ = in->next;
        enter(static_cast<const TPSInternalProcRec*>(x.procs_[procNo].get()));
        goto entered;
    }
    entered:
        // The callee is current at position 0.
        fast_ = x.currentProc_->fastCode.get();
        in = fast_->at[0];
        // The callee has been entered, so there is no instruction to give back with a bail. The
        // state is complete as it stands, and ending at a safe point lets the byte interpreter
        // begin the procedure.
        if (!in) return ChainEnd::SafePoint;
        KX_REFRESH();
        // A safe point on entry as well, so that deep recursion without any loop still reaches the
        // hook.
        KX_SAFE_POINT(0);
        KX_DISPATCH();
    op_Ret : {
        // Only a plain return here: finally blocks to run, the outermost procedure and a
        // procedure the host called are the byte interpreter's.
        if (!x.frames_.empty() && frameOfActivation(x.frames_.back())) KX_BAIL();
        TPSCell* cell = x.stackBase_ == kNone ? nullptr : stack.item(x.stackBase_);
        // Each of these tests comes before anything is changed, so the byte interpreter finds the
        // activation whole and can do the full return.
        if (!cell || !isReturnCell(cell) || !loadPointer(cell->data())) KX_BAIL();
        x.position_ = in->next;
        const TPSInternalProcRec* caller = leave(cell);
        // By now leave has put the caller's return position here, in place of the one written two
        // lines earlier. The caller's decoded code is then entered at that byte offset.
        uint32_t position = x.position_;
        x.setCurrentProc(caller);
        fast_ = caller->fastCode.get();
        in = position < fast_->at.size() ? fast_->at[position] : nullptr;
        // The return position may lie at the end of the caller's code or in bytes that were not
        // decoded. The return itself is done, so the chain ends at a safe point and does not bail.
        if (!in) return ChainEnd::SafePoint;
        KX_REFRESH();
        KX_SAFE_POINT(position);
        KX_DISPATCH();
    }

        // ---- Assign ----
    op_Assign : {
        KX_FIND(0, dest);
        KX_FIND(1, source);
        x.position_ = in->next;
        if (assign(dest, source) != ErrorCode::NoError) KX_BAIL();
        KX_NEXT();
    }
        KX_COPY(Copy1, 1)
        KX_COPY(Copy2, 2)
        KX_COPY(Copy4, 4)
        KX_COPY(Copy8, 8)
        KX_COPY(Copy10, 10)
    op_CopyBlock : {
        KX_OPERANDS2;
        // memmove, because source and destination may overlap, for example when a record is
        // assigned to itself.
        std::memmove(a, b, in->plans[0].type->realSize);
        KX_NEXT();
    }
    op_CopyString : {
        KX_OPERANDS2;
        stringCopy(a, b);
        KX_NEXT();
    }
    op_DoubleFromS32 : {
        KX_OPERANDS2;
        store<double>(a, load<int32_t>(b));
        KX_NEXT();
    }
    op_IntegerFromInteger : {
        KX_OPERANDS2;
        int64_t value = 0;
        // Widens by the source's signedness and then keeps as many low bytes as the destination
        // has. An S32 of -1 fills an S64 with -1, and an S32 of 300, hex 12C, leaves 44 in a U8.
        widenInteger(b, in->plans[1].type->baseType, value);
        std::memcpy(a, &value, in->plans[0].type->realSize);  // the low bytes: the machine is little-endian
        KX_NEXT();
    }

        // ---- Calc ----
    op_Calc : {
        KX_FIND(0, dest);
        KX_FIND(1, source);
        x.position_ = in->next;
        if (calc(x_, dest.data, dest.type, source.data, source.type, in->param) != ErrorCode::NoError) KX_BAIL();
        KX_NEXT();
    }
        // For words, just DivS32 and ModS32 are told that the values are signed. The low 32 bits
        // of a sum, difference or product are the same either way, so S32 and U32 share those
        // handlers, and unsigned arithmetic wraps where signed overflow would be undefined.
        KX_INTEGER(Add32, uint32_t, CalcOp::Add, false)
        KX_INTEGER(Sub32, uint32_t, CalcOp::Subtract, false)
        KX_INTEGER(Mul32, uint32_t, CalcOp::Multiply, false)
        KX_INTEGER(DivS32, uint32_t, CalcOp::Divide, true)
        KX_INTEGER(ModS32, uint32_t, CalcOp::Modulo, true)
        KX_INTEGER(DivU32, uint32_t, CalcOp::Divide, false)
        KX_INTEGER(ModU32, uint32_t, CalcOp::Modulo, false)
        KX_INTEGER(Shl32, uint32_t, CalcOp::Shl, false)
        KX_INTEGER(Shr32, uint32_t, CalcOp::Shr, false)
        KX_INTEGER(And32, uint32_t, CalcOp::And, false)
        KX_INTEGER(Or32, uint32_t, CalcOp::Or, false)
        KX_INTEGER(Xor32, uint32_t, CalcOp::Xor, false)
        KX_INTEGER(Add64, uint64_t, CalcOp::Add, true)
        KX_INTEGER(Sub64, uint64_t, CalcOp::Subtract, true)
        KX_INTEGER(Mul64, uint64_t, CalcOp::Multiply, true)
        KX_BYTE(Add8, CalcOp::Add)
        KX_BYTE(Sub8, CalcOp::Subtract)
        KX_BYTE(And8, CalcOp::And)
        KX_BYTE(Or8, CalcOp::Or)
        KX_BYTE(Xor8, CalcOp::Xor)
        KX_REAL(AddF32, float, float, CalcOp::Add)
        KX_REAL(SubF32, float, float, CalcOp::Subtract)
        KX_REAL(MulF32, float, float, CalcOp::Multiply)
        KX_REAL(DivF32, float, float, CalcOp::Divide)
        KX_REAL(AddF64, double, double, CalcOp::Add)
        KX_REAL(SubF64, double, double, CalcOp::Subtract)
        KX_REAL(MulF64, double, double, CalcOp::Multiply)
        KX_REAL(DivF64, double, double, CalcOp::Divide)
        KX_REAL(AddF64F32, double, float, CalcOp::Add)
        KX_REAL(SubF64F32, double, float, CalcOp::Subtract)
        KX_REAL(MulF64F32, double, float, CalcOp::Multiply)
        KX_REAL(DivF64F32, double, float, CalcOp::Divide)
        KX_REAL(AddF32S32, float, int32_t, CalcOp::Add)
        KX_REAL(SubF32S32, float, int32_t, CalcOp::Subtract)
        KX_REAL(MulF32S32, float, int32_t, CalcOp::Multiply)
        KX_REAL(DivF32S32, float, int32_t, CalcOp::Divide)
        KX_FROM_S32(AddF64, CalcOp::Add)
        KX_FROM_S32(SubF64, CalcOp::Subtract)
        KX_FROM_S32(MulF64, CalcOp::Multiply)
        KX_FROM_S32(DivF64, CalcOp::Divide)
        KX_REAL(AddF64S32, double, int32_t, CalcOp::Add)
        KX_REAL(SubF64S32, double, int32_t, CalcOp::Subtract)
        KX_REAL(MulF64S32, double, int32_t, CalcOp::Multiply)
        KX_REAL(DivF64S32, double, int32_t, CalcOp::Divide)
        KX_EXTENDED(AddF80, CalcOp::Add)
        KX_EXTENDED(SubF80, CalcOp::Subtract)
        KX_EXTENDED(MulF80, CalcOp::Multiply)
        KX_EXTENDED(DivF80, CalcOp::Divide)
    op_AppendString : {
        KX_OPERANDS2;
        // Happens for S := S + S: the view of b would look into the very text that the append is
        // changing.
        if (a == b) goto op_Calc;  // the untyped form copies the text first
        x.position_ = in->next;
        stringAppend(a, stringView(b));
        KX_NEXT();
    }
    op_AppendChar : {
        KX_OPERANDS2;
        x.position_ = in->next;
        // The character is copied to a local and given with its length, so a character of value 0
        // is appended like any other.
        char ch = static_cast<char>(load<uint8_t>(b));
        stringAppend(a, std::string_view(&ch, 1));
        KX_NEXT();
    }

        // ---- Compare ----
    op_Compare : {
        KX_FIND(0, dest);
        KX_FIND(1, left);
        KX_FIND(2, right);
        x.position_ = in->next;
        if (compare(x_, dest.data, dest.type, left.data, left.type, right.data, right.type, in->param) !=
            ErrorCode::NoError) {
            KX_BAIL();
        }
        KX_NEXT();
    }
        // T is the type in which both sides are compared, after each is loaded in its own width.
        // CmpS64S32 widens the right side with its sign, so -1 stays -1, and CmpF64S32 turns the
        // S32 into a double, which is exact.
        KX_COMPARE(CmpS32, int32_t, load<int32_t>, load<int32_t>)
        KX_COMPARE(CmpU32, uint32_t, load<uint32_t>, load<uint32_t>)
        KX_COMPARE(CmpU8, uint32_t, load<uint8_t>, load<uint8_t>)
        KX_COMPARE(CmpS64, int64_t, load<int64_t>, load<int64_t>)
        KX_COMPARE(CmpS64S32, int64_t, load<int64_t>, load<int32_t>)
        KX_COMPARE(CmpF32, float, load<float>, load<float>)
        KX_COMPARE(CmpF64, double, load<double>, load<double>)
        KX_COMPARE(CmpF64S32, double, load<double>, load<int32_t>)
        KX_COMPARE(CmpF80, long double, loadExtended, loadExtended)
    op_CmpString : {
        KX_OPERANDS3;
        // The sign of the string comparison is turned into an ordering, so strings use the same
        // masks as numbers. Bytes are compared as unsigned values and no locale is applied: 'Z'
        // (90) comes before 'a' (97), and a text comes before any longer one that it begins.
        uint8_t order = orderBit(stringView(b).compare(stringView(c)) <=> 0);
        store<uint8_t>(a, holds(in->mask, order) ? 1 : 0);
        KX_NEXT();
    }
    op_CmpStringJump : {
        KX_OPERANDS3;
        bool result = holds(in->mask, orderBit(stringView(b).compare(stringView(c)) <=> 0));
        // The flag is stored even though the jump is decided from result, because later code may
        // read the variable.
        store<uint8_t>(a, result ? 1 : 0);
        // Now in is the conditional jump, whose whenTrue and target apply. If the jump is not
        // taken, KX_NEXT steps past it, so it is not tested a second time.
        ++in;
        if (result == in->whenTrue) KX_TAKE_JUMP(in);
        KX_NEXT();
    }

        // ---- Inc, Dec, unary operations ----
    op_Step : {
        KX_FIND(0, v);
        if (step(v.data, v.type, in->opcode == static_cast<uint8_t>(Opcode::Inc)) != ErrorCode::NoError) KX_BAIL();
        KX_NEXT();
    }
    op_Inc32 : {
        KX_OPERANDS1;
        // Signed and unsigned words share this handler because the step is made on unsigned bits,
        // where going past the end of the range is defined.
        store<uint32_t>(a, stepBits(load<uint32_t>(a), true));
        KX_NEXT();
    }
    op_Dec32 : {
        KX_OPERANDS1;
        store<uint32_t>(a, stepBits(load<uint32_t>(a), false));
        KX_NEXT();
    }
    op_Unary : {
        KX_FIND(0, v);
        x.position_ = in->next;
        if (unary(static_cast<Opcode>(in->opcode), v) != ErrorCode::NoError) KX_BAIL();
        KX_NEXT();
    }
    op_NegS32 : {
        KX_OPERANDS1;
        // Worked out on unsigned bits as well, so negating the lowest S32, which has no positive
        // counterpart, is still defined.
        store<uint32_t>(a, negateBits(load<uint32_t>(a)));
        KX_NEXT();
    }
    op_NegF32 : {
        KX_OPERANDS1;
        // The unary minus flips the sign itself, so 0.0 becomes -0.0, which a subtraction from
        // zero would not give.
        store<float>(a, -load<float>(a));
        KX_NEXT();
    }
    op_NegF64 : {
        KX_OPERANDS1;
        store<double>(a, -load<double>(a));
        KX_NEXT();
    }
    op_NotU8 : {
        KX_OPERANDS1;
        // Serves U8 and S8 alike; selectUnary sends a Boolean not on any other type to the untyped
        // Unary.
        store<uint8_t>(a, boolNotBits(load<uint8_t>(a)));
        KX_NEXT();
    }
    op_NotS32 : {
        KX_OPERANDS1;
        store<uint32_t>(a, intNotBits(load<uint32_t>(a)));
        KX_NEXT();
    }
    } catch (...) {
        // The position may already stand behind the instruction, as several handlers write it
        // early, so the entry that was running is recorded before the local is lost. The exception
        // itself goes on unchanged.
        raised_ = in;
        throw;
    }

#undef KX_COMPARE
#undef KX_COPY
#undef KX_EXTENDED
#undef KX_FROM_S32
#undef KX_REAL
#undef KX_JOINED_OPERANDS
#undef KX_BYTE
#undef KX_INTEGER
#undef KX_OPERANDS3
#undef KX_OPERANDS2
#undef KX_OPERANDS1
#undef KX_FIND
#undef KX_LOCATE
#undef KX_BAIL
#undef KX_TAKE_JUMP
#undef KX_SAFE_POINT
#undef KX_NEXT
#undef KX_REFRESH
#undef KX_DISPATCH
}

#pragma GCC diagnostic pop

}  // namespace kx::script
