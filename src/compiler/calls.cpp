// Calls: script procedures, host functions, class members, properties, procedure values, and
// the intrinsics the compiler translates itself.
#include "compiler/compilation.h"

namespace kx::compiler {

using script::CalcOp;
using script::CompareOp;

namespace {

// The Args hold raw pointers into the syntax tree, so the expressions must outlive them. Nothing
// is translated here; emitCall does that when it prepares each parameter.
std::vector<Arg> argsOf(const std::vector<ExprPtr>& exprs) {
    std::vector<Arg> out;
    for (const ExprPtr& e : exprs)
        out.push_back(Arg::of(e.get()));
    return out;
}

// Least significant byte first, whatever the byte order of the machine: 0x00000102 is appended as
// 02 01 00 00.
void appendU32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

// Returns the compiler's view of a host routine, converted on first use and cached by entry. Null
// means that there is no entry or that the declaration cannot be used. A failure is not cached, so
// a later use of the same routine reports the error again at its own position.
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
    // Round and Trunc give an Int64, as in Free Pascal: the native writes all 64 bits when its
    // result cell has them.
    std::string upper = script::upperName(fn->decl.name);
    if ((upper == "ROUND" || upper == "TRUNC") && sig.result && sig.result->kind == TypeKind::Integer)
        sig.result = types_.int64();
    // Copy(S, Index) copies to the end, as Pascal programmers expect.
    if (script::upperName(fn->decl.name) == "COPY" && sig.params.size() == 3 && sig.params[2].type &&
        sig.params[2].type->kind == TypeKind::Integer) {
        // With the default set, emitCall accepts two arguments and supplies 2147483647, the
        // largest signed 32-bit number, as the count.
        sig.params[2].hasDefault = true;
        sig.params[2].defaultInt = 0x7FFFFFFF;
    }
    return &(hostSigs_[fn] = std::move(sig));
}

// Chooses the calling sequence by what the callee turned out to be. A script procedure, a host
// routine, a member and a procedure variable all end in emitCall, while intrinsics and typecasts
// are translated on their own paths. Only the script procedure path hands on the requested result
// target. A callee of kind None gives None back without another message.
Value Compilation::call(const Expr*, const Value& callee, const std::vector<ExprPtr>& args, SourcePos pos) {
    // Taken before anything else is translated: the arguments may call functions too.
    const Value* into = resultInto_;
    // Cleared at once, since a call nested in the arguments would otherwise find the outer call's
    // target here and store its own result there.
    resultInto_ = nullptr;
    switch (callee.kind) {
        case Value::None:
            return Value{};
        case Value::ProcName: {
            // The overload is picked before emitCall translates the arguments for real;
            // pickOverload translates them too, but only to learn their types.
            Procedure* p = pickOverload(callee.proc, args, pos);
            if (!p) return Value{};
            return emitCall(p->sig, argsOf(args), pos, nullptr, 0, [&] { code().call(p->number); },
                            captureOperands(*p, pos), into);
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
    // What remains must be a value holding a procedure, for instance a variable of a procedural
    // type. Its signature comes from the type and the call goes through the operand, as the
    // routine is not known until run time.
    Value v = read(callee);
    if (v.kind == Value::Operand && v.type && v.type->kind == TypeKind::ProcType) {
        CodeOperand target = v.op;
        return emitCall(*v.type->sig, argsOf(args), pos, nullptr, 0, [&] { code().callVar(target); });
    }
    if (v.kind != Value::None) error(pos, "this expression cannot be called");
    return Value{};
}

// The type an argument has, found by translating it and throwing the code away.
const Type* Compilation::argumentType(const Expr* e, bool& isVariable) {
    // Translation appends code, moves the stack depth, takes scratch cells, records lines and may
    // report errors. All five are saved here and put back below, so that the trial leaves none of
    // them changed.
    CodeWriter savedCode = ctx_->code;
    int depth = ctx_->depth;
    auto scratchUsed = ctx_->scratchUsed;
    size_t lines = ctx_->lines.size(), diagnostics = diags_.all().size();
    Value v = expr(e);
    // A routine name is left unread, because reading is for values; its type is then the
    // procedural type made from its signature.
    if (v.kind != Value::ProcName) v = read(std::move(v));
    isVariable = v.kind == Value::Operand && v.lvalue;
    const Type* t = v.kind == Value::None || v.kind == Value::Void ? nullptr : v.type;
    if (v.kind == Value::ProcName) t = procTypeFor(v.proc->sig);
    ctx_->code = savedCode;
    ctx_->depth = depth;
    ctx_->scratchUsed = std::move(scratchUsed);
    ctx_->lines.resize(lines);
    // Errors from the trial are dropped, as emitCall translates the argument again once an
    // overload is chosen and would report them a second time.
    diags_.truncate(diagnostics);
    return t;
}

namespace {

// How well an argument of type `from` fits a parameter of type `to`: 0 not at all, more is
// closer.
int fitness(const ParamInfo& p, const Type* from, bool isVariable, const Expr* e) {
    // The order of the tests matters. An untyped parameter accepts whatever comes, even an
    // argument without a type, so it is tested first and gets the weakest score that still fits.
    // After that a missing argument type is a mismatch.
    const Type* to = p.type;
    if (!to) return 1;
    if (!from) return 0;
    // A var parameter shares the caller's cell, so no conversion is possible: the argument must be
    // a variable, and it either matches (5, or 4 for an array passed as an open array) or rules
    // the routine out.
    if (p.mode == PassMode::Var) {
        if (!isVariable) return 0;
        if (to->kind == TypeKind::OpenArray)
            return (from->kind == TypeKind::DynArray || from->kind == TypeKind::StaticArray) &&
                           from->element == to->element
                       ? 4
                       : 0;
        return from == to || (from->kind == to->kind && from->base == to->base) ? 5 : 0;
    }
    if (to->kind == TypeKind::OpenArray) {
        // The elements of a bracketed list are not looked at here; arrayConstructor checks them
        // when the call is emitted.
        if (e && e->kind == ExprKind::SetCons) return 3;
        return (from->kind == TypeKind::DynArray || from->kind == TypeKind::StaticArray) &&
                       from->element == to->element
                   ? 4
                   : 0;
    }
    // Two records, enumerations or sets can agree in kind and base and still be different types,
    // so for these only the identical type scores 5.
    if (from == to || (from->kind == to->kind && from->base == to->base && from->kind != TypeKind::Record &&
                       from->kind != TypeKind::Enum && from->kind != TypeKind::Set))
        return 5;
    if (from->kind == TypeKind::Integer && to->kind == TypeKind::Integer) {
        // A wider integer fits better than a narrower one, a signed one better than unsigned.
        return script::baseTypeSize(to->base) >= script::baseTypeSize(from->base) ? 4 : 2;
    }
    // Losing precision costs less than narrowing an integer: a wide real passed to a narrower real
    // parameter scores 3, where a 64-bit integer passed to a 32-bit one scores 2.
    if (from->kind == TypeKind::Real && to->kind == TypeKind::Real)
        return script::baseTypeSize(to->base) >= script::baseTypeSize(from->base) ? 4 : 3;
    // The same score as a narrowing integer conversion, so between those two the other arguments,
    // the defaults or the order of declaration decide.
    if (from->kind == TypeKind::Integer && to->kind == TypeKind::Real) return 2;
    if (from->kind == TypeKind::Char && to->kind == TypeKind::String) return 3;
    if (from->kind == TypeKind::Nil && (to->kind == TypeKind::Class || to->kind == TypeKind::DynArray ||
                                        to->kind == TypeKind::ProcType || to->kind == TypeKind::Pointer))
        return 3;
    // Conversions without a rule of their own still count if an assignment would accept them, but
    // lose to the closer matches above.
    return assignable(to, from) ? 1 : 0;
}

}  // namespace

// Of the routines of one name, the one whose parameters fit the arguments best (the first of
// equals).
Procedure* Compilation::pickOverload(Procedure* head, const std::vector<ExprPtr>& args, SourcePos pos) {
    // A single routine is returned unchecked. emitCall then reports a wrong count or type, with a
    // more precise message than the one for overloads.
    if (head->overloads.size() < 2) return head;
    std::vector<const Type*> types;
    std::vector<bool> variables;
    for (const ExprPtr& a : args) {
        bool isVariable = false;
        // A `value:width` argument is not translated and gets no type, so it fits nothing but an
        // untyped parameter.
        const Expr* e = a && a->kind == ExprKind::Formatted ? nullptr : a.get();
        types.push_back(e ? argumentType(e, isVariable) : nullptr);
        variables.push_back(isVariable);
    }
    Procedure* best = nullptr;
    int bestScore = 0;
    for (Procedure* p : head->overloads) {
        const auto& params = p->sig.params;
        // Routines that cannot take this number of arguments are passed over before scoring, which
        // also keeps the index i below within params.
        size_t required = 0;
        for (const ParamInfo& prm : params)
            if (!prm.hasDefault) ++required;
        if (args.size() > params.size() || args.size() < required) continue;
        // Starts at 1 so that a call without arguments can still win; a single misfit sets it to 0
        // and ends the loop. With one exact argument the sum is 1 + 5 = 6, doubled to 12. A rival
        // that also has an unused default parameter gets 12 - 1 = 11 and loses.
        int score = 1;
        for (size_t i = 0; i < args.size() && score > 0; ++i) {
            int f = fitness(params[i], types[i], variables[i], args[i].get());
            score = f == 0 ? 0 : score + f;
        }
        // Defaults filled in count a little against a routine.
        if (score > 0) score = score * 2 - static_cast<int>(params.size() - args.size());
        if (score > bestScore) best = p, bestScore = score;
    }
    if (!best) error(pos, "no overload of '" + head->name + "' takes these arguments");
    return best;
}

// Calls a host routine through its import number. The signature comes first because the import is
// built from it, and a routine without a usable one yields None.
Value Compilation::callHost(const script::FunctionEntry* fn, const std::vector<Arg>& args, SourcePos pos) {
    const Signature* sig = hostSignature(fn, pos);
    if (!sig) return Value{};
    uint32_t n = hostImport(fn, *sig);
    return emitCall(*sig, args, pos, nullptr, 0, [&] { code().call(n); });
}

// Lets the compiler call a host routine by name with values it has already translated, so emitCall
// takes them as they are instead of translating expressions. The name is expected in upper case.
Value Compilation::callNamed(const std::string& upper, const std::vector<Value>& args, SourcePos pos) {
    const script::FunctionEntry* fn = hostFunction(upper, pos);
    if (!fn) return Value{};
    std::vector<Arg> list;
    for (const Value& v : args)
        list.push_back(Arg::of(v));
    return callHost(fn, list, pos);
}

// Like callNamed, but the target is a support routine with a procedure number of its own, called
// the way a script procedure is. Its absence is reported as an internal error, since the script
// did not ask for it by name.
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
    // Among the integers only the signed 32-bit type qualifies; other widths take the ordinary
    // path through expr. `N - 1` for a 32-bit N passes, while `1 - N` does not, because the left
    // side must be the variable whose copy is pushed.
    if (paramType->kind != TypeKind::Integer && paramType->kind != TypeKind::Real) return false;
    if (paramType->kind == TypeKind::Integer && paramType->base != script::BaseType::S32) return false;
    // plainVariable has to come first: the symbol it vouches for is used below without a null
    // test.
    auto varOfParamType = [&](const Expr* n) {
        if (!plainVariable(n)) return false;
        const Symbol* s = lookupLocal(n->ident.upper);
        return s->kind == SymKind::Var && typeNumber(s->var->type) == typeNumber(paramType);
    };
    const Expr* r = e->right.get();
    // The limit keeps the literal within a signed 32-bit constant, which is the type emitCall
    // gives it: 2147483647 passes, 2147483648 does not.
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
    // Nothing is written, so the element keeps the null it got when the array was given its
    // length.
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
    // From here v.op names either the variable's own cell or the temporary made above, so there is
    // a cell to point to even for a constant or a computed value.
    code().setPtr(element, v.op);
    return true;
}

// The shared calling sequence. It checks the count, prepares each parameter, pushes the cells,
// runs doCall and pops them again. The cells go down as hidden captures, parameters from last to
// first, object, then the result reference on top. For F(a, b) with a result that is b, a, result.
// On an error it returns None, possibly with temporaries left on the stack for the caller's own
// popTo.
Value Compilation::emitCall(const Signature& sig, const std::vector<Arg>& args, SourcePos pos,
                            const std::function<void()>& pushObject, int objectCells,
                            const std::function<void()>& doCall, const std::vector<CodeOperand>& hidden,
                            const Value* resultInto) {
    // Parameters with a default may be left out. With three parameters, one of them defaulted, a
    // single argument is reported as "expected 2 to 3, found 1".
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
        // The argument is passed as a reference to op, so the callee writes to the caller's cell.
        bool byRef = false;
        bool convert = false;  // push a cell of the parameter type and assign into it
        bool fresh = false;    // the fresh cell is the value (nil)
        bool calc = false;     // push op, then apply calcOp with calcRight to the pushed cell
        script::CalcOp calcOp = script::CalcOp::Add;
        CodeOperand calcRight = CodeOperand::var(0);
        CodeOperand op = CodeOperand::var(0);
        // Type number of the cell to push; read only when convert is set.
        uint32_t type = 0;
    };
    // One entry per parameter, not per argument, so that omitted arguments have a place for their
    // default.
    std::vector<Prepared> prepared(sig.params.size());
    struct CopyBack {
        uint32_t array, copy, count;  // a static array, its dynamic copy, its length
    };
    std::vector<CopyBack> copyBacks;
    for (size_t i = 0; i < sig.params.size(); ++i) {
        const ParamInfo& p = sig.params[i];
        Prepared& out = prepared[i];
        // No argument was given, so the declared default is turned into a constant and then
        // handled much like a constant argument.
        if (i >= args.size()) {
            ConstValue d;
            d.i = p.defaultInt;
            if (p.defaultKind == ParamInfo::DefaultReal) d.kind = ConstValue::Real, d.r = p.defaultReal;
            if (p.defaultKind == ParamInfo::DefaultText) d.kind = ConstValue::Str, d.s = p.defaultText;
            if (p.type && (p.type->kind == TypeKind::Class || p.type->kind == TypeKind::DynArray)) {
                out.convert = out.fresh = true;  // nil
                out.type = typeNumber(p.type);
                continue;
            }
            // A procedural default is a Proc constant whose routine number is left unset, the same
            // value that an explicit nil gets further down.
            if (p.type && p.type->kind == TypeKind::ProcType) d.kind = ConstValue::Proc;
            Value dv = constValue(d, p.type, pos);
            out.op = operandOf(dv, p.type);
            // A one-character string default for a string parameter, and the like, converts.
            out.convert = p.type && (p.type->kind == TypeKind::String || p.type->kind == TypeKind::Variant ||
                                     p.type->kind == TypeKind::Currency);
            if (out.convert) out.type = typeNumber(p.type);
            continue;
        }
        const Arg& a = args[i];
        // Arguments passed as ready values may have no expression; messages then point at the call
        // itself.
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
            // A static array passed to a var open array: the callee works on a dynamic copy,
            // copied back when it returns.
            if (p.type && lv.type && p.type->kind == TypeKind::OpenArray &&
                lv.type->kind == TypeKind::StaticArray &&
                typeNumber(p.type->element) == typeNumber(lv.type->element)) {
                // The copy is pushed during preparation, so it lies below the cells of the call
                // and is still there after they are popped, when its elements are copied back.
                Value copy = operandValue(p.type, pushTemp(p.type), true);
                code().assign(copy.op, lv.op);
                out.byRef = true;
                out.op = copy.op;
                copyBacks.push_back({baseRef(lv), copy.ref, static_cast<uint32_t>(lv.type->count())});
                continue;
            }
            // Caller and callee use one cell, so the type numbers must agree exactly; an Integer
            // variable cannot go to a var parameter of a wider type. A dynamic array passed to an
            // open array with the same element type is the one exception, and an untyped parameter
            // skips the test.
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
            // A literal is given the integer type even when the parameter is a real; a variable
            // keeps the type it has.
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
            v = arrayConstructor(a.expr, p.type);
        } else {
            // The parameter type goes along as a hint. If a procedure is wanted and a routine is
            // named, the name is not read, so that it can become a constant with the routine's
            // number below.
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
        // Without a declared type there is nothing to convert to, so the operand is pushed as it
        // stands. The argument must still have a value: a procedure call without a result is
        // refused.
        if (!p.type) {
            if (v.kind == Value::Void || !v.type) {
                error(apos, "argument has no value");
                return Value{};
            }
            out.op = operandOf(v);
            continue;
        }
        if (!checkAssignable(p.type, v, apos)) return Value{};
        // Nil has no cell to copy from. A procedural parameter gets an empty Proc constant; for
        // the other types a newly pushed cell of the parameter's type already holds nil, so no
        // assignment follows.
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
        // Many constants can be pushed directly in the parameter's type. The types listed here
        // need a real cell that the constant is assigned to, so that the engine converts it. For a
        // String parameter 'ab' is pushed directly, while 'a', which may also stand for a
        // character, goes through a String cell.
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
        // A variable or computed value of another type, such as an Integer for a real parameter,
        // is converted by assigning it to a cell of the parameter's type. Equal type numbers are
        // pushed without that step.
        out.op = operandOf(v);
        if (typeNumber(v.type) != typeNumber(p.type)) {
            out.convert = true;
            out.type = typeNumber(p.type);
        }
    }

    // The result can go straight into the caller's target only if both have the same type number,
    // because the callee writes through a reference and nothing converts afterwards.
    bool direct = resultInto && sig.result && typeNumber(sig.result) == typeNumber(resultInto->type);
    uint32_t resultRef = 0;
    // The temporary is pushed before the depth is noted, so it survives popTo(before) and can be
    // returned as the value of the call.
    if (sig.result) resultRef = direct ? resultInto->ref : pushTemp(sig.result);
    int before = ctx_->depth;
    // The captured variables go deepest, last one first, and by reference, so the callee works on
    // the originals.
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
            // The depth is raised before the assignment here, because localRef must name the cell
            // just pushed.
            ++ctx_->depth;
            if (!p.fresh) code().assign(CodeOperand::var(localRef(ctx_->depth)), p.op);
            continue;
        } else {
            code().push(p.op);
            // The depth has not been raised yet on this path, hence the + 1. At depth 4 the pushed
            // copy is cell 5, and for `N - 1` the 1 is subtracted there, leaving N itself
            // unchanged.
            if (p.calc) code().calc(p.calcOp, CodeOperand::var(localRef(ctx_->depth + 1)), p.calcRight);
        }
        ++ctx_->depth;
    }
    if (pushObject) {
        pushObject();
        // objectCells has to equal the number of cells pushObject pushes, otherwise each later
        // cell reference is off.
        ctx_->depth += objectCells;
    }
    if (sig.result) {
        code().pushVar(CodeOperand::var(resultRef));
        ++ctx_->depth;
    }
    doCall();
    // Removes the cells of the call but keeps the temporaries made during preparation, which the
    // copies below and the returned value still need. Whoever called emitCall pops those later.
    popTo(before);
    for (const CopyBack& c : copyBacks)
        copyElementsBack(c.array, c.copy, c.count);
    if (!sig.result) {
        Value v;
        v.kind = Value::Void;
        return v;
    }
    if (direct) {
        Value v = *resultInto;
        // Tells the caller that the target already holds the result, so no assignment is needed.
        v.storedInto = true;
        return v;
    }
    Value r = operandValue(sig.result, resultRef, true);
    r.pos = pos;
    return r;
}

// Whether a call may write its result directly into the target without anyone noticing the early
// store. Inside a try the answer is no: if the callee set its result and then raised, the handler
// would see the changed variable.
bool Compilation::privateTarget(const Value& target) {
    if (target.kind != Value::Operand || !target.isVar || !target.var || !ctx_ || !ctx_->tries.empty())
        return false;
    const VarInfo* v = target.var;
    // Only the routine's own result or a local it owns qualifies. Globals can be read by the
    // callee, and a parameter may be a reference to someone else's variable.
    bool own = v == ctx_->result || (currentProc_ && v->owner == currentProc_ && !v->global && !v->isParam);
    if (!own) return false;
    // A variable captured by some procedure could be read or changed by it while the call is still
    // running.
    for (const Procedure& p : procs_)
        for (const VarInfo* captured : p.captures)
            if (captured == v) return false;
    return true;
}

// A call of a script function (not of the routine's own result, which its name also names).
bool Compilation::callsScriptFunction(const Expr* e) {
    const Expr* name = e && e->kind == ExprKind::Call ? e->left.get() : e;
    if (!name || name->kind != ExprKind::Name) return false;
    // A field of an enclosing `with` hides a routine of the same name, so the name then means the
    // field.
    for (const WithEntry& w : withs_)
        if (w.type->findField(name->ident.upper)) return false;
    const Symbol* s = lookupLocal(name->ident.upper);
    if (!s || s->kind != SymKind::Proc || !s->proc->sig.result) return false;
    // Inside F a bare `F` names the result variable and gives false, while `F(1)` is a recursive
    // call and gives true.
    return e->kind == ExprKind::Call || s->proc != currentProc_;
}

// Whether the expression may read the target: names it (other than as the name of a call).
bool Compilation::mentions(const Expr* e, const Value& target) {
    if (!e) return false;
    if (e->kind == ExprKind::Name) {
        const std::string& n = e->ident.upper;
        // A function's result can be written as Result or as the function's own name, so both
        // count when the target is that result.
        return n == script::upperName(target.var->name) ||
               (target.var == ctx_->result && (n == "RESULT" || (currentProc_ && n == currentProc_->upper)));
    }
    if (e->kind != ExprKind::Call && mentions(e->left.get(), target)) return true;
    // In `F(x)` the name F is the routine called, not a read of a variable, and is skipped. A
    // callee such as `a.b` is searched, and the arguments are searched further down in either
    // case.
    if (e->kind == ExprKind::Call && e->left && e->left->kind != ExprKind::Name && mentions(e->left.get(), target))
        return true;
    if (mentions(e->right.get(), target) || mentions(e->width.get(), target) || mentions(e->precision.get(), target))
        return true;
    for (const ExprPtr& a : e->args)
        if (mentions(a.get(), target)) return true;
    return false;
}

// [a, b, c] as an array: a temporary dynamic array of those elements.
Value Compilation::arrayConstructor(const Expr* e, const Type* arrayType) {
    // The array stays on the stack after the return, since the call it is built for still has to
    // use it.
    uint32_t ref = pushTemp(arrayType);
    Value arr = operandValue(arrayType, ref, true);
    // SetArrayLength changes its argument, and emitCall refuses a var argument that is not marked
    // as assignable.
    arr.lvalue = true;
    ConstValue count;
    count.i = static_cast<int64_t>(e->args.size());
    callNamed("SETARRAYLENGTH", {arr, constValue(count, types_.integer(), e->pos)}, e->pos);
    for (size_t k = 0; k < e->args.size(); ++k) {
        const Expr* item = e->args[k].get();
        if (!item) return Value{};
        CodeOperand element = CodeOperand::constIndex(ref, static_cast<uint32_t>(k));
        // No popTo on this path: the element may point to a temporary that constElement pushed,
        // and popping it would leave the pointer without its cell.
        if (arrayType == types_.arrayOfConst()) {
            if (!constElement(element, item)) return Value{};
            continue;
        }
        if (item->kind == ExprKind::Binary && item->op == Tok::DotDot) {
            error(item->pos, "a range is allowed only in a set");
            return Value{};
        }
        // Here the value is copied into the element, so the temporaries needed to compute it can
        // go before the next one. A long list thus does not make the stack grow with each element.
        int depth = ctx_->depth;
        Value el = rvalue(item, arrayType->element);
        if (!checkAssignable(arrayType->element, el, item->pos)) return Value{};
        code().assign(element, operandOf(el, arrayType->element));
        popTo(depth);
    }
    return arr;
}

// Copies the elements of a dynamic array back into the static array it was made from: the
// engine assigns a static array to a dynamic one, not the other way.
void Compilation::copyElementsBack(uint32_t array, uint32_t copy, uint32_t count) {
    int depth = ctx_->depth;
    // The index is not set explicitly; the loop relies on a newly pushed integer cell starting at
    // zero.
    uint32_t index = pushTemp(types_.integer());
    uint32_t done = pushTemp(types_.boolean());
    CodeWriter::Label top = code().newLabel(), end = code().newLabel();
    code().bind(top);
    // Tested before the first copy, so a count of 0 copies nothing. With a count of 3, elements 0,
    // 1 and 2 are copied and the loop ends when the index reaches 3.
    code().compare(CompareOp::GreaterEqual, CodeOperand::var(done), CodeOperand::var(index),
                   CodeOperand::constant(typeNumber(types_.integer()), count));
    code().condGoto(end, CodeOperand::var(done));
    code().assign(CodeOperand::varIndex(array, index), CodeOperand::varIndex(copy, index));
    code().inc(CodeOperand::var(index));
    code().jump(top);
    code().bind(end);
    popTo(depth);
}

// Builds the import text that tells the engine which member is meant and how it is called. Reading
// and writing a property give different texts, so they are separate imports.
uint32_t Compilation::memberImport(const script::ClassMember* m, bool write, size_t indexCount) {
    std::string decl = "class:" + m->owner->name + "|" + m->name;
    if (m->decl.kind == script::RoutineKind::Property) {
        decl += write ? "@|" : "|";
        // The index count plus one, as four bytes: a property with two indexes gets 03 00 00 00.
        appendU32(decl, static_cast<uint32_t>(1 + indexCount));
    } else {
        decl += "|";
        decl += '\0';  // default calling convention
        // One byte for whether there is a result, then one per parameter for whether it is by
        // reference. A function with a value and a var parameter ends in 0, 1, 0, 1, the first 0
        // being the calling convention. Constructors count as having a result, as callMember gives
        // them one.
        decl += static_cast<char>(m->decl.result || m->isConstructor() ? 1 : 0);
        for (const script::ParamDecl& p : m->decl.params)
            decl += static_cast<char>(p.byReference() ? 1 : 0);
    }
    // Built from the iterators because the text contains zero bytes, which would cut short a C
    // string.
    return importProc("", script::Bytes(decl.begin(), decl.end()));
}

// Calls a method or constructor of a host class. Both use one extra cell above the parameters: the
// object for a method, the type number of the class for a constructor, where no object exists yet.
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
        // The result is the class named in the script, so a constructor inherited from a base
        // class still yields the type it was called on.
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

// Emits the getter call. The cells are the indexes from last to first, the object, then the result
// reference, the same order emitCall uses for a method. The number of indexes must match the
// declaration exactly.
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
    // Pushed before the depth is noted, so the result remains when the call's cells are popped.
    uint32_t result = pushTemp(t);
    int before = ctx_->depth;
    for (size_t i = prop.indexOps.size(); i-- > 0;) {
        // Each index gets a cell of its declared type and is assigned into it, which converts a
        // value of another type on the way.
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

// Emits the setter call. The new value lies deepest, then the indexes from last to first and the
// object on top; there is no result cell. The pushes are undone before returning, so the depth is
// as it was.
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
    // For nil the newly pushed cell is left as it is, as emitCall does for a nil argument.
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

// Emits a cast to a host class through the special import "class:+", which takes the type number
// of the class, the object and a reference for the result. The result is a new temporary, so obj
// itself keeps its type.
Value Compilation::castObject(Value obj, const HostClass* to, SourcePos pos) {
    uint32_t n = importProc("", script::Bytes{'c', 'l', 'a', 's', 's', ':', '+'});
    uint32_t result = pushTemp(to->type);
    int before = ctx_->depth;
    code().push(CodeOperand::constant(typeNumber(types_.cardinal()), typeNumber(to->type)));
    code().push(operandOf(obj));
    code().pushVar(CodeOperand::var(result));
    // Added in one step, which works because none of the three pushes refers to another by its
    // depth.
    ctx_->depth += 3;
    code().call(n);
    popTo(before);
    Value v = operandValue(to->type, result, true);
    v.pos = pos;
    return v;
}

// Sets an object variable to nil through the special import "class:-". The variable is passed by
// reference so that the engine can change it, which means target must be an operand naming a
// variable.
void Compilation::setClassNil(const Value& target) {
    uint32_t n = importProc("", script::Bytes{'c', 'l', 'a', 's', 's', ':', '-'});
    code().pushVar(target.op);
    ++ctx_->depth;
    code().call(n);
    popTo(ctx_->depth - 1);
}

}  // namespace kx::compiler
