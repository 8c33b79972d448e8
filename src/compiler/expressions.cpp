// Expressions: names, fields, elements, operators, set constructors, typecasts.
#include <limits>

#include "compiler/compilation.h"

namespace kx::compiler {

using script::CalcOp;
using script::CompareOp;

namespace {

// Compares the encoded bytes, so equal means the same place written the same way. Two operands
// that reach one cell by different routes, such as a variable and a pointer to it, count as
// different.
bool sameOperand(const CodeOperand& a, const CodeOperand& b) {
    script::Bytes x, y;
    a.appendTo(x);
    b.appendTo(y);
    return x == y;
}

bool isBitwise(Tok op) {
    return op == Tok::And || op == Tok::Or || op == Tok::Xor;
}

}  // namespace

// Emits no code. The constant travels with its type until operandOf encodes it, so a caller can
// still choose another type for it.
Value Compilation::constValue(const ConstValue& c, const Type* t, SourcePos pos) {
    Value v;
    v.kind = Value::Const;
    v.cval = c;
    v.type = t;
    v.pos = pos;
    return v;
}

// Gives the operand to write into an instruction. For a constant, asType is a wish that is dropped
// where the constant cannot be written in that type. For anything else asType is ignored and the
// operand keeps its own type, so a caller that needs a real conversion has to go through toTemp.
CodeOperand Compilation::operandOf(const Value& v, const Type* asType) {
    if (v.kind == Value::Const) {
        const Type* t = asType ? asType : v.type;
        // A string constant read as a character, or a character into a string slot.
        if (t && t->kind == TypeKind::Char && v.cval.kind == ConstValue::Str && v.cval.s.size() != 1)
            t = types_.string();
        // A constant cannot be encoded as one of these types, so it falls back on the type it came
        // with.
        if (t && (t->kind == TypeKind::Class || t->kind == TypeKind::Nil || t->kind == TypeKind::Pointer ||
                  t->kind == TypeKind::DynArray || t->kind == TypeKind::Record))
            t = v.type;
        // A constant such as 2.5 wanted as an Integer stays a Real here, so its fraction is not
        // lost in the encoding.
        if (v.cval.kind == ConstValue::Real && t && t->kind != TypeKind::Real &&
            t->kind != TypeKind::Currency && t->kind != TypeKind::Variant)
            t = v.type;
        if (v.cval.kind == ConstValue::Str && t && t->kind != TypeKind::String &&
            t->kind != TypeKind::PChar && t->kind != TypeKind::Char && t->kind != TypeKind::Variant)
            t = v.type;
        return constOperand(v.cval, t, v.pos);
    }
    return v.op;
}

Value Compilation::toTemp(const Value& v, const Type* t) {
    // A constant or operand is written into the cell at once, so a reused scratch cell will do.
    // Any other kind, such as Value{}, asks for an empty cell: that one is freshly pushed, because
    // a scratch cell may still hold an earlier value.
    bool assigned = v.kind == Value::Const || v.kind == Value::Operand;
    uint32_t ref = assigned ? scratchCell(t) : pushTemp(t);
    if (assigned) code().assign(CodeOperand::var(ref), operandOf(v, t));
    Value out = operandValue(t, ref, true);
    out.pos = v.pos;
    return out;
}

// Whether a name is a plain variable of a number or ordinal type (no with field shadows it).
bool Compilation::plainVariable(const Expr* e) {
    if (!e || e->kind != ExprKind::Name) return false;
    // A field of an open with statement hides a variable of the same name, so such a name is not a
    // plain variable.
    for (const WithEntry& w : withs_)
        if (w.type->findField(e->ident.upper)) return false;
    const Symbol* s = lookupLocal(e->ident.upper);
    if (!s || s->kind != SymKind::Var || !s->var->type) return false;
    TypeKind k = s->var->type->kind;
    return k == TypeKind::Integer || k == TypeKind::Real || k == TypeKind::Boolean || k == TypeKind::Char ||
           k == TypeKind::Enum;
}

// A cell for a number temporary that is written at once, or for a pointer to a field or an
// element: one of the routine's cells for temporaries when there is a free one of that type,
// else a cell pushed for the statement (and the routine learns it wants one more). A pointer
// left in such a cell owns nothing, so it may stay until the cell is set again.
uint32_t Compilation::scratchCell(const Type* t) {
    bool plain = t->kind == TypeKind::Integer || t->kind == TypeKind::Real || t->kind == TypeKind::Boolean ||
                 t->kind == TypeKind::Char || t->kind == TypeKind::Enum || t->kind == TypeKind::Pointer;
    if (!plain) return pushTemp(t);
    uint32_t type = typeNumber(t);
    // Each request of a type takes the next number. With two cells of that type set aside, the
    // third request gets index 2, raises the wanted count to 3 and falls back on a pushed cell.
    size_t index = ctx_->scratchUsed[type]++;
    auto& wanted = ctx_->scratchWanted[type];
    // Keeps the highest count seen, so a later statement that needs fewer cells does not lower it.
    wanted = {t, std::max(wanted.second, index + 1)};
    const std::vector<uint32_t>& cells = ctx_->scratchCells[type];
    return index < cells.size() ? cells[index] : pushTemp(t);
}

// Field and element operands name their base by a cell number, so a base that is itself a field or
// element first needs a pointer in a cell. For R.A.B, the place R.A is put into a pointer cell p,
// and B is then addressed as a field of p. A whole variable is its own base, and a constant is
// copied into a cell.
uint32_t Compilation::baseRef(const Value& v) {
    if (v.kind == Value::Operand && v.isVar) return v.ref;
    if (v.kind == Value::Const) return toTemp(v, v.type).ref;
    script::Bytes place;
    v.op.appendTo(place);
    // Within one statement a place met again reuses its pointer, so P.A.X := P.A.Y sets the
    // pointer to P.A once. The match is by encoded bytes alone, so the list may be in use only
    // while nothing that the place is reached through, such as an index variable, changes.
    if (statementPointers_) {
        for (const auto& [known, ref] : *statementPointers_)
            if (known == place) return ref;
    }
    uint32_t p = scratchCell(types_.pointer());
    code().setPtr(CodeOperand::var(p), v.op);
    if (statementPointers_) statementPointers_->emplace_back(std::move(place), p);
    return p;
}

// The type of an expression that calls nothing, jumps nowhere and changes nothing (variables
// and constants, their fields and elements, literals, and arithmetic and comparisons of those),
// or null for any other expression.
const Type* Compilation::quietType(const Expr* e) {
    if (!e) return nullptr;
    switch (e->kind) {
        case ExprKind::IntLit:
            return types_.integer();
        case ExprKind::RealLit:
            return types_.double_();
        case ExprKind::StrLit:
            return types_.string();
        case ExprKind::Name: {
            // The fields of open with statements come first, as in the other name tests here,
            // because they hide variables.
            for (const WithEntry& w : withs_)
                if (const Field* f = w.type->findField(e->ident.upper)) return f->type;
            const Symbol* s = lookupLocal(e->ident.upper);
            if (!s) return nullptr;
            if (s->kind == SymKind::Const) return s->type ? s->type : types_.integer();
            if (s->kind == SymKind::Var) return s->var->type;
            // Inside a function its own name without arguments reads the result variable, which
            // calls nothing.
            if (s->kind == SymKind::Proc && s->proc == currentProc_ && ctx_ && ctx_->result)
                return ctx_->result->type;
            return nullptr;
        }
        case ExprKind::Field: {
            const Type* base = quietType(e->left.get());
            // Only records qualify: a member of an object may be a property or a method, and
            // reading it would be a call.
            if (!base || base->kind != TypeKind::Record) return nullptr;
            const Field* f = base->findField(e->ident.upper);
            return f ? f->type : nullptr;
        }
        case ExprKind::Index: {
            const Type* t = quietType(e->left.get());
            for (const ExprPtr& a : e->args) {
                // A string base is refused too, because read turns one of its characters into a
                // call of STRGET. Each index has to be quiet as well.
                if (!t || (t->kind != TypeKind::StaticArray && t->kind != TypeKind::DynArray) || !quietType(a.get()))
                    return nullptr;
                t = t->element;
            }
            return t;
        }
        case ExprKind::Unary:
            return e->op == Tok::Minus || e->op == Tok::Plus ? quietType(e->left.get()) : nullptr;
        case ExprKind::Binary:
            // 'and' and 'or' on Booleans jump; the other operators compute in place.
            if (e->op == Tok::And || e->op == Tok::Or || e->op == Tok::In || e->op == Tok::Is ||
                e->op == Tok::As || e->op == Tok::DotDot || !quietType(e->right.get()))
                return nullptr;
            return quietType(e->left.get());
        default:
            return nullptr;
    }
}

Value Compilation::rvalue(const Expr* e, const Type* expected) {
    // expr may return something that only names a place or a routine; read then turns it into a
    // value.
    return read(expr(e, expected));
}

// Turns what a designator names into a value that can be used in an instruction: properties are
// read, string characters fetched, and routines named without arguments are called. The other
// kinds pass through unchanged, among them TypeName, which the right side of 'is' and 'as' relies
// on, and None, which marks a failed expression.
Value Compilation::read(Value v) {
    switch (v.kind) {
        case Value::Property:
            return readProperty(v, v.pos);
        case Value::StrChar: {
            // S[I] becomes STRGET(S, I). The string is passed as an operand that may be assigned
            // to, built from the place that indexValue kept.
            Value s;
            s.kind = Value::Operand;
            s.type = types_.string();
            s.op = v.op;
            s.lvalue = true;
            Value ix;
            ix.kind = Value::Operand;
            ix.type = types_.integer();
            ix.op = v.indexOp;
            return callNamed("STRGET", {s, ix}, v.pos);
        }
        case Value::ProcName:
        case Value::HostFunc:
        case Value::Method:
        case Value::ClassMember:
            return call(nullptr, v, {}, v.pos);
        case Value::Intrinsic:
            return intrinsic(v.intrinsic, {}, v.pos, false);
        default:
            return v;
    }
}

// Folding comes before the choice by kind, so a constant expression of any shape emits no code.
// The result may still be a property, a routine name or a type name; callers that need a value use
// rvalue. A result of kind None is passed upwards without a further message.
Value Compilation::expr(const Expr* e, const Type* expected) {
    if (!e) return Value{};
    const Type* ct = nullptr;
    if (std::optional<ConstValue> c = fold(e, &ct)) {
        // A constant set takes the expected set type, so that its encoding fits the variable or
        // parameter it is meant for.
        if (c->kind == ConstValue::Set && expected && expected->kind == TypeKind::Set) ct = expected;
        return constValue(*c, ct, e->pos);
    }
    switch (e->kind) {
        case ExprKind::Name:
        case ExprKind::Field:
        case ExprKind::Index:
        case ExprKind::Deref:
            return designator(e);
        case ExprKind::Call:
            return call(e, calleeOf(e->left.get()), e->args, e->pos);
        case ExprKind::Unary:
            return unary(e);
        case ExprKind::Binary:
            return binary(e, expected);
        case ExprKind::SetCons:
            return setConstructor(e, expected);
        case ExprKind::AddrOf: {
            Value target = designator(e->left.get());
            // '@' must see the routine's name before it is read, hence designator and not rvalue,
            // which would call the routine. A target of None has failed already and gets no second
            // message.
            if (target.kind != Value::ProcName) {
                if (target.kind != Value::None)
                    error(e->pos, "the address of a variable is not supported (no pointers); '@' applies to "
                                  "procedures and functions");
                return Value{};
            }
            if (!procValueAllowed(target.proc, e->pos)) return Value{};
            ConstValue c;
            c.kind = ConstValue::Proc;
            c.proc = target.proc->number;
            // The expected procedural type is used when there is one; otherwise a type is made
            // from the routine's own signature.
            const Type* t =
                expected && expected->kind == TypeKind::ProcType ? expected : procTypeFor(target.proc->sig);
            return constValue(c, t, e->pos);
        }
        case ExprKind::Formatted:
            error(e->pos, "width and precision are allowed only in Write and WriteLn");
            return {};
        case ExprKind::Aggregate:
            error(e->pos, "a list of values is allowed only in an initialiser");
            return {};
        default:
            break;
    }
    return Value{};
}

// What a call's left side names: as designator, except that a function's own name called
// with arguments inside it is the function, not its result.
Value Compilation::calleeOf(const Expr* e) {
    if (e && e->kind == ExprKind::Name && currentProc_) {
        // In F := F(N - 1) + 1 the F with arguments has to call the function again. lookupName is
        // bypassed because it would answer with the result variable.
        Symbol* s = lookupLocal(e->ident.upper);
        if (s && s->kind == SymKind::Proc) {
            Value v;
            v.kind = Value::ProcName;
            v.proc = s->proc;
            v.type = s->proc->sig.result;
            v.pos = e->pos;
            return v;
        }
    }
    return designator(e);
}

// Finds the place an expression names without reading it, so that the same code serves both sides
// of an assignment. The inner parts are resolved first: for A.B[I], designator runs for A, then
// fieldValue for B, then the index.
Value Compilation::designator(const Expr* e) {
    if (!e) return Value{};
    switch (e->kind) {
        case ExprKind::Name:
            return lookupName(e->ident);
        case ExprKind::Field: {
            Value base = designator(e->left.get());
            return fieldValue(std::move(base), e->ident, e->pos);
        }
        case ExprKind::Index: {
            Value base = designator(e->left.get());
            // A property stays unread because the indexes that follow are its parameters. Anything
            // else is read first, so a function named without arguments is called and its result
            // indexed, and an object is replaced by its default property.
            if (base.kind != Value::Property && base.kind != Value::None && base.kind != Value::TypeName) {
                base = read(std::move(base));
                if (base.kind == Value::Operand && base.type && base.type->kind == TypeKind::Class)
                    base = defaultProperty(std::move(base), e->pos);
            }
            if (base.kind == Value::Property) {
                for (const ExprPtr& a : e->args) {
                    // The number of indexes gathered so far is also the position of the next
                    // parameter. P[X, Y] and P[X][Y] therefore end alike: in the second form the
                    // inner step returns the property with one index, and the outer step adds the
                    // next. indexOps and indexTypes must grow together.
                    if (base.indexTypes.size() >= base.member->decl.params.size()) {
                        error(e->pos, "too many indexes for property '" + base.member->decl.name + "'");
                        return Value{};
                    }
                    std::string err;
                    const Type* it =
                        host_.resolve(base.member->decl.params[base.indexTypes.size()].type, err);
                    Value ix = rvalue(a.get(), it);
                    if (ix.kind == Value::None) return ix;
                    if (!checkAssignable(it, ix, a->pos)) return Value{};
                    base.indexOps.push_back(operandOf(ix, it));
                    base.indexTypes.push_back(it);
                }
                return base;
            }
            for (const ExprPtr& a : e->args) {
                // A[I, J] is handled as A[I][J]: each round takes the element of the last one as
                // its base and stops at the first failure.
                base = indexValue(read(std::move(base)), a.get(), e->pos);
                if (base.kind == Value::None) break;
            }
            return base;
        }
        case ExprKind::Deref:
            error(e->pos, "pointer dereference is not supported");
            return Value{};
        default:
            return expr(e);
    }
}

// obj[i] reads the class's default indexed property: Strings or Items when the class has one,
// else its only indexed property.
Value Compilation::defaultProperty(Value object, SourcePos pos) {
    const script::ClassMember* found = nullptr;
    for (const char* name : {"STRINGS", "ITEMS"}) {
        const script::ClassMember* m = object.type->hostClass->entry->findMember(name);
        if (m && m->decl.kind == script::RoutineKind::Property && !m->decl.params.empty()) {
            found = m;
            break;
        }
    }
    if (!found) {
        // Walks from the object's class up through its parents and stops after the first class
        // that has an indexed property, so a descendant's property hides those above it. Two in
        // the same class are ambiguous and reported.
        for (const HostClass* c = object.type->hostClass; c && !found; c = c->parent)
            for (const script::ClassMember& m : c->entry->members)
                if (m.decl.kind == script::RoutineKind::Property && !m.decl.params.empty()) {
                    if (found) {
                        error(pos, "class " + typeName(object.type) + " has no default indexed property");
                        return Value{};
                    }
                    found = &m;
                }
    }
    if (!found) {
        error(pos, "class " + typeName(object.type) + " has no indexed property");
        return Value{};
    }
    Value v;
    v.kind = Value::Property;
    v.member = found;
    v.hostClass = object.type->hostClass;
    // The property is not read yet. The value carries the object and the member, and designator
    // adds the indexes to it afterwards.
    v.op = operandOf(object);
    v.pos = pos;
    std::string err;
    v.type = found->decl.result ? host_.resolve(*found->decl.result, err) : nullptr;
    return v;
}

Value Compilation::fieldValue(Value base, const Ident& field, SourcePos pos) {
    if (base.kind == Value::None) return base;
    // With a class name on the left, as in TList.Create, there is no object. The member is kept
    // together with its class, and read or a call decides what to do with it.
    if (base.kind == Value::TypeName && base.type && base.type->kind == TypeKind::Class) {
        const script::ClassMember* m = base.type->hostClass->entry->findMember(field.upper);
        if (!m) {
            error(field.pos, "class " + typeName(base.type) + " has no member '" + field.name + "'");
            return Value{};
        }
        Value v;
        v.kind = Value::ClassMember;
        v.member = m;
        v.hostClass = base.type->hostClass;
        v.type = base.type;
        v.pos = pos;
        return v;
    }
    // Reading first means that a function result or a property value can stand before the dot.
    base = read(std::move(base));
    if (base.kind == Value::None) return base;
    if (!base.type) {
        error(pos, "'.' needs a record or an object");
        return Value{};
    }
    if (base.type->kind == TypeKind::Record) {
        for (size_t k = 0; k < base.type->fields.size(); ++k) {
            if (base.type->fields[k].upper != field.upper) continue;
            Value v;
            v.kind = Value::Operand;
            v.type = base.type->fields[k].type;
            // A field can be assigned to exactly when its record can, and a read-only record has
            // read-only fields.
            v.lvalue = base.lvalue;
            v.readOnly = base.readOnly;
            v.pos = pos;
            uint32_t ref = baseRef(base);
            // The field is addressed by its position k in the type's list, so the order of that
            // list has to agree with the layout of the record in the engine.
            v.op = CodeOperand::constIndex(ref, static_cast<uint32_t>(k));
            return v;
        }
        error(field.pos, "record " + typeName(base.type) + " has no field '" + field.name + "'");
        return Value{};
    }
    if (base.type->kind == TypeKind::Class) {
        const script::ClassMember* m = base.type->hostClass->entry->findMember(field.upper);
        if (!m) {
            error(field.pos, "class " + typeName(base.type) + " has no member '" + field.name + "'");
            return Value{};
        }
        Value v;
        v.kind = m->decl.kind == script::RoutineKind::Property ? Value::Property : Value::Method;
        // Constructors are refused on an object; the class name branch above is the way to reach
        // them.
        if (m->isConstructor()) {
            error(field.pos,
                  "constructors are called on the class: " + typeName(base.type) + "." + field.name);
            return Value{};
        }
        v.member = m;
        v.hostClass = base.type->hostClass;
        v.op = operandOf(base);
        v.pos = pos;
        if (v.kind == Value::Property) {
            std::string err;
            v.type = m->decl.result ? host_.resolve(*m->decl.result, err) : nullptr;
        }
        return v;
    }
    error(pos, "'.' needs a record or an object, not " + typeName(base.type));
    return Value{};
}

Value Compilation::indexValue(Value base, const Expr* indexExpr, SourcePos pos) {
    if (base.kind == Value::None) return base;
    const Type* t = base.type;
    if (!t || (t->kind != TypeKind::StaticArray && t->kind != TypeKind::DynArray &&
               t->kind != TypeKind::OpenArray && t->kind != TypeKind::String)) {
        error(pos, "'[' needs an array or a string, not " + typeName(t));
        return Value{};
    }
    if (t->kind == TypeKind::String) {
        Value s = base;
        // A constant string is copied into a cell, so that the operand kept for the character
        // names a cell like that of any other string.
        if (s.kind == Value::Const) s = toTemp(s, types_.string());
        Value ix = rvalue(indexExpr, types_.integer());
        if (ix.kind == Value::None) return ix;
        if (!ix.type || ix.type->kind != TypeKind::Integer) {
            error(indexExpr->pos, "string index must be an integer");
            return Value{};
        }
        Value v;
        // The character is neither read nor written here. The value keeps the string and the index
        // apart, and read later turns them into a call.
        v.kind = Value::StrChar;
        v.type = types_.char_();
        v.op = s.op;
        v.lvalue = s.lvalue;
        v.readOnly = s.readOnly;
        v.indexOp = operandOf(ix, types_.integer());
        v.pos = pos;
        return v;
    }
    // Dynamic and open arrays start at 0; only a static array has a lower bound of its own to
    // subtract.
    int64_t low = t->kind == TypeKind::StaticArray ? t->low : 0;
    // The base is resolved before the index expression is translated, so code that the base needs
    // runs ahead of the index's code.
    uint32_t ref = baseRef(base);
    Value ix = rvalue(indexExpr, t->indexType);
    if (ix.kind == Value::None) return ix;
    if (!ix.type || !ix.type->isOrdinal()) {
        error(indexExpr->pos, "array index must be ordinal");
        return Value{};
    }
    if (t->indexType && t->indexType->kind == TypeKind::Enum && ix.type->kind != TypeKind::Enum)
        error(indexExpr->pos, "array index must be of type " + typeName(t->indexType));
    Value v;
    v.kind = Value::Operand;
    v.type = t->element;
    // The elements of dynamic and open arrays can be assigned to even when the array value itself
    // cannot. An element of a static array is part of the array and follows it.
    v.lvalue = base.lvalue || t->kind != TypeKind::StaticArray;
    v.readOnly = base.readOnly;
    v.pos = pos;
    if (ix.kind == Value::Const) {
        // For array[3..7] the index 5 becomes position 2, and 8 becomes 5, which is not below the
        // count of 5. The message adds the lower bound back to show the index as written. A static
        // array is the only kind whose bounds are known here.
        int64_t k =
            (ix.cval.kind == ConstValue::Str ? static_cast<unsigned char>(ix.cval.s[0]) : ix.cval.i) - low;
        if (t->kind == TypeKind::StaticArray && (k < 0 || k >= t->count())) {
            error(indexExpr->pos, "index out of range: " + std::to_string(k + low));
            return Value{};
        }
        v.op = CodeOperand::constIndex(ref, static_cast<uint32_t>(k));
        return v;
    }
    BaseType b = ix.type->base;
    // A whole variable of at most 32 bits can serve as the index cell itself when the array starts
    // at 0 and the variable is not a parameter. The operand then reads that variable when it is
    // used, not at this point.
    bool direct = low == 0 && ix.isVar && (ix.isTemp || !ix.var || !ix.var->isParam) &&
                  (b == BaseType::U8 || b == BaseType::S8 || b == BaseType::U16 || b == BaseType::S16 ||
                   b == BaseType::U32 || b == BaseType::S32);
    uint32_t ixRef = ix.ref;
    if (!direct) {
        // In the other cases the index is copied into an Integer cell. The lower bound is
        // subtracted from the copy, so the program's own variable keeps its value.
        ixRef = scratchCell(types_.integer());
        code().assign(CodeOperand::var(ixRef), ix.op);
        if (low != 0)
            code().calc(CalcOp::Subtract, CodeOperand::var(ixRef),
                        CodeOperand::constant(typeNumber(types_.integer()), static_cast<int32_t>(low)));
    }
    v.op = CodeOperand::varIndex(ref, ixRef);
    return v;
}

// Picks the type in which two numbers are combined. The tests go from the strongest claim to the
// weakest: Variant, Currency, the widest real type, then integers. Byte and Word give Integer, two
// Cardinals stay Cardinal, and Cardinal with Integer gives Int64, since neither 32-bit type holds
// both ranges.
const Type* Compilation::commonNumeric(const Type* a, const Type* b) {
    if (a->kind == TypeKind::Variant || b->kind == TypeKind::Variant) return types_.variant();
    if (a->kind == TypeKind::Currency || b->kind == TypeKind::Currency) return types_.currency();
    if (a->kind == TypeKind::Real || b->kind == TypeKind::Real) {
        if (a->base == BaseType::Extended || b->base == BaseType::Extended) return types_.extended();
        if (a->base == BaseType::Double || b->base == BaseType::Double) return types_.double_();
        return types_.single();
    }
    if (a->base == BaseType::S64 || b->base == BaseType::S64) return types_.int64();
    bool au = a->base == BaseType::U32, bu = b->base == BaseType::U32;
    if (au && bu) return types_.cardinal();
    if (au || bu) return types_.int64();
    return types_.integer();
}

// The right operand of a Boolean 'and'/'or' runs only when the left one leaves the result open.
Value Compilation::shortCircuit(const Expr* e, const Value& left) {
    // The left value is copied because the right one may overwrite it. In (N <> 0) and (M div N >
    // 2) with N = 0, the cell becomes False, the jump is taken, and the division does not run.
    Value result = toTemp(left, types_.boolean());
    CodeWriter::Label done = code().newLabel();
    if (e->op == Tok::And)
        code().condNotGoto(done, result.op);
    else
        code().condGoto(done, result.op);
    // Taken after the result cell was made, so popping back to this depth removes the temporaries
    // of the right operand and keeps the result.
    int depth = ctx_->depth;
    Value r = rvalue(e->right.get(), types_.boolean());
    if (r.kind == Value::None) return r;
    if (!r.type || r.type->kind != TypeKind::Boolean) {
        error(e->right->pos, "Boolean expected but " + typeName(r.type) + " found");
        return Value{};
    }
    code().assign(result.op, operandOf(r, types_.boolean()));
    popTo(depth);  // both ways to `done` leave the stack alike
    code().bind(done);
    return result;
}

// The left operand becomes the result cell: a temporary of the result type is reused, and
// `X := A op B` computes straight into X when B cannot read X.
bool Compilation::plainOperandOtherThan(const Expr* e, const Value& target) {
    if (e->kind == ExprKind::IntLit || e->kind == ExprKind::RealLit || e->kind == ExprKind::StrLit)
        return true;
    if (e->kind != ExprKind::Name) return false;
    // A with field of that name could be part of the target, so such a name does not qualify.
    for (const WithEntry& w : withs_)
        if (w.type->findField(e->ident.upper)) return false;
    const Symbol* s = lookupLocal(e->ident.upper);
    if (!s) return false;
    if (s->kind == SymKind::Const) return s->type && s->type->kind != TypeKind::Set;
    // Parameters are refused because one may refer to the target itself, under another cell
    // number.
    return s->kind == SymKind::Var && !s->var->isParam && s->var->ref != target.ref && s->var->type &&
           (s->var->type->kind == TypeKind::Integer || s->var->type->kind == TypeKind::Real ||
            s->var->type->kind == TypeKind::String || s->var->type->kind == TypeKind::Char);
}

// Returns a cell that already holds the left operand, so the caller has just one calculation with
// the right operand to emit. The choices are tried in order: the target when the left operand is
// in it already, the target after a copy, the left operand's own temporary, and last a new
// temporary. storedInto marks a value that is in the target.
Value Compilation::resultCell(const Value& l, const Value& r, const Type* t, const Value* into) {
    // The left operand was computed into the target already, or is the target itself.
    // Integers wrap alike either way; other types must match exactly.
    bool sameResult = into && (typeNumber(t) == typeNumber(into->type) ||
                               (t->kind == TypeKind::Integer && into->type->kind == TypeKind::Integer));
    bool intoVar = into && into->isVar && into->var;
    // For a variable target, X := X + 1 matches when the left operand is the same cell, and then
    // needs no copy. For a field or element the encoded places must be equal, and the right
    // operand must be a constant or something other than a temporary.
    bool leftIsTarget = sameResult && l.kind == Value::Operand &&
                        typeNumber(l.type) == typeNumber(into->type) &&
                        (intoVar ? l.isVar && l.ref == into->ref && (l.storedInto || l.var == into->var)
                                 : !l.isTemp && sameOperand(l.op, into->op) && r.kind != Value::None &&
                                       (r.kind == Value::Const || !r.isTemp));
    if (leftIsTarget) {
        Value v = *into;
        v.storedInto = true;
        return v;
    }
    // A field or element target is only ever updated in place: computing into it first could
    // change what its own index or the right operand reads.
    if (intoVar && !into->var->isParam && typeNumber(into->type) == typeNumber(t)) {
        // Copying the left operand into the target destroys the target's old value, so the right
        // one must not read it. X := A - B becomes a copy of A into X and a subtraction of B. In X
        // := A - X the right operand has the target's cell number, so the work is done in a
        // temporary.
        bool rightSafe =
            r.kind == Value::Const || r.isTemp ||
            (r.kind == Value::Operand && r.isVar && r.var && !r.var->isParam && r.ref != into->ref);
        if (rightSafe) {
            code().assign(into->op, operandOf(l, t));
            Value v = *into;
            v.storedInto = true;
            return v;
        }
    }
    // A temporary belongs to the expression being built, so it can be overwritten with the result
    // when its type fits.
    if (l.kind == Value::Operand && l.isTemp && typeNumber(l.type) == typeNumber(t)) return l;
    return toTemp(l, t);
}

Value Compilation::binary(const Expr* e, const Type* expected) {
    // Both hints are taken and cleared before any operand is translated. They concern this
    // operation alone; left in place, an operation nested in an operand could write into the
    // assignment's target or the condition cell too early.
    const Value* into = assignHint_;
    assignHint_ = nullptr;
    bool intoCondition = conditionHint_;
    conditionHint_ = false;
    Tok op = e->op;
    if (op == Tok::DotDot) {
        error(e->pos, "a range is allowed only in a set or a case label");
        return Value{};
    }
    // A Boolean 'and'/'or' stops as soon as its result is known; on integers they are bitwise.
    if (op == Tok::And || op == Tok::Or) {
        Value probe;
        if (e->left->kind != ExprKind::SetCons) {
            // The left operand is translated first because its type decides which of the two
            // meanings applies. Its code has been emitted by then, so all branches below go on
            // with this value and do not translate it again.
            probe = rvalue(e->left.get());
            if (probe.kind == Value::None) return probe;
            if (probe.type && probe.type->kind == TypeKind::Boolean && !e->fullEvaluation)
                return shortCircuit(e, probe);
            if (probe.type && probe.type->kind == TypeKind::Boolean) {
                // {$B+}: both sides run; the result is their bitwise and/or.
                Value result = toTemp(probe, types_.boolean());
                Value r = rvalue(e->right.get(), types_.boolean());
                if (r.kind == Value::None) return r;
                if (!r.type || r.type->kind != TypeKind::Boolean) {
                    error(e->right->pos, "Boolean expected but " + typeName(r.type) + " found");
                    return Value{};
                }
                // Here the result cell was filled before the right side ran, so a function called
                // there that changes the left variable does not affect the result.
                code().calc(op == Tok::And ? CalcOp::And : CalcOp::Or, result.op, operandOf(r, types_.boolean()));
                return result;
            }
        }
        Value r = rvalue(e->right.get());
        if (probe.kind == Value::None || r.kind == Value::None) return Value{};
        if (!probe.type || !r.type || probe.type->kind != TypeKind::Integer ||
            r.type->kind != TypeKind::Integer) {
            error(e->pos,
                  "operator '" + std::string(op == Tok::And ? "and" : "or") + "' needs Booleans or integers");
            return Value{};
        }
        const Type* t = commonNumeric(probe.type, r.type);
        // Both sides are known to be integers now, so the operation works on bits in their common
        // type, and it may run directly in the target.
        Value tmp = resultCell(probe, r, t, into);
        code().calc(op == Tok::And ? CalcOp::And : CalcOp::Or, tmp.op, operandOf(r, t));
        return tmp;
    }

    Value l, r;
    if (e->right->kind == ExprKind::SetCons && e->left->kind != ExprKind::SetCons) {
        l = rvalue(e->left.get());
        const Type* want = nullptr;
        if (l.type && op == Tok::In && l.type->isOrdinal()) {
            // A set literal has no type of its own to offer, so one is made from the left operand.
            // An enumeration whose highest value is 4 gives 5 bits and an Integer gives 256. A
            // subrange uses its base type, so members outside the subrange can still be listed.
            Type* st = types_.make(TypeKind::Set, BaseType::Set, "set");
            const Type* el = l.type->ordinalBase ? l.type->ordinalBase : l.type;
            st->element = el;
            st->setBits = el->kind == TypeKind::Integer
                              ? 256
                              : static_cast<uint32_t>(std::min<int64_t>(el->high, 255) + 1);
            want = st;
        } else if (l.type && l.type->kind == TypeKind::Set) {
            want = l.type;
        }
        r = rvalue(e->right.get(), want);
    } else if (e->left->kind == ExprKind::SetCons && e->right->kind != ExprKind::SetCons) {
        // The side with the known set type is translated first so that the literal can take that
        // type. The code of the right operand therefore runs before that of the left one.
        r = rvalue(e->right.get());
        l = rvalue(e->left.get(), r.type && r.type->kind == TypeKind::Set ? r.type : nullptr);
    } else {
        // In X := (X op A) op B the inner operation may compute into X as well, when B is a
        // plain value that cannot read X and the outer operation cannot fail.
        if (into && into->isVar && into->var && !into->var->isParam && e->left->kind == ExprKind::Binary &&
            op != Tok::Div && op != Tok::Mod && plainOperandOtherThan(e->right.get(), *into))
            assignHint_ = into;
        // In X := F(A) op B the function may write into X when no one else sees X and B does
        // not read it.
        if (into && callsScriptFunction(e->left.get()) && privateTarget(*into) && !mentions(e->left.get(), *into) &&
            !mentions(e->right.get(), *into))
            resultInto_ = into;
        l = rvalue(e->left.get(), expected);
        // Cleared again even if the left operand made no use of them: a constant, for instance,
        // leaves them set, and the right operand must not pick them up.
        assignHint_ = nullptr;
        resultInto_ = nullptr;
        // The left operand's type is passed on as the expected type, which lets a constant set or
        // a routine's address on the right take it.
        r = rvalue(e->right.get(), l.type);
    }
    if (l.kind == Value::None || r.kind == Value::None) return Value{};
    // Catches the call of a procedure used as an operand, which yields no value.
    if (l.kind == Value::Void || r.kind == Value::Void || !l.type || !r.type) {
        error(e->pos, "operand has no value");
        return Value{};
    }
    switch (op) {
        case Tok::Eq:
        case Tok::NotEq:
        case Tok::Less:
        case Tok::LessEq:
        case Tok::Greater:
        case Tok::GreaterEq:
        case Tok::In:
        case Tok::Is:
            return compare(op, std::move(l), std::move(r), e->pos, intoCondition);
        case Tok::As: {
            if (r.kind != Value::TypeName || !r.type || r.type->kind != TypeKind::Class) {
                error(e->right->pos, "'as' needs a class type");
                return Value{};
            }
            if (l.type->kind != TypeKind::Class) {
                error(e->left->pos, "'as' needs an object");
                return Value{};
            }
            // The object is converted by a cast to the class on the right, the same way as
            // TClass(Object) when that is not a plain step to an ancestor.
            return castObject(std::move(l), r.type->hostClass, e->pos);
        }
        default:
            break;
    }
    const Type* lt = l.type;
    const Type* rt = r.type;
    auto opError = [&]() {
        error(e->pos,
              "operator " + tokenName(op) + " is not defined for " + typeName(lt) + " and " + typeName(rt));
        return Value{};
    };
    // Strings: '+' concatenates (arrays of characters as the strings they hold).
    if ((lt->isStringLike() && isCharArray(rt)) || (isCharArray(lt) && rt->isStringLike())) {
        l = charsAsString(std::move(l));
        r = charsAsString(std::move(r));
        lt = l.type;
        rt = r.type;
    }
    if (lt->isStringLike() || rt->isStringLike()) {
        if (op != Tok::Plus || !(lt->isStringLike() || lt->kind == TypeKind::Variant) ||
            !(rt->isStringLike() || rt->kind == TypeKind::Variant))
            return opError();
        // The left operand is brought into a String cell and the right one appended there, so S :=
        // S + T needs one instruction on S and no temporary.
        Value tmp = resultCell(l, r, types_.string(), into);
        code().calc(CalcOp::Add, tmp.op,
                    operandOf(r, rt->kind == TypeKind::Char ? types_.char_() : types_.string()));
        return tmp;
    }
    if (lt->kind == TypeKind::Set || rt->kind == TypeKind::Set) {
        if (lt->kind != TypeKind::Set || rt->kind != TypeKind::Set || !assignable(lt, rt)) return opError();
        CalcOp cop = op == Tok::Plus    ? CalcOp::Add
                     : op == Tok::Minus ? CalcOp::Subtract
                     : op == Tok::Star  ? CalcOp::Multiply
                                        : CalcOp::ClassCheck;
        // ClassCheck serves only as a mark for operators that sets do not have; it is not emitted.
        if (cop == CalcOp::ClassCheck) return opError();
        // A constant has no cell yet and can be encoded in the other side's type, so the type of a
        // real operand wins.
        const Type* st = l.kind == Value::Const ? rt : lt;
        Value tmp = toTemp(l, st);
        Value rr = r;
        // Both sides must be in the same engine type for the calculation, so a right operand of
        // another set type is copied into st first.
        if (r.kind == Value::Operand && typeNumber(rt) != typeNumber(st)) rr = toTemp(r, st);
        code().calc(cop, tmp.op, operandOf(rr, st));
        return tmp;
    }
    bool lBool = lt->kind == TypeKind::Boolean, rBool = rt->kind == TypeKind::Boolean;
    if (lBool || rBool) {
        // 'and', 'or' and the comparisons have been handled above, which leaves 'xor' as the one
        // operator for two Booleans.
        if (!(lBool && rBool) || op != Tok::Xor) return opError();
        Value tmp = toTemp(l, types_.boolean());
        code().calc(CalcOp::Xor, tmp.op, operandOf(r, types_.boolean()));
        return tmp;
    }
    bool lNum = lt->isNumeric() || lt->kind == TypeKind::Variant,
         rNum = rt->isNumeric() || rt->kind == TypeKind::Variant;
    if (!lNum || !rNum) return opError();
    const Type* t = commonNumeric(lt, rt);
    // As Free Pascal on a 64-bit machine: + - * of integers are done in 64 bits (MaxInt + 1 is
    // 2147483648), except where the result goes straight into a 32-bit or narrower variable,
    // which keeps the same low bits either way; shifts keep the left operand's width.
    bool integers = lt->kind == TypeKind::Integer && rt->kind == TypeKind::Integer && !lt->unsigned64 &&
                    !rt->unsigned64;
    if (integers && (op == Tok::Plus || op == Tok::Minus || op == Tok::Star) && t->base != BaseType::S64) {
        // The short form is meant for results that go straight into the variable. In X := (A + B)
        // div 2 the sum gets no target hint, because the outer operator is 'div'. With A and B
        // both 1500000000 it is computed in Int64 as 3000000000, and X becomes 1500000000.
        bool narrowTarget = into && into->type && into->type->kind == TypeKind::Integer &&
                            script::baseTypeSize(into->type->base) <= 4;
        if (!narrowTarget) t = types_.int64();
    }
    if (lt->kind == TypeKind::Integer && rt->kind == TypeKind::Integer && (op == Tok::Shl || op == Tok::Shr))
        t = lt->unsigned64              ? types_.qword()
            : lt->base == BaseType::S64 ? types_.int64()
            : lt->base == BaseType::U32 ? types_.cardinal()
                                        : types_.integer();
    // I * 0.5 is a Single, as in Free Pascal (0.5 is a Single constant). Stored straight into a
    // Double or Extended variable it is computed in that type: the engine's Single arithmetic
    // is slow, and the two differ only where the integer has more digits than a Single holds.
    if (into && into->type && into->type->kind == TypeKind::Real && t->base == BaseType::Single &&
        script::baseTypeSize(into->type->base) > script::baseTypeSize(t->base)) {
        bool constReal = (l.kind == Value::Const && lt->kind == TypeKind::Real && rt->kind == TypeKind::Integer) ||
                         (r.kind == Value::Const && rt->kind == TypeKind::Real && lt->kind == TypeKind::Integer);
        if (constReal) t = into->type;
    }
    CalcOp cop;
    switch (op) {
        case Tok::Plus:
            cop = CalcOp::Add;
            break;
        case Tok::Minus:
            cop = CalcOp::Subtract;
            break;
        case Tok::Star:
            cop = CalcOp::Multiply;
            break;
        case Tok::Slash:
            cop = CalcOp::Divide;
            // '/' on two integers gives a Double, so 7 / 2 is 3.5; 'div' below keeps the integer
            // type.
            if (t->kind != TypeKind::Real && t->kind != TypeKind::Variant && t->kind != TypeKind::Currency)
                t = types_.double_();
            break;
        case Tok::Div:
        case Tok::Mod:
        case Tok::Shl:
        case Tok::Shr:
        case Tok::Xor:
            if ((lt->kind != TypeKind::Integer && lt->kind != TypeKind::Variant) ||
                (rt->kind != TypeKind::Integer && rt->kind != TypeKind::Variant))
                return opError();
            cop = op == Tok::Div   ? CalcOp::Divide
                  : op == Tok::Mod ? CalcOp::Modulo
                  : op == Tok::Shl ? CalcOp::Shl
                  : op == Tok::Shr ? CalcOp::Shr
                                   : CalcOp::Xor;
            break;
        default:
            return opError();
    }
    if (isBitwise(op) && t->kind != TypeKind::Integer) return opError();
    // A signed division would read values from 2^63 upwards as negative, so QWords are divided by
    // a routine of the prelude. One routine serves both operators, and the Boolean argument asks
    // for the remainder. The result is then marked as a QWord again, so later operations treat it
    // as unsigned.
    if ((op == Tok::Div || op == Tok::Mod) && (lt->unsigned64 || rt->unsigned64)) {
        ConstValue wantRemainder;
        wantRemainder.i = op == Tok::Mod;
        Value q = callPrelude("__QWORDDIVMOD",
                              {l, r, constValue(wantRemainder, types_.boolean(), e->pos)}, e->pos);
        q.type = types_.qword();
        return q;
    }
    // An operation that can fail must leave the target unchanged: no direct computing then.
    bool mayFail = t->kind == TypeKind::Variant || t->kind == TypeKind::Currency ||
                   ((op == Tok::Div || op == Tok::Mod) && !(r.kind == Value::Const && r.cval.i != 0));
    // In X := X div Y with Y = 0, the null target sends the division to a temporary, and X still
    // has its old value when the error is handled. Division by a constant other than 0 may work in
    // X itself.
    Value tmp = resultCell(l, r, t, mayFail ? nullptr : into);
    // An integer constant takes the operation's type, so that $9908B0DF stays positive in an
    // Int64 operation.
    const Type* constType = nullptr;
    if (r.kind == Value::Const && t->kind == TypeKind::Real) constType = t;  // same-type operands are fastest
    if (r.kind == Value::Const && r.cval.kind == ConstValue::Int && t->kind == TypeKind::Integer)
        constType = t->kind == TypeKind::Integer && (t->base == BaseType::S64 || t->base == BaseType::U32)
                        ? t
                        : types_.integerFor(r.cval.i, r.cval.i) == types_.int64() ? types_.int64()
                                                                                 : types_.integer();
    // When the right operand is not a constant, operandOf ignores the type and the operand goes in
    // with its own. The left cell is what fixes the type of the result.
    code().calc(cop, tmp.op, operandOf(r, constType));
    return tmp;
}

Value Compilation::classNilCompare(Value v, bool equal) {
    // A cell that was just pushed and not written to stands for nil. It comes from pushTemp
    // because a reused cell could still hold something, and it has the object's own type so that
    // both sides of the comparison match.
    Value nullCell = operandValue(v.type, pushTemp(v.type), true);
    uint32_t dest = pushTemp(types_.boolean());
    code().compare(equal ? CompareOp::Equal : CompareOp::NotEqual, CodeOperand::var(dest), operandOf(v),
                   nullCell.op);
    return operandValue(types_.boolean(), dest, true);
}

// Emits one comparison into a Boolean cell and returns that cell. Most of the work goes into
// giving the left operand the type that decides how the engine compares. With intoCondition the
// result goes to the shared condition cell, which is not marked as a temporary, so that no later
// operation takes it over as its own.
Value Compilation::compare(Tok op, Value l, Value r, SourcePos pos, bool intoCondition) {
    // Arrays of characters compare as the strings they hold.
    if ((isCharArray(l.type) && r.type && (r.type->isStringLike() || isCharArray(r.type))) ||
        (isCharArray(r.type) && l.type && l.type->isStringLike())) {
        l = charsAsString(std::move(l));
        r = charsAsString(std::move(r));
    }
    const Type* lt = l.type;
    const Type* rt = r.type;
    auto fail = [&]() {
        error(pos, "cannot compare " + typeName(lt) + " with " + typeName(rt));
        return Value{};
    };
    if (op == Tok::Is) {
        if (r.kind != Value::TypeName || rt->kind != TypeKind::Class || lt->kind != TypeKind::Class) {
            error(pos, "'is' needs an object and a class type");
            return Value{};
        }
        uint32_t dest = pushTemp(types_.boolean());
        // The class is passed as its type number in a Cardinal constant, since a class itself is
        // not a value.
        code().compare(CompareOp::Is, CodeOperand::var(dest), operandOf(l),
                       CodeOperand::constant(typeNumber(types_.cardinal()), typeNumber(rt)));
        return operandValue(types_.boolean(), dest, true);
    }
    if (op == Tok::In) {
        if (rt->kind != TypeKind::Set || !lt->isOrdinal()) return fail();
        // Membership of a value outside the set's range is false, never an engine error.
        bool mayExceed = lt->low < 0 || lt->high >= static_cast<int64_t>(rt->setBits);
        // A plain membership test feeding a jump writes the shared condition cell.
        intoCondition = intoCondition && !mayExceed && l.kind != Value::Const;
        // The cell is False until something is written to it. The ways out for a value outside the
        // set depend on that, and so they use a pushed cell and not the shared one.
        uint32_t dest = intoCondition ? conditionFlag() : pushTemp(types_.boolean());
        CodeOperand setOp = operandOf(r);
        if (l.kind == Value::Const) {
            int64_t k = l.cval.kind == ConstValue::Str ? static_cast<unsigned char>(l.cval.s[0]) : l.cval.i;
            // A constant outside the set is known not to be a member, so no comparison is emitted
            // and the untouched cell is the answer.
            if (k < 0 || k >= static_cast<int64_t>(rt->setBits))
                return operandValue(types_.boolean(), dest, true);
            code().compare(CompareOp::In, CodeOperand::var(dest), operandOf(l, types_.integer()), setOp);
            return operandValue(types_.boolean(), dest, true);
        }
        if (!mayExceed) {
            code().compare(CompareOp::In, CodeOperand::var(dest), operandOf(l), setOp);
            return operandValue(types_.boolean(), dest, !intoCondition);
        }
        const Type* wide =
            lt->base == BaseType::S64 || lt->base == BaseType::U32 ? types_.int64() : types_.integer();
        // Every cell is pushed before the first jump: both paths must leave the stack alike.
        Value x = toTemp(l, wide);
        // The range is tested in the wide type before the value is narrowed. An Int64 of
        // 4294967297 cut to an Integer is 1, and would wrongly be found in [1] if it were narrowed
        // first. For types that fit an Integer, both names stand for the same cell.
        Value narrow = wide == types_.integer() ? x : toTemp(Value{}, types_.integer());
        uint32_t outside = pushTemp(types_.boolean());
        CodeWriter::Label done = code().newLabel();
        code().compare(CompareOp::Less, CodeOperand::var(outside), x.op,
                       constOperand(ConstValue{}, wide, pos));
        code().condGoto(done, CodeOperand::var(outside));
        ConstValue bits;
        bits.i = rt->setBits;
        code().compare(CompareOp::GreaterEqual, CodeOperand::var(outside), x.op,
                       constOperand(bits, wide, pos));
        code().condGoto(done, CodeOperand::var(outside));
        // Reached only with a value from 0 to setBits - 1, so the narrowing loses nothing.
        if (narrow.ref != x.ref) code().assign(narrow.op, x.op);
        code().compare(CompareOp::In, CodeOperand::var(dest), narrow.op, setOp);
        code().bind(done);
        return operandValue(types_.boolean(), dest, true);
    }
    CompareOp cop = op == Tok::Eq        ? CompareOp::Equal
                    : op == Tok::NotEq   ? CompareOp::NotEqual
                    : op == Tok::Less    ? CompareOp::Less
                    : op == Tok::LessEq  ? CompareOp::LessEqual
                    : op == Tok::Greater ? CompareOp::Greater
                                         : CompareOp::GreaterEqual;
    bool equality = cop == CompareOp::Equal || cop == CompareOp::NotEqual;
    // Objects and procedure values compare by identity; nil is the empty one.
    if (lt->kind == TypeKind::Nil && (rt->kind == TypeKind::Class || rt->kind == TypeKind::Pointer))
        std::swap(l, r), std::swap(lt, rt);
    if (lt->kind == TypeKind::Class || rt->kind == TypeKind::Class) {
        if (!equality) return fail();
        // nil on the left was swapped to the right above, so one test covers both spellings.
        // Equality is symmetric, so the swap does not change the result.
        if (rt->kind == TypeKind::Nil) return classNilCompare(std::move(l), cop == CompareOp::Equal);
        if (lt->kind != TypeKind::Class || rt->kind != TypeKind::Class) return fail();
        uint32_t dest = pushTemp(types_.boolean());
        code().compare(cop, CodeOperand::var(dest), operandOf(l), operandOf(r));
        return operandValue(types_.boolean(), dest, true);
    }
    // A dynamic array is nil exactly when it is empty.
    if ((lt->kind == TypeKind::DynArray && rt->kind == TypeKind::Nil) ||
        (rt->kind == TypeKind::DynArray && lt->kind == TypeKind::Nil)) {
        if (!equality) return fail();
        Value arr = lt->kind == TypeKind::DynArray ? l : r;
        if (!arr.isVar) arr = toTemp(arr, arr.type);
        Value len = callNamed("GETARRAYLENGTH", {arr}, pos);
        if (len.kind == Value::None) return len;
        uint32_t dest = pushTemp(types_.boolean());
        // The operator carries over as it is: A = nil becomes length = 0 and A <> nil becomes
        // length <> 0.
        code().compare(cop, CodeOperand::var(dest), len.op,
                       CodeOperand::constant(typeNumber(types_.integer()), 0));
        return operandValue(types_.boolean(), dest, true);
    }
    if (lt->kind == TypeKind::ProcType || rt->kind == TypeKind::ProcType) {
        if (!equality) return fail();
        const Type* pt = lt->kind == TypeKind::ProcType ? lt : rt;
        uint32_t dest = pushTemp(types_.boolean());
        ConstValue none;
        none.kind = ConstValue::Proc;
        // nil is written as a procedure constant with no routine set, in the other side's type, so
        // that two values of the same type are compared.
        CodeOperand lo = lt->kind == TypeKind::Nil ? constOperand(none, pt, pos) : operandOf(l, pt);
        CodeOperand ro = rt->kind == TypeKind::Nil ? constOperand(none, pt, pos) : operandOf(r, pt);
        if (l.kind == Value::Const && lt->kind != TypeKind::Nil) {
            Value tmp = toTemp(l, pt);
            lo = tmp.op;
        }
        code().compare(cop, CodeOperand::var(dest), lo, ro);
        return operandValue(types_.boolean(), dest, true);
    }
    const Type* leftAs = nullptr;  // the type the left operand must have for the engine's rule
    const Type* rightAs = nullptr;
    if (lt->isStringLike() || rt->isStringLike()) {
        if (!lt->isStringLike() && lt->kind != TypeKind::Variant) return fail();
        if (!rt->isStringLike() && rt->kind != TypeKind::Variant) return fail();
        if (lt->kind == TypeKind::Variant) leftAs = types_.string();
        // A constant of one character is encoded as a Char, and an empty or longer one as a
        // String.
        if (l.kind == Value::Const) leftAs = l.cval.s.size() == 1 ? types_.char_() : types_.string();
        rightAs =
            r.kind == Value::Const ? (r.cval.s.size() == 1 ? types_.char_() : types_.string()) : nullptr;
    } else if (lt->kind == TypeKind::Set || rt->kind == TypeKind::Set) {
        if (lt->kind != TypeKind::Set || rt->kind != TypeKind::Set) return fail();
        // For sets <= and >= are the subset tests; the strict forms are not offered.
        if (cop == CompareOp::Less || cop == CompareOp::Greater) return fail();
        leftAs = l.kind == Value::Const ? rt : lt;
        rightAs = leftAs;
        // Only two run-time operands need the copy, since a constant is encoded in the other
        // side's type through leftAs or rightAs.
        if (l.kind == Value::Operand && r.kind == Value::Operand && typeNumber(lt) != typeNumber(rt)) {
            Value tmp = toTemp(r, lt);
            r = tmp;
        }
    } else if (lt->kind == TypeKind::Real || rt->kind == TypeKind::Real || lt->kind == TypeKind::Currency ||
               rt->kind == TypeKind::Currency) {
        if (!(lt->isNumeric() || lt->kind == TypeKind::Variant) ||
            !(rt->isNumeric() || rt->kind == TypeKind::Variant))
            return fail();
        // An Integer on the left of a Real is widened, so that I < 2.5 with I = 2 compares 2.0
        // with 2.5. As an integer comparison it could not take the fraction into account.
        if (lt->kind != TypeKind::Real) leftAs = types_.extended();
    } else if (lt->kind == TypeKind::Variant || rt->kind == TypeKind::Variant) {
        if (lt->kind != TypeKind::Variant && lt->base != BaseType::S32) leftAs = types_.variant();
    } else if (lt->isOrdinal() && rt->isOrdinal()) {
        bool lInt = lt->kind == TypeKind::Integer, rInt = rt->kind == TypeKind::Integer;
        // Characters, Booleans and enumerations do not mix with integers: Ch = 65 is refused and
        // needs a typecast.
        if (lInt != rInt) return fail();
        if (!lInt) {
            // Subranges are compared through their base type, so a value of a subrange can be
            // compared with any value of the same enumeration, but not with one of another
            // enumeration.
            const Type* lb = lt->ordinalBase ? lt->ordinalBase : lt;
            const Type* rb = rt->ordinalBase ? rt->ordinalBase : rt;
            if (lb != rb) return fail();
            if (l.kind == Value::Const) leftAs = lb;
            rightAs = lb;
        } else {
            // The left operand is copied only where its own type would distort the comparison. A
            // Byte against an Integer becomes an Integer, while two Bytes stay as they are. An
            // Integer against a Cardinal becomes an Int64, so that -1 and 4294967295, which have
            // the same 32 bits, are not equal.
            const Type* common = commonNumeric(lt, rt);
            if (l.kind == Value::Const)
                leftAs = common;
            else if (common->base == BaseType::S64 && lt->base != BaseType::S64)
                leftAs = types_.int64();
            else if (common->base == BaseType::S32 && lt->base != BaseType::S32 && lt->base != rt->base)
                leftAs = types_.integer();
            if (r.kind == Value::Const) rightAs = common;
        }
    } else {
        return fail();
    }
    // QWords order as unsigned numbers: with the top bit flipped they order as Int64s.
    if ((lt->unsigned64 || rt->unsigned64) && !equality && lt->kind == TypeKind::Integer &&
        rt->kind == TypeKind::Integer) {
        ConstValue top;
        top.i = std::numeric_limits<int64_t>::min();
        for (Value* side : {&l, &r}) {
            *side = toTemp(*side, types_.int64());
            // Done on copies, so the program's variables keep their values. Flipping the top bit
            // turns 2^63 into 0 and 1 into a large negative number, and the signed comparison then
            // finds 1 < 2^63. Equality does not need this, since equal bits stay equal.
            code().calc(CalcOp::Xor, side->op, constOperand(top, types_.int64(), pos));
        }
        leftAs = rightAs = nullptr;
    }
    // operandOf converts constants only, so a run-time operand that needs another type has to be
    // copied into a cell of that type.
    if (leftAs && (l.kind == Value::Operand && typeNumber(leftAs) != typeNumber(lt))) l = toTemp(l, leftAs);
    uint32_t dest = intoCondition ? conditionFlag() : pushTemp(types_.boolean());
    code().compare(cop, CodeOperand::var(dest), operandOf(l, leftAs), operandOf(r, rightAs));
    return operandValue(types_.boolean(), dest, !intoCondition);
}

Value Compilation::unary(const Expr* e) {
    // Taken and cleared before the operand is translated, as in binary, so that the target is not
    // written while the operand is still being computed.
    const Value* into = assignHint_;
    assignHint_ = nullptr;
    Value v = rvalue(e->left.get());
    if (v.kind == Value::None) return v;
    const Type* t = v.type;
    if (!t) {
        error(e->pos, "operand has no value");
        return Value{};
    }
    switch (e->op) {
        case Tok::Plus:
            if (!t->isNumeric() && t->kind != TypeKind::Variant) break;
            return v;
        case Tok::Minus: {
            if (!t->isNumeric() && t->kind != TypeKind::Variant) break;
            // The result type has to hold the negative value: a Byte of 200 gives -200 as an
            // Integer, and a Cardinal of 3000000000 gives -3000000000 as an Int64.
            const Type* rt = t;
            if (t->kind == TypeKind::Integer)
                rt = t->base == BaseType::S64 || t->base == BaseType::U32 ? types_.int64() : types_.integer();
            // Y := -X negates straight in Y (X is read before Y is written).
            if (into && into->isVar && into->var && typeNumber(into->type) == typeNumber(rt)) {
                // For X := -X the value is in place already and the copy is left out.
                if (!(v.kind == Value::Operand && v.isVar && v.ref == into->ref))
                    code().assign(into->op, operandOf(v, rt));
                code().neg(into->op);
                Value out = *into;
                out.storedInto = true;
                return out;
            }
            // A temporary of the right type is negated where it is; a variable is copied first,
            // because neg changes its operand.
            Value tmp = v.kind == Value::Operand && v.isTemp && typeNumber(v.type) == typeNumber(rt)
                            ? v
                            : toTemp(v, rt);
            code().neg(tmp.op);
            return tmp;
        }
        case Tok::Not: {
            if (t->kind == TypeKind::Boolean) {
                Value tmp = toTemp(v, types_.boolean());
                code().boolNot(tmp.op);
                return tmp;
            }
            if (t->kind == TypeKind::Integer || t->kind == TypeKind::Variant) {
                // The complement of a subrange value can lie outside the subrange, so the copy
                // gets the base type.
                Value tmp = toTemp(v, t->ordinalBase ? t->ordinalBase : t);
                code().intNot(tmp.op);
                return tmp;
            }
            break;
        }
        default:
            break;
    }
    error(e->pos, "operator " + tokenName(e->op) + " is not defined for " + typeName(t));
    return Value{};
}

// Works in stages: all element expressions are translated, then the set type is settled, then
// run-time elements are added one by one, and last the constant elements are added together as a
// single constant. The element code must come first because the type may depend on the first
// element.
Value Compilation::setConstructor(const Expr* e, const Type* expected) {
    const Type* st = expected && expected->kind == TypeKind::Set ? expected : nullptr;
    std::vector<Value> elements;
    std::vector<std::pair<Value, Value>> ranges;
    for (const ExprPtr& el : e->args) {
        if (!el) return Value{};
        if (el->kind == ExprKind::Binary && el->op == Tok::DotDot) {
            Value lo = rvalue(el->left.get()), hi = rvalue(el->right.get());
            if (lo.kind == Value::None || hi.kind == Value::None) return Value{};
            ranges.push_back({lo, hi});
            continue;
        }
        Value v = rvalue(el.get());
        if (v.kind == Value::None) return v;
        elements.push_back(v);
    }
    // Without an expected set type, the first single element decides, and if there is none, the
    // low end of the first range.
    const Type* first = !elements.empty() ? elements[0].type
                        : !ranges.empty() ? ranges[0].first.type
                                          : nullptr;
    if (!st) {
        if (!first || !first->isOrdinal()) {
            error(e->pos, "set elements must be ordinal");
            return Value{};
        }
        Type* t = types_.make(TypeKind::Set, BaseType::Set, "set");
        const Type* el = first->ordinalBase ? first->ordinalBase : first;
        t->element = el;
        t->setBits =
            el->kind == TypeKind::Integer ? 256 : static_cast<uint32_t>(std::min<int64_t>(el->high, 255) + 1);
        st = t;
    }
    // The result starts as a freshly pushed cell, which is the empty set; all that follows only
    // adds to it.
    Value result = operandValue(st, pushTemp(st), true);
    // Elements known only at run time are added through a table of one-element sets.
    auto addElement = [&](const Value& v) { changeSetElement(result, v, CalcOp::Add); };
    ConstValue constPart;
    constPart.kind = ConstValue::Set;
    constPart.bits.assign(32, 0);
    auto ordinalOf = [](const Value& v) {
        // The character is read as unsigned, so one above 127 gives 128 to 255 and not a negative
        // number.
        return v.cval.kind == ConstValue::Str ? static_cast<unsigned char>(v.cval.s[0]) : v.cval.i;
    };
    for (const Value& v : elements) {
        if (!v.type || !v.type->isOrdinal()) {
            error(e->pos, "set elements must be ordinal");
            return Value{};
        }
        if (v.kind == Value::Const) {
            int64_t k = ordinalOf(v);
            if (k < 0 || k >= static_cast<int64_t>(st->setBits)) {
                error(e->pos, "set element out of range: " + std::to_string(k));
                return Value{};
            }
            // Member k is bit k mod 8 of byte k div 8: member 10 sets bit 2 of byte 1, which is
            // the value 4. The 32 bytes have room for the 256 members a set can have at most.
            constPart.bits[static_cast<size_t>(k / 8)] |= static_cast<uint8_t>(1u << (k % 8));
        } else {
            addElement(v);
        }
    }
    for (const auto& [lo, hi] : ranges) {
        if (lo.kind == Value::Const && hi.kind == Value::Const) {
            // A range whose low end is above its high end adds nothing, since the loop does not
            // start.
            for (int64_t k = ordinalOf(lo); k <= ordinalOf(hi); ++k) {
                if (k < 0 || k >= static_cast<int64_t>(st->setBits)) {
                    error(e->pos, "set element out of range: " + std::to_string(k));
                    return Value{};
                }
                constPart.bits[static_cast<size_t>(k / 8)] |= static_cast<uint8_t>(1u << (k % 8));
            }
            continue;
        }
        // lo..hi at run time: add each element in a loop.
        Value i = toTemp(lo, types_.integer());
        // Both ends are copied into cells, because the loop counts the first one up and must not
        // change the program's variables.
        Value last = toTemp(hi, types_.integer());
        uint32_t stop = pushTemp(types_.boolean());
        CodeWriter::Label top = code().newLabel(), done = code().newLabel();
        code().bind(top);
        // The test stands before the first addition, so a reversed range leaves the set as it was.
        code().compare(CompareOp::Greater, CodeOperand::var(stop), i.op, last.op);
        code().condGoto(done, CodeOperand::var(stop));
        int depth = ctx_->depth;
        addElement(i);
        // The temporaries of each round are popped before the jump back. Otherwise the stack would
        // grow with each element, and the label at the top would be reached with different depths.
        popTo(depth);
        code().inc(i.op);
        code().jump(top);
        code().bind(done);
    }
    code().calc(CalcOp::Add, result.op, constOperand(constPart, st, e->pos));
    return result;
}

// Adds (or removes) one element known only at run time. The engine has no instruction that
// sets a bit by number, so each set type used this way gets a table of its one-element sets,
// filled by the start-up routine.
void Compilation::changeSetElement(const Value& set, const Value& element, CalcOp op) {
    const Type* st = set.type;
    uint32_t n = typeNumber(st);
    VarInfo* table = nullptr;
    // One table for each engine set type, made at its first use and found again by type number.
    auto it = singletonTables_.find(n);
    if (it != singletonTables_.end()) {
        table = it->second;
    } else {
        Type* tt = types_.make(TypeKind::StaticArray, BaseType::StaticArray, "set table");
        tt->element = st;
        tt->low = 0;
        tt->high = st->setBits - 1;
        tt->indexType = types_.integer();
        ProcContext* saved = ctx_;
        // While the table is created, the current context is the start-up routine, so the variable
        // and its assignments belong there and run before the table is needed. The routine being
        // translated has to be put back before any further code is emitted for it.
        ctx_ = &startupCtx_;
        // The '!' cannot occur in a Pascal identifier, so the name cannot clash with one from the
        // program.
        std::string name = "!SETS" + std::to_string(n);
        table = newVariable(Ident{name, name, {}}, tt, true);
        for (uint32_t k = 0; k < st->setBits; ++k) {
            ConstValue c;
            c.kind = ConstValue::Set;
            c.bits.assign(32, 0);
            // Entry k holds the set with k as its one member: entry 17 has the value 2 in byte 2.
            c.bits[k / 8] = static_cast<uint8_t>(1u << (k % 8));
            code().assign(CodeOperand::constIndex(table->ref, k), constOperand(c, st, {}));
        }
        ctx_ = saved;
        singletonTables_[n] = table;
    }
    // The element number becomes the index into the table, so it needs an Integer cell of its own.
    // Add joins the one-element set to the set and Subtract takes it out. No range test is emitted
    // here, so the element has to lie between 0 and setBits - 1.
    Value ix = toTemp(element, types_.integer());
    code().calc(op, set.op, CodeOperand::varIndex(table->ref, ix.ref));
}

Value Compilation::typecast(const Type* t, const Expr* arg, SourcePos pos) {
    // expr is used and not rvalue, so that a routine's name is still a name in the next test;
    // reading it would call the routine.
    Value v = expr(arg, t);
    if (t->kind == TypeKind::ProcType && v.kind == Value::ProcName) {
        // TProc(Routine): the routine as a value of that procedural type.
        if (!procValueAllowed(v.proc, pos)) return Value{};
        ConstValue c;
        c.kind = ConstValue::Proc;
        c.proc = v.proc->number;
        return constValue(c, t, pos);
    }
    v = read(std::move(v));
    if (v.kind == Value::None) return v;
    if (!v.type) {
        error(pos, "cannot convert a value without a type");
        return Value{};
    }
    if (t->kind == TypeKind::Class) {
        // nil as an object is an empty cell of the wanted class, which toTemp pushes when it is
        // given no value.
        if (v.type->kind == TypeKind::Nil) return toTemp(Value{}, t);
        if (v.type->kind != TypeKind::Class) {
            error(pos, "cannot convert " + typeName(v.type) + " to " + typeName(t));
            return Value{};
        }
        // A step up to an ancestor always holds, so only the type is changed and no code is
        // emitted. Any other class goes through a cast in castObject.
        if (v.type->hostClass->inheritsFrom(t->hostClass)) {
            v.type = t;
            return v;
        }
        return castObject(std::move(v), t->hostClass, pos);
    }
    // Lists the conversions that are allowed; all others are reported. Real to Integer is not
    // among them, so a program has to use Round or Trunc.
    bool ok = (t->isOrdinal() && (v.type->isOrdinal() || v.type->kind == TypeKind::Variant)) ||
              (t->kind == TypeKind::Real && (v.type->isNumeric() || v.type->kind == TypeKind::Variant)) ||
              (t->kind == TypeKind::Currency && v.type->isNumeric()) ||
              ((t->kind == TypeKind::String || t->kind == TypeKind::PChar) &&
               (v.type->isStringLike() || v.type->kind == TypeKind::Variant)) ||
              (t->kind == TypeKind::Variant) || (t == v.type) ||
              (t->kind == TypeKind::ProcType && (v.type->kind == TypeKind::ProcType || v.kind == Value::ProcName));
    if (!ok) {
        error(pos, "cannot convert " + typeName(v.type) + " to " + typeName(t));
        return Value{};
    }
    // Types are compared by engine type number, so an ordinal type that has the same number as the
    // source needs no copy and only gets its new type further down.
    if (t->isOrdinal() && v.type->isOrdinal() && typeNumber(t) != typeNumber(v.type)) {
        // Integer(c) or Char(n): the engine's assignment truncates and widens as Pascal does.
        return toTemp(v, t);
    }
    // A constant keeps its value and changes its type; the conversion happens when operandOf
    // encodes it.
    if (v.kind == Value::Const) {
        v.type = t;
        return v;
    }
    if (typeNumber(t) == typeNumber(v.type)) {
        v.type = t;
        return v;
    }
    return toTemp(v, t);
}

bool Compilation::checkAssignable(const Type* to, const Value& from, SourcePos pos) {
    // An unknown target type accepts any value that did not fail. A failed value is refused
    // without a message.
    if (!to || from.kind == Value::None) return from.kind != Value::None;
    if (from.kind == Value::Void || !from.type) {
        error(pos, "expression has no value");
        return false;
    }
    const Type* ft = from.type;
    if (from.kind == Value::Const) {
        const ConstValue& c = from.cval;
        // Only constants are tested against the target's range, so a constant 300 for a Byte is an
        // error here. QWords are left out on either side, because their upper half does not fit
        // the signed numbers that are compared.
        if (c.kind == ConstValue::Int && to->isOrdinal() && ft->kind == TypeKind::Integer &&
            to->kind == TypeKind::Integer && !to->unsigned64 && !ft->unsigned64 && (c.i < to->low || c.i > to->high)) {
            error(pos, "constant " + std::to_string(c.i) + " is out of range for " + typeName(to));
            return false;
        }
        if (c.kind == ConstValue::Str && to->kind == TypeKind::Char && c.s.size() != 1) {
            error(pos, "a Char needs a string of one character");
            return false;
        }
        // Constant sets and routine constants are encoded in the target's type later, so their own
        // type does not have to match.
        if (c.kind == ConstValue::Set && to->kind == TypeKind::Set) return true;
        if (c.kind == ConstValue::Proc && to->kind == TypeKind::ProcType) return true;
    }
    if (to->kind == TypeKind::Class && ft->kind == TypeKind::Class) {
        // An object may go into a variable of its own class or of an ancestor; the other direction
        // needs a typecast or 'as'.
        if (ft->hostClass->inheritsFrom(to->hostClass)) return true;
        error(pos, "incompatible types: got " + typeName(ft) + ", expected " + typeName(to));
        return false;
    }
    // Handled ahead of the general test so that the message can name the two functions that make
    // the conversion explicit.
    if (to->kind == TypeKind::Integer && ft->kind == TypeKind::Real) {
        error(pos, "incompatible types: got " + typeName(ft) + ", expected " + typeName(to) +
                       " (use Round or Trunc)");
        return false;
    }
    if (to->kind == TypeKind::ProcType && ft->kind == TypeKind::ProcType) {
        if (to->sig->params.size() != ft->sig->params.size() ||
            (to->sig->result == nullptr) != (ft->sig->result == nullptr)) {
            error(pos, "procedure value does not match " + typeName(to));
            return false;
        }
        return true;
    }
    // Two record types are compatible here when they are the same type object, in addition to what
    // assignable accepts; equal fields alone do not count in this test.
    if (!assignable(to, ft) && !(to->kind == TypeKind::Record && ft == to)) {
        error(pos, "incompatible types: got " + typeName(ft) + ", expected " + typeName(to));
        return false;
    }
    return true;
}

}  // namespace kx::compiler
