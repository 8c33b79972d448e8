// Calls: script procedures, host functions, class members, properties, procedure values, and
// the intrinsics the compiler translates itself.
#include "compiler/compilation.h"

namespace kx::compiler {

using script::CalcOp;
using script::CompareOp;

namespace {

std::vector<Arg> argsOf(const std::vector<ExprPtr>& exprs) {
    std::vector<Arg> out;
    for (const ExprPtr& e : exprs)
        out.push_back(Arg::of(e.get()));
    return out;
}

void appendU32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

const Signature* Compilation::hostSignature(const script::FunctionEntry* fn, SourcePos pos) {
    if (!fn) return nullptr;
    auto it = hostSigs_.find(fn);
    if (it != hostSigs_.end()) return &it->second;
    Signature sig;
    std::string err;
    if (!host_.signature(fn->decl, sig, err)) {
        error(pos, "cannot use host routine '" + fn->decl.name + "': " + err);
        return nullptr;
    }
    // Copy(S, Index) copies to the end, as Pascal programmers expect.
    if (script::upperName(fn->decl.name) == "COPY" && sig.params.size() == 3 && sig.params[2].type &&
        sig.params[2].type->kind == TypeKind::Integer) {
        sig.params[2].hasDefault = true;
        sig.params[2].defaultInt = 0x7FFFFFFF;
    }
    return &(hostSigs_[fn] = std::move(sig));
}

Value Compilation::call(const Expr*, const Value& callee, const std::vector<ExprPtr>& args, SourcePos pos) {
    switch (callee.kind) {
        case Value::None:
            return Value{};
        case Value::ProcName: {
            Procedure* p = callee.proc;
            return emitCall(p->sig, argsOf(args), pos, nullptr, 0, [&] { code().call(p->number); },
                            captureOperands(*p, pos));
        }
        case Value::HostFunc:
            return callHost(callee.host, argsOf(args), pos);
        case Value::Method:
        case Value::ClassMember:
            return callMember(callee, argsOf(args), pos);
        case Value::Intrinsic: {
            std::vector<const Expr*> list;
            for (const ExprPtr& a : args)
                list.push_back(a.get());
            return intrinsic(callee.intrinsic, list, pos, false);
        }
        case Value::TypeName:
            if (args.size() != 1) {
                error(pos, "a typecast takes one value");
                return Value{};
            }
            return typecast(callee.type, args[0].get(), pos);
        default:
            break;
    }
    Value v = read(callee);
    if (v.kind == Value::Operand && v.type && v.type->kind == TypeKind::ProcType) {
        CodeOperand target = v.op;
        return emitCall(*v.type->sig, argsOf(args), pos, nullptr, 0, [&] { code().callVar(target); });
    }
    if (v.kind != Value::None) error(pos, "this expression cannot be called");
    return Value{};
}

Value Compilation::callHost(const script::FunctionEntry* fn, const std::vector<Arg>& args, SourcePos pos) {
    const Signature* sig = hostSignature(fn, pos);
    if (!sig) return Value{};
    uint32_t n = hostImport(fn, *sig);
    return emitCall(*sig, args, pos, nullptr, 0, [&] { code().call(n); });
}

Value Compilation::callNamed(const std::string& upper, const std::vector<Value>& args, SourcePos pos) {
    const script::FunctionEntry* fn = hostFunction(upper, pos);
    if (!fn) return Value{};
    std::vector<Arg> list;
    for (const Value& v : args)
        list.push_back(Arg::of(v));
    return callHost(fn, list, pos);
}

Value Compilation::callPrelude(const std::string& upper, const std::vector<Value>& args, SourcePos pos) {
    Procedure* p = preludeProcedure(upper);
    if (!p) {
        error(pos, "internal: support routine " + upper + " is missing");
        return Value{};
    }
    std::vector<Arg> list;
    for (const Value& v : args)
        list.push_back(Arg::of(v));
    return emitCall(p->sig, list, pos, nullptr, 0, [&] { code().call(p->number); });
}

// Whether an argument is `V op W` (+, - or *) of a variable V of exactly the parameter's number
// type and a variable of that type or an integer literal: the operation cannot fail and its
// result has the parameter's type, so it can be computed in the pushed cell itself.
bool Compilation::operationOnPushedCell(const Expr* e, const Type* paramType) {
    if (!e || e->kind != ExprKind::Binary || !paramType ||
        !(e->op == Tok::Plus || e->op == Tok::Minus || e->op == Tok::Star))
        return false;
    if (paramType->kind != TypeKind::Integer && paramType->kind != TypeKind::Real) return false;
    if (paramType->kind == TypeKind::Integer && paramType->base != script::BaseType::S32) return false;
    auto varOfParamType = [&](const Expr* n) {
        if (!plainVariable(n)) return false;
        const Symbol* s = lookupLocal(n->ident.upper);
        return s->kind == SymKind::Var && typeNumber(s->var->type) == typeNumber(paramType);
    };
    const Expr* r = e->right.get();
    bool literal = r->kind == ExprKind::IntLit && r->intValue <= 0x7FFFFFFF;
    return varOfParamType(e->left.get()) && (literal || varOfParamType(r));
}

// One element of an `array of const` argument: a Pointer to a cell holding the value (the
// variable itself when the value is one); nil stays the null reference.
bool Compilation::constElement(const CodeOperand& element, const Expr* e) {
    Value v = rvalue(e);
    if (v.kind == Value::None) return false;
    if (v.kind == Value::Void || !v.type) {
        error(e->pos, "argument has no value");
        return false;
    }
    if (v.type->kind == TypeKind::Nil) return true;
    bool plain = v.type->kind == TypeKind::Integer || v.type->kind == TypeKind::Real ||
                 v.type->kind == TypeKind::Boolean || v.type->isStringLike() ||
                 v.type->kind == TypeKind::Class;
    if (!plain) {
        error(e->pos, "an array of const takes numbers, Booleans, characters, strings and objects, not " +
                          typeName(v.type));
        return false;
    }
    if (v.kind == Value::Const && v.type->kind == TypeKind::Char) v.type = types_.char_();
    // A parameter may itself be a reference; a copy is surely a value.
    if (v.kind != Value::Operand || !v.isVar || (v.var && v.var->isParam)) v = toTemp(v, v.type);
    code().setPtr(element, v.op);
    return true;
}

Value Compilation::emitCall(const Signature& sig, const std::vector<Arg>& args, SourcePos pos,
                            const std::function<void()>& pushObject, int objectCells,
                            const std::function<void()>& doCall, const std::vector<CodeOperand>& hidden) {
    size_t required = 0;
    for (const ParamInfo& p : sig.params)
        if (!p.hasDefault) ++required;
    if (args.size() > sig.params.size() || args.size() < required) {
        error(pos, "wrong number of arguments: expected " +
                       (required == sig.params.size()
                            ? std::to_string(required)
                            : std::to_string(required) + " to " + std::to_string(sig.params.size())) +
                       ", found " + std::to_string(args.size()));
        return Value{};
    }
    // First every argument is evaluated (temporaries may be pushed); then the call's cells are
    // pushed in one contiguous run.
    struct Prepared {
        bool byRef = false;
        bool convert = false;  // push a cell of the parameter type and assign into it
        bool fresh = false;    // the fresh cell is the value (nil)
        bool calc = false;     // push op, then apply calcOp with calcRight to the pushed cell
        script::CalcOp calcOp = script::CalcOp::Add;
        CodeOperand calcRight = CodeOperand::var(0);
        CodeOperand op = CodeOperand::var(0);
        uint32_t type = 0;
    };
    std::vector<Prepared> prepared(sig.params.size());
    for (size_t i = 0; i < sig.params.size(); ++i) {
        const ParamInfo& p = sig.params[i];
        Prepared& out = prepared[i];
        if (i >= args.size()) {
            ConstValue d;
            d.i = p.defaultInt;
            out.op = constOperand(d, p.type, pos);
            out.convert = false;
            continue;
        }
        const Arg& a = args[i];
        SourcePos apos = a.expr ? a.expr->pos : pos;
        if (p.mode == PassMode::Var) {
            Value lv = a.hasValue ? a.value : designator(a.expr);
            if (lv.kind == Value::None) return Value{};
            if (lv.kind != Value::Operand || !lv.lvalue) {
                error(apos, "argument " + std::to_string(i + 1) + " must be a variable (parameter '" +
                                p.name + "' is var)");
                return Value{};
            }
            // Untyped var parameters of the built-ins (GetArrayLength, SizeOf) only read.
            if (lv.readOnly && p.type) {
                error(apos, "a constant cannot be passed to var parameter '" + p.name + "'");
                return Value{};
            }
            if (p.type && lv.type && typeNumber(p.type) != typeNumber(lv.type) &&
                !(p.type->kind == TypeKind::OpenArray && lv.type->kind == TypeKind::DynArray &&
                  p.type->element == lv.type->element)) {
                error(apos, "var parameter '" + p.name + "' needs a variable of type " + typeName(p.type) +
                                ", not " + typeName(lv.type));
                return Value{};
            }
            out.byRef = true;
            out.op = lv.op;
            continue;
        }
        Value v;
        if (!a.hasValue && operationOnPushedCell(a.expr, p.type)) {
            // `N - 1` as an argument: N is pushed and the pushed cell computed in place.
            out.op = operandOf(rvalue(a.expr->left.get()));
            Value r = rvalue(a.expr->right.get());
            out.calcRight = operandOf(r, r.kind == Value::Const ? types_.integer() : nullptr);
            out.calcOp = a.expr->op == Tok::Plus    ? script::CalcOp::Add
                         : a.expr->op == Tok::Minus ? script::CalcOp::Subtract
                                                    : script::CalcOp::Multiply;
            out.calc = true;
            continue;
        }
        if (a.hasValue) {
            v = a.value;
        } else if (p.type && p.type->kind == TypeKind::OpenArray && a.expr->kind == ExprKind::SetCons) {
            // [a, b, c] passed to an open array: a temporary array of those elements.
            const Type* at = p.type;
            uint32_t ref = pushTemp(at);
            Value arr = operandValue(at, ref, true);
            arr.lvalue = true;
            ConstValue count;
            count.i = static_cast<int64_t>(a.expr->args.size());
            callNamed("SETARRAYLENGTH", {arr, constValue(count, types_.integer(), apos)}, apos);
            for (size_t k = 0; k < a.expr->args.size(); ++k) {
                CodeOperand element = CodeOperand::constIndex(ref, static_cast<uint32_t>(k));
                if (at == types_.arrayOfConst()) {
                    if (!constElement(element, a.expr->args[k].get())) return Value{};
                    continue;
                }
                Value el = rvalue(a.expr->args[k].get(), at->element);
                if (!checkAssignable(at->element, el, apos)) return Value{};
                code().assign(element, operandOf(el, at->element));
            }
            v = arr;
        } else {
            v = expr(a.expr, p.type);
            if (!(p.type && p.type->kind == TypeKind::ProcType && v.kind == Value::ProcName))
                v = read(std::move(v));
        }
        if (v.kind == Value::None) return Value{};
        if (v.kind == Value::ProcName && p.type && p.type->kind == TypeKind::ProcType) {
            if (!procValueAllowed(v.proc, apos)) return Value{};
            ConstValue c;
            c.kind = ConstValue::Proc;
            c.proc = v.proc->number;
            v = constValue(c, p.type, apos);
        }
        if (!p.type) {
            if (v.kind == Value::Void || !v.type) {
                error(apos, "argument has no value");
                return Value{};
            }
            out.op = operandOf(v);
            continue;
        }
        if (!checkAssignable(p.type, v, apos)) return Value{};
        if (v.type && v.type->kind == TypeKind::Nil) {
            if (p.type->kind == TypeKind::ProcType) {
                ConstValue none;
                none.kind = ConstValue::Proc;
                out.op = constOperand(none, p.type, apos);
            } else {
                out.convert = true;
                out.fresh = true;
                out.type = typeNumber(p.type);
            }
            continue;
        }
        if (v.kind == Value::Const) {
            out.op = operandOf(v, p.type);
            const Type* ct = p.type;
            if (ct->kind == TypeKind::Currency || ct->kind == TypeKind::Variant ||
                ct->kind == TypeKind::Set || ct->kind == TypeKind::ProcType ||
                (ct->kind == TypeKind::String && v.cval.kind != ConstValue::Str) ||
                (ct->kind == TypeKind::Char && v.cval.kind != ConstValue::Str)) {
                out.convert = true;
                out.type = typeNumber(p.type);
            } else if (v.cval.kind == ConstValue::Str && ct->kind == TypeKind::Char) {
                out.convert = false;
            } else if (v.cval.kind == ConstValue::Str && v.cval.s.size() == 1 &&
                       ct->kind == TypeKind::String) {
                out.convert = true;
                out.type = typeNumber(p.type);
            }
            continue;
        }
        out.op = operandOf(v);
        if (typeNumber(v.type) != typeNumber(p.type)) {
            out.convert = true;
            out.type = typeNumber(p.type);
        }
    }

    uint32_t resultRef = 0;
    if (sig.result) resultRef = pushTemp(sig.result);
    int before = ctx_->depth;
    for (size_t i = hidden.size(); i-- > 0;) {
        code().pushVar(hidden[i]);
        ++ctx_->depth;
    }
    for (size_t i = sig.params.size(); i-- > 0;) {
        const Prepared& p = prepared[i];
        if (p.byRef) {
            code().pushVar(p.op);
        } else if (p.convert) {
            code().pushType(p.type);
            ++ctx_->depth;
            if (!p.fresh) code().assign(CodeOperand::var(localRef(ctx_->depth)), p.op);
            continue;
        } else {
            code().push(p.op);
            if (p.calc) code().calc(p.calcOp, CodeOperand::var(localRef(ctx_->depth + 1)), p.calcRight);
        }
        ++ctx_->depth;
    }
    if (pushObject) {
        pushObject();
        ctx_->depth += objectCells;
    }
    if (sig.result) {
        code().pushVar(CodeOperand::var(resultRef));
        ++ctx_->depth;
    }
    doCall();
    popTo(before);
    if (!sig.result) {
        Value v;
        v.kind = Value::Void;
        return v;
    }
    Value r = operandValue(sig.result, resultRef, true);
    r.pos = pos;
    return r;
}

uint32_t Compilation::memberImport(const script::ClassMember* m, bool write, size_t indexCount) {
    std::string decl = "class:" + m->owner->name + "|" + m->name;
    if (m->decl.kind == script::RoutineKind::Property) {
        decl += write ? "@|" : "|";
        appendU32(decl, static_cast<uint32_t>(1 + indexCount));
    } else {
        decl += "|";
        decl += '\0';  // default calling convention
        decl += static_cast<char>(m->decl.result || m->isConstructor() ? 1 : 0);
        for (const script::ParamDecl& p : m->decl.params)
            decl += static_cast<char>(p.byReference() ? 1 : 0);
    }
    return importProc("", script::Bytes(decl.begin(), decl.end()));
}

Value Compilation::callMember(const Value& callee, const std::vector<Arg>& args, SourcePos pos) {
    const script::ClassMember* m = callee.member;
    if (m->decl.kind == script::RoutineKind::Property) {
        error(pos, "property '" + m->decl.name + "' cannot be called");
        return Value{};
    }
    Signature sig;
    std::string err;
    if (!host_.signature(m->decl, sig, err)) {
        error(pos, "cannot use member '" + m->decl.name + "': " + err);
        return Value{};
    }
    uint32_t n = memberImport(m, false, 0);
    if (m->isConstructor()) {
        if (callee.kind != Value::ClassMember) {
            error(pos, "constructors are called on the class");
            return Value{};
        }
        sig.result = callee.hostClass->type;
        uint32_t classWord = typeNumber(callee.hostClass->type);
        uint32_t u32 = typeNumber(types_.cardinal());
        return emitCall(
            sig, args, pos, [&] { code().push(CodeOperand::constant(u32, classWord)); }, 1,
            [&] { code().call(n); });
    }
    if (callee.kind == Value::ClassMember) {
        error(pos, "method '" + m->decl.name + "' needs an object");
        return Value{};
    }
    CodeOperand object = callee.op;
    return emitCall(
        sig, args, pos, [&] { code().push(object); }, 1, [&] { code().call(n); });
}

Value Compilation::readProperty(const Value& prop, SourcePos pos) {
    const script::ClassMember* m = prop.member;
    if (!m->canRead()) {
        error(pos, "property '" + m->decl.name + "' cannot be read");
        return Value{};
    }
    if (prop.indexOps.size() != m->decl.params.size()) {
        error(pos, "property '" + m->decl.name + "' needs " + std::to_string(m->decl.params.size()) +
                       " index values");
        return Value{};
    }
    const Type* t = prop.type;
    if (!t) {
        error(pos, "property '" + m->decl.name + "' has no type");
        return Value{};
    }
    uint32_t n = memberImport(m, false, prop.indexOps.size());
    uint32_t result = pushTemp(t);
    int before = ctx_->depth;
    for (size_t i = prop.indexOps.size(); i-- > 0;) {
        code().pushType(typeNumber(prop.indexTypes[i]));
        ++ctx_->depth;
        code().assign(CodeOperand::var(localRef(ctx_->depth)), prop.indexOps[i]);
    }
    code().push(prop.op);
    ++ctx_->depth;
    code().pushVar(CodeOperand::var(result));
    ++ctx_->depth;
    code().call(n);
    popTo(before);
    Value v = operandValue(t, result, true);
    v.pos = pos;
    return v;
}

void Compilation::writeProperty(const Value& prop, Value v, SourcePos pos) {
    const script::ClassMember* m = prop.member;
    if (!m->canWrite()) {
        error(pos, "property '" + m->decl.name + "' cannot be written");
        return;
    }
    if (prop.indexOps.size() != m->decl.params.size()) {
        error(pos, "property '" + m->decl.name + "' needs " + std::to_string(m->decl.params.size()) +
                       " index values");
        return;
    }
    uint32_t n = memberImport(m, true, prop.indexOps.size());
    int before = ctx_->depth;
    const Type* t = prop.type;
    code().pushType(typeNumber(t));
    ++ctx_->depth;
    if (!(v.type && v.type->kind == TypeKind::Nil))
        code().assign(CodeOperand::var(localRef(ctx_->depth)), operandOf(v, t));
    for (size_t i = prop.indexOps.size(); i-- > 0;) {
        code().pushType(typeNumber(prop.indexTypes[i]));
        ++ctx_->depth;
        code().assign(CodeOperand::var(localRef(ctx_->depth)), prop.indexOps[i]);
    }
    code().push(prop.op);
    ++ctx_->depth;
    code().call(n);
    popTo(before);
}

Value Compilation::castObject(Value obj, const HostClass* to, SourcePos pos) {
    uint32_t n = importProc("", script::Bytes{'c', 'l', 'a', 's', 's', ':', '+'});
    uint32_t result = pushTemp(to->type);
    int before = ctx_->depth;
    code().push(CodeOperand::constant(typeNumber(types_.cardinal()), typeNumber(to->type)));
    code().push(operandOf(obj));
    code().pushVar(CodeOperand::var(result));
    ctx_->depth += 3;
    code().call(n);
    popTo(before);
    Value v = operandValue(to->type, result, true);
    v.pos = pos;
    return v;
}

void Compilation::setClassNil(const Value& target) {
    uint32_t n = importProc("", script::Bytes{'c', 'l', 'a', 's', 's', ':', '-'});
    code().pushVar(target.op);
    ++ctx_->depth;
    code().call(n);
    popTo(ctx_->depth - 1);
}

}  // namespace kx::compiler
