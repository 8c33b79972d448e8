// The routines the compiler translates itself: ordinal helpers, Inc and Dec, Length and
// SetLength over strings and arrays, SizeOf, Abs and Sqr of any number, Str and Val, Exit,
// Break and Continue.
#include <algorithm>
#include <cmath>

#include "compiler/compilation.h"

namespace kx::compiler {

using script::CalcOp;
using script::CompareOp;

namespace {

// Byte size of a value as the engine lays it out on this machine: the engine's size for plain
// types, computed here for the structured ones.
int64_t sizeOfType(const Type* t) {
    // The tests before the switch win over the base type; a maxLength of 20 gives 21.
    if (t->maxLength > 0) return t->maxLength + 1;  // a short string: length byte and characters
    if (t->kind == TypeKind::Boolean && t->ordinalBase) return script::baseTypeSize(t->base);
    if (t->name == "Comp") return 8;
    switch (t->base) {
        case BaseType::Set:
            // Rounds up to whole bytes: 3 bits give (3 + 7) / 8 = 1 byte, 9 bits give 2.
            return (t->setBits + 7) / 8;
        case BaseType::StaticArray:
            return t->count() * sizeOfType(t->element);
        case BaseType::Record: {
            int64_t n = 0;
            for (const Field& f : t->fields)
                n += sizeOfType(f.type);
            // Field sizes are summed without alignment padding, so fields of 1 and 4 bytes give 5.
            // A record without fields counts as 1 byte.
            return t->fields.empty() ? 1 : n;
        }
        default:
            return script::baseTypeSize(t->base);
    }
}

}  // namespace

// Translates one intrinsic call. A Value of kind None tells the caller that translation failed;
// voidValue stands for a call that yields nothing; otherwise the Value describes the result.
// asStatement says that the call stands as a statement, which needResult rejects for routines that
// exist for their result. A case may index args once argCount has passed.
Value Compilation::intrinsic(int which, const std::vector<const Expr*>& args, SourcePos pos,
                             bool asStatement) {
    // A null argument fails the check without a message of its own; a wrong count is reported.
    // Since callers write argCount before needResult in one condition, a call that fails the first
    // check gets no second message.
    auto argCount = [&](size_t lo, size_t hi, const char* name) {
        if (args.size() < lo || args.size() > hi) {
            error(pos, std::string("wrong number of arguments for ") + name);
            return false;
        }
        for (const Expr* a : args)
            if (!a) return false;
        return true;
    };
    // A None from rvalue is passed on unreported, as it stands for an error already reported.
    // Callers therefore test the kind before they look at the type.
    auto ordinalArg = [&](const Expr* e) {
        Value v = rvalue(e);
        if (v.kind != Value::None && (!v.type || !v.type->isOrdinal())) {
            error(e->pos, "ordinal value expected");
            return Value{};
        }
        return v;
    };
    auto needResult = [&](const char* name) {
        if (asStatement) error(pos, std::string(name) + " has a result that is not used");
        return !asStatement;
    };
    // The constant has type Integer whatever the value, so callers use it for small numbers such
    // as counts, sizes and bounds.
    auto intConst = [&](int64_t v) {
        ConstValue c;
        c.i = v;
        return constValue(c, types_.integer(), pos);
    };
    switch (which) {
        case kWrite:
        case kWriteLn:
            writeCall(args, which == kWriteLn, pos);
            return voidValue();
        case kOrd: {
            if (!argCount(1, 1, "Ord") || !needResult("Ord")) return {};
            Value v = ordinalArg(args[0]);
            if (v.kind == Value::None) return v;
            // A U32 can exceed 2147483647, the largest 32-bit Integer, so it widens to Int64 like
            // S64 does; a 64-bit unsigned type keeps its range as QWord. Enumerations, characters
            // and smaller integers become Integer.
            bool wide = v.type->kind == TypeKind::Integer &&
                        (v.type->base == BaseType::S64 || v.type->base == BaseType::U32);
            return toTemp(v, wide ? (v.type->unsigned64 ? types_.qword() : types_.int64()) : types_.integer());
        }
        case kChr: {
            if (!argCount(1, 1, "Chr") || !needResult("Chr")) return {};
            Value v = ordinalArg(args[0]);
            if (v.kind == Value::None) return v;
            // The conversion happens by copying the ordinal into a Char cell; no range check is
            // emitted here.
            return toTemp(v, types_.char_());
        }
        case kSucc:
        case kPred: {
            if (!argCount(1, 1, "Succ") || !needResult("Succ")) return {};
            Value v = ordinalArg(args[0]);
            if (v.kind == Value::None) return v;
            // The step is done on a copy, so the argument keeps its value. A type with an
            // ordinalBase is computed in that base and the result has the base type, so a value
            // one past the narrower type's end still has a type that can hold it.
            Value tmp = toTemp(v, v.type->ordinalBase ? v.type->ordinalBase : v.type);
            code().calc(which == kSucc ? CalcOp::Add : CalcOp::Subtract, tmp.op,
                        CodeOperand::constant(typeNumber(types_.byte()), uint8_t{1}));
            return tmp;
        }
        case kInc:
        case kDec: {
            if (!argCount(1, 2, "Inc")) return {};
            // designator rather than rvalue: the instruction must change the variable itself, so a
            // property, a constant or a read-only variable is refused below.
            Value target = designator(args[0]);
            if (target.kind == Value::None) return target;
            if (target.kind != Value::Operand || !target.lvalue || target.readOnly || !target.type ||
                !(target.type->isOrdinal())) {
                error(args[0]->pos, "Inc and Dec need an ordinal variable");
                return {};
            }
            // The one-operand inc and dec instructions are used for integers, enumerations and
            // Booleans. Other ordinals, such as Char, go through calc with a constant 1, as does
            // the form with two arguments.
            bool plain = target.type->kind == TypeKind::Integer || target.type->kind == TypeKind::Enum ||
                         target.type->kind == TypeKind::Boolean;
            if (args.size() == 1 && plain) {
                if (which == kInc)
                    code().inc(target.op);
                else
                    code().dec(target.op);
            } else {
                Value n = args.size() == 2 ? rvalue(args[1], types_.integer()) : intConst(1);
                if (n.kind == Value::None) return n;
                // The built-in step of 1 is an Integer and passes this test, so the error branch
                // is reached only with a second argument and args[1] exists there.
                if (!n.type || n.type->kind != TypeKind::Integer) {
                    error(args[1]->pos, "integer expected");
                    return {};
                }
                code().calc(which == kInc ? CalcOp::Add : CalcOp::Subtract, target.op, operandOf(n));
            }
            return voidValue();
        }
        case kLow:
        case kHigh: {
            if (!argCount(1, 1, "Low") || !needResult("Low")) return {};
            // expr is used because the argument may be a type name, as in High(Byte), which rvalue
            // is not asked to handle. The type is taken before a value is read, as the answer
            // mostly depends on it alone.
            Value v = expr(args[0]);
            if (v.kind == Value::None) return v;
            const Type* t = v.type;
            if (v.kind != Value::TypeName) v = read(v);
            if (!t) return {};
            if (t->kind == TypeKind::Set && t->element) {
                ConstValue c;
                // The bounds are cut to what the set can hold: an element type reaching 1000 in a
                // set of 256 bits gives a High of 255, and a negative low gives 0.
                c.i = which == kLow ? std::max<int64_t>(t->element->low, 0)
                                    : std::min<int64_t>(t->element->high, static_cast<int64_t>(t->setBits) - 1);
                const Type* et = t->element->ordinalBase ? t->element->ordinalBase : t->element;
                return constValue(c, et->kind == TypeKind::Integer ? types_.integer() : et, pos);
            }
            if (t->isOrdinal() || t->kind == TypeKind::StaticArray) {
                // For a static array the bounds are those of the index and the result takes the
                // index type, so an array indexed by an enumeration answers with an enumeration
                // value. Integer indexes give an Integer.
                const Type* rt = t->kind == TypeKind::StaticArray ? t->indexType : t;
                ConstValue c;
                c.i = which == kLow ? t->low : t->high;
                if (t->unsigned64 && which == kHigh) {
                    // The largest unsigned 64-bit value does not fit the signed field of the
                    // constant, so it is stored as the same bit pattern and the type tells how to
                    // read it.
                    c.i = -1;  // all 64 bits
                    return constValue(c, t, pos);
                }
                return constValue(c,
                                  rt && rt->kind != TypeKind::Integer ? rt
                                  : t->base == BaseType::S64 || t->base == BaseType::U32 ? types_.int64()
                                                                                         : types_.integer(),
                                  pos);
            }
            if (t->kind == TypeKind::DynArray || t->kind == TypeKind::OpenArray ||
                t->kind == TypeKind::String) {
                // Strings count from 1 and dynamic and open arrays from 0. High of a string is
                // therefore its length, while an array needs length minus 1: four elements give 3,
                // an empty array gives -1.
                if (which == kLow) return intConst(t->kind == TypeKind::String ? 1 : 0);
                if (t->kind == TypeKind::String) return callNamed("LENGTH", {v}, pos);
                Value len = callNamed("GETARRAYLENGTH", {v}, pos);
                if (len.kind == Value::None) return len;
                // The subtraction works in the call's own result cell, so no further temporary is
                // needed.
                code().calc(CalcOp::Subtract, len.op,
                            CodeOperand::constant(typeNumber(types_.byte()), uint8_t{1}));
                return len;
            }
            error(args[0]->pos, "Low and High need an ordinal type, an array or a string");
            return {};
        }
        case kLength: {
            if (!argCount(1, 1, "Length") || !needResult("Length")) return {};
            // The argument is translated even where the answer is a constant, so a static array or
            // a Char is still checked as an expression.
            Value v = rvalue(args[0]);
            if (v.kind == Value::None) return v;
            const Type* t = v.type;
            if (t && t->kind == TypeKind::StaticArray) return intConst(t->count());
            if (t && t->kind == TypeKind::Char) return intConst(1);
            if (t && (t->kind == TypeKind::String || t->kind == TypeKind::PChar))
                return callNamed("LENGTH", {v}, pos);
            if (t && (t->kind == TypeKind::DynArray || t->kind == TypeKind::OpenArray)) {
                // GETARRAYLENGTH is handed a whole variable here, so an array that is an element
                // or a field is first copied into a cell of its own.
                if (!v.isVar) v = toTemp(v, t);
                return callNamed("GETARRAYLENGTH", {v}, pos);
            }
            error(args[0]->pos, "Length needs a string or an array");
            return {};
        }
        case kSetLength: {
            if (!argCount(2, 2, "SetLength")) return {};
            // The target is located before the new length is translated, and both are checked
            // before the call, because the host routine changes the variable in place. A property
            // or a read-only variable ends at the error below.
            Value target = designator(args[0]);
            if (target.kind == Value::None) return target;
            Value n = rvalue(args[1], types_.integer());
            if (n.kind == Value::None) return n;
            if (!n.type || n.type->kind != TypeKind::Integer) {
                error(args[1]->pos, "integer expected");
                return {};
            }
            if (target.kind == Value::Operand && target.lvalue && !target.readOnly && target.type &&
                (target.type->kind == TypeKind::String || target.type->kind == TypeKind::DynArray)) {
                callNamed(target.type->kind == TypeKind::String ? "SETLENGTH" : "SETARRAYLENGTH", {target, n},
                          pos);
                return voidValue();
            }
            error(args[0]->pos, "SetLength needs a string or dynamic array variable");
            return {};
        }
        case kSizeOf: {
            if (!argCount(1, 1, "SizeOf") || !needResult("SizeOf")) return {};
            // Only the type matters, so neither a type name nor a variable is read, and the result
            // is a constant computed during translation.
            Value v = expr(args[0]);
            if (v.kind == Value::None) return v;
            if (!v.type) {
                error(args[0]->pos, "SizeOf needs a type or a variable");
                return {};
            }
            return intConst(sizeOfType(v.type));
        }
        case kOdd: {
            if (!argCount(1, 1, "Odd") || !needResult("Odd")) return {};
            Value v = rvalue(args[0]);
            if (v.kind == Value::None) return v;
            if (!v.type || v.type->kind != TypeKind::Integer) {
                error(args[0]->pos, "integer expected");
                return {};
            }
            // The lowest bit is the same in 32 and 64 bits, so an unsigned 32-bit value may go
            // through Integer; S64 keeps its width. The And then changes this copy and not the
            // argument.
            Value low = toTemp(v, v.type->base == BaseType::S64 ? types_.int64() : types_.integer());
            code().calc(CalcOp::And, low.op, CodeOperand::constant(typeNumber(types_.byte()), uint8_t{1}));
            uint32_t dest = pushTemp(types_.boolean());
            // After the And the cell holds 1 or 0: 7 and 1 gives 1, so Odd is True; 6 gives 0. In
            // two's complement -3 also ends in a 1 bit, so negative numbers need no extra step.
            code().compare(CompareOp::NotEqual, CodeOperand::var(dest), low.op,
                           CodeOperand::constant(typeNumber(types_.byte()), uint8_t{0}));
            Value r;
            r.kind = Value::Operand;
            r.type = types_.boolean();
            r.op = CodeOperand::var(dest);
            r.isVar = r.isTemp = true;
            r.ref = dest;
            return r;
        }
        case kSqr:
        case kAbs: {
            if (!argCount(1, 1, "Abs") || !needResult("Abs")) return {};
            Value v = rvalue(args[0]);
            if (v.kind == Value::None) return v;
            if (!v.type || !v.type->isNumeric()) {
                error(args[0]->pos, "number expected");
                return {};
            }
            // Small integers are widened before the arithmetic: the square of a Byte holding 200
            // is 40000, which needs the Integer cell. S64 and U32 go to Int64, and other numbers
            // keep their type.
            const Type* t =
                v.type->kind == TypeKind::Integer
                    ? (v.type->base == BaseType::S64 || v.type->base == BaseType::U32 ? types_.int64()
                                                                                      : types_.integer())
                    : v.type;
            Value tmp = toTemp(v, t);
            if (which == kSqr) {
                // The copy supplies one factor and the original operand the other, so the argument
                // is left unchanged.
                code().calc(CalcOp::Multiply, tmp.op, operandOf(v));
                return tmp;
            }
            // Abs negates the copy if it is below zero: -5 makes the flag True, so the jump is not
            // taken and neg gives 5; for 5 the jump goes past neg. Both paths meet at done with
            // the result in the same cell.
            uint32_t negative = pushTemp(types_.boolean());
            CodeWriter::Label done = code().newLabel();
            code().compare(CompareOp::Less, CodeOperand::var(negative), tmp.op,
                           CodeOperand::constant(typeNumber(types_.byte()), uint8_t{0}));
            code().condNotGoto(done, CodeOperand::var(negative));
            code().neg(tmp.op);
            code().bind(done);
            return tmp;
        }
        case kFrac:
        case kExp:
        case kLn: {
            if (!argCount(1, 1, "Frac") || !needResult("Frac")) return {};
            Value v = rvalue(args[0], types_.extended());
            if (v.kind == Value::None) return v;
            if (!v.type || !v.type->isNumeric()) {
                error(args[0]->pos, "number expected");
                return {};
            }
            if (which == kExp) return callNamed("EXP", {v}, pos);
            if (which == kLn) return callNamed("LN", {v}, pos);
            // Frac is the number less its whole part, for instance 2.75 - 2 = 0.75. The whole part
            // sits in the call's result cell while a separate Extended copy of the argument is
            // reduced.
            Value whole = callNamed("INT", {v}, pos);
            Value tmp = toTemp(v, types_.extended());
            code().calc(CalcOp::Subtract, tmp.op, whole.op);
            return tmp;
        }
        case kInclude:
        case kExclude: {
            if (!argCount(2, 2, "Include")) return {};
            Value set = designator(args[0]);
            if (set.kind == Value::None) return set;
            if (set.kind != Value::Operand || !set.lvalue || set.readOnly || !set.type ||
                set.type->kind != TypeKind::Set) {
                error(args[0]->pos, "Include and Exclude need a set variable");
                return {};
            }
            // The set's element type is given as the expected type, so the second argument is
            // translated in its light.
            Value element = rvalue(args[1], set.type->element);
            if (element.kind == Value::None) return element;
            if (!element.type || !element.type->isOrdinal()) {
                error(args[1]->pos, "ordinal value expected");
                return {};
            }
            // Adding or subtracting one element changes the set variable in place, which is why it
            // had to be a writable operand.
            changeSetElement(set, element, which == kInclude ? CalcOp::Add : CalcOp::Subtract);
            return voidValue();
        }
        case kFormat:
            // No argCount here: formatCall checks its own two arguments.
            if (!needResult("Format")) return {};
            return formatCall(args, pos);
        case kMin:
        case kMax:
            if (!argCount(2, 2, which == kMin ? "Min" : "Max") || !needResult("Min")) return {};
            return minMax(which == kMax, args, pos);
        case kPower: {
            if (!argCount(2, 2, "Power") || !needResult("Power")) return {};
            // Both operands are translated before either is tested, so mistakes in both are
            // reported in one go.
            Value base = rvalue(args[0], types_.extended());
            Value exponent = rvalue(args[1], types_.extended());
            if (base.kind == Value::None || exponent.kind == Value::None) return {};
            for (const Value* v : {&base, &exponent})
                if (!v->type || !v->type->isNumeric()) {
                    error(pos, "Power needs numbers");
                    return {};
                }
            return callPrelude("__POWER", {base, exponent}, pos);
        }
        case kTrim:
        case kTrimLeft:
        case kTrimRight: {
            if (!argCount(1, 1, "Trim") || !needResult("Trim")) return {};
            Value text = rvalue(args[0], types_.string());
            if (text.kind == Value::None) return text;
            if (!text.type || !text.type->isStringLike()) {
                error(args[0]->pos, "Trim needs a string");
                return {};
            }
            // The two flags tell the support routine which ends to trim: Trim passes True and
            // True, TrimLeft True and False, TrimRight False and True.
            auto flag = [&](bool b) {
                ConstValue c;
                c.i = b ? 1 : 0;
                return constValue(c, types_.boolean(), pos);
            };
            return callPrelude("__TRIM", {text, flag(which != kTrimRight), flag(which != kTrimLeft)}, pos);
        }
        case kRandom:
        case kRandomize:
            // The upper limit depends on the routine: Random takes no argument or a range,
            // Randomize takes none. needResult applies to Random alone, since Randomize is a
            // statement.
            if (!argCount(0, which == kRandom ? 1 : 0, "Random")) return {};
            if (which == kRandom && !needResult("Random")) return {};
            return randomCall(which == kRandomize, args, pos);
        case kHi:
        case kLo:
        case kSwap: {
            if (!argCount(1, 1, "Hi") || !needResult("Hi")) return {};
            Value v = ordinalArg(args[0]);
            if (v.kind == Value::None) return v;
            // The size is taken from the argument's own type before it is widened. Once the value
            // sits in an Int64 cell the support routine can no longer tell a Word from an Integer,
            // so the size travels as a separate argument.
            int size = static_cast<int>(script::baseTypeSize(v.type->base));
            Value wide = toTemp(v, types_.int64());
            Value result = which == kSwap ? callPrelude("__SWAPHALVES", {wide, intConst(size)}, pos)
                                          : callPrelude("__HALFOF", {wide, intConst(size), [&] {
                                                            ConstValue c;
                                                            c.i = which == kHi;
                                                            return constValue(c, types_.boolean(), pos);
                                                        }()},
                                                        pos);
            if (result.kind == Value::None) return result;
            // A half is half as wide as the argument: 8 bytes give Cardinal, 4 give Word, and 2 or
            // 1 give Byte. Swap instead returns the argument's own integer type, or Integer for
            // other ordinals.
            const Type* half = size == 8 ? types_.cardinal() : size == 4 ? types_.word() : types_.byte();
            return toTemp(result, which == kSwap ? (v.type->kind == TypeKind::Integer ? v.type : types_.integer())
                                                 : half);
        }
        case kConcat: {
            if (!needResult("Concat")) return {};
            if (args.empty()) {
                error(pos, "Concat needs strings to join");
                return {};
            }
            // Without a value to copy, the cell serves as the empty string the pieces are appended
            // to; it is pushed before the loop so that it lies below every piece.
            Value text = toTemp(Value{}, types_.string());
            for (const Expr* a : args) {
                if (!a) return {};
                // The depth is taken after text was pushed, so popTo drops the temporaries of this
                // piece and keeps the result. A long list thus needs no more cells than its most
                // demanding piece.
                int depth = ctx_->depth;
                Value piece = rvalue(a, types_.string());
                if (piece.kind == Value::None) return piece;
                if (!piece.type || !piece.type->isStringLike()) {
                    error(a->pos, "Concat joins strings and characters");
                    return {};
                }
                // A Char piece is passed as a Char and other string-like types as String.
                // Concat('a', 'bc') takes text from empty to 'a' and then to 'abc'.
                code().calc(CalcOp::Add, text.op,
                            operandOf(piece, piece.type->kind == TypeKind::Char ? types_.char_() : types_.string()));
                popTo(depth);
            }
            return text;
        }
        case kRunError: {
            if (!argCount(0, 1, "RunError")) return {};
            // The routine exists only where the host offers it, so the lookup comes before the
            // argument is translated.
            const script::FunctionEntry* fn = registry_.findFunction("RUNERROR");
            if (!fn) {
                error(pos, "RunError needs a host that can end the run");
                return {};
            }
            Value exitCode = args.empty() ? intConst(0) : rvalue(args[0], types_.integer());
            if (exitCode.kind == Value::None) return exitCode;
            // A pending Write must be flushed before the host call, because the run may end there
            // and the code after it would be too late.
            if (pendingWrite_) flushPendingWrite();
            callHost(fn, {Arg::of(exitCode)}, pos);
            return voidValue();
        }
        case kCopy:
        case kInsert:
        case kDelete:
            return arrayRoutine(which, args, pos);
        case kFillChar: {
            // FillChar(X, Count, Value) over cells: with 0 it empties X; an array of bytes or
            // characters gets Value in its first Count elements.
            if (!argCount(3, 3, "FillChar")) return {};
            Value target = designator(args[0]);
            if (target.kind == Value::None) return target;
            if (target.kind != Value::Operand || !target.lvalue || target.readOnly || !target.type) {
                error(args[0]->pos, "FillChar needs a variable");
                return {};
            }
            Value count = rvalue(args[1], types_.integer());
            Value fill = rvalue(args[2]);
            if (count.kind == Value::None || fill.kind == Value::None) return {};
            const Type* t = target.type;
            // The element loop applies to static arrays whose elements take one byte and are
            // integers, characters or Booleans. Other variables can only be emptied, further
            // below.
            bool bytes = t->kind == TypeKind::StaticArray && script::baseTypeSize(t->element->base) == 1 &&
                         (t->element->kind == TypeKind::Integer || t->element->kind == TypeKind::Char ||
                          t->element->kind == TypeKind::Boolean);
            if (bytes) {
                // Elements are addressed through the cell that baseRef yields, by a position
                // counted from 0, whatever the declared lower bound is.
                uint32_t base = baseRef(target);
                Value n = toTemp(count, types_.integer());
                // The array's own size is a second limit. For four elements and a Count of 10 the
                // loop stops at k = 4, and a Count of 0 or less leaves on the first test.
                Value limit = toTemp(intConst(t->count()), types_.integer());
                Value k = toTemp(intConst(0), types_.integer());
                // The value is converted to the element type once, before the loop, and the same
                // cell is then stored at each turn.
                Value element = toTemp(fill, t->element);
                uint32_t stop = pushTemp(types_.boolean());
                CodeWriter::Label top = code().newLabel(), end = code().newLabel();
                code().bind(top);
                code().compare(CompareOp::GreaterEqual, CodeOperand::var(stop), k.op, n.op);
                code().condGoto(end, CodeOperand::var(stop));
                code().compare(CompareOp::GreaterEqual, CodeOperand::var(stop), k.op, limit.op);
                code().condGoto(end, CodeOperand::var(stop));
                code().assign(CodeOperand::varIndex(base, k.ref), element.op);
                code().inc(k.op);
                code().jump(top);
                code().bind(end);
                return voidValue();
            }
            // This needs a zero known during translation, since a variable that happens to hold 0
            // cannot be recognised. Count plays no part: the whole variable is replaced by an
            // empty cell of its type.
            if (fill.kind == Value::Const && fill.cval.kind == ConstValue::Int && fill.cval.i == 0) {
                Value empty = toTemp(Value{}, t);
                code().assign(target.op, empty.op);
                return voidValue();
            }
            error(pos, "FillChar fills arrays of bytes or characters, or empties a variable with 0");
            return {};
        }
        case kSlice: {
            // Slice(A, N): the first N elements, for an open-array argument.
            if (!argCount(2, 2, "Slice") || !needResult("Slice")) return {};
            Value a = rvalue(args[0]);
            if (a.kind == Value::None) return a;
            if (!a.type || !(a.type->kind == TypeKind::StaticArray || a.type->kind == TypeKind::DynArray ||
                             a.type->kind == TypeKind::OpenArray)) {
                error(args[0]->pos, "Slice needs an array");
                return {};
            }
            Value n = rvalue(args[1], types_.integer());
            if (n.kind == Value::None) return n;
            if (!n.type || n.type->kind != TypeKind::Integer) {
                error(args[1]->pos, "integer expected");
                return {};
            }
            // The temporary is a dynamic array even if the source is static or open, since its
            // length has to be set afterwards. It is marked as an lvalue because SETARRAYLENGTH
            // changes it in place.
            Value copy = operandValue(types_.dynArrayOf(a.type->element), pushTemp(types_.dynArrayOf(a.type->element)), true);
            copy.lvalue = true;
            code().assign(copy.op, a.op);
            // The length is set on the temporary, so the array passed to Slice keeps its own
            // length.
            callNamed("SETARRAYLENGTH", {copy, n}, pos);
            return copy;
        }
        case kUpCase: {
            if (!argCount(1, 1, "UpCase") || !needResult("UpCase")) return {};
            Value v = rvalue(args[0], types_.char_());
            if (v.kind == Value::None) return v;
            if (!v.type || v.type->kind != TypeKind::Char) {
                error(args[0]->pos, "UpCase needs a Char");
                return {};
            }
            return callPrelude("__UPCASE", {v}, pos);
        }
        case kStr: {
            if (!argCount(2, 2, "Str")) return {};
            const Expr* x = args[0];
            const Expr* width = nullptr;
            const Expr* precision = nullptr;
            // In Str(X:8:2, S) the parser wraps the number in a Formatted node. Width and
            // precision are taken from it and x becomes the bare number; without colons both stay
            // null.
            if (x->kind == ExprKind::Formatted) {
                width = x->width.get();
                precision = x->precision.get();
                x = x->left.get();
            }
            Value target = designator(args[1]);
            if (target.kind == Value::None) return target;
            if (target.kind != Value::Operand || !target.lvalue || target.readOnly || !target.type ||
                target.type->kind != TypeKind::String) {
                error(args[1]->pos, "Str needs a string variable");
                return {};
            }
            // The text is complete in its own operand before the target is written, and a failed
            // conversion returns without emitting the assignment.
            Value text = stringOf(rvalue(x), width, precision, x->pos);
            if (text.kind == Value::None) return text;
            code().assign(target.op, operandOf(text, types_.string()));
            return voidValue();
        }
        case kVal: {
            if (!argCount(3, 3, "Val")) return {};
            // The three arguments are translated before any is tested, so errors in more than one
            // are reported together.
            Value s = rvalue(args[0], types_.string());
            Value target = designator(args[1]);
            Value codeVar = designator(args[2]);
            if (s.kind == Value::None || target.kind == Value::None || codeVar.kind == Value::None) return {};
            if (target.kind != Value::Operand || !target.lvalue || !target.type ||
                (target.type->kind != TypeKind::Integer && target.type->kind != TypeKind::Real)) {
                error(args[1]->pos, "Val needs an integer or real variable");
                return {};
            }
            if (codeVar.kind != Value::Operand || !codeVar.lvalue || !codeVar.type ||
                codeVar.type->kind != TypeKind::Integer) {
                error(args[2]->pos, "Val needs an integer variable for the error position");
                return {};
            }
            // The position goes through an Integer cell: Code may be of any integer type.
            Value position = operandValue(types_.integer(), pushTemp(types_.integer()), true);
            position.lvalue = true;
            // The target's type picks the parser. The support routine returns the number and
            // writes the error position to its second argument, hence the writable cell.
            Value result = callPrelude(target.type->kind == TypeKind::Real ? "__VALREAL" : "__VALINT",
                                       {s, position}, pos);
            if (result.kind == Value::None) return result;
            code().assign(target.op, result.op);
            // storeInto brings the Integer position into whatever integer type the third argument
            // has. It follows the assignment of the number, so if both arguments name one
            // variable, the position is what remains.
            storeInto(codeVar, position, pos);
            return voidValue();
        }
        case kAssigned: {
            if (!argCount(1, 1, "Assigned") || !needResult("Assigned")) return {};
            Value v = rvalue(args[0]);
            if (v.kind == Value::None) return v;
            if (v.kind == Value::ProcName) return intConst(1);
            if (!v.type || (v.type->kind != TypeKind::Class && v.type->kind != TypeKind::ProcType &&
                            v.type->kind != TypeKind::DynArray && v.type->kind != TypeKind::Pointer)) {
                error(args[0]->pos, "Assigned needs an object, a procedure value or a dynamic array");
                return {};
            }
            // Objects have their own nil test; procedure values, dynamic arrays and pointers are
            // compared with a nil constant.
            if (v.type->kind == TypeKind::Class) return classNilCompare(v, false);
            ConstValue nilValue;
            nilValue.kind = ConstValue::Nil;
            return compare(Tok::NotEq, v, constValue(nilValue, types_.nil(), pos), pos, false);
        }
        case kExit: {
            if (!argCount(0, 1, "Exit")) return {};
            if (args.size() == 1) {
                // ctx_->result is set for a function, so Exit with a value is refused in a
                // procedure and in the main block.
                if (!ctx_->result) {
                    error(args[0]->pos, "Exit with a value is allowed only in a function");
                    return {};
                }
                // The function's result variable is dressed up as a writable operand so that the
                // ordinary assignment, with its checks and conversions, stores the value before
                // the routine is left.
                Value r;
                r.kind = Value::Operand;
                r.type = ctx_->result->type;
                r.op = CodeOperand::var(ctx_->result->ref);
                r.lvalue = true;
                assign(r, args[0], args[0]->pos);
            }
            // Leaving the main block ends the program's own code, so a pending Write is flushed
            // first. In a routine it is left alone, as the caller goes on running.
            if (!ctx_->proc && pendingWrite_) flushPendingWrite();
            // The kinds given to leave are those of TryContext: 1 for break, 2 for continue and 3
            // for exit.
            leave(3, pos);
            return voidValue();
        }
        case kBreak:
        case kContinue:
            if (!argCount(0, 0, "Break")) return {};
            leave(which == kBreak ? 1 : 2, pos);
            return voidValue();
        case kHalt: {
            if (!argCount(0, 1, "Halt")) return {};
            // Where the host can end the run (kx run can), Halt(Code) does it anywhere.
            if (const script::FunctionEntry* fn = registry_.findFunction("HALT")) {
                Value exitCode = args.empty() ? intConst(0) : rvalue(args[0], types_.integer());
                if (exitCode.kind == Value::None) return exitCode;
                if (!exitCode.type || exitCode.type->kind != TypeKind::Integer) {
                    error(args[0]->pos, "Halt needs an integer exit code");
                    return {};
                }
                // Output still pending has to go out before the host ends the run, and here that
                // holds inside routines too.
                if (pendingWrite_) flushPendingWrite();
                callHost(fn, {Arg::of(exitCode)}, pos);
                return voidValue();
            }
            // Without a host routine Halt is translated like Exit from the main block. Inside a
            // routine that would end just the routine, so it is reported as an error.
            if (ctx_->proc) {
                error(pos, "Halt is allowed only in the main block; use Exit or raise an exception");
                return {};
            }
            if (pendingWrite_) flushPendingWrite();
            leave(3, pos);
            return voidValue();
        }
        default:
            break;
    }
    // Reached by a number that has no case above.
    error(pos, "unsupported intrinsic");
    return {};
}

// Format(Fmt, [Args]): the arguments go to the support library as three arrays: their texts,
// their values as reals and their kinds.
Value Compilation::formatCall(const std::vector<const Expr*>& args, SourcePos pos) {
    if (args.size() != 2 || !args[0] || !args[1]) {
        error(pos, "Format takes a format string and an array of values");
        return {};
    }
    // A bracketed list is parsed as a set constructor. Here its items are taken one by one and may
    // differ in type, so the node is not translated as a set, and an array variable is not
    // accepted in its place.
    if (args[1]->kind != ExprKind::SetCons) {
        error(args[1]->pos, "Format takes its values as a list in brackets: [A, B, ...]");
        return {};
    }
    Value fmt = rvalue(args[0], types_.string());
    if (fmt.kind == Value::None) return fmt;
    if (!fmt.type || !fmt.type->isStringLike()) {
        error(args[0]->pos, "the format must be a string");
        return {};
    }
    const auto& items = args[1]->args;
    ConstValue count;
    count.i = static_cast<int64_t>(items.size());
    // Pushes an open array and gives it one element per item, so the three arrays share their
    // indexes. Their cells are pushed before the loop, where popTo does not reach them.
    auto makeArray = [&](const Type* element) {
        const Type* t = types_.openArrayOf(element);
        Value a = operandValue(t, pushTemp(t), true);
        a.lvalue = true;
        callNamed("SETARRAYLENGTH", {a, constValue(count, types_.integer(), pos)}, pos);
        return a;
    };
    Value texts = makeArray(types_.string()), reals = makeArray(types_.extended()),
          kinds = makeArray(types_.integer());
    for (size_t k = 0; k < items.size(); ++k) {
        const Expr* item = items[k].get();
        if (!item) return {};
        // Each item's temporaries are dropped once its value has been stored, so a long list does
        // not pile up cells.
        int depth = ctx_->depth;
        Value v = rvalue(item);
        if (v.kind == Value::None) return v;
        const Type* t = v.type;
        // The kind tells the support routine what each item was: 0, 1 and 2 for integers, 10 to 13
        // for real types and Currency, 20 for text, 30 for Boolean. These numbers must agree with
        // those __FORMAT tests for; -1 marks a type Format cannot take.
        int kind = -1;
        if (t && t->kind == TypeKind::Integer)
            kind = t->base == BaseType::S64 ? 2 : t->base == BaseType::U32 ? 1 : 0;
        else if (t && (t->kind == TypeKind::Real || t->kind == TypeKind::Currency))
            kind = t->base == BaseType::Single ? 10 : t->base == BaseType::Extended ? 12 : t->kind == TypeKind::Currency ? 13 : 11;
        else if (t && t->isStringLike())
            kind = 20;
        else if (t && t->kind == TypeKind::Boolean)
            kind = 30;
        if (kind < 0) {
            error(item->pos, "Format cannot take a value of type " + typeName(t));
            return {};
        }
        auto k32 = static_cast<uint32_t>(k);
        // Numbers go to reals and text to texts, at the item's own index. For [5, 'a'], reals[0]
        // is 5, texts[1] is 'a' and kinds holds 0 and 20.
        if (kind < 20) code().assign(CodeOperand::constIndex(reals.ref, k32), operandOf(v, types_.extended()));
        if (kind == 20) code().assign(CodeOperand::constIndex(texts.ref, k32), operandOf(v, types_.string()));
        code().assign(CodeOperand::constIndex(kinds.ref, k32),
                      CodeOperand::constant(typeNumber(types_.integer()), static_cast<uint32_t>(kind)));
        popTo(depth);
    }
    return callPrelude("__FORMAT", {fmt, texts, reals, kinds}, pos);
}

// RandSeed, and the generator's state, which the start-up routine sizes.
VarInfo* Compilation::randSeed() {
    // The two variables are made on the first request, so a program that does not use the
    // generator gets neither them nor their start-up code.
    if (randSeed_) return randSeed_;
    ProcContext* saved = ctx_;
    Procedure* savedProc = currentProc_;
    // Code is emitted into whatever context ctx_ points to. The set-up must run once at the start
    // and not where the first use happens to stand, so the start-up context is put in place and
    // both pointers are restored below.
    ctx_ = &startupCtx_;
    currentProc_ = nullptr;
    // A Pascal identifier cannot begin with an exclamation mark, so these globals cannot clash
    // with a name in the script.
    randSeed_ = newVariable(Ident{"!RANDSEED", "!RANDSEED", {}}, types_.cardinal(), true);
    randomState_ = newVariable(Ident{"!RANDOMSTATE", "!RANDOMSTATE", {}}, types_.dynArrayOf(types_.int64()), true);
    Value state = operandValue(randomState_->type, randomState_->ref, false);
    state.lvalue = true;
    ConstValue n;
    // 626 elements give the indexes 0 to 625, so the write to element 624 below is in range,
    // provided the array has been sized first.
    n.i = 626;
    callNamed("SETARRAYLENGTH", {state, constValue(n, types_.integer(), {})}, {});
    code().assign(CodeOperand::constIndex(randomState_->ref, 624),
                  CodeOperand::constant(typeNumber(types_.integer()), uint32_t{625}));
    ctx_ = saved;
    currentProc_ = savedProc;
    return randSeed_;
}

// Random, Random(N) and Randomize: the host's generator where the host has one (the player),
// else Free Pascal's.
Value Compilation::randomCall(bool randomize, const std::vector<const Expr*>& args, SourcePos pos) {
    const script::FunctionEntry* hostRandom = registry_.findFunction("RANDOM");
    Value n;
    // The range is translated and checked before the branches, so both generators see the same
    // argument rules.
    if (!args.empty()) {
        n = rvalue(args[0], types_.integer());
        if (n.kind == Value::None) return n;
        if (!n.type || n.type->kind != TypeKind::Integer) {
            error(args[0]->pos, "Random needs an integer range");
            return {};
        }
    }
    if (hostRandom) {
        if (randomize) {
            // Randomize needs both a way to set the seed and a clock; a host that lacks one of
            // them makes it emit nothing.
            if (registry_.findFunction("SETRANDSEED") && registry_.findFunction("NOW")) {
                Value now = callNamed("NOW", {}, pos);
                Value seed = toTemp(Value{}, types_.integer());
                Value ms = callNamed("TRUNC", {now}, pos);
                code().assign(seed.op, ms.op);
                callNamed("SETRANDSEED", {seed}, pos);
            }
            return voidValue();
        }
        // Without an argument the host's RANDOM answers; with a range the call goes to RANDINT.
        if (args.empty()) return callHost(hostRandom, {}, pos);
        return callNamed("RANDINT", {n}, pos);
    }
    // From here on the compiler's own generator is used. Seed and state are globals passed as
    // writable variables, so the support routine can carry its state from one call to the next.
    VarInfo* seed = randSeed();
    Value seedValue = operandValue(seed->type, seed->ref, false);
    seedValue.lvalue = true;
    Value state = operandValue(randomState_->type, randomState_->ref, false);
    state.lvalue = true;
    if (randomize) {
        // A seed from the clock: milliseconds of the day mixed with the date.
        Value now = callNamed("NOW", {}, pos);
        if (now.kind == Value::None) return now;
        Value scaled = toTemp(now, types_.extended());
        // NOW counts in days, and a day has 24 * 60 * 60 * 1000 = 86400000 milliseconds, so half a
        // day becomes 43200000. The product is formed in an Extended copy and cut to a whole
        // number before it becomes the seed.
        code().calc(CalcOp::Multiply, scaled.op, CodeOperand::constantExtended(typeNumber(types_.extended()), 86400000.0L));
        Value whole = callNamed("TRUNC", {scaled}, pos);
        code().assign(seedValue.op, whole.op);
        return voidValue();
    }
    if (args.empty()) return callPrelude("__RANDOMREAL", {state, seedValue}, pos);
    // A range of type S64 or U32 may exceed the 32-bit Integer, so it gets the 64-bit routine.
    bool wide = n.type->base == BaseType::S64 || n.type->base == BaseType::U32;
    return callPrelude(wide ? "__RANDOMINT64" : "__RANDOMINT", {state, seedValue, n}, pos);
}

// Copy, Insert and Delete: on dynamic arrays here, on strings the library's.
Value Compilation::arrayRoutine(int which, const std::vector<const Expr*>& args, SourcePos pos) {
    const char* name = which == kCopy ? "COPY" : which == kInsert ? "INSERT" : "DELETE";
    // Insert names its array second, Copy and Delete name it first.
    size_t arrayArg = which == kInsert ? 1 : 0;
    bool onArray = false;
    if (args.size() > arrayArg && args[arrayArg]) {
        bool isVariable = false;
        // Only the type is asked for here. The argument itself is translated later, in whichever
        // branch is taken.
        const Type* t = argumentType(args[arrayArg], isVariable);
        onArray = t && t->kind == TypeKind::DynArray;
    }
    if (!onArray) {
        // Strings and everything else that is not a dynamic array go to the host routine of the
        // same name, with the arguments still untranslated, so callHost handles them.
        const script::FunctionEntry* fn = hostFunction(name, pos);
        if (!fn) return {};
        std::vector<Arg> list;
        for (const Expr* a : args)
            list.push_back(Arg::of(a));
        return callHost(fn, list, pos);
    }
    // Copy may leave out the count, or both index and count; Insert and Delete need all three
    // arguments.
    if (args.size() != 3 && !(which == kCopy && (args.size() == 2 || args.size() == 1))) {
        error(pos, std::string("wrong number of arguments for ") + name);
        return {};
    }
    for (const Expr* a : args)
        if (!a) return {};
    const Type* intType = types_.integer();
    // Makes an Integer cell of its own, so that clamping and counting do not touch the script's
    // variable. Given an empty Value it emits no assignment; the copying loops of Copy and Insert
    // rely on such a cell starting at 0.
    auto intCell = [&](const Value& from) {
        Value c = operandValue(intType, pushTemp(intType), true);
        if (from.kind != Value::None) code().assign(c.op, operandOf(from, intType));
        return c;
    };
    auto constInt = [&](int64_t k) { return CodeOperand::constant(typeNumber(intType), static_cast<uint32_t>(k)); };
    // One Boolean cell serves all the tests of this routine. That works because each compare is
    // followed at once by the jump that reads it.
    uint32_t flag = pushTemp(types_.boolean());
    // if (a op b) goto target
    auto jumpWhen = [&](CompareOp op, const CodeOperand& a, const CodeOperand& b, CodeWriter::Label target) {
        code().compare(op, CodeOperand::var(flag), a, b);
        code().condGoto(target, CodeOperand::var(flag));
    };
    // for k := from while k < limit: body(k)
    auto loop = [&](const Value& k, const CodeOperand& limit, const std::function<void()>& body) {
        // The body function runs once, during translation; the code it emits runs at each turn.
        // The limit is tested first, so an empty range does nothing, and it is read again each
        // time, so the body must not change it.
        CodeWriter::Label top = code().newLabel(), end = code().newLabel();
        code().bind(top);
        jumpWhen(CompareOp::GreaterEqual, k.op, limit, end);
        body();
        code().inc(k.op);
        code().jump(top);
        code().bind(end);
    };
    auto integerArg = [&](const Expr* e) {
        Value v = rvalue(e, intType);
        if (v.kind != Value::None && (!v.type || v.type->kind != TypeKind::Integer)) {
            error(e->pos, "integer expected");
            return Value{};
        }
        return v;
    };
    if (which == kCopy) {
        Value src = rvalue(args[0]);
        if (src.kind == Value::None) return src;
        // The element copy below indexes a cell, so an array that is not a plain variable is first
        // placed in one.
        if (!src.isVar) src = toTemp(src, src.type);
        src.lvalue = true;
        Value len = callNamed("GETARRAYLENGTH", {src}, pos);
        ConstValue zero;
        Value index = args.size() > 1 ? integerArg(args[1]) : constValue(zero, intType, pos);
        if (index.kind == Value::None) return index;
        Value from = intCell(index);
        // A missing count means the full length, which the clamping below reduces to what follows
        // the start index.
        Value count = args.size() == 3 ? integerArg(args[2]) : len;
        if (count.kind == Value::None) return count;
        Value n = intCell(count);
        CodeWriter::Label l1 = code().newLabel(), l2 = code().newLabel(), l3 = code().newLabel();
        // The start index is brought into 0..length first, so that the room computed next cannot
        // be negative: -2 becomes 0, and 9 in an array of five becomes 5.
        jumpWhen(CompareOp::GreaterEqual, from.op, constInt(0), l1);
        code().assign(from.op, constInt(0));
        code().bind(l1);
        jumpWhen(CompareOp::LessEqual, from.op, len.op, l2);
        code().assign(from.op, len.op);
        code().bind(l2);
        // The count is compared with length - from instead of adding it to the index, so a huge
        // count cannot overflow. With five elements, Copy(A, 3, 10) has room for 2 and copies 2.
        Value room = intCell(len);
        code().calc(CalcOp::Subtract, room.op, from.op);
        jumpWhen(CompareOp::LessEqual, n.op, room.op, l3);
        code().assign(n.op, room.op);
        code().bind(l3);
        CodeWriter::Label l4 = code().newLabel();
        // A negative count becomes 0, so SETARRAYLENGTH below does not get a negative length.
        jumpWhen(CompareOp::GreaterEqual, n.op, constInt(0), l4);
        code().assign(n.op, constInt(0));
        code().bind(l4);
        Value result = operandValue(src.type, pushTemp(src.type), true);
        result.lvalue = true;
        callNamed("SETARRAYLENGTH", {result, n}, pos);
        Value k = intCell(Value{});
        Value at = intCell(Value{});
        // Element k of the result comes from position from + k of the source. The sum needs a cell
        // of its own because varIndex takes its index from a variable.
        loop(k, n.op, [&] {
            code().assign(at.op, from.op);
            code().calc(CalcOp::Add, at.op, k.op);
            code().assign(CodeOperand::varIndex(result.ref, k.ref), CodeOperand::varIndex(baseRef(src), at.ref));
        });
        return result;
    }
    if (which == kDelete) {
        Value a = designator(args[0]);
        if (a.kind != Value::Operand || !a.lvalue || a.readOnly) {
            error(args[0]->pos, "Delete needs a dynamic array variable");
            return {};
        }
        // Reads and writes go through the cell that baseRef yields, so they reach the caller's
        // array even if it is a field or an element.
        uint32_t base = baseRef(a);
        Value arr = operandValue(a.type, base, false);
        arr.lvalue = true;
        Value len = callNamed("GETARRAYLENGTH", {arr}, pos);
        Value index = integerArg(args[1]);
        Value count = integerArg(args[2]);
        if (index.kind == Value::None || count.kind == Value::None) return {};
        Value from = intCell(index), n = intCell(count);
        CodeWriter::Label done = code().newLabel(), l1 = code().newLabel();
        // Unlike Copy, Delete does not clamp the index: one below 0 or at or past the end jumps to
        // done and leaves the array as it is.
        jumpWhen(CompareOp::Less, from.op, constInt(0), done);
        jumpWhen(CompareOp::GreaterEqual, from.op, len.op, done);
        Value room = intCell(len);
        code().calc(CalcOp::Subtract, room.op, from.op);
        // A count reaching beyond the end is cut to the elements that are there; a count of 0 or
        // less then leaves without a change.
        jumpWhen(CompareOp::LessEqual, n.op, room.op, l1);
        code().assign(n.op, room.op);
        code().bind(l1);
        jumpWhen(CompareOp::LessEqual, n.op, constInt(0), done);
        // last is the length after the deletion and also the limit of the shift, since positions
        // from there on are cut off.
        Value last = intCell(len);
        code().calc(CalcOp::Subtract, last.op, n.op);
        Value at = intCell(Value{});
        // Moves the tail down, from itself being the counter. Going upward is right because the
        // source lies ahead of the target. With five elements and Delete(A, 1, 2), last is 3: A[1]
        // takes A[3], A[2] takes A[4], and the length becomes 3.
        loop(from, last.op, [&] {
            code().assign(at.op, from.op);
            code().calc(CalcOp::Add, at.op, n.op);
            code().assign(CodeOperand::varIndex(base, from.ref), CodeOperand::varIndex(base, at.ref));
        });
        callNamed("SETARRAYLENGTH", {arr, last}, pos);
        code().bind(done);
        return voidValue();
    }
    // Insert(Source, var A, Index): Source is an array of the same type or one element.
    Value a = designator(args[1]);
    if (a.kind != Value::Operand || !a.lvalue || a.readOnly) {
        error(args[1]->pos, "Insert needs a dynamic array variable");
        return {};
    }
    uint32_t base = baseRef(a);
    Value arr = operandValue(a.type, base, false);
    arr.lvalue = true;
    // A bracketed list becomes an array of the target's type; anything else is translated with the
    // element type as the expected one.
    Value src = args[0]->kind == ExprKind::SetCons ? arrayConstructor(args[0], a.type) : rvalue(args[0], a.type->element);
    if (src.kind == Value::None) return src;
    // A dynamic array is spliced in element by element, while any other value counts as a single
    // element and has to be assignable to the element type.
    bool whole = src.type && src.type->kind == TypeKind::DynArray;
    if (!whole && !checkAssignable(a.type->element, src, args[0]->pos)) return {};
    if (whole && !src.isVar) src = toTemp(src, src.type);
    // The single value is converted to the element type once, in its own cell, before the array is
    // resized and its tail moved.
    if (!whole) src = toTemp(src, a.type->element);
    src.lvalue = true;
    Value n = whole ? intCell(callNamed("GETARRAYLENGTH", {src}, pos)) : intCell(Value{});
    if (!whole) code().assign(n.op, constInt(1));
    // The old length is kept in its own cell, because the clamping and the move of the tail still
    // need it after the array has grown.
    Value len = intCell(callNamed("GETARRAYLENGTH", {arr}, pos));
    Value index = integerArg(args[2]);
    if (index.kind == Value::None) return index;
    Value at = intCell(index);
    CodeWriter::Label l1 = code().newLabel(), l2 = code().newLabel();
    // The index is clamped to 0..length instead of being refused: below 0 inserts at the front,
    // past the end appends.
    jumpWhen(CompareOp::GreaterEqual, at.op, constInt(0), l1);
    code().assign(at.op, constInt(0));
    code().bind(l1);
    jumpWhen(CompareOp::LessEqual, at.op, len.op, l2);
    code().assign(at.op, len.op);
    code().bind(l2);
    // The array has to grow before the tail moves, as the highest target position is old length +
    // n - 1.
    Value grown = intCell(len);
    code().calc(CalcOp::Add, grown.op, n.op);
    callNamed("SETARRAYLENGTH", {arr, grown}, pos);
    // Move the tail up, from the end down, then put the new elements in.
    Value k = intCell(len), to = intCell(Value{});
    CodeWriter::Label top = code().newLabel(), moved = code().newLabel();
    code().bind(top);
    // The test precedes the decrement, so the element at the insertion point is moved as well and
    // k stops there.
    jumpWhen(CompareOp::LessEqual, k.op, at.op, moved);
    code().dec(k.op);
    code().assign(to.op, k.op);
    code().calc(CalcOp::Add, to.op, n.op);
    // Working downward keeps elements from being overwritten before they are read. For [1, 2, 3]
    // with one element inserted at 1, A[3] takes A[2], then A[2] takes A[1], and A[1] is free for
    // the new value.
    code().assign(CodeOperand::varIndex(base, to.ref), CodeOperand::varIndex(base, k.ref));
    code().jump(top);
    code().bind(moved);
    Value j = intCell(Value{});
    // Fills the gap at positions at to at + n - 1, from the matching source elements or, for a
    // single value, from its cell; n is 1 in that case.
    loop(j, n.op, [&] {
        code().assign(to.op, at.op);
        code().calc(CalcOp::Add, to.op, j.op);
        code().assign(CodeOperand::varIndex(base, to.ref),
                      whole ? CodeOperand::varIndex(src.ref, j.ref) : src.op);
    });
    return voidValue();
}

// Min and Max of two numbers, in their common type.
Value Compilation::minMax(bool isMax, const std::vector<const Expr*>& args, SourcePos pos) {
    Value a = rvalue(args[0]);
    Value b = rvalue(args[1]);
    if (a.kind == Value::None || b.kind == Value::None) return {};
    if (!a.type || !b.type || !a.type->isNumeric() || !b.type->isNumeric()) {
        error(pos, std::string(isMax ? "Max" : "Min") + " needs two numbers");
        return {};
    }
    const Type* t = commonNumeric(a.type, b.type);
    // The first number is the provisional answer, held in a cell of the common type so that the
    // second can replace it.
    Value result = toTemp(a, t);
    // The second number is used twice, in the test and in the assignment. A constant can be
    // repeated as it stands; anything else is converted into a cell once.
    Value other = b.kind == Value::Const ? b : toTemp(b, t);
    uint32_t better = pushTemp(types_.boolean());
    // The comparison is strict, so equal numbers keep the first. For Max(3, 7) the test 7 > 3 is
    // True, the jump is not taken and result becomes 7; for Max(7, 3) the assignment is skipped.
    code().compare(isMax ? CompareOp::Greater : CompareOp::Less, CodeOperand::var(better), operandOf(other, t),
                   result.op);
    CodeWriter::Label done = code().newLabel();
    code().condNotGoto(done, CodeOperand::var(better));
    code().assign(result.op, operandOf(other, t));
    code().bind(done);
    return result;
}

}  // namespace kx::compiler
