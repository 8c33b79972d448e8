// Constants, types, variables and procedures of a program or routine.
#include <algorithm>
#include <unordered_set>

#include "compiler/compilation.h"
#include "compiler/line_table.h"
#include "compiler/used_names.h"

namespace kx::compiler {

// Handles the declarations in source order, each one entering its names before the next is looked
// at. Meanwhile currentDecls_ points to this list, which lets capturesOf find the body that
// belongs to a forward heading. A declaration that fails is skipped and the next one is still
// processed, so one run can report several errors.
void Compilation::declarations(const std::vector<Decl>& decls, bool global) {
    const std::vector<Decl>* savedDecls = currentDecls_;
    currentDecls_ = &decls;
    // Puts the outer list back on every way out, including the early return below. This method
    // runs again inside itself through generateProcedure, so the slot must hold this list again
    // once a routine's own declarations are done.
    struct Restore {
        const std::vector<Decl>*& slot;
        const std::vector<Decl>* value;
        ~Restore() { slot = value; }
    } restore{currentDecls_, savedDecls};
    for (const Decl& d : decls) {
        if (diags_.tooMany()) return;
        switch (d.kind) {
            case Decl::Const: {
                const ConstDecl& c = d.constDecl;
                // With a type the constant needs storage and becomes a variable. Without one it is
                // folded to a value here and only the symbol carries it.
                if (c.type) {
                    typedConstant(c);
                    break;
                }
                const Type* t = nullptr;
                std::optional<ConstValue> value = evalConst(c.value.get(), &t);
                if (!value) break;
                Symbol s;
                s.kind = SymKind::Const;
                s.type = t;
                s.value = *value;
                declare(c.name, s);
                break;
            }
            case Decl::Type: {
                const Type* t = resolveType(d.typeDecl.type.get());
                if (!t) break;
                // A structure declared here takes the declared name in messages.
                if (d.typeDecl.type->kind != TypeExprKind::Named)
                    const_cast<Type*>(t)->name = d.typeDecl.name.name;
                // The symbol is entered after the type expression has been resolved, so the same
                // name inside that expression is looked up as if this declaration did not exist
                // yet.
                Symbol s;
                s.kind = SymKind::Type;
                s.type = t;
                declare(d.typeDecl.name, s);
                break;
            }
            case Decl::Var: {
                const Type* t = resolveType(d.varDecl.type.get());
                if (!t) break;
                if (d.varDecl.init && d.varDecl.names.size() > 1)
                    error(d.varDecl.names[1].pos, "only one variable can be initialised per declaration");
                // All names are declared even after the error above, so later code can still find
                // them.
                for (const Ident& id : d.varDecl.names) {
                    VarInfo* v = newVariable(id, t, global);
                    if (d.varDecl.init) initializeVariable(*v, d.varDecl.init.get());
                }
                break;
            }
            case Decl::Proc:
                declareProcedure(*d.procDecl);
                break;
        }
    }
}

// A typed constant is a variable that starts with its value ({$J+}, Free Pascal's default);
// one in a routine keeps its value from call to call, so it lives with the globals and the
// start-up routine sets it.
void Compilation::typedConstant(const ConstDecl& c) {
    const Type* t = resolveType(c.type.get());
    if (!t) return;
    VarInfo* v = nullptr;
    if (!currentProc_) {
        v = newVariable(c.name, t, true);
    } else {
        // A constant COUNT in a routine NEXT gets the name !NEXT.COUNT. The leading ! makes
        // newVariable leave out both the export name and the symbol, so the plain name is declared
        // by hand below, in the routine's own scope.
        std::string hidden = "!" + currentProc_->upper + "." + c.name.upper;
        v = newVariable(Ident{hidden, hidden, c.name.pos}, t, true);
        v->name = c.name.name;
        Symbol s;
        s.kind = SymKind::Var;
        s.var = v;
        s.type = t;
        declare(c.name, s);
    }
    v->isTypedConst = true;
    v->used = true;
    if (!currentProc_) {
        initializeVariable(*v, c.value.get());
        return;
    }
    // The value is set by start-up code, so the output is switched to startupCtx_ for this one
    // assignment and then switched back. currentProc_ is cleared along with it because the two
    // must agree: start-up code does not run inside the routine and has none of its variables at
    // hand.
    ProcContext* saved = ctx_;
    Procedure* savedProc = currentProc_;
    ctx_ = &startupCtx_;
    currentProc_ = nullptr;
    initializeVariable(*v, c.value.get());
    ctx_ = saved;
    currentProc_ = savedProc;
}

// Creates the record of a variable, gives it a place and, unless the name is empty or hidden,
// declares its symbol. A global gets its place from the writer, while a local is pushed on the
// stack of the current context and has to stay there as long as its ref is used. Symbols and
// capture lists keep the returned pointer, so elements of vars_ must not move when it grows.
VarInfo* Compilation::newVariable(const Ident& id, const Type* t, bool global) {
    vars_.emplace_back();
    VarInfo* v = &vars_.back();
    v->name = id.name;
    v->type = t;
    v->global = global;
    v->pos = currentProc_ && currentProc_->isPrelude ? SourcePos{} : id.pos;
    // capturesOf relies on this: a global has no owner and is reached directly, while a local
    // belongs to its routine and reaches nested routines only as a hidden parameter.
    v->owner = global ? nullptr : currentProc_;
    if (global) {
        bool hidden = !id.upper.empty() && id.upper[0] == '!';
        // Globals are exported by name: the host publishes scene objects into them.
        v->ref =
            writer_.addVariable(typeNumber(t), hidden ? std::nullopt : std::optional<std::string>(id.upper));
    } else {
        v->ref = pushTemp(t);
    }
    if (!id.upper.empty() && id.upper[0] != '!') {
        Symbol s;
        s.kind = SymKind::Var;
        s.var = v;
        s.type = t;
        declare(id, s);
    }
    return v;
}

// Emits the code that gives a variable its start value. The stack depth is noted first and
// restored at the end, so temporaries made for the value go away while the variable's own slot,
// pushed before, stays.
void Compilation::initializeVariable(const VarInfo& var, const Expr* init) {
    if (!init) return;
    int depth = ctx_->depth;
    Value target;
    target.kind = Value::Operand;
    target.type = var.type;
    target.op = CodeOperand::var(var.ref);
    target.lvalue = true;
    target.pos = init->pos;
    // The entry is added before any code for the value is emitted, because it ties the line to the
    // current code position.
    ctx_->lines.push_back({code().position(), static_cast<uint32_t>(init->pos.line)});
    if (init->kind == ExprKind::Aggregate)
        initializePlace(var.ref, var.type, init, nullptr);
    else
        assign(target, init, init->pos);
    popTo(depth);
}

// Fills a record or static array from an aggregate, element by element. `place`, when given,
// names the element to fill directly; otherwise `baseRef` is the variable itself.
void Compilation::initializePlace(uint32_t ref, const Type* t, const Expr* init, const CodeOperand* place) {
    // This ends the recursion: a plain expression is assigned to its place. Nested lists come back
    // here through the element loops below, so ((1, 2), (3, 4)) for a two by two array reaches
    // this branch four times.
    if (init->kind != ExprKind::Aggregate) {
        Value target;
        target.kind = Value::Operand;
        target.type = t;
        target.op = place ? *place : CodeOperand::var(ref);
        target.lvalue = true;
        assign(target, init, init->pos);
        return;
    }
    // An element is addressed by a base variable and one index, so the parts of a nested element
    // cannot be reached from the outer variable in one step. A pointer to the nested element is
    // pushed and becomes the new base. These pointers stay on the stack until initializeVariable
    // pops them.
    uint32_t base = ref;
    if (place) {
        base = pushTemp(types_.pointer());
        code().setPtr(CodeOperand::var(base), *place);
    }
    // A dynamic array takes its length from the list, and the length has to be set before an
    // element is written: (1, 2, 3) first calls SETARRAYLENGTH with 3 and then fills indexes 0 to
    // 2.
    if (t->kind == TypeKind::DynArray) {
        Value arr = operandValue(t, base, false);
        arr.lvalue = true;
        ConstValue count;
        count.i = static_cast<int64_t>(init->args.size());
        callNamed("SETARRAYLENGTH", {arr, constValue(count, types_.integer(), init->pos)}, init->pos);
        for (size_t k = 0; k < init->args.size(); ++k) {
            if (!init->args[k]) continue;
            CodeOperand el = CodeOperand::constIndex(base, static_cast<uint32_t>(k));
            initializePlace(base, t->element, init->args[k].get(), &el);
        }
        return;
    }
    if (t->kind == TypeKind::StaticArray) {
        // The list must match the index range exactly. Elements are then addressed from 0 whatever
        // the lower bound is, so for array[5..7] the first value goes to index 0 and the last to
        // index 2.
        if (static_cast<int64_t>(init->args.size()) != t->count()) {
            error(init->pos, "expected " + std::to_string(t->count()) + " elements but found " +
                                 std::to_string(init->args.size()));
            return;
        }
        for (size_t k = 0; k < init->args.size(); ++k) {
            if (!init->args[k]) continue;
            CodeOperand el = CodeOperand::constIndex(base, static_cast<uint32_t>(k));
            initializePlace(base, t->element, init->args[k].get(), &el);
        }
        return;
    }
    if (t->kind == TypeKind::Record) {
        if (init->fieldNames.empty() && !init->args.empty()) {
            error(init->pos, "record constants name their fields: (Name: value; ...)");
            return;
        }
        // Fields are matched by their upper-case names, so they may come in any order and letter
        // case, and the position of the field in the type is the element index. A field that is
        // left out gets no assignment here. An unknown one is reported and the rest are still
        // handled.
        for (size_t k = 0; k < init->args.size(); ++k) {
            const Ident& name = init->fieldNames[k];
            size_t index = 0;
            while (index < t->fields.size() && t->fields[index].upper != name.upper)
                ++index;
            if (index == t->fields.size()) {
                error(name.pos, "record " + typeName(t) + " has no field '" + name.name + "'");
                continue;
            }
            if (!init->args[k]) continue;
            CodeOperand el = CodeOperand::constIndex(base, static_cast<uint32_t>(index));
            initializePlace(base, t->fields[index].type, init->args[k].get(), &el);
        }
        return;
    }
    // The type is none of the structures above, so a list of one value is just an expression in
    // parentheses: (5) for an Integer is treated like 5.
    if (init->args.size() == 1 && init->args[0]) {
        initializePlace(ref, t, init->args[0].get(), place);
        return;
    }
    error(init->pos, "a list of values cannot initialise a value of type " + typeName(t));
}

// Folds an expression that has to be constant and reports the error itself, so callers just stop
// when they get nothing back. A null expression gives nothing and no message.
std::optional<ConstValue> Compilation::evalConst(const Expr* e, const Type** typeOut) {
    if (!e) return std::nullopt;
    std::optional<ConstValue> v = fold(e, typeOut);
    if (!v) error(e->pos, "constant expression expected");
    return v;
}

// Turns a type expression into a Type, working from the inner types outwards, and returns null if
// a part cannot be resolved. It is not a pure lookup: an enumeration met on the way declares its
// value names in the current scope, so resolving the same expression twice would declare them
// twice.
const Type* Compilation::resolveType(const TypeExpr* te) {
    if (!te) return nullptr;
    switch (te->kind) {
        case TypeExprKind::String:
            // A length makes a new string type that carries the limit in maxLength. Without one,
            // control falls through and the name is looked up like other type names.
            if (te->high) {
                const Type* lt = nullptr;
                auto n = evalConst(te->high.get(), &lt);
                if (!n) return nullptr;
                if (n->kind != ConstValue::Int || n->i < 1 || n->i > 255) {
                    error(te->high->pos, "a string length is a number from 1 to 255");
                    return nullptr;
                }
                Type* t = types_.make(TypeKind::String, BaseType::String, "string[" + std::to_string(n->i) + "]");
                t->maxLength = n->i;
                return t;
            }
            [[fallthrough]];
        case TypeExprKind::Named: {
            if (te->name.upper.empty()) return nullptr;
            Value v = lookupName(te->name);
            if (v.kind == Value::TypeName) {
                // A plain alias shares the Type object, so both names are the same type wherever
                // pointers are compared, as in sameSignature. When the expression is marked
                // distinct, a copy is made that compares as different; classes are shared even
                // then.
                if (!te->distinct || !v.type || v.type->kind == TypeKind::Class) return v.type;
                Type* copy = types_.make(v.type->kind, v.type->base, v.type->name);
                copy->low = v.type->low;
                copy->high = v.type->high;
                copy->ordinalBase = v.type->ordinalBase;
                copy->enumNames = v.type->enumNames;
                copy->exportName = v.type->exportName;
                copy->unsigned64 = v.type->unsigned64;
                copy->maxLength = v.type->maxLength;
                copy->element = v.type->element;
                copy->indexType = v.type->indexType;
                copy->setBits = v.type->setBits;
                copy->fields = v.type->fields;
                // A type owns its signature through a unique_ptr, so the copy needs one of its
                // own.
                if (v.type->sig) copy->sig = std::make_unique<Signature>(*v.type->sig);
                return copy;
            }
            if (v.kind != Value::None) error(te->name.pos, "'" + te->name.name + "' is not a type");
            return nullptr;
        }
        case TypeExprKind::Subrange: {
            const Type *lt = nullptr, *ht = nullptr;
            auto lo = evalConst(te->low.get(), &lt);
            auto hi = evalConst(te->high.get(), &ht);
            if (!lo || !hi) return nullptr;
            if (!lt->isOrdinal() || !ht->isOrdinal()) {
                error(te->pos, "subrange bounds must be ordinal");
                return nullptr;
            }
            // A bound given as text counts by the code of its first character, so 'a'..'z' becomes
            // 97 to 122. The cast to unsigned char keeps codes above 127 from turning negative.
            int64_t l = lo->kind == ConstValue::Str ? static_cast<unsigned char>(lo->s[0]) : lo->i;
            int64_t h = hi->kind == ConstValue::Str ? static_cast<unsigned char>(hi->s[0]) : hi->i;
            if (l > h) {
                error(te->pos, "subrange lower bound exceeds upper bound");
                return nullptr;
            }
            // If the bound's type is itself a subrange, its base is taken, so a subrange refers to
            // the underlying ordinal type and not to another subrange.
            const Type* base = lt->ordinalBase ? lt->ordinalBase : lt;
            Type* t = types_.make(base->kind, base->base, std::to_string(l) + ".." + std::to_string(h));
            // Integer subranges get a storage type chosen to fit their bounds. Other kinds keep
            // the storage of the base type.
            if (base->kind == TypeKind::Integer) t->base = types_.integerFor(l, h)->base;
            t->low = l;
            t->high = h;
            t->ordinalBase = base;
            t->enumNames = base->enumNames;
            t->exportName = base->exportName;
            return t;
        }
        case TypeExprKind::Enum: {
            Type* t = types_.make(TypeKind::Enum, BaseType::U8, "enumeration");
            // Values count up from 0, or from an explicit value; names are kept by value.
            int64_t next = 0;
            // With three names of which only the second has an explicit value, 5, the values
            // become 0, 5 and 6: the explicit value replaces next and counting goes on from there.
            std::vector<int64_t> values;
            for (size_t k = 0; k < te->enumNames.size(); ++k) {
                if (k < te->enumValues.size() && te->enumValues[k]) {
                    const Type* vt = nullptr;
                    auto c = evalConst(te->enumValues[k].get(), &vt);
                    if (c && c->kind == ConstValue::Int) next = c->i;
                }
                if (!values.empty() && next <= values.back())
                    error(te->enumNames[k].pos, "enumeration values must ascend");
                if (next < 0 || next > 65535) {
                    error(te->enumNames[k].pos, "enumeration values must lie from 0 to 65535");
                    // After a value out of range, counting resumes behind the last one stored.
                    // This keeps a wild number from setting the size of the name table built
                    // below.
                    next = values.empty() ? 0 : values.back() + 1;
                }
                values.push_back(next++);
            }
            t->low = values.empty() ? 0 : values.front();
            t->high = values.empty() ? 0 : values.back();
            if (t->high > 255) t->base = BaseType::U16;
            // The table is indexed by value and not by position, so gaps hold empty names: for the
            // values 0, 5 and 6 it has seven entries, and 1 to 4 are empty.
            t->enumNames.assign(static_cast<size_t>(t->high + 1), "");
            for (size_t k = 0; k < te->enumNames.size(); ++k) {
                t->enumNames[static_cast<size_t>(values[k])] = te->enumNames[k].name;
                Symbol s;
                s.kind = SymKind::Const;
                s.type = t;
                s.value.i = values[k];
                declare(te->enumNames[k], s);
            }
            return t;
        }
        case TypeExprKind::Set: {
            const Type* el = resolveType(te->element.get());
            if (!el) return nullptr;
            if (!el->isOrdinal() || el->low < 0 || el->high > 255) {
                error(te->pos, "set elements must be ordinal values from 0 to 255");
                return nullptr;
            }
            Type* t = types_.make(TypeKind::Set, BaseType::Set, "set of " + typeName(el));
            t->element = el;
            // Bits are counted from value 0 and not from the lower bound of the element type, so a
            // set of 10..20 has 21 bits.
            t->setBits = static_cast<uint32_t>(el->high + 1);
            return t;
        }
        case TypeExprKind::Record: {
            Type* t = types_.make(TypeKind::Record, BaseType::Record, "record");
            for (const FieldDecl& f : te->fields) {
                const Type* ft = resolveType(f.type.get());
                if (!ft) return nullptr;
                for (const Ident& n : f.names) {
                    if (t->findField(n.upper)) error(n.pos, "duplicate field '" + n.name + "'");
                    t->fields.push_back({n.name, n.upper, ft});
                }
            }
            return t;
        }
        case TypeExprKind::Array: {
            const Type* el = resolveType(te->element.get());
            if (!el) return nullptr;
            if (te->ranges.empty()) return types_.dynArrayOf(el);
            // array[A, B] of T is array[A] of array[B] of T.
            for (size_t k = te->ranges.size(); k-- > 0;) {
                // Going from the last range to the first lets each new array wrap the one made
                // before it. For array[1..2, 1..3] of Byte the first pass makes array[1..3] of
                // Byte, and the second makes an array[1..2] of that, which is returned.
                const Type* ix = resolveType(te->ranges[k].get());
                if (!ix) return nullptr;
                if (!ix->isOrdinal()) {
                    error(te->ranges[k]->pos, "array index type must be ordinal");
                    return nullptr;
                }
                if (ix->count() <= 0 || ix->count() >= 0x20000000) {
                    error(te->ranges[k]->pos, "array index range is too large");
                    return nullptr;
                }
                Type* t = types_.make(TypeKind::StaticArray, BaseType::StaticArray,
                                      "array[" + typeName(ix) + "] of " + typeName(el));
                t->element = el;
                t->indexType = ix;
                t->low = ix->low;
                t->high = ix->high;
                el = t;
            }
            return el;
        }
        case TypeExprKind::ProcType: {
            Signature sig;
            for (const Param& p : te->params) {
                const Type* pt = resolveType(p.type.get());
                if (p.openArray && pt) pt = types_.openArrayOf(pt);
                for (const Ident& n : p.names) {
                    ParamInfo info;
                    info.name = n.name;
                    info.upper = n.upper;
                    info.type = pt;
                    // Out has no mode of its own and is passed like var. Names that share a type,
                    // as in A, B: Integer, become separate entries in the signature.
                    info.mode = p.mode == ParamMode::Var || p.mode == ParamMode::Out ? PassMode::Var
                                : p.mode == ParamMode::Const                         ? PassMode::Const
                                                                                     : PassMode::Value;
                    sig.params.push_back(info);
                }
            }
            if (te->result) sig.result = resolveType(te->result.get());
            Type* t =
                types_.make(TypeKind::ProcType, BaseType::ProcPtr, te->result ? "function" : "procedure");
            t->sig = std::make_unique<Signature>(std::move(sig));
            return t;
        }
    }
    return nullptr;
}

// Makes a fresh type with its own copy of the signature, so the result does not depend on the
// routine it was made for. Two calls with equal signatures return different pointers.
const Type* Compilation::procTypeFor(const Signature& sig) {
    Type* t = types_.make(TypeKind::ProcType, BaseType::ProcPtr, sig.result ? "function" : "procedure");
    t->sig = std::make_unique<Signature>(sig);
    return t;
}

namespace {

// Types are compared by identity: two record types written out separately differ even with the
// same fields, while a name and its plain alias match. Parameter names and default values play no
// part.
bool sameSignature(const Signature& a, const Signature& b) {
    if (a.params.size() != b.params.size() || a.result != b.result) return false;
    for (size_t i = 0; i < a.params.size(); ++i)
        if (a.params[i].type != b.params[i].type || a.params[i].mode != b.params[i].mode) return false;
    return true;
}

}  // namespace

// Builds the signature, then decides whether the declaration is new, completes a forward one or
// adds an overload, and generates the body unless it is a forward heading. The procedure number is
// assigned before any body is translated, so a routine can call itself and a forward routine can
// be called before its body is known.
void Compilation::declareProcedure(const ProcDecl& decl) {
    Signature sig;
    for (const Param& p : decl.params) {
        const Type* pt = resolveType(p.type.get());
        if (!p.type) error(p.names.front().pos, "parameter '" + p.names.front().name + "' needs a type");
        if (!pt) return;
        if (p.openArray) pt = types_.openArrayOf(pt);
        for (const Ident& n : p.names) {
            ParamInfo info;
            info.name = n.name;
            info.upper = n.upper;
            info.type = pt;
            info.mode = p.mode == ParamMode::Var || p.mode == ParamMode::Out ? PassMode::Var
                        : p.mode == ParamMode::Const                         ? PassMode::Const
                                                                             : PassMode::Value;
            if (p.defaultValue) {
                const Type* dt = nullptr;
                auto dv = evalConst(p.defaultValue.get(), &dt);
                // The default is checked against the parameter type here, at the declaration. It
                // is stored by kind, and hasDefault is taken back for a kind that has no field to
                // hold it. Nil is accepted without setting a value, so ParamInfo's initial fields
                // stand for it.
                if (dv && checkAssignable(pt, constValue(*dv, dt, p.defaultValue->pos), p.defaultValue->pos)) {
                    info.hasDefault = true;
                    if (dv->kind == ConstValue::Int) {
                        info.defaultInt = dv->i;
                    } else if (dv->kind == ConstValue::Real) {
                        info.defaultKind = ParamInfo::DefaultReal;
                        info.defaultReal = dv->r;
                    } else if (dv->kind == ConstValue::Str) {
                        info.defaultKind = ParamInfo::DefaultText;
                        info.defaultText = dv->s;
                    } else if (dv->kind != ConstValue::Nil) {
                        info.hasDefault = false;
                        error(p.defaultValue->pos, "a default value must be a number, a string, a Boolean or nil");
                    }
                }
            }
            sig.params.push_back(info);
        }
    }
    if (decl.isFunction) {
        sig.result = resolveType(decl.result.get());
        if (!sig.result) return;
    }

    Procedure* proc = nullptr;
    Procedure* overloadHead = nullptr;  // the first routine of this name, when this one overloads it
    // Only the innermost scope is searched, so a routine may hide a name from further out. Within
    // one scope, the name can be shared with other routines but not with another kind of symbol.
    if (Symbol* existing =
            scopes_.back().count(decl.name.upper) ? &scopes_.back()[decl.name.upper] : nullptr) {
        if (existing->kind != SymKind::Proc) {
            error(decl.name.pos, "duplicate identifier '" + decl.name.name + "'");
            return;
        }
        Procedure* head = existing->proc;
        // The overloads list stays empty while a name has a single routine, so the head alone then
        // stands for the whole set.
        std::vector<Procedure*> set = head->overloads.empty() ? std::vector<Procedure*>{head} : head->overloads;
        bool shortBody = !decl.isForward && decl.params.empty() && !decl.result;  // "procedure X;" after forward
        // A candidate without a body and with the same signature is the forward declaration that
        // this body completes. The short heading is accepted only if the name has one routine,
        // since with several it would not tell which one is meant.
        for (Procedure* candidate : set) {
            if (candidate->defined || decl.isForward) continue;
            if (sameSignature(candidate->sig, sig) || (shortBody && set.size() == 1)) proc = candidate;
        }
        if (!proc) {
            // Nothing is being completed, so a signature already in the set is refused and a new
            // one becomes a further overload.
            for (Procedure* candidate : set)
                if (sameSignature(candidate->sig, sig)) {
                    error(decl.name.pos, set.size() == 1 && !candidate->defined
                                             ? "'" + decl.name.name + "' does not match its forward declaration"
                                             : "duplicate identifier '" + decl.name.name + "'");
                    return;
                }
            overloadHead = head;
        }
    }
    if (!proc) {
        // Symbols, overload lists and parent links keep pointers to these elements, so procs_ must
        // not move them when it grows.
        procs_.emplace_back();
        proc = &procs_.back();
        proc->name = decl.name.name;
        proc->upper = decl.name.upper;
        proc->sig = std::move(sig);
        proc->pos = decl.name.pos;
        proc->parent = currentProc_;
        proc->isPrelude = currentProc_ && currentProc_->isPrelude;
        // The captures have to be settled before the parameter list is exported, because they are
        // part of it, and before any call is translated, because the caller must pass them. This
        // holds for a forward heading too.
        if (currentProc_) proc->captures = capturesOf(decl);
        // The order is a contract: declared parameters first, then one reference per captured
        // variable in the order of proc->captures. declareCaptures numbers its slots in that order
        // and captureOperands lists its operands in it, so the three must change together. A
        // routine with one parameter and two captures gets three entries.
        std::vector<std::pair<bool, uint32_t>> params;
        for (const ParamInfo& p : proc->sig.params)
            params.push_back({p.mode == PassMode::Var, typeNumber(p.type)});
        for (const VarInfo* v : proc->captures)
            params.push_back({true, typeNumber(v->type)});
        int64_t result = proc->sig.result ? static_cast<int64_t>(typeNumber(proc->sig.result)) : -1;
        // Every script procedure is exported with its declaration: the host finds event
        // procedures by name and calls procedure values through their declarations.
        // Overloads after the first are exported under the name and their number in the set.
        std::string exportName = proc->upper;
        // The head enters its own list first and counts as number 1, so suffixes begin at 2: the
        // second routine FOO is exported as FOO!2 and the third as FOO!3.
        if (overloadHead) {
            if (overloadHead->overloads.empty()) overloadHead->overloads.push_back(overloadHead);
            overloadHead->overloads.push_back(proc);
            exportName += "!" + std::to_string(overloadHead->overloads.size());
        }
        // The procedure starts with a single Ret as its body, which gives it a number that calls
        // can use at once. generateProcedure puts the translated code in its place later.
        proc->number = writer_.addProc(script::Bytes{static_cast<uint8_t>(script::Opcode::Ret)}, exportName,
                                       script::ScriptWriter::exportDeclaration(result, params));
        // The symbol belongs to the first routine of the name; later overloads are reached through
        // that routine's list.
        if (!overloadHead) {
            Symbol s;
            s.kind = SymKind::Proc;
            s.proc = proc;
            declare(decl.name, s);
        }
    }
    if (decl.isForward) return;
    // When this completes a forward declaration, proc->sig remains that of the first heading, so
    // its parameter names are the ones the body sees. That is what lets the short heading leave
    // the parameters out.
    proc->decl = &decl;
    proc->defined = true;
    generateProcedure(*proc);
}

// Translates one routine together with the routines nested in it. It can run in the middle of
// another routine's declarations, so the context, currentProc_ and the with entries of the outer
// one are set aside first and put back at the end.
void Compilation::generateProcedure(Procedure& proc) {
    const ProcDecl& decl = *proc.decl;
    ProcContext* savedCtx = ctx_;
    Procedure* savedProc = currentProc_;
    std::vector<WithEntry> savedWiths;
    savedWiths.swap(withs_);
    ProcContext pc;
    ctx_ = &pc;
    currentProc_ = &proc;
    pc.proc = &proc;

    // Routines of the support library see only the system names, never the program's.
    bool isPrelude = proc.isPrelude;
    std::vector<std::unordered_map<std::string, Symbol>> savedScopes;
    if (isPrelude) {
        // The first scope is copied and the saved list is left whole, so whatever is declared
        // meanwhile disappears when the lists are swapped back.
        savedScopes.swap(scopes_);
        scopes_.push_back(savedScopes.front());
    }
    // A result takes slot 1, so parameters start at 2 in a function and at 1 in a procedure, and
    // captures follow them. In a function with two parameters these sit at 2 and 3, and the first
    // capture is at 4.
    uint32_t slot = proc.sig.result ? 2 : 1;
    declareCaptures(proc, slot + static_cast<uint32_t>(proc.sig.params.size()));
    // Parameters and locals get a scope inside the one declareCaptures opened, so a name of the
    // routine's own hides a captured variable of the same name. Both scopes are popped at the end.
    pushScope();
    for (const ParamInfo& p : proc.sig.params) {
        vars_.emplace_back();
        VarInfo* v = &vars_.back();
        v->name = p.name;
        v->type = p.type;
        v->ref = CodeOperand::paramRef(slot++);
        v->owner = &proc;
        v->isParam = true;
        v->readOnly = p.mode == PassMode::Const;
        Symbol s;
        s.kind = SymKind::Var;
        s.var = v;
        s.type = p.type;
        declare(Ident{p.name, p.upper, decl.name.pos}, s);
    }
    if (proc.sig.result) {
        vars_.emplace_back();
        VarInfo* r = &vars_.back();
        r->name = "Result";
        r->type = proc.sig.result;
        r->ref = CodeOperand::paramRef(1);
        r->owner = &proc;
        r->isParam = true;
        pc.result = r;
        proc.resultVar = r;
        // The innermost scope decides: the Result of an enclosing function does not keep this one
        // from getting its own, but a parameter with that name does.
        if (!lookupLocal("RESULT") || scopes_.back().count("RESULT") == 0) {
            Symbol s;
            s.kind = SymKind::Var;
            s.var = r;
            s.type = r->type;
            scopes_.back()["RESULT"] = s;
        }
    }
    pc.lines.push_back({0, static_cast<uint32_t>(decl.name.pos.line)});
    // Locals take their stack slots here and nested routines are translated in full, each into its
    // own context, before the first statement of this body.
    declarations(decl.block->decls, false);
    ctx_ = &pc;
    currentProc_ = &proc;
    translateBody(decl.block->body, true);
    // The closing return is given the line of the routine's end, and the entry has to be added
    // before the instruction is emitted.
    pc.lines.push_back({code().position(), static_cast<uint32_t>(decl.block->endPos.line)});
    code().ret();
    popScope();
    popScope();
    if (isPrelude) scopes_.swap(savedScopes);

    // After an error the code is not handed over and the procedure keeps its single Ret, while
    // translation goes on to find further errors. Library routines get their code but no line
    // table.
    if (!diags_.hasErrors()) {
        writer_.setProcCode(proc.number, pc.code.finish());
        if (!isPrelude) attachLineTable(*this, proc.number, pc.lines, nullptr);
    }
    ctx_ = savedCtx;
    currentProc_ = savedProc;
    withs_.swap(savedWiths);
}

// The variables of enclosing routines that a nested routine may use: those its text names, and
// those of the nested routines it can call (they are passed on through it).
std::vector<const VarInfo*> Compilation::capturesOf(const ProcDecl& decl) {
    // A forward heading has no block to search, yet its captures must be known now, so the body is
    // looked for among the declarations of the same list.
    const ProcDecl* body = &decl;
    if (decl.isForward && currentDecls_) {
        for (const Decl& d : *currentDecls_)
            if (d.kind == Decl::Proc && d.procDecl->block && d.procDecl->name.upper == decl.name.upper)
                body = d.procDecl.get();
    }
    std::unordered_set<std::string> names;
    collectUsedNames(*body, names);
    // The order of this list decides the slots of the hidden parameters. A variable that is both
    // named in the text and needed by a called routine is added once, so it takes one slot.
    std::vector<const VarInfo*> out;
    std::unordered_set<const VarInfo*> seen;
    auto add = [&](const VarInfo* v) {
        if (seen.insert(v).second) out.push_back(v);
    };
    std::vector<std::string> sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end());  // the same code for the same program, every time
    for (const std::string& n : sorted) {
        // Names are resolved in the enclosing scopes, since this runs before generateProcedure
        // opens the routine's own. Constants and types need no passing and are left out.
        Symbol* s = lookupLocal(n);
        if (!s) continue;
        if (s->kind == SymKind::Var && !s->var->global && s->var->owner) {
            s->var->used = true;
            // A variable that the enclosing routine captured itself is replaced by its root. If C
            // lies in B and B in A, and C uses X of A, then C lists the X of A and not B's hidden
            // parameter for it, so each level identifies the variable by the same pointer.
            add(s->var->root ? s->var->root : s->var);
        } else if (s->kind == SymKind::Proc) {
            // These lists hold roots already, so their entries are added as they are.
            for (const VarInfo* v : s->proc->captures)
                add(v);
            // The name of an enclosing function may stand for its result: `Outer := X`.
            for (const Procedure* p = currentProc_; p; p = p->parent)
                if (p == s->proc && p->resultVar) add(p->resultVar);
        }
    }
    return out;
}

// Inside a nested routine, each variable it reaches from outside is a hidden var parameter,
// known by the variable's name unless the routine declares that name itself.
void Compilation::declareCaptures(Procedure& proc, uint32_t firstSlot) {
    // This scope is left open for the caller; generateProcedure pops it after the body.
    pushScope();
    uint32_t slot = firstSlot;
    for (const VarInfo* root : proc.captures) {
        vars_.emplace_back();
        VarInfo* v = &vars_.back();
        v->name = root->name;
        v->type = root->type;
        v->ref = CodeOperand::paramRef(slot++);
        v->owner = &proc;
        v->isParam = true;
        v->used = true;
        // A const parameter of the outer routine stays marked read-only in here, although it is
        // passed by reference.
        v->readOnly = root->readOnly;
        v->root = root;
        // captureOperands looks the root up in this map when this routine has to pass the variable
        // on to another nested one.
        proc.captured[root] = v;
        std::string upper = script::upperName(root->name);
        // Captured variables from different nesting levels can share a name. The second gets no
        // symbol, but its slot and its entry in captured remain, so it can still be passed on.
        if (scopes_.back().count(upper)) continue;
        Symbol s;
        s.kind = SymKind::Var;
        s.var = v;
        s.type = v->type;
        s.name = v->name;
        scopes_.back()[upper] = s;
    }
}

// The references a call of a nested routine passes for the variables it reaches from outside,
// as the calling routine sees them.
std::vector<CodeOperand> Compilation::captureOperands(const Procedure& callee, SourcePos pos) {
    std::vector<CodeOperand> out;
    for (const VarInfo* root : callee.captures) {
        // A variable of the calling routine itself is passed directly. One from further out goes
        // through the caller's own hidden parameter, as when a nested routine calls itself.
        if (root->owner == currentProc_) {
            out.push_back(CodeOperand::var(root->ref));
            continue;
        }
        auto found = currentProc_ ? currentProc_->captured.find(root) : decltype(currentProc_->captured.end()){};
        if (!currentProc_ || found == currentProc_->captured.end()) {
            error(pos, "'" + callee.name + "' uses '" + root->name + "', which is out of reach here");
            // Variable 0 only fills the position, so that the list stays as long as
            // callee.captures. The error just reported keeps this code from being handed to the
            // writer.
            out.push_back(CodeOperand::var(0));
            continue;
        }
        out.push_back(CodeOperand::var(found->second->ref));
    }
    return out;
}

// Free Pascal takes no nested routine as a value of a plain procedural type.
bool Compilation::procValueAllowed(const Procedure* proc, SourcePos pos) {
    // A routine with a parent may take hidden parameters, which a call through a plain procedural
    // type would not supply. It is refused even if it captures nothing.
    if (!proc->parent) return true;
    error(pos, "the nested routine '" + proc->name + "' cannot be a procedure value");
    return false;
}

}  // namespace kx::compiler
