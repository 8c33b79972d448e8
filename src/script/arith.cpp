// Calc, Compare, Negate, BoolNot and IntNot. Integer arithmetic wraps around in the
// destination's width; it is done on unsigned values so that no case is undefined in C++
// (overflow, the minimum divided by -1, shifts by the width or more).
#include "script/arith.h"

#include <compare>
#include <cstring>
#include <limits>
#include <string>

#include "script/exec.h"
#include "script/script_string.h"
#include "script/value_access.h"
#include "script/values.h"
#include "script/variant.h"

namespace kx::script {
namespace {

// dest op source on 32 or 64 bits, raising the division fault.
template <typename U>
U integerResult(CalcOp op, U d, U s, bool isSigned) {
    U result;
    // integerOp signals a failed division through its return value, and result holds nothing
    // usable then. Callers store after this returns, so a division by zero leaves the destination
    // as it was.
    if (!integerOp(op, d, s, isSigned, result)) throw EDivByZero();
    return result;
}

// Narrower destinations use this too: they are widened to 32 bits before the call and the caller
// cuts the result back to their width.
uint32_t calc32(uint32_t d, uint32_t s, CalcOp op, bool isSigned) {
    return integerResult(op, d, s, isSigned);
}

bool isSmallInteger(BaseType t) {
    // S64 is left out on purpose, because the callers handle it in a branch of its own before they
    // ask this.
    return isOrdinal32(t) || t == BaseType::Char;
}

// A U32 or S32 destination with operators 0-4.
void calcWord(void* dest, bool destSigned, const void* source, const TPSTypeRec* sourceType, CalcOp op) {
    uint32_t d = load<uint32_t>(dest);
    BaseType st = sourceType->baseType;
    if (st == BaseType::Variant) {
        // An unsigned destination goes through 64 bits so that a value such as 4000000000 stays
        // positive inside the variant.
        Variant v = destSigned ? Variant::fromInt(static_cast<int32_t>(d)) : Variant::fromInt64(int64_t{d});
        // The cast relies on CalcOp and VariantOp using the same numbers for these operators.
        v.apply(static_cast<VariantOp>(op), Variant::fromCell(source));
        // Keeps the low 32 bits of the variant's result, the same wrap-around as in the integer
        // branches.
        store<uint32_t>(dest, static_cast<uint32_t>(v.toInt64()));
        return;
    }
    if (st == BaseType::S64) {
        int64_t s = load<int64_t>(source);
        // A quotient depends on the high half of the divisor, so the division runs in 64 bits. 10
        // divided by 4294967298 is 0; with the divisor cut to 32 bits it would be 10 / 2 = 5. The
        // destination is extended by its own signedness first, and the operation itself is signed
        // because the source is.
        if (op == CalcOp::Divide || op == CalcOp::Modulo) {
            int64_t wide = destSigned ? int64_t{static_cast<int32_t>(d)} : int64_t{d};
            store<uint32_t>(dest, static_cast<uint32_t>(integerResult(op, static_cast<uint64_t>(wide),
                                                                     static_cast<uint64_t>(s), true)));
        } else {
            // The low 32 bits of a sum, difference or product depend on nothing but the low 32
            // bits of the operands, so the source can be cut before the operation.
            store<uint32_t>(dest, calc32(d, static_cast<uint32_t>(s), op, destSigned));
        }
        return;
    }
    if (!isSmallInteger(st)) raiseTypeMismatch();
    // Widened by the source's own signedness; only the low 32 bits matter from here on.
    store<uint32_t>(dest, calc32(d, readU32(source, sourceType), op, destSigned));
}

// A currency value is an integer count of ten-thousandths: 1.5 is stored as 15000. calc lets
// through the operators up to Divide, so the default branches below mean division.
void calcCurrency(void* dest, const void* source, const TPSTypeRec* sourceType, CalcOp op) {
    int64_t d = load<int64_t>(dest);
    long double result = 0;
    if (sourceType->baseType == BaseType::Currency) {
        int64_t c = load<int64_t>(source);
        switch (op) {
            // Two currency values share the scale, so sums and differences stay in integers, exact
            // and wrapping, without the rounding at the end.
            case CalcOp::Add:
                store<int64_t>(dest,
                               static_cast<int64_t>(static_cast<uint64_t>(d) + static_cast<uint64_t>(c)));
                return;
            case CalcOp::Subtract:
                store<int64_t>(dest,
                               static_cast<int64_t>(static_cast<uint64_t>(d) - static_cast<uint64_t>(c)));
                return;
            case CalcOp::Multiply:
                // Both factors carry the scale, so one is divided out: 1.5 x 2 is 15000 x 20000 /
                // 10000 = 30000, which stands for 3.
                result = static_cast<long double>(d) * static_cast<long double>(c) / 10000.0L;
                break;
            default:
                if (c == 0) throw EDivByZero();
                // The scales cancel in the quotient, so one is put back: 3 / 2 is 30000 / 20000 x
                // 10000 = 15000, which stands for 1.5.
                result = static_cast<long double>(d) / static_cast<long double>(c) * 10000.0L;
                break;
        }
    } else {
        // Here the source is a plain number. Sums must scale it first, so 1.5 + 0.25 is 15000 +
        // 2500, whereas a product or quotient keeps the destination's scale as it is.
        long double s = readReal(source, sourceType);
        auto ld = static_cast<long double>(d);
        switch (op) {
            case CalcOp::Add:
                result = ld + s * 10000.0L;
                break;
            case CalcOp::Subtract:
                result = ld - s * 10000.0L;
                break;
            case CalcOp::Multiply:
                result = ld * s;
                break;
            default:
                // Tested explicitly, since a floating-point division by zero would give an
                // infinity or NaN instead of raising.
                if (s == 0) throw EDivByZero();
                result = ld / s;
                break;
        }
    }
    // Reached by the paths that computed in long double; rounding happens once, on the finished
    // result.
    store<int64_t>(dest, roundToInt64(result));
}

ErrorCode calcSet(void* dest, const TPSTypeRec* destType, const void* source, const TPSTypeRec* sourceType,
                  CalcOp op) {
    // Both sides must have the very same type record; two set types with equal layouts do not
    // match. Of the operators, Add is union, Subtract is difference and Multiply is intersection.
    if (sourceType != destType || op > CalcOp::Multiply) return ErrorCode::TypeMismatch;
    auto* d = static_cast<uint8_t*>(dest);
    const auto* s = static_cast<const uint8_t*>(source);
    for (uint32_t i = 0; i < destType->realSize; ++i) {
        uint8_t a = load<uint8_t>(d + i), b = load<uint8_t>(s + i);
        // One bit per element, so a byte handles eight at once: 6 (elements 1 and 2) minus 2
        // (element 1) leaves 4 (element 2).
        store<uint8_t>(d + i, static_cast<uint8_t>(op == CalcOp::Add        ? (a | b)
                                                   : op == CalcOp::Subtract ? (a & ~b)
                                                                            : (a & b)));
    }
    return ErrorCode::NoError;
}

ErrorCode classCheck(const TPSExec& exec, const void* object, const TPSTypeRec* objectType,
                     const void* typeNo, const TPSTypeRec* typeNoType, bool& isInstance) {
    if (objectType->baseType != BaseType::Class || typeNoType->baseType != BaseType::U32) {
        return ErrorCode::TypeMismatch;
    }
    // The right operand is a U32 holding a type number, which the executor resolves to the class
    // type; a number that resolves to no class is a type mismatch.
    const TPSTypeRec* target = exec.type(load<uint32_t>(typeNo));
    if (!target || target->baseType != BaseType::Class) return ErrorCode::TypeMismatch;
    void* instance = loadPointer(object);
    // A null object, or an executor without a class checker, counts as not being an instance;
    // neither is an error.
    isInstance =
        instance && exec.classChecker() && exec.classChecker()->isInstanceOf(instance, target->exportName);
    return ErrorCode::NoError;
}

std::partial_ordering compareText(std::string_view a, std::string_view b) {
    // Compares by byte value, without locale or case folding; a string that is a prefix of another
    // comes first, so "ab" is less than "abc".
    int c = a.compare(b);
    return c < 0   ? std::partial_ordering::less
           : c > 0 ? std::partial_ordering::greater
                   : std::partial_ordering::equivalent;
}

Variant variantOf(const void* value, const TPSTypeRec* type) {
    Variant v;
    // Raises for a type that cannot become a variant, so callers can use the result without a
    // check.
    if (!toVariant(value, type, v)) raiseTypeMismatch();
    return v;
}

ErrorCode compareSets(const void* left, const TPSTypeRec* leftType, const void* right,
                      const TPSTypeRec* rightType, CompareOp op, bool& result) {
    // Strict subset tests are not offered: Greater and Less fail, as do sets whose type records
    // differ.
    if (rightType != leftType || op == CompareOp::Greater || op == CompareOp::Less)
        return ErrorCode::TypeMismatch;
    const auto* l = static_cast<const uint8_t*>(left);
    const auto* r = static_cast<const uint8_t*>(right);
    uint32_t size = leftType->realSize;
    if (op == CompareOp::Equal || op == CompareOp::NotEqual) {
        // The outer comparison inverts the answer for NotEqual, so one memcmp serves both
        // operators.
        result = (std::memcmp(l, r, size) == 0) == (op == CompareOp::Equal);
        return ErrorCode::NoError;
    }
    // >= : right is a subset of left; <= : left is a subset of right.
    const uint8_t* sub = op == CompareOp::GreaterEqual ? r : l;
    const uint8_t* super = op == CompareOp::GreaterEqual ? l : r;
    result = true;
    for (uint32_t i = 0; i < size; ++i) {
        // A bit in sub that super lacks disproves the inclusion. For left {1, 3} >= right {1}, the
        // bytes are 10 and 2, and 2 & ~10 is 0, so it holds. An empty set is a subset of whatever
        // it is compared with.
        if ((sub[i] & ~super[i]) != 0) result = false;
    }
    return ErrorCode::NoError;
}

// Ordering of the left value against the right for operators 0-5; false when the left type
// has no row for them.
bool orderOf(const void* left, const TPSTypeRec* leftType, const void* right, const TPSTypeRec* rightType,
             std::partial_ordering& order) {
    BaseType rt = rightType->baseType;
    switch (leftType->baseType) {
        case BaseType::U8:
            // Against text, the byte counts as a character code: 65 compares equal to "A".
            if (rt == BaseType::String || rt == BaseType::PChar) {
                char c = static_cast<char>(load<uint8_t>(left));
                order = compareText(std::string_view(&c, 1), readString(right, rightType));
            } else {
                order = uint32_t{load<uint8_t>(left)} <=> readU32(right, rightType);
            }
            return true;
        case BaseType::S8:
            // The left operand's type decides how the right one is read: signed types compare as
            // signed, and the unsigned ones in this switch compare as unsigned.
            order = int32_t{load<int8_t>(left)} <=> readS32(right, rightType);
            return true;
        case BaseType::S16:
            order = int32_t{load<int16_t>(left)} <=> readS32(right, rightType);
            return true;
        case BaseType::U16:
            order = uint32_t{load<uint16_t>(left)} <=> readU32(right, rightType);
            return true;
        case BaseType::U32:
            order = load<uint32_t>(left) <=> readU32(right, rightType);
            return true;
        case BaseType::S32: {
            int32_t l = load<int32_t>(left);
            if (rt == BaseType::S64) {
                // Widens the left side, since cutting the right one to 32 bits would make
                // 4294967296 equal to 0.
                order = int64_t{l} <=> load<int64_t>(right);
            } else if (rt == BaseType::Variant) {
                order = Variant::fromInt(l).compare(Variant::fromCell(right));
            } else if (isSmallInteger(rt)) {
                order = l <=> readS32(right, rightType);
            } else {
                // Raises where other unsupported pairs make the function return false, because the
                // left type does have a row here and just the right one does not fit.
                raiseTypeMismatch();
            }
            return true;
        }
        case BaseType::Single:
            // Both sides widen to long double without rounding to Single, so a Single 0.1 differs
            // from a Double 0.1. A NaN on either side gives the unordered result.
            order = static_cast<long double>(load<float>(left)) <=> readReal(right, rightType);
            return true;
        case BaseType::Double:
            order = static_cast<long double>(load<double>(left)) <=> readReal(right, rightType);
            return true;
        case BaseType::Extended:
            order = loadExtended(left) <=> readReal(right, rightType);
            return true;
        case BaseType::String:
            order = compareText(stringView(left), readString(right, rightType));
            return true;
        case BaseType::PChar:
            order = compareText(readString(left, leftType), readString(right, rightType));
            return true;
        case BaseType::Char: {
            char c = static_cast<char>(load<uint8_t>(left));
            // The character becomes a text of length one, so 'b' is greater than "abc" and less
            // than "bc".
            order = compareText(std::string_view(&c, 1), readString(right, rightType));
            return true;
        }
        case BaseType::S64:
            order = load<int64_t>(left) <=> readS64(right, rightType);
            return true;
        case BaseType::Currency:
            // The left side stays in ten-thousandths and the right one is scaled up to meet it: a
            // stored 15000 equals 1.5. This avoids a division that could round.
            order = static_cast<long double>(load<int64_t>(left)) <=> readReal(right, rightType) * 10000.0L;
            return true;
        case BaseType::Variant:
            order = Variant::fromCell(left).compare(variantOf(right, rightType));
            return true;
        default:
            return false;
    }
}

}  // namespace

ErrorCode calc(const TPSExec& exec, void* dest, const TPSTypeRec* destType, const void* source,
               const TPSTypeRec* sourceType, uint8_t opByte) {
    // Checked before the cast, so the code below deals with known operators.
    if (opByte > static_cast<uint8_t>(CalcOp::ClassCheck)) return ErrorCode::InvalidOpcodeParameter;
    auto op = static_cast<CalcOp>(opByte);
    // Handled before the source is followed, since both operands have roles of their own: dest
    // holds the object and source the type number. Nothing is written; success is NoError, and an
    // object of another class gives TypeMismatch.
    if (op == CalcOp::ClassCheck) {
        bool isInstance = false;
        ErrorCode e = classCheck(exec, dest, destType, source, sourceType, isInstance);
        return e != ErrorCode::NoError ? e : isInstance ? ErrorCode::NoError : ErrorCode::TypeMismatch;
    }
    // Applies to the source alone; dest has to be the value itself.
    followPointer(source, sourceType);
    switch (destType->baseType) {
        case BaseType::U8:
            // Computed in 32 bits, then cut to the low byte: 250 + 10 = 260 is stored as 4.
            store<uint8_t>(dest, static_cast<uint8_t>(
                                     calc32(load<uint8_t>(dest), readU32(source, sourceType), op, false)));
            return ErrorCode::NoError;
        case BaseType::U16:
            store<uint16_t>(dest, static_cast<uint16_t>(
                                      calc32(load<uint16_t>(dest), readU32(source, sourceType), op, false)));
            return ErrorCode::NoError;
        case BaseType::S8: {
            // Sign extension matters for division: -8 / 2 gives -4, whereas the raw byte 248 would
            // give 124.
            auto d = static_cast<uint32_t>(int32_t{load<int8_t>(dest)});
            store<uint8_t>(dest, static_cast<uint8_t>(calc32(
                                     d, static_cast<uint32_t>(readS32(source, sourceType)), op, true)));
            return ErrorCode::NoError;
        }
        case BaseType::S16: {
            auto d = static_cast<uint32_t>(int32_t{load<int16_t>(dest)});
            store<uint16_t>(dest, static_cast<uint16_t>(calc32(
                                      d, static_cast<uint32_t>(readS32(source, sourceType)), op, true)));
            return ErrorCode::NoError;
        }
        case BaseType::Char:
            if (op != CalcOp::Add && op != CalcOp::Subtract) return ErrorCode::TypeMismatch;
            store<uint8_t>(dest, static_cast<uint8_t>(
                                     calc32(load<uint8_t>(dest), readU32(source, sourceType), op, false)));
            return ErrorCode::NoError;
        case BaseType::U32:
        case BaseType::S32: {
            bool isSigned = destType->baseType == BaseType::S32;
            // The first five operators go through calcWord, which also takes Variant and S64
            // sources. The later ones read the source as a 32-bit value with the destination's
            // signedness.
            if (op <= CalcOp::Modulo) {
                calcWord(dest, isSigned, source, sourceType, op);
            } else {
                uint32_t s = isSigned ? static_cast<uint32_t>(readS32(source, sourceType))
                                      : readU32(source, sourceType);
                store<uint32_t>(dest, calc32(load<uint32_t>(dest), s, op, isSigned));
            }
            return ErrorCode::NoError;
        }
        case BaseType::Single:
            if (op > CalcOp::Divide) return ErrorCode::TypeMismatch;
            // The source is rounded to float before the operation, so a Double operand loses its
            // extra digits first and the result is not that of a wider calculation.
            store<float>(dest, realOp(op, load<float>(dest), static_cast<float>(readReal(source, sourceType))));
            return ErrorCode::NoError;
        case BaseType::Double:
            if (op > CalcOp::Divide) return ErrorCode::TypeMismatch;
            store<double>(dest,
                          realOp(op, load<double>(dest), static_cast<double>(readReal(source, sourceType))));
            return ErrorCode::NoError;
        case BaseType::Extended:
            if (op > CalcOp::Divide) return ErrorCode::TypeMismatch;
            storeExtended(dest, realOp(op, loadExtended(dest), readReal(source, sourceType)));
            return ErrorCode::NoError;
        case BaseType::Currency:
            if (op > CalcOp::Divide) return ErrorCode::TypeMismatch;
            calcCurrency(dest, source, sourceType, op);
            return ErrorCode::NoError;
        case BaseType::S64:
            store<uint64_t>(dest, integerResult(op, load<uint64_t>(dest),
                                                static_cast<uint64_t>(readS64(source, sourceType)), true));
            return ErrorCode::NoError;
        case BaseType::String:
            if (op != CalcOp::Add) return ErrorCode::TypeMismatch;
            if (sourceType->baseType == BaseType::String) {
                // Copy first: the source may be the destination itself.
                std::string text(stringView(source));
                stringAppend(dest, text);
            } else {
                stringAppend(dest, readString(source, sourceType));
            }
            return ErrorCode::NoError;
        case BaseType::Variant: {
            Variant d = Variant::fromCell(dest);
            // No operator is ruled out here, as ClassCheck has returned above; the rest is up to
            // Variant::apply.
            d.apply(static_cast<VariantOp>(op), variantOf(source, sourceType));
            Variant::moveToCell(dest, std::move(d));
            return ErrorCode::NoError;
        }
        case BaseType::Set:
            return calcSet(dest, destType, source, sourceType, op);
        default:
            return ErrorCode::TypeMismatch;
    }
}

ErrorCode compare(const TPSExec& exec, void* result, const TPSTypeRec* resultType, const void* left,
                  const TPSTypeRec* leftType, const void* right, const TPSTypeRec* rightType,
                  uint8_t opByte) {
    if (opByte > static_cast<uint8_t>(CompareOp::Is)) return ErrorCode::InvalidOpcodeParameter;
    // The result type is tested ahead of the operands, so a bad destination is reported before the
    // operands are looked at.
    if (!isOrdinal32(resultType->baseType)) return ErrorCode::TypeMismatch;
    auto op = static_cast<CompareOp>(opByte);
    bool outcome = false;
    if (op == CompareOp::Is) {
        // Uses the same test as calc's ClassCheck, but an object of another class is an ordinary 0
        // here, not an error. Like there, it runs on the operands before pointers are followed.
        ErrorCode e = classCheck(exec, left, leftType, right, rightType, outcome);
        if (e != ErrorCode::NoError) return e;
    } else {
        followPointer(left, leftType);
        followPointer(right, rightType);
        if (op == CompareOp::In) {
            if (rightType->baseType != BaseType::Set) return ErrorCode::TypeMismatch;
            uint32_t element = readU32(left, leftType);
            // Guards the byte access below. An element outside the set's range is an error instead
            // of simply not being a member.
            if (element >= static_cast<const TPSTypeRec_Set*>(rightType)->bitSize) {
                return ErrorCode::OutOfRecordFieldsRange;
            }
            // Element 10 is bit 2 of byte 1.
            outcome = (load<uint8_t>(byteAt(right, element / 8)) >> (element % 8)) & 1;
        } else if (leftType->baseType == BaseType::Set) {
            ErrorCode e = compareSets(left, leftType, right, rightType, op, outcome);
            if (e != ErrorCode::NoError) return e;
        } else if (leftType->baseType == BaseType::Class || leftType->baseType == BaseType::ProcPtr) {
            // Objects and procedure pointers have no order, so equality and its opposite are the
            // two operators allowed, and both sides must be of the same kind.
            if (rightType->baseType != leftType->baseType ||
                (op != CompareOp::Equal && op != CompareOp::NotEqual)) {
                return ErrorCode::TypeMismatch;
            }
            bool same;
            if (leftType->baseType == BaseType::Class) {
                // Identity of the object, not equality of its contents; two null references are
                // the same.
                same = loadPointer(left) == loadPointer(right);
            } else {
                uint32_t a = load<uint32_t>(left), b = load<uint32_t>(right);
                // A nonzero first word identifies the procedure by itself. When it is 0 on both
                // sides, the code pointers decide, so two empty values with null code pointers are
                // equal.
                same = a != 0 ? a == b
                              : b == 0 && loadPointer(byteAt(left, kProcPtrCodeOffset)) ==
                                              loadPointer(byteAt(right, kProcPtrCodeOffset));
            }
            outcome = same == (op == CompareOp::Equal);
        } else {
            std::partial_ordering order = std::partial_ordering::unordered;
            if (!orderOf(left, leftType, right, rightType, order)) return ErrorCode::TypeMismatch;
            // The ordering becomes one bit and the operator a mask of the orderings it accepts.
            // That keeps unordered, the outcome for NaN, apart from less, equal and greater.
            outcome = holds(compareMask(op), orderBit(order));
        }
    }
    // Reached on success alone: the error returns above leave the result cell untouched.
    writeS32(result, resultType, outcome ? 1 : 0);
    return ErrorCode::NoError;
}

namespace {

// Applies an integer operation in the width of an ordinal (U8 to S32) or S64 value; false for
// other types.
template <typename Operation>
bool onIntegerBits(void* value, BaseType type, Operation operation) {
    // Signed and unsigned types of one width share a case, since the operation works on the raw
    // bits. Char and Currency have no case, so callers that accept them must do so themselves.
    switch (type) {
        case BaseType::U8:
        case BaseType::S8:
            store<uint8_t>(value, operation(load<uint8_t>(value)));
            return true;
        case BaseType::U16:
        case BaseType::S16:
            store<uint16_t>(value, operation(load<uint16_t>(value)));
            return true;
        case BaseType::U32:
        case BaseType::S32:
            store<uint32_t>(value, operation(load<uint32_t>(value)));
            return true;
        case BaseType::S64:
            store<uint64_t>(value, operation(load<uint64_t>(value)));
            return true;
        default:
            return false;
    }
}

}  // namespace

ErrorCode negate(void* value, const TPSTypeRec* type) {
    // A generic lambda, so that onIntegerBits can call it at the value's own width; the result
    // wraps there, and an S8 of -128 stays -128.
    auto bits = [](auto v) { return negateBits(v); };
    switch (type->baseType) {
        case BaseType::Currency:
            // Negating the scaled integer negates the amount, so no rescaling is needed. Currency
            // needs its own case because onIntegerBits refuses it.
            store<uint64_t>(value, negateBits(load<uint64_t>(value)));
            break;
        case BaseType::Single:
            store<float>(value, -load<float>(value));
            break;
        case BaseType::Double:
            store<double>(value, -load<double>(value));
            break;
        case BaseType::Extended:
            storeExtended(value, -loadExtended(value));
            break;
        case BaseType::Variant: {
            Variant v = Variant::fromCell(value);
            v.negate();
            Variant::moveToCell(value, std::move(v));
            break;
        }
        default:
            // Types that are neither real, Currency nor Variant end here, and those without an
            // integer width are a type mismatch.
            if (!onIntegerBits(value, type->baseType, bits)) return ErrorCode::TypeMismatch;
    }
    return ErrorCode::NoError;
}

ErrorCode boolNot(void* value, const TPSTypeRec* type) {
    if (type->baseType == BaseType::Variant) {
        // A variant is tested by value against 0 and then replaced by a boolean variant, so its
        // former type is lost. The integer types further down keep theirs.
        bool isZero = Variant::fromCell(value).equals(Variant::fromInt(0));
        Variant::moveToCell(value, Variant::fromBool(isZero));
        return ErrorCode::NoError;
    }
    auto bits = [](auto v) { return boolNotBits(v); };
    return onIntegerBits(value, type->baseType, bits) ? ErrorCode::NoError : ErrorCode::TypeMismatch;
}

ErrorCode intNot(void* value, const TPSTypeRec* type) {
    if (type->baseType == BaseType::Variant) {
        Variant v = Variant::fromCell(value);
        // Which kind of negation applies depends on what the variant holds, so the choice is left
        // to the variant itself.
        v.logicalNot();
        Variant::moveToCell(value, std::move(v));
        return ErrorCode::NoError;
    }
    auto bits = [](auto v) { return intNotBits(v); };
    return onIntegerBits(value, type->baseType, bits) ? ErrorCode::NoError : ErrorCode::TypeMismatch;
}

// Moves a value one up or down in its own width, so a U8 of 255 stepped up wraps to 0. There is no
// variant branch as in the two functions above: Variant, Char, Currency and real values give
// TypeMismatch and stay unchanged.
ErrorCode step(void* value, const TPSTypeRec* type, bool up) {
    auto bits = [up](auto v) { return stepBits(v, up); };
    return onIntegerBits(value, type->baseType, bits) ? ErrorCode::NoError : ErrorCode::TypeMismatch;
}

}  // namespace kx::script
