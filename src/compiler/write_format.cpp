// Write and WriteLn as Pascal programs use them. The host's WRITELN prints one line; these
// build the text of each argument the way Free Pascal's Write prints it, and Write keeps text
// in a hidden buffer that the next WriteLn (or the end of the program) completes.
#include "compiler/compilation.h"

namespace kx::compiler {

using script::CalcOp;
using script::CompareOp;

namespace {

// The support library's number for the real format of a type: 0 Single, 1 Double, 2 Extended,
// 3 Currency, 4 Comp.
int realKindOf(const Type* t) {
    if (t->name == "Comp") return 4;
    switch (t->base) {
        case BaseType::Single:
            return 0;
        case BaseType::Extended:
            return 2;
        case BaseType::Currency:
            return 3;
        default:
            return 1;
    }
}

}  // namespace

Value Compilation::stringOf(Value v, const Expr* width, const Expr* precision, SourcePos pos) {
    if (v.kind == Value::None) return v;
    v = charsAsString(std::move(v));
    if (v.kind == Value::Void || !v.type) {
        error(pos, "expression has no value to write");
        return Value{};
    }
    const Type* t = v.type;
    auto intArg = [&](const Expr* e) {
        Value n = rvalue(e, types_.integer());
        if (n.kind != Value::None && (!n.type || n.type->kind != TypeKind::Integer)) {
            error(e->pos, "width and precision must be integers");
            return Value{};
        }
        return n;
    };
    auto intConst = [&](int64_t k) {
        ConstValue c;
        c.i = k;
        return constValue(c, types_.integer(), pos);
    };
    if (t->kind == TypeKind::Real || t->kind == TypeKind::Currency) {
        Value w = width ? intArg(width) : intConst(-1);
        Value p = precision ? intArg(precision) : intConst(-1);
        if (w.kind == Value::None || p.kind == Value::None) return Value{};
        return callPrelude("__REALSTR", {v, w, p, intConst(realKindOf(t))}, pos);
    }
    if (precision) {
        error(precision->pos, "a precision applies only to real numbers");
        return Value{};
    }
    Value text;
    switch (t->kind) {
        case TypeKind::String:
        case TypeKind::PChar:
        case TypeKind::Char:
            text = v;
            break;
        case TypeKind::Variant:
            text = toTemp(v, types_.string());
            break;
        case TypeKind::Integer:
            if (t->unsigned64)
                text = callPrelude("__QWORDSTR", {v}, pos);
            else if (t->base == BaseType::S64 || t->base == BaseType::U32)
                text = callNamed("INT64TOSTR", {v.kind == Value::Const ? v : toTemp(v, types_.int64())}, pos);
            else
                text = callNamed("INTTOSTR", {v}, pos);
            break;
        case TypeKind::Boolean:
            text = callPrelude("__BOOLSTR", {v}, pos);
            break;
        case TypeKind::Enum: {
            // The value's name, as Free Pascal writes enumerations.
            const Type* et = t->ordinalBase ? t->ordinalBase : t;
            if (v.kind == Value::Const) {
                ConstValue c;
                c.kind = ConstValue::Str;
                c.s = v.cval.i >= 0 && v.cval.i < static_cast<int64_t>(et->enumNames.size())
                          ? et->enumNames[static_cast<size_t>(v.cval.i)]
                          : "";
                text = constValue(c, types_.string(), pos);
                break;
            }
            Value sel = v.isVar ? v : toTemp(v, et);
            text = toTemp(Value{}, types_.string());
            uint32_t is = pushTemp(types_.boolean());
            for (size_t k = 0; k < et->enumNames.size(); ++k) {
                CodeWriter::Label next = code().newLabel();
                ConstValue c;
                c.i = static_cast<int64_t>(k);
                code().compare(CompareOp::Equal, CodeOperand::var(is), sel.op, constOperand(c, et, pos));
                code().condNotGoto(next, CodeOperand::var(is));
                ConstValue name;
                name.kind = ConstValue::Str;
                name.s = et->enumNames[k];
                code().assign(text.op, constOperand(name, types_.string(), pos));
                code().bind(next);
            }
            break;
        }
        default:
            error(pos, "values of type " + typeName(t) + " cannot be written");
            return Value{};
    }
    if (text.kind == Value::None || !width) return text;
    Value w = intArg(width);
    if (w.kind == Value::None) return w;
    return callNamed("PADL", {text, w}, pos);
}

void Compilation::writeCall(const std::vector<const Expr*>& args, bool newline, SourcePos pos) {
    for (const Expr* a : args)
        if (!a) return;
    auto textOf = [&](const Expr* a) {
        if (a->kind == ExprKind::Formatted)
            return stringOf(rvalue(a->left.get()), a->width.get(), a->precision.get(), a->pos);
        return stringOf(rvalue(a), nullptr, nullptr, a->pos);
    };
    // The player's host draws text with the active font under the name WRITE; where it exists,
    // Write of one string is that drawing, as the player's scripts expect.
    if (!newline && args.size() == 1 && args[0]->kind != ExprKind::Formatted &&
        registry_.findFunction("WRITE")) {
        int depth = ctx_->depth;
        Value v = rvalue(args[0]);
        if (v.kind == Value::None) return;
        if (v.type && v.type->isStringLike()) {
            callNamed("WRITE", {v}, pos);
            return;
        }
        Value text = stringOf(v, nullptr, nullptr, args[0]->pos);
        if (text.kind == Value::None) return;
        code().calc(CalcOp::Add, CodeOperand::var(pendingWrite_->ref),
                    operandOf(text, text.type && text.type->kind == TypeKind::Char ? types_.char_()
                                                                                   : types_.string()));
        popTo(depth);
        return;
    }
    // The common case: one string and nothing pending goes straight to the host.
    if (newline && !pendingWrite_ && args.size() == 1 && args[0]->kind != ExprKind::Formatted) {
        Value v = rvalue(args[0]);
        if (v.kind == Value::None) return;
        if (v.type && v.type->isStringLike()) {
            callNamed("WRITELN", {v}, pos);
            return;
        }
        Value text = stringOf(v, nullptr, nullptr, args[0]->pos);
        if (text.kind != Value::None) callNamed("WRITELN", {text}, pos);
        return;
    }
    // Each argument's text joins the pending text as soon as it is computed, so text that a
    // function called by a later argument writes comes out in between, as it does in Free Pascal.
    Value line;
    if (pendingWrite_) {
        line.kind = Value::Operand;
        line.type = types_.string();
        line.op = CodeOperand::var(pendingWrite_->ref);
        line.isVar = true;
        line.ref = pendingWrite_->ref;
    } else {
        line = toTemp(Value{}, types_.string());
    }
    for (const Expr* a : args) {
        int depth = ctx_->depth;
        Value text = textOf(a);
        if (text.kind == Value::None) return;
        code().calc(CalcOp::Add, line.op,
                    operandOf(text, text.type && text.type->kind == TypeKind::Char ? types_.char_()
                                                                                   : types_.string()));
        popTo(depth);
    }
    if (!newline) return;
    if (pendingWrite_) {
        line = toTemp(line, types_.string());
        ConstValue empty;
        empty.kind = ConstValue::Str;
        code().assign(CodeOperand::var(pendingWrite_->ref), constOperand(empty, types_.string(), pos));
    }
    callNamed("WRITELN", {line}, pos);
}

void Compilation::flushPendingWrite() {
    int depth = ctx_->depth;
    Value pending;
    pending.kind = Value::Operand;
    pending.type = types_.string();
    pending.op = CodeOperand::var(pendingWrite_->ref);
    pending.isVar = true;
    pending.ref = pendingWrite_->ref;
    ConstValue empty;
    empty.kind = ConstValue::Str;
    Value none = compare(Tok::Eq, pending, constValue(empty, types_.string(), {}), {}, false);
    CodeWriter::Label done = code().newLabel();
    code().condGoto(done, none.op);
    // Where the host can write text without ending the line (kx run), the text stays as it is.
    callNamed(registry_.findFunction("CONSOLEWRITE") ? "CONSOLEWRITE" : "WRITELN", {pending}, {});
    code().assign(pending.op, constOperand(empty, types_.string(), {}));
    code().bind(done);
    popTo(depth);
}

}  // namespace kx::compiler
