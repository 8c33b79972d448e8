// Constant folding: literals, named constants and operators over them are computed while
// compiling, so they cost nothing at run time and can size arrays and label cases.
#include <cmath>

#include <algorithm>

#include "compiler/compilation.h"

namespace kx::compiler {

namespace {

// A typecast keeps the low bytes of the value, as the type's storage holds them.
int64_t wrapToBase(int64_t v, BaseType base) {
    // The unsigned casts zero-extend and the signed ones sign-extend when widened back to 64 bits:
    // 200 stays 200 for U8 but becomes -56 for S8. A base without a case here passes through
    // unchanged.
    switch (base) {
        case BaseType::U8:
            return static_cast<uint8_t>(v);
        case BaseType::S8:
            return static_cast<int8_t>(v);
        case BaseType::U16:
            return static_cast<uint16_t>(v);
        case BaseType::S16:
            return static_cast<int16_t>(v);
        case BaseType::U32:
            return static_cast<uint32_t>(v);
        case BaseType::S32:
            return static_cast<int32_t>(v);
        default:
            return v;
    }
}

// Character constants travel as one-byte strings, so the ordinal of a Str is its first byte. It is
// read as unsigned so that characters above 127 give 128 to 255 and not negative numbers; an empty
// string gives 0.
int64_t ordinalOf(const ConstValue& c) {
    return c.kind == ConstValue::Str ? static_cast<unsigned char>(c.s.empty() ? 0 : c.s[0]) : c.i;
}

}  // namespace

// Folds bottom-up: operands are folded recursively, then combined. An empty result means that the
// expression is not a compile-time constant, which is normally silent; an out-of-range set element
// and an integer division by zero also report an error. Success paths write the type through
// typeOut, so it must not be null. Integer, boolean and enum results fill only c.i and rely on a
// fresh ConstValue being of kind Int.
std::optional<ConstValue> Compilation::fold(const Expr* e, const Type** typeOut) {
    if (!e) return std::nullopt;
    ConstValue c;
    switch (e->kind) {
        case ExprKind::IntLit:
            // The 64 bits of the literal are kept as they are, so one above INT64_MAX turns
            // negative. The type is reduced to two choices: Int64 where integerFor picks Int64 or
            // Cardinal, Integer otherwise.
            c.i = static_cast<int64_t>(e->intValue);
            if (e->intValue > static_cast<uint64_t>(INT64_MAX)) c.i = static_cast<int64_t>(e->intValue);
            *typeOut = types_.integerFor(c.i, c.i) == types_.int64() ||
                               types_.integerFor(c.i, c.i) == types_.cardinal()
                           ? types_.int64()
                           : types_.integer();
            return c;
        case ExprKind::RealLit:
            // As in Free Pascal, a real literal has the smallest type that holds it exactly.
            c.kind = ConstValue::Real;
            // The test is a round trip through the narrower type: 0.5 survives float and is
            // Single, while 16777217.0 needs 25 significant bits, is changed by float and becomes
            // Double.
            c.r = e->realValue;
            *typeOut = static_cast<long double>(static_cast<float>(c.r)) == c.r    ? types_.single()
                       : static_cast<long double>(static_cast<double>(c.r)) == c.r ? types_.double_()
                                                                                 : types_.extended();
            return c;
        case ExprKind::StrLit:
            c.kind = ConstValue::Str;
            // A literal of exactly one character is typed Char although its kind stays Str, so
            // code that needs its number has to go through ordinalOf.
            c.s = e->text;
            *typeOut = c.s.size() == 1 ? types_.char_() : types_.string();
            return c;
        case ExprKind::Nil:
            c.kind = ConstValue::Nil;
            *typeOut = types_.nil();
            return c;
        case ExprKind::Name: {
            // Inside a with statement a field hides a constant of the same name, and a field has
            // no compile-time value. This has to come before the other lookups, or the hidden
            // constant would be folded in its place.
            for (const WithEntry& w : withs_)
                if (w.type->findField(e->ident.upper)) return std::nullopt;
            if (Symbol* s = lookupLocal(e->ident.upper)) {
                // A local symbol that is not a constant ends the search here, so a variable hides
                // a host constant or enum value of the same name.
                if (s->kind != SymKind::Const) return std::nullopt;
                *typeOut = s->type;
                return s->value;
            }
            if (types_.predefined(e->ident.upper)) return std::nullopt;
            if (const HostConstant* hc = host_.constant(e->ident.upper)) {
                *typeOut = hc->type;
                const auto& value = hc->entry->value;
                // The variant is tested for integer, then real; what remains is taken as a string,
                // and std::get throws if the variant holds another alternative.
                if (const auto* i = std::get_if<int64_t>(&value)) {
                    c.i = *i;
                } else if (const auto* r = std::get_if<long double>(&value)) {
                    c.kind = ConstValue::Real;
                    c.r = *r;
                } else {
                    c.kind = ConstValue::Str;
                    c.s = std::get<std::string>(value);
                }
                return c;
            }
            // enumValue supplies both the type and the ordinal, which is why it is handed *typeOut
            // and c.i.
            if (host_.enumValue(e->ident.upper, *typeOut, c.i)) return c;
            return std::nullopt;
        }
        case ExprKind::Unary: {
            const Type* t = nullptr;
            auto v = fold(e->left.get(), &t);
            if (!v) return std::nullopt;
            if (e->op == Tok::Plus && (v->kind == ConstValue::Int || v->kind == ConstValue::Real)) {
                *typeOut = t;
                return v;
            }
            if (e->op == Tok::Minus && v->kind == ConstValue::Int && t->kind == TypeKind::Integer) {
                // Negating in unsigned arithmetic avoids signed overflow: INT64_MIN wraps to
                // itself. The type is then picked anew from the result, since a value and its
                // negation need not fit the same type.
                v->i = static_cast<int64_t>(0ULL - static_cast<uint64_t>(v->i));
                *typeOut =
                    types_.integerFor(v->i, v->i) == types_.int64() ? types_.int64() : types_.integer();
                return v;
            }
            if (e->op == Tok::Minus && v->kind == ConstValue::Real) {
                v->r = -v->r;
                *typeOut = t;
                return v;
            }
            if (e->op == Tok::Not && t->kind == TypeKind::Boolean) {
                v->i = v->i ? 0 : 1;
                *typeOut = t;
                return v;
            }
            if (e->op == Tok::Not && t->kind == TypeKind::Integer) {
                v->i = ~v->i;
                // Inverting 64 bits also sets the bits above a narrow unsigned type, so they are
                // masked off: for a U8 value 5, ~5 is -6, and -6 & 0xFF is 250. Signed types need
                // no mask, because the inverted value is still correctly sign-extended.
                if (t->base == BaseType::U8)
                    v->i &= 0xFF;
                else if (t->base == BaseType::U16)
                    v->i &= 0xFFFF;
                else if (t->base == BaseType::U32)
                    v->i &= 0xFFFFFFFF;
                *typeOut = t;
                return v;
            }
            return std::nullopt;
        }
        case ExprKind::Binary: {
            // These operators do not yield a foldable value; a range has meaning only inside a set
            // constructor, which takes it apart itself.
            if (e->op == Tok::DotDot || e->op == Tok::Is || e->op == Tok::As) return std::nullopt;
            const Type *lt = nullptr, *rt = nullptr;
            auto l = fold(e->left.get(), &lt);
            if (!l) return std::nullopt;
            // Both sides must be constant, even where the left one already settles the result:
            // False and X is not folded when X is a variable.
            auto r = fold(e->right.get(), &rt);
            if (!r) return std::nullopt;
            return foldBinary(e, *l, lt, *r, rt, typeOut);
        }
        case ExprKind::SetCons: {
            c.kind = ConstValue::Set;
            // 32 bytes hold one bit for each ordinal from 0 to 255. Ordinal k lives in byte k / 8
            // at bit k % 8, so 10 sets bit 2 of byte 1.
            c.bits.assign(32, 0);
            const Type* elType = nullptr;
            for (const ExprPtr& el : e->args) {
                if (!el) return std::nullopt;
                const Type *lt = nullptr, *ht = nullptr;
                std::optional<ConstValue> lo, hi;
                if (el->kind == ExprKind::Binary && el->op == Tok::DotDot) {
                    lo = fold(el->left.get(), &lt);
                    hi = lo ? fold(el->right.get(), &ht) : std::nullopt;
                } else {
                    lo = fold(el.get(), &lt);
                    // A single element is handled as a range whose two ends are equal.
                    hi = lo;
                    ht = lt;
                }
                if (!lo || !hi || !lt || !lt->isOrdinal()) return std::nullopt;
                // The first element decides the element type of the set, and a subrange is
                // replaced by its base type.
                if (!elType) elType = lt->ordinalBase ? lt->ordinalBase : lt;
                // A reversed range such as 5..3 runs no iterations and adds nothing. The bounds
                // check sits inside the loop, so 250..260 stops at 256 with one error, before any
                // index past the 32 bytes is formed.
                for (int64_t k = ordinalOf(*lo); k <= ordinalOf(*hi); ++k) {
                    if (k < 0 || k > 255) {
                        error(el->pos, "set element out of range: " + std::to_string(k));
                        return std::nullopt;
                    }
                    c.bits[static_cast<size_t>(k / 8)] |= static_cast<uint8_t>(1u << (k % 8));
                }
            }
            // An empty constructor leaves the element type null and gets the full 256 bits, as
            // integer elements do. Other types get their highest ordinal plus one, capped at 256:
            // an enum with high 4 needs 5 bits.
            Type* t = types_.make(TypeKind::Set, BaseType::Set, "set");
            t->element = elType;
            t->setBits = !elType || elType->kind == TypeKind::Integer
                             ? 256
                             : static_cast<uint32_t>(std::min<int64_t>(elType->high, 255) + 1);
            *typeOut = t;
            return c;
        }
        case ExprKind::Call: {
            // Typecasts and the ordinal intrinsics of constants.
            if (!e->left || e->left->kind != ExprKind::Name || e->args.size() != 1 || !e->args[0])
                return std::nullopt;
            const std::string& name = e->left->ident.upper;
            // Local declarations come first: a local type makes this a typecast, and any other
            // local symbol, such as a function named Ord, hides the intrinsic and stops the
            // folding.
            Symbol* s = lookupLocal(name);
            const Type* target =
                s && s->kind == SymKind::Type ? s->type : (!s ? types_.predefined(name) : nullptr);
            if (s && s->kind != SymKind::Type) return std::nullopt;
            const Type* at = nullptr;
            if (target) {
                if (!target->isOrdinal()) return std::nullopt;
                auto v = fold(e->args[0].get(), &at);
                if (!v || !at->isOrdinal()) return std::nullopt;
                // The argument is turned into its ordinal before it is cut to size, so casting 'A'
                // to a 32-bit integer gives 65, and casting 300 to U8 gives 44. A Char target goes
                // back to the one-byte string form.
                c.i = wrapToBase(ordinalOf(*v), target->base);
                if (target->kind == TypeKind::Char) {
                    c.kind = ConstValue::Str;
                    c.s = std::string(1, static_cast<char>(c.i));
                }
                *typeOut = target;
                return c;
            }
            if (name == "ORD" || name == "CHR" || name == "SUCC" || name == "PRED" || name == "ODD" ||
                name == "ABS" || name == "SQR") {
                auto v = fold(e->args[0].get(), &at);
                if (!v) return std::nullopt;
                // These two are handled before the ordinal check below because they also accept
                // reals.
                if (name == "ABS" || name == "SQR") {
                    if (v->kind == ConstValue::Real) {
                        v->r = name == "ABS" ? std::fabs(v->r) : v->r * v->r;
                        *typeOut = at;
                        return v;
                    }
                    if (v->kind != ConstValue::Int || at->kind != TypeKind::Integer) return std::nullopt;
                    v->i = name == "ABS" ? (v->i < 0 ? -v->i : v->i) : v->i * v->i;
                    *typeOut =
                        types_.integerFor(v->i, v->i) == types_.int64() ? types_.int64() : types_.integer();
                    return v;
                }
                if (!at->isOrdinal()) return std::nullopt;
                int64_t k = ordinalOf(*v);
                if (name == "ORD") {
                    c.i = k;
                    *typeOut = types_.integer();
                } else if (name == "CHR") {
                    c.kind = ConstValue::Str;
                    // Only the low byte is kept: Chr(321) gives the character 65, 'A'.
                    c.s = std::string(1, static_cast<char>(k));
                    *typeOut = types_.char_();
                } else if (name == "ODD") {
                    // Testing the low bit also works for negative values, where a remainder by 2
                    // would be -1.
                    c.i = (k & 1) != 0;
                    *typeOut = types_.boolean();
                } else {
                    // The step is made on the ordinal and a character is then rebuilt: Succ('A')
                    // goes 65, 66, 'B'. The result keeps the argument's type.
                    c.i = name == "SUCC" ? k + 1 : k - 1;
                    if (at->kind == TypeKind::Char) {
                        c.kind = ConstValue::Str;
                        c.s = std::string(1, static_cast<char>(c.i));
                    }
                    *typeOut = at;
                }
                return c;
            }
            if (name == "LOW" || name == "HIGH") {
                // The argument is looked up and not folded, since it names a type or a variable.
                // For a variable the declared type is enough, so its bounds are constant though
                // its value is not.
                if (e->args[0]->kind != ExprKind::Name) return std::nullopt;
                Symbol* ts = lookupLocal(e->args[0]->ident.upper);
                const Type* t = ts ? (ts->kind == SymKind::Type  ? ts->type
                                      : ts->kind == SymKind::Var ? ts->var->type
                                                                 : nullptr)
                                   : types_.predefined(e->args[0]->ident.upper);
                if (!t || !(t->isOrdinal() || t->kind == TypeKind::StaticArray)) return std::nullopt;
                if (t->isOrdinal() && t->kind == TypeKind::Integer && t->base == BaseType::S64)
                    return std::nullopt;
                c.i = name == "LOW" ? t->low : t->high;
                // For a static array the bounds are positions, so the result takes the index type,
                // and a Char index gives a character. Integer bounds are typed Integer, except for
                // U32, whose maximum of 4294967295 only fits Int64.
                const Type* rt2 = t->kind == TypeKind::StaticArray ? t->indexType : t;
                if (rt2 && rt2->kind == TypeKind::Char) {
                    c.kind = ConstValue::Str;
                    c.s = std::string(1, static_cast<char>(c.i));
                }
                *typeOut = rt2 && rt2->kind != TypeKind::Integer ? rt2
                           : rt2 && rt2->base == BaseType::U32   ? types_.int64()
                                                                 : types_.integer();
                return c;
            }
            if (name == "LENGTH") {
                auto v = fold(e->args[0].get(), &at);
                // Only constant strings have a length here; a Char constant counts as a string of
                // size 1.
                if (!v || v->kind != ConstValue::Str) return std::nullopt;
                c.i = static_cast<int64_t>(v->s.size());
                *typeOut = types_.integer();
                return c;
            }
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

// Combines two operands that fold has already computed; lt and rt must be set. The order of the
// cases matters: strings, sets, nil and procedures are settled first by kind, so that the later
// branches can read the numeric fields directly.
std::optional<ConstValue> Compilation::foldBinary(const Expr* e, const ConstValue& l, const Type* lt,
                                                  const ConstValue& r, const Type* rt, const Type** typeOut) {
    ConstValue c;
    Tok op = e->op;
    bool relational = op == Tok::Eq || op == Tok::NotEq || op == Tok::Less || op == Tok::LessEq ||
                      op == Tok::Greater || op == Tok::GreaterEq;
    auto boolResult = [&](bool b) {
        c.kind = ConstValue::Int;
        c.i = b ? 1 : 0;
        *typeOut = types_.boolean();
        return c;
    };
    // Generic, so one switch serves strings, integers and reals; an operator that is not
    // relational gives an empty result.
    auto cmp = [&](auto a, auto b) -> std::optional<ConstValue> {
        switch (op) {
            case Tok::Eq:
                return boolResult(a == b);
            case Tok::NotEq:
                return boolResult(a != b);
            case Tok::Less:
                return boolResult(a < b);
            case Tok::LessEq:
                return boolResult(a <= b);
            case Tok::Greater:
                return boolResult(a > b);
            case Tok::GreaterEq:
                return boolResult(a >= b);
            default:
                return std::nullopt;
        }
    };
    if (op == Tok::In) {
        if (r.kind != ConstValue::Set || !lt->isOrdinal()) return std::nullopt;
        int64_t k = ordinalOf(l);
        // An ordinal outside 0 to 255 is simply not a member, so 300 in a set gives False without
        // an error. The range tests must stay first, as they guard the index into bits.
        return boolResult(k >= 0 && k < 256 && (r.bits[static_cast<size_t>(k / 8)] >> (k % 8)) & 1);
    }
    bool lStr = l.kind == ConstValue::Str, rStr = r.kind == ConstValue::Str;
    if (lStr || rStr) {
        // A string combined with anything else is not folded. Two Char constants pass, as both are
        // of kind Str: 'a' + 'b' gives the String 'ab'.
        if (!lStr || !rStr) return std::nullopt;
        if (op == Tok::Plus) {
            c.kind = ConstValue::Str;
            c.s = l.s + r.s;
            *typeOut = types_.string();
            return c;
        }
        // std::string compares bytes as unsigned, and a proper prefix sorts first: 'ab' < 'abc'.
        if (relational) return cmp(l.s, r.s);
        return std::nullopt;
    }
    if (l.kind == ConstValue::Set || r.kind == ConstValue::Set) {
        if (l.kind != ConstValue::Set || r.kind != ConstValue::Set) return std::nullopt;
        c.kind = ConstValue::Set;
        c.bits.assign(32, 0);
        for (size_t k = 0; k < 32; ++k) {
            uint8_t a = l.bits[k], b = r.bits[k];
            // Union, difference and intersection, byte by byte: [1, 2] - [2] is 6 & ~4 = 2, which
            // is [1]. Other operators leave zeros that are not returned as a set, since the checks
            // after the loop deal with them.
            c.bits[k] = op == Tok::Plus ? a | b : op == Tok::Minus ? a & ~b : op == Tok::Star ? a & b : 0;
        }
        if (op == Tok::Eq || op == Tok::NotEq) return boolResult((l.bits == r.bits) == (op == Tok::Eq));
        if (op != Tok::Plus && op != Tok::Minus && op != Tok::Star) return std::nullopt;
        *typeOut = lt;
        return c;
    }
    if (l.kind == ConstValue::Nil || r.kind == ConstValue::Nil || l.kind == ConstValue::Proc ||
        r.kind == ConstValue::Proc)
        return std::nullopt;
    if (lt->kind == TypeKind::Boolean && rt->kind == TypeKind::Boolean) {
        switch (op) {
            case Tok::And:
                return boolResult(l.i && r.i);
            case Tok::Or:
                return boolResult(l.i || r.i);
            case Tok::Xor:
                return boolResult((l.i != 0) != (r.i != 0));
            default:
                return relational ? cmp(l.i, r.i) : std::nullopt;
        }
    }
    // Enum values can only be compared, by ordinal; arithmetic on them is not folded.
    if (lt->kind == TypeKind::Enum || rt->kind == TypeKind::Enum)
        return relational ? cmp(l.i, r.i) : std::nullopt;
    // The slash always gives a real, even for two integers: 7 / 2 is 3.5.
    bool real = l.kind == ConstValue::Real || r.kind == ConstValue::Real || op == Tok::Slash;
    if (real) {
        long double a = l.kind == ConstValue::Real ? l.r : static_cast<long double>(l.i);
        long double b = r.kind == ConstValue::Real ? r.r : static_cast<long double>(r.i);
        if (relational) return cmp(a, b);
        c.kind = ConstValue::Real;
        switch (op) {
            case Tok::Plus:
                c.r = a + b;
                break;
            case Tok::Minus:
                c.r = a - b;
                break;
            case Tok::Star:
                c.r = a * b;
                break;
            case Tok::Slash:
                c.r = a / b;
                break;
            default:
                return std::nullopt;
        }
        // The wider of the operands' real types (a division of integers gives a Double), and
        // the value rounded to it.
        auto rank = [](const Type* t) {
            return t->kind != TypeKind::Real ? 0 : t->base == BaseType::Single ? 1 : t->base == BaseType::Double ? 2 : 3;
        };
        // An operand that is not real ranks 0 and so does not widen the result: Integer + Single
        // stays Single. A slash between two such operands ranks 2, Double.
        int width = std::max({rank(lt), rank(rt), op == Tok::Slash && lt->kind != TypeKind::Real &&
                                                      rt->kind != TypeKind::Real ? 2 : 1});
        *typeOut = width == 1 ? types_.single() : width == 2 ? types_.double_() : types_.extended();
        // The sum was computed in long double, so without this step it could hold digits its type
        // cannot: 16777216.0 + 1.0 as Single rounds back to 16777216. Extended needs no rounding.
        if (width == 1) c.r = static_cast<float>(c.r);
        if (width == 2) c.r = static_cast<double>(c.r);
        return c;
    }
    if (lt->kind != TypeKind::Integer || rt->kind != TypeKind::Integer) return std::nullopt;
    int64_t a = l.i, b = r.i;
    if (relational) return cmp(a, b);
    // Arithmetic is done on uint64_t, where overflow wraps, because signed overflow is undefined
    // in C++: INT64_MAX + 1 becomes INT64_MIN.
    auto wrap = [](uint64_t v) { return static_cast<int64_t>(v); };
    switch (op) {
        case Tok::Plus:
            c.i = wrap(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
            break;
        case Tok::Minus:
            c.i = wrap(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
            break;
        case Tok::Star:
            c.i = wrap(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
            break;
        case Tok::Div:
        case Tok::Mod:
            if (b == 0) {
                error(e->pos, "division by zero");
                return std::nullopt;
            }
            // This quotient does not fit 64 bits, and the C++ division would be undefined and can
            // trap. The wrapped results are given directly: INT64_MIN for div, 0 for mod. Other
            // divisions truncate towards zero, so -7 div 2 is -3 and -7 mod 2 is -1.
            if (a == INT64_MIN && b == -1)
                c.i = op == Tok::Div ? a : 0;
            else
                c.i = op == Tok::Div ? a / b : a % b;
            break;
        case Tok::And:
            c.i = a & b;
            break;
        case Tok::Or:
            c.i = a | b;
            break;
        case Tok::Xor:
            c.i = a ^ b;
            break;
        case Tok::Shl:
            // C++ leaves shifts by a negative count or by 64 and more undefined, so both
            // directions yield 0 for them.
            c.i = b >= 64 || b < 0 ? 0 : wrap(static_cast<uint64_t>(a) << b);
            break;
        case Tok::Shr:
            // Shifting the unsigned value brings in zeros and not the sign: -8 shr 1 is
            // 9223372036854775804, not -4.
            c.i = b >= 64 || b < 0 ? 0 : wrap(static_cast<uint64_t>(a) >> b);
            break;
        default:
            return std::nullopt;
    }
    *typeOut =
        lt->unsigned64 || rt->unsigned64 ? types_.qword()
        : types_.integerFor(c.i, c.i) == types_.int64() || types_.integerFor(c.i, c.i) == types_.cardinal()
            ? types_.int64()
            : types_.integer();
    // The type just set follows the computed value and not the operands' widths, except that an
    // unsigned 64-bit operand on either side makes the result a QWord.
    return c;
}

}  // namespace kx::compiler
