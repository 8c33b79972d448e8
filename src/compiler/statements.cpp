// Statements: assignment, calls, control flow, protected blocks and with.
#include "compiler/compilation.h"
#include "compiler/exception_classes.h"

namespace kx::compiler {

using script::CalcOp;
using script::CompareOp;

// Translates the statements of a routine or of the main block into bytecode by walking their trees
// and emitting through code(). Control enters at translateBody, which may run the walk twice, and
// goes through statement(), which picks the work by kind and then brings the stack depth and the
// scratch cells back to where they were. The loops and protected blocks open at a point are kept
// in ctx_, and leave() reads them to turn break, continue and exit into a jump, a return or the
// end of a frame. Flags such as tail_, assignHint_ and resultInto_ hold for the next translation
// alone, so whoever sets one does so just before the call it is meant for.
void Compilation::statements(const std::vector<StmtPtr>& list) {
    for (const StmtPtr& s : list) {
        if (diags_.tooMany()) return;
        statement(s.get());
    }
}

// The statements of a routine's body; the last one is in tail position: the routine's Ret
// follows it, and Ret clears the routine's cells itself.
void Compilation::bodyStatements(const std::vector<StmtPtr>& list) {
    // The flag is set anew for each statement because statement() clears it on entry. In a list of
    // three, only the third sees tail_ as true.
    for (size_t i = 0; i < list.size(); ++i) {
        if (diags_.tooMany()) return;
        tail_ = i + 1 == list.size();
        statement(list[i].get());
    }
}

// Apart from an early return for a null statement, every path runs to the end of this method,
// where depth and scratchUsed are restored. A case that gives up must therefore use break and not
// return, or the cells it pushed would stay counted for the statements that follow.
void Compilation::statement(const Stmt* s) {
    // In tail position a statement leaves its cells to the Ret and returns instead of jumping
    // to the end of an if or case; its last sub-statements are in tail position too.
    bool tail = tail_;
    // Cleared before anything nested is translated, and before the null check, so that a loop
    // body, a with body or a protected block never inherits it. A loop body taken for a tail would
    // leave its temporaries on the stack at every turn. An absent else part also passes through
    // here and cannot leave the flag set.
    tail_ = false;
    if (!s) return;
    int depth = ctx_->depth;
    std::map<uint32_t, size_t> scratchUsed = ctx_->scratchUsed;
    // Ties the code position to the source line. A compound statement adds no entry of its own,
    // since the statements in it add theirs, and an empty one emits no code.
    if (s->kind != StmtKind::Empty && s->kind != StmtKind::Compound)
        ctx_->lines.push_back({code().position(), static_cast<uint32_t>(s->pos.line)});
    switch (s->kind) {
        case StmtKind::Empty:
            break;
        case StmtKind::Compound:
            if (tail)
                bodyStatements(s->body);
            else
                statements(s->body);
            break;
        case StmtKind::Assign: {
            const Expr* t = s->target.get();
            // Between the parts of a statement that calls nothing, no field or element moves: one
            // pointer reaches each of them (A[K].X := A[K].X + 1 updates the field in place).
            std::vector<std::pair<script::Bytes, uint32_t>> pointers;
            bool quiet = quietType(t) && quietType(s->value.get());
            if (quiet) statementPointers_ = &pointers;
            // The slot points at a vector local to this case, so it must be null again on every
            // way out, including the break taken when there is no target. The destructor sees to
            // that.
            struct Reset {
                std::vector<std::pair<script::Bytes, uint32_t>>*& slot;
                ~Reset() { slot = nullptr; }
            } reset{statementPointers_};
            Value target;
            // Inside a function its own name stands for its result.
            // (A parameter or local of that name hides it: function F(var F: LongInt).)
            const Symbol* named = t && t->kind == ExprKind::Name ? lookupLocal(t->ident.upper) : nullptr;
            // All these conditions matter: a procedure has no result cell, and a parameter or
            // local with the function's name is found first and wins. Otherwise F := 5 inside F is
            // built here as a store into the result variable, without going through designator(),
            // which serves the other targets.
            if (t && t->kind == ExprKind::Name && ctx_->result && currentProc_ &&
                t->ident.upper == currentProc_->upper && !(named && named->kind == SymKind::Var)) {
                target.kind = Value::Operand;
                target.type = ctx_->result->type;
                target.op = CodeOperand::var(ctx_->result->ref);
                target.lvalue = true;
                target.isVar = true;
                target.ref = ctx_->result->ref;
                target.var = ctx_->result;
            } else if (named && named->kind == SymKind::Proc && named->proc->resultVar && currentProc_ &&
                       currentProc_->captured.count(named->proc->resultVar)) {
                // Inside a nested routine, an enclosing function's name is that function's result.
                VarInfo* r = currentProc_->captured[named->proc->resultVar];
                target = operandValue(r->type, r->ref, false);
                target.lvalue = true;
                target.var = r;
            } else {
                target = designator(t);
            }
            if (target.kind == Value::None) break;
            assign(target, s->value.get(), s->pos);
            break;
        }
        case StmtKind::Call: {
            const Expr* e = s->value.get();
            if (!e) break;
            Value v;
            if (e->kind == ExprKind::Call) {
                Value callee = calleeOf(e->left.get());
                // An intrinsic is expanded in place from its untranslated argument trees, so it
                // leaves the case before the ordinary call path is reached.
                if (callee.kind == Value::Intrinsic) {
                    std::vector<const Expr*> args;
                    for (const ExprPtr& a : e->args)
                        args.push_back(a.get());
                    intrinsic(callee.intrinsic, args, e->pos, true);
                    break;
                }
                v = call(e, callee, e->args, e->pos);
            } else {
                v = designator(e);
                if (v.kind == Value::Intrinsic) {
                    intrinsic(v.intrinsic, {}, e->pos, true);
                    break;
                }
                // A bare name is a call when it stands for something callable, and this includes a
                // variable of a procedural type: with P such a variable, the statement P; calls
                // what it holds. An operand of another type, such as a lone X;, is reported below.
                bool procValue = v.kind == Value::Operand && v.type && v.type->kind == TypeKind::ProcType;
                if (v.kind == Value::ProcName || v.kind == Value::HostFunc || v.kind == Value::Method ||
                    v.kind == Value::ClassMember || procValue)
                    v = call(nullptr, v, {}, e->pos);
                else if (v.kind != Value::None)
                    error(e->pos, "statement expected, but the expression is not a call");
            }
            break;
        }
        case StmtKind::If: {
            // The condition jumps to the else part when false. Outside tail position the then part
            // jumps over the else part to end. In tail position it returns at once, and the else
            // part falls through to the Ret that follows the whole body.
            CodeWriter::Label elseLabel = code().newLabel(), end = code().newLabel();
            jumpIf(s->value.get(), false, elseLabel);
            // Has to be set again for each branch, because translating the condition and the first
            // branch goes through code that may clear or read it.
            tail_ = tail;
            statement(s->thenStmt.get());
            if (s->elseStmt && tail)
                code().ret();
            else if (s->elseStmt)
                code().jump(end);
            code().bind(elseLabel);
            tail_ = tail;
            statement(s->elseStmt.get());
            code().bind(end);
            break;
        }
        case StmtKind::While: {
            CodeWriter::Label top = code().newLabel(), end = code().newLabel();
            code().bind(top);
            jumpIf(s->value.get(), false, end);
            // Continue goes to top and so tests the condition again. The depth and the number of
            // open protected blocks are noted here, so that leave() knows which cells to pop and
            // whether a frame opened inside the loop has to be ended first.
            ctx_->loops.push_back({end, top, ctx_->depth, ctx_->tries.size()});
            statement(s->thenStmt.get());
            ctx_->loops.pop_back();
            code().jump(top);
            code().bind(end);
            break;
        }
        case StmtKind::Repeat: {
            // Continue needs a label of its own here: it must go to the until condition, not back
            // to the start of the body, which would skip the test.
            CodeWriter::Label top = code().newLabel(), cont = code().newLabel(), end = code().newLabel();
            code().bind(top);
            ctx_->loops.push_back({end, cont, ctx_->depth, ctx_->tries.size()});
            statements(s->body);
            ctx_->loops.pop_back();
            code().bind(cont);
            // The until condition may stand many lines below the word repeat, so its code gets its
            // own line entry. Without it, this code would count as part of the last statement of
            // the body.
            ctx_->lines.push_back(
                {code().position(), static_cast<uint32_t>(s->value ? s->value->pos.line : s->pos.line)});
            // The loop goes back while the condition is false and falls out once it is true, the
            // reverse of while.
            jumpIf(s->value.get(), false, top);
            code().bind(end);
            break;
        }
        case StmtKind::For:
            forStatement(s);
            break;
        case StmtKind::Case:
            caseStatement(s, tail);
            break;
        case StmtKind::With:
            withStatement(s);
            break;
        case StmtKind::TryExcept:
        case StmtKind::TryFinally:
            tryStatement(s);
            break;
        case StmtKind::Raise:
            raiseStatement(s);
            break;
    }
    // In tail position only the recorded depth is reset and no pops are emitted, since Ret clears
    // the cells. Paths may then meet with different stack heights, which is harmless only because
    // nothing but a Ret comes after them.
    if (tail)
        ctx_->depth = depth;
    else
        popTo(depth);
    // Gives the scratch cells this statement took back to the next one, so a list of statements
    // needs as many as its most demanding member and not the sum of all.
    ctx_->scratchUsed = std::move(scratchUsed);
}

// Checks the target first, then handles the values whose meaning depends on the target's type,
// namely nil and a bracketed list, and only then translates the value as an ordinary expression.
// Conversions are left to storeInto(), so other callers with a ready value can use them too.
void Compilation::assign(const Value& target, const Expr* valueExpr, SourcePos pos) {
    if (!valueExpr) return;
    if (target.kind == Value::ProcName || target.kind == Value::HostFunc || target.kind == Value::Const ||
        target.kind == Value::TypeName || target.kind == Value::Intrinsic || target.kind == Value::Method) {
        error(pos, "left side cannot be assigned to");
        return;
    }
    if (target.kind == Value::Operand && (!target.lvalue || target.readOnly)) {
        error(pos, target.readOnly ? "cannot assign to a constant or loop variable"
                                   : "left side cannot be assigned to");
        return;
    }
    const Type* t = target.type;
    // Nil is caught before translation when the target is a plain operand. A dynamic array gets an
    // empty array from a temporary made without a value. Nil for a procedural variable, or for a
    // class property, goes on to storeInto().
    if (t && valueExpr->kind == ExprKind::Nil && target.kind == Value::Operand) {
        if (t->kind == TypeKind::Class) {
            setClassNil(target);
            return;
        }
        if (t->kind == TypeKind::DynArray) {
            Value empty = toTemp(Value{}, t);
            code().assign(target.op, empty.op);
            return;
        }
    }
    // The parser gives [A, B] the same tree whether it means a set or an array, so the target's
    // type decides. For a dynamic array the list is built as an array here and never reaches the
    // set translation.
    if (t && t->kind == TypeKind::DynArray && valueExpr->kind == ExprKind::SetCons &&
        target.kind == Value::Operand) {
        Value arr = arrayConstructor(valueExpr, t);
        if (arr.kind != Value::None) code().assign(target.op, arr.op);
        return;
    }
    // A plain variable of a number or string type can take an operator's result directly (also
    // a negation's); a field, an element or a parameter only `X := X op Y` in place.
    bool operation = valueExpr->kind == ExprKind::Binary ||
                     (valueExpr->kind == ExprKind::Unary && valueExpr->op == Tok::Minus);
    // Comp is left out because a real result must be rounded before it is stored. Written
    // directly, an unrounded value would already be in the variable when storeInto() looks at it.
    bool hint = target.kind == Value::Operand && operation && t && t->name != "Comp" &&
                (t->kind == TypeKind::Integer || t->kind == TypeKind::Real || t->kind == TypeKind::String);
    if (hint) assignHint_ = &target;
    // X := F(Args) lets F write its result into X when no one else can see X.
    if (callsScriptFunction(valueExpr) && privateTarget(target) && !mentions(valueExpr, target))
        resultInto_ = &target;
    // A procedure named where a procedure value is wanted is its reference, not a call.
    Value v = expr(valueExpr, t);
    // Both hints are dropped before the value is read and stored, because these steps can make
    // calls of their own. A hint still set would let such a call write its result into this
    // target.
    assignHint_ = nullptr;
    resultInto_ = nullptr;
    // A procedure name stays unread when a procedure value is wanted, since reading it would call
    // the procedure. storeInto() turns the name into a reference.
    if (!(t && t->kind == TypeKind::ProcType && v.kind == Value::ProcName)) v = read(std::move(v));
    storeInto(target, std::move(v), valueExpr->pos);
}

// The order of the steps counts. Types are checked first, then targets written through a call are
// dealt with, then nil, and last come the conversions that end in a plain assignment. A None value
// is dropped without a message.
void Compilation::storeInto(const Value& target, Value v, SourcePos pos) {
    if (v.kind == Value::None) return;
    const Type* t = target.type;
    // A procedure named where a procedure value is expected: its reference.
    if (t && t->kind == TypeKind::ProcType && v.kind == Value::ProcName) {
        if (!procValueAllowed(v.proc, pos)) return;
        ConstValue c;
        c.kind = ConstValue::Proc;
        c.proc = v.proc->number;
        v = constValue(c, t, pos);
    }
    if (!checkAssignable(t, v, pos)) return;
    // A property is no cell that an assignment could reach, so the value goes to writeProperty()
    // and the steps below are not run for it.
    if (target.kind == Value::Property) {
        writeProperty(target, std::move(v), pos);
        return;
    }
    // For S[I] := C the target carries the string in op and the index in indexOp. STRSET takes the
    // character first, then the index and the string last, and the string must be marked as an
    // lvalue because the call changes it.
    if (target.kind == Value::StrChar) {
        Value s;
        s.kind = Value::Operand;
        s.type = types_.string();
        s.op = target.op;
        s.lvalue = true;
        Value ix;
        ix.kind = Value::Operand;
        ix.type = types_.integer();
        ix.op = target.indexOp;
        callNamed("STRSET", {v, ix, s}, pos);
        return;
    }
    if (t && t->kind == TypeKind::Class && v.type && v.type->kind == TypeKind::Nil) {
        setClassNil(target);
        return;
    }
    // Nil for a procedural type is stored as a procedure constant whose number is left at its
    // default.
    if (t && t->kind == TypeKind::ProcType && v.type && v.type->kind == TypeKind::Nil) {
        ConstValue none;
        none.kind = ConstValue::Proc;
        code().assign(target.op, constOperand(none, t, pos));
        return;
    }
    if (isCharArray(t) && v.type && v.type->isStringLike()) {
        callPrelude("__CHARSFROMSTRING", {target, v}, pos);
        return;
    }
    // An array of characters must become a string before the cut below, because truncated()
    // returns a value that is not a string as it is.
    if (t && (t->kind == TypeKind::String || t->kind == TypeKind::PChar)) v = charsAsString(std::move(v));
    if (t && t->kind == TypeKind::String && t->maxLength > 0) v = truncated(std::move(v), t->maxLength, pos);
    // A Comp holds whole numbers: a real stored into it is rounded (half to even).
    if (t && t->name == "Comp" && v.type && v.type->kind == TypeKind::Real && v.type->name != "Comp")
        v = callPrelude("__ROUNDEVEN", {v}, pos);
    // LongBool, WordBool and ByteBool hold True as all bits set, as Free Pascal stores it.
    if (t && t->kind == TypeKind::Boolean && t->ordinalBase && v.type && v.type->kind == TypeKind::Boolean &&
        !v.type->ordinalBase) {
        // The value is copied into an integer temporary so that the source keeps its own value,
        // then negated: True goes from 1 to -1, which has all bits set, and False stays 0. A
        // source that already has an ordinal base is not negated, as that would turn -1 back into
        // 1.
        Value n = toTemp(v, types_.integer());
        code().neg(n.op);
        v = n;
    }
    // The code that made the value has already written it into the target, so an assignment would
    // only copy the cell onto itself.
    if (v.storedInto) return;
    code().assign(target.op, operandOf(v, t));
}

// An array of characters read as a string; other values as they are.
Value Compilation::charsAsString(Value v) {
    if (v.kind != Value::Operand || !isCharArray(v.type)) return v;
    SourcePos pos = v.pos;
    return callPrelude("__CHARSTOSTRING", {v}, pos);
}

// A value for a string[N]: its first N characters.
Value Compilation::truncated(Value v, int64_t maxLength, SourcePos pos) {
    // A constant is cut during compilation: 'hello' for a string[3] becomes 'hel' and no call is
    // emitted.
    if (v.kind == Value::Const && v.cval.kind == ConstValue::Str) {
        if (static_cast<int64_t>(v.cval.s.size()) > maxLength) v.cval.s.resize(static_cast<size_t>(maxLength));
        return v;
    }
    // A value whose type has the same limit needs no cut, unless an operator wrote it straight
    // into the target, since such a result may be longer than the type allows.
    if (!v.type || v.type->kind != TypeKind::String || (v.type->maxLength == maxLength && !v.storedInto)) return v;
    // Clearing the mark makes storeInto() emit its assignment after all. With S a string[3]
    // holding 'abc', S := S + 'de' may first put 'abcde' into S; COPY from 1 for 3 characters then
    // gives 'abc', which has to be stored back.
    v.storedInto = false;
    ConstValue one, n;
    one.i = 1;
    n.i = maxLength;
    Value text = v.kind == Value::Operand && v.isVar ? v : toTemp(v, types_.string());
    return callNamed("COPY", {text, constValue(one, types_.integer(), pos), constValue(n, types_.integer(), pos)}, pos);
}

namespace {

bool isRelational(Tok op) {
    return op == Tok::Eq || op == Tok::NotEq || op == Tok::Less || op == Tok::LessEq || op == Tok::Greater ||
           op == Tok::GreaterEq;
}

// Declared ahead because the two overloads call each other: a statement looks into its lists, and
// a list into its statements.
bool needsCondition(const std::vector<StmtPtr>& list);

// Tells whether a body holds a statement that may need the shared condition cell. A kind whose
// translation calls conditionFlag() has to be listed here, because without a reserved cell that
// method returns 0. Kinds such as with and try-finally need no cell themselves and are searched
// for nested ones.
bool needsCondition(const Stmt* s) {
    if (!s) return false;
    switch (s->kind) {
        case StmtKind::If:
        case StmtKind::While:
        case StmtKind::Repeat:
        case StmtKind::For:
        case StmtKind::Case:
        case StmtKind::TryExcept:
            return true;
        default:
            break;
    }
    if (needsCondition(s->body) || needsCondition(s->handler) || needsCondition(s->thenStmt.get()) ||
        needsCondition(s->elseStmt.get()))
        return true;
    for (const CaseBranch& b : s->branches)
        if (needsCondition(b.body.get())) return true;
    return false;
}

bool needsCondition(const std::vector<StmtPtr>& list) {
    for (const StmtPtr& s : list)
        if (needsCondition(s.get())) return true;
    return false;
}

}  // namespace

// The cell every compare-and-jump of a routine goes through: the comparison writes it and the
// jump right after reads it. It is a cell of the routine's own activation, pushed after its
// locals, so an event procedure run between two instructions, or a recursive call, has its own.
void Compilation::reserveConditionCell(const std::vector<StmtPtr>& body) {
    // Zero stands for no cell, and jumpIf() tests for it before it compares references.
    ctx_->conditionRef = needsCondition(body) ? pushTemp(types_.boolean()) : 0;
}

// The statements of a routine or of the main block. When they wanted cells for temporaries,
// they are translated again with those cells pushed after the locals.
void Compilation::translateBody(const std::vector<StmtPtr>& body, bool routine) {
    // The copy of the writer, the depth and the two sizes are what the second pass starts from.
    // The first pass finds out, by translating, how many cells of each type are wanted at once.
    // Whatever else translation adds to must bear being done twice, since it is not rolled back.
    CodeWriter code = ctx_->code;
    int depth = ctx_->depth;
    size_t lines = ctx_->lines.size(), diagnostics = diags_.all().size();
    for (int pass = 0; pass < 2; ++pass) {
        reserveConditionCell(body);
        // Tops up the cells of each type to the wanted number. They are pushed after the condition
        // cell and before any statement, so they lie below all temporaries and outlive every pop
        // in the body.
        for (const auto& [type, wanted] : ctx_->scratchWanted)
            while (ctx_->scratchCells[type].size() < wanted.second)
                ctx_->scratchCells[type].push_back(pushTemp(wanted.first));
        ctx_->scratchUsed.clear();
        if (routine)
            bodyStatements(body);
        else
            statements(body);
        // One pass is enough when no cell was wanted. After an error the second pass is skipped as
        // well, and the messages of the first are kept.
        if (pass == 1 || ctx_->scratchWanted.empty() || diags_.hasErrors()) return;
        // Puts everything back as it was, messages included; otherwise a warning given in the
        // first pass would appear twice.
        ctx_->code = code;
        ctx_->depth = depth;
        ctx_->lines.resize(lines);
        diags_.truncate(diagnostics);
    }
}

uint32_t Compilation::conditionFlag() {
    return ctx_->conditionRef;
}

// Whether an expression is Boolean by its form alone, before it is translated.
bool Compilation::surelyBoolean(const Expr* e) {
    // False means only that the form does not prove it. Callers then translate the expression as a
    // value, so a wrong false costs some code, while a wrong true would turn an integer operation
    // into jumps.
    if (!e) return false;
    switch (e->kind) {
        case ExprKind::Binary:
            if (isRelational(e->op) || e->op == Tok::In || e->op == Tok::Is) return true;
            // Looking at the left operand is enough to tell the Boolean operators from the bitwise
            // ones on integers, since both operands must be of one kind.
            return (e->op == Tok::And || e->op == Tok::Or) && surelyBoolean(e->left.get());
        case ExprKind::Unary:
            return e->op == Tok::Not && surelyBoolean(e->left.get());
        case ExprKind::Name: {
            // Inside a with statement the name may mean a field of the opened record and not the
            // local variable. The field's type is not looked at, and the answer is simply false.
            for (const WithEntry& w : withs_)
                if (w.type->findField(e->ident.upper)) return false;
            const Symbol* s = lookupLocal(e->ident.upper);
            return s && s->kind == SymKind::Var && s->var->type && s->var->type->kind == TypeKind::Boolean;
        }
        default:
            return false;
    }
}

// `not` and the Boolean `and` and `or` of a condition become jumps of their operands.
bool Compilation::jumpIfConnective(const Expr* cond, bool whenTrue, CodeWriter::Label target) {
    if (!cond) return false;
    if (cond->kind == ExprKind::Unary && cond->op == Tok::Not && surelyBoolean(cond->left.get())) {
        // Jumping when `not a` is true is jumping when a is false, so only the sense is turned
        // round and no negation is emitted.
        jumpIf(cond->left.get(), !whenTrue, target);
        return true;
    }
    bool isAnd = cond->op == Tok::And;
    // With fullEvaluation both operands must be evaluated, so such an expression is left to the
    // general path, as is one whose left side is not surely Boolean.
    if (cond->kind != ExprKind::Binary || !(isAnd || cond->op == Tok::Or) || cond->fullEvaluation ||
        !surelyBoolean(cond->left.get()))
        return false;
    // `a and b` jumps when false as soon as a is false; `a or b` jumps when true once a is.
    if (isAnd != whenTrue) {
        jumpIf(cond->left.get(), whenTrue, target);
        jumpIf(cond->right.get(), whenTrue, target);
        return true;
    }
    // Here the first operand can settle that there is no jump. For `if a or b then`, which jumps
    // to the else part when false, a true goes to skip and so into the then part; otherwise b is
    // tested, and the jump is taken when it is false.
    CodeWriter::Label skip = code().newLabel();
    jumpIf(cond->left.get(), !whenTrue, skip);
    jumpIf(cond->right.get(), whenTrue, target);
    code().bind(skip);
    return true;
}

// Emits a jump to target that is taken when the condition equals whenTrue, and falls through
// otherwise. Both ways must go on with the stack at the depth found on entry, so temporaries of
// the condition are popped before the jump and never after it.
void Compilation::jumpIf(const Expr* cond, bool whenTrue, CodeWriter::Label target) {
    if (jumpIfConnective(cond, whenTrue, target)) return;
    int depth = ctx_->depth;
    // Lets a comparison write its result into the condition cell and not into a new temporary. It
    // is cleared right after the translation, so that later expressions are not affected.
    conditionHint_ =
        cond && cond->kind == ExprKind::Binary && (isRelational(cond->op) || cond->op == Tok::In);
    Value v = rvalue(cond, types_.boolean());
    conditionHint_ = false;
    if (v.kind == Value::None) return;
    if (!v.type || v.type->kind != TypeKind::Boolean) {
        error(cond->pos, "Boolean expected but " + typeName(v.type) + " found");
        return;
    }
    // A constant condition becomes a plain jump or nothing. `while True do` asks for a jump when
    // false, which never happens, so the loop has no test at all.
    if (v.kind == Value::Const) {
        if ((v.cval.i != 0) == whenTrue) code().jump(target);
        return;
    }
    // CondGoto reads the cell itself, so it needs a cell that is surely not a pointer; the
    // condition cell lies below every temporary and outlives their pops.
    bool shared = v.isVar && ctx_->conditionRef != 0 && v.ref == ctx_->conditionRef;
    // The popped cells all lie above the condition cell, so the result is still there for the
    // jump.
    if (shared) popTo(depth);
    // Another variable can be tested in place only if the condition left no temporaries to pop.
    // Parameters are excluded because their cell may hold a pointer and not the Boolean itself.
    bool direct = shared || (ctx_->depth == depth && v.isVar && (v.isTemp || (v.var && !v.var->isParam)));
    if (direct) {
        if (whenTrue)
            code().condGoto(target, v.op);
        else
            code().condNotGoto(target, v.op);
        return;
    }
    // The value goes into the engine's flag, inverted when the jump is wanted on false. This has
    // to come before the pops, which may remove the cell that holds it, and the jump comes after
    // them.
    code().setFlag(v.op, !whenTrue);
    popTo(depth);
    code().flagGoto(target);
}

// for X in C: C is evaluated once; X takes each element of an array or string, or each
// member of a set in ascending order.
void Compilation::forInStatement(const Stmt* s) {
    Value x = lookupName(s->var);
    if (x.kind == Value::None) return;
    if (x.kind != Value::Operand || !x.lvalue || x.readOnly) {
        error(s->var.pos, "for-in needs a variable to assign the elements to");
        return;
    }
    // Translated with expr() and not rvalue(), because the name after in may be a type, as in `for
    // X in TColor`, and that has no value to read.
    Value c = expr(s->from.get());
    if (c.kind == Value::TypeName && c.type && c.type->isOrdinal()) {
        forInRange(s, x, c.type);
        return;
    }
    c = read(std::move(c));
    if (c.kind == Value::None) return;
    const Type* ct = c.type;
    if (!ct || !(ct->kind == TypeKind::DynArray || ct->kind == TypeKind::OpenArray ||
                 ct->kind == TypeKind::StaticArray || ct->kind == TypeKind::String ||
                 ct->kind == TypeKind::Char || ct->kind == TypeKind::Set)) {
        error(s->from->pos, "for-in needs an array, a string or a set, not " + typeName(ct));
        return;
    }
    // A single character is looped over as a string of length one, and ct is changed in the same
    // step so that the code below treats it as a string.
    if (ct->kind == TypeKind::Char) c = toTemp(c, ct = types_.string());
    const Type* elementType = ct->kind == TypeKind::String ? types_.char_() : ct->element;
    Value sample = operandValue(elementType, 0, true);
    if (!checkAssignable(x.type, sample, s->var.pos)) return;
    // The collection, held in a cell of its own; its length; the running index.
    uint32_t base;
    if (ct->kind == TypeKind::StaticArray) {
        base = baseRef(c);
    } else {
        // A temporary is used as it is and anything else is copied into a new cell, so a body that
        // assigns a new value to the collection's variable does not change what the loop runs
        // over.
        base = c.kind == Value::Operand && c.isTemp ? c.ref : toTemp(c, ct).ref;
    }
    Value collection = operandValue(ct, base, true);
    collection.lvalue = true;
    // The count is the first index past the end, not always the number of elements. The loop runs
    // from first while the index is below it.
    Value count;
    int64_t first = 0;
    if (ct->kind == TypeKind::StaticArray) {
        ConstValue n;
        n.i = ct->count();
        count = toTemp(constValue(n, types_.integer(), s->pos), types_.integer());
    } else if (ct->kind == TypeKind::Set) {
        const Type* et = ct->element;
        // Covers the overlap of the element type's range and the bits the set holds. For elements
        // 3..10 in a set of 16 bits, first is 3 and the count is min(10, 15) + 1 = 11, so 3 to 10
        // are tested.
        first = std::max<int64_t>(et->low, 0);
        ConstValue n;
        n.i = std::min<int64_t>(et->high, static_cast<int64_t>(ct->setBits) - 1) + 1;
        count = toTemp(constValue(n, types_.integer(), s->pos), types_.integer());
    } else {
        count = callNamed(ct->kind == TypeKind::String ? "LENGTH" : "GETARRAYLENGTH", {collection}, s->pos);
        if (count.kind == Value::None) return;
        // String positions start at 1, so the end moves up by one as well: for 'abc' the length 3
        // becomes 4 and the index takes 1, 2 and 3.
        if (ct->kind == TypeKind::String) first = 1, code().inc(count.op);
    }
    ConstValue start;
    start.i = first;
    uint32_t index = pushTemp(types_.integer());
    code().assign(CodeOperand::var(index), constOperand(start, types_.integer(), s->pos));
    uint32_t flag = pushTemp(types_.boolean());
    CodeWriter::Label top = code().newLabel(), cont = code().newLabel(), end = code().newLabel();
    code().bind(top);
    code().compare(CompareOp::GreaterEqual, CodeOperand::var(flag), CodeOperand::var(index), count.op);
    code().condGoto(end, CodeOperand::var(flag));
    // Taken after the loop's own cells are pushed, so the pop below removes only what fetching the
    // element added. Without that pop the stack would grow at each turn.
    int depth = ctx_->depth;
    if (ct->kind == TypeKind::Set) {
        // Every possible member is tested in turn, which gives the ascending order. One that is
        // absent goes to cont, where the index still steps.
        code().compare(CompareOp::In, CodeOperand::var(flag), CodeOperand::var(index), collection.op);
        code().condNotGoto(cont, CodeOperand::var(flag));
        code().assign(x.op, CodeOperand::var(index));
    } else if (ct->kind == TypeKind::String) {
        Value ix = operandValue(types_.integer(), index, true);
        Value ch = callNamed("STRGET", {collection, ix}, s->pos);
        if (ch.kind == Value::None) return;
        code().assign(x.op, ch.op);
    } else {
        code().assign(x.op, CodeOperand::varIndex(base, index));
    }
    popTo(depth);
    forInBody(s, index, top, cont, end);
}

// The body of a for-in loop, then the step of its index and the jump back to the test.
void Compilation::forInBody(const Stmt* s, uint32_t index, CodeWriter::Label top, CodeWriter::Label cont,
                            CodeWriter::Label end) {
    // Continue leads to cont and not to top; skipping the step would repeat the same element
    // without end.
    ctx_->loops.push_back({end, cont, ctx_->depth, ctx_->tries.size()});
    statement(s->thenStmt.get());
    ctx_->loops.pop_back();
    code().bind(cont);
    code().inc(CodeOperand::var(index));
    code().jump(top);
    code().bind(end);
}

// for X in TEnum: every value of an ordinal type, in order.
void Compilation::forInRange(const Stmt* s, const Value& x, const Type* t) {
    Value sample = operandValue(t, 0, true);
    if (!checkAssignable(x.type, sample, s->var.pos)) return;
    ConstValue low, high;
    low.i = t->low;
    high.i = t->high;
    // The index is wider than the ordinal types it counts, because it has to step past the last
    // value to end the loop. For a Byte it reaches 256, which a Byte index could not hold.
    const Type* wide = types_.int64();
    uint32_t index = pushTemp(wide);
    code().assign(CodeOperand::var(index), constOperand(low, wide, s->pos));
    uint32_t flag = pushTemp(types_.boolean());
    CodeWriter::Label top = code().newLabel(), cont = code().newLabel(), end = code().newLabel();
    code().bind(top);
    code().compare(CompareOp::Greater, CodeOperand::var(flag), CodeOperand::var(index),
                   constOperand(high, wide, s->pos));
    code().condGoto(end, CodeOperand::var(flag));
    code().assign(x.op, CodeOperand::var(index));
    forInBody(s, index, top, cont, end);
}

void Compilation::forStatement(const Stmt* s) {
    if (s->forIn) {
        forInStatement(s);
        return;
    }
    Ident id = s->var;
    Value v = lookupName(id);
    if (v.kind == Value::None) return;
    // A field of a record opened by 'with' may count too, as in Free Pascal's TP mode.
    if (v.kind != Value::Operand || !v.lvalue || !v.type || !v.type->isOrdinal()) {
        error(id.pos, "for-loop variable must be an ordinal variable");
        return;
    }
    if (v.readOnly) {
        error(id.pos, "for-loop variable cannot be changed here");
        return;
    }
    Value from = rvalue(s->from.get(), v.type);
    if (!checkAssignable(v.type, from, s->from->pos)) return;
    // The start is stored before the limit is evaluated, so a limit that uses the variable sees
    // the new value: `for I := 1 to I + 4` runs to 5.
    code().assign(v.op, operandOf(from, v.type));
    Value limit = rvalue(s->to.get(), v.type);
    if (!checkAssignable(v.type, limit, s->to->pos)) return;
    // A limit that is not constant is held in a temporary. It is thus evaluated once, and changes
    // made by the body do not move the end of the loop.
    if (limit.kind != Value::Const) limit = toTemp(limit, v.type);
    CodeOperand limitOp = operandOf(limit, v.type);
    uint32_t flag = conditionFlag();
    CodeWriter::Label body = code().newLabel(), cont = code().newLabel(), end = code().newLabel();
    // Tested once before the first turn, so that a range such as 5 to 1 runs no turn. Later turns
    // go back to body and skip this test.
    code().compare(s->downto ? CompareOp::Less : CompareOp::Greater, CodeOperand::var(flag), v.op, limitOp);
    code().condGoto(end, CodeOperand::var(flag));
    code().bind(body);
    // Assignments to the variable in the body are refused while the mark is set. The former value
    // is put back afterwards, and a record field reached through with may have no VarInfo to mark.
    bool wasReadOnly = v.var && v.var->readOnly;
    if (v.var) v.var->readOnly = true;
    ctx_->loops.push_back({end, cont, ctx_->depth, ctx_->tries.size()});
    statement(s->thenStmt.get());
    ctx_->loops.pop_back();
    if (v.var) v.var->readOnly = wasReadOnly;
    code().bind(cont);
    // Test before stepping, so that a loop up to the type's last value ends without overflow.
    code().compare(CompareOp::Equal, CodeOperand::var(flag), v.op, limitOp);
    code().condGoto(end, CodeOperand::var(flag));
    // A Char is stepped by adding or subtracting a byte constant 1, while the other ordinal types
    // use inc and dec.
    if (v.type->base == BaseType::Char) {
        code().calc(s->downto ? CalcOp::Subtract : CalcOp::Add, v.op,
                    CodeOperand::constant(typeNumber(types_.byte()), uint8_t{1}));
    } else if (s->downto) {
        code().dec(v.op);
    } else {
        code().inc(v.op);
    }
    code().jump(body);
    code().bind(end);
}

// Emits all the tests first, in source order, each jumping to the body of its branch, and the
// bodies after them. When labels overlap, the first match wins. In tail position each body ends
// with a Ret and not with a jump to end.
void Compilation::caseStatement(const Stmt* s, bool tail) {
    Value sel = rvalue(s->value.get());
    if (sel.kind == Value::None) return;
    if (!sel.type || !(sel.type->isOrdinal() || sel.type->kind == TypeKind::String)) {
        error(s->value->pos, "case selector must be ordinal or a string");
        return;
    }
    // Labels are compared in one plain type: a string[N] selector is treated as a string, and an
    // ordinal type with a base as that base.
    const Type* st = sel.type->kind == TypeKind::String
                         ? types_.string()
                         : (sel.type->ordinalBase ? sel.type->ordinalBase : sel.type);
    // The selector must sit in a cell because every label reads it again. An expression is thus
    // evaluated once, however many labels there are.
    if (sel.kind == Value::Const || !sel.isVar) sel = toTemp(sel, st);
    uint32_t flag = conditionFlag();
    std::vector<CodeWriter::Label> bodies;
    for (const CaseBranch& br : s->branches) {
        CodeWriter::Label body = code().newLabel();
        bodies.push_back(body);
        for (const ExprPtr& label : br.labels) {
            if (!label) continue;
            bool range = label->kind == ExprKind::Binary && label->op == Tok::DotDot;
            const Type *lt = nullptr, *ht = nullptr;
            auto lo = evalConst(range ? label->left.get() : label.get(), &lt);
            auto hi = range ? evalConst(label->right.get(), &ht) : lo;
            if (!lo || !hi) continue;
            Value lov = constValue(*lo, lt, label->pos);
            if (!checkAssignable(st, lov, label->pos)) continue;
            CodeOperand loOp = constOperand(*lo, st, label->pos);
            if (!range) {
                code().compare(CompareOp::Equal, CodeOperand::var(flag), sel.op, loOp);
                code().condGoto(body, CodeOperand::var(flag));
                continue;
            }
            // A range takes two tests with a way out between them. For 3..5 a selector of 7 passes
            // the first and fails the second, and a selector of 2 leaves at the first; both arrive
            // at next, where the following label is tried.
            CodeWriter::Label next = code().newLabel();
            code().compare(CompareOp::GreaterEqual, CodeOperand::var(flag), sel.op, loOp);
            code().condNotGoto(next, CodeOperand::var(flag));
            code().compare(CompareOp::LessEqual, CodeOperand::var(flag), sel.op,
                           constOperand(*hi, st, label->pos));
            code().condGoto(body, CodeOperand::var(flag));
            code().bind(next);
        }
    }
    CodeWriter::Label elseLabel = code().newLabel(), end = code().newLabel();
    // Reached when no label matched. Without this jump control would run into the first body. If
    // there is no else part, elseLabel and end fall on the same place.
    code().jump(elseLabel);
    for (size_t k = 0; k < s->branches.size(); ++k) {
        code().bind(bodies[k]);
        tail_ = tail;
        statement(s->branches[k].body.get());
        if (tail)
            code().ret();
        else
            code().jump(end);
    }
    code().bind(elseLabel);
    tail_ = tail;
    statement(s->elseStmt.get());
    code().bind(end);
}

void Compilation::withStatement(const Stmt* s) {
    size_t before = withs_.size();
    // Each record is opened before the next target is translated, so `with A, B do` acts like two
    // nested with statements and B may be a field of A.
    for (const ExprPtr& target : s->withTargets) {
        Value v = read(designator(target.get()));
        if (v.kind == Value::None) {
            // Closes the records this statement has already opened, so that their fields do not
            // stay visible to the statements after it.
            withs_.resize(before);
            return;
        }
        if (!v.type || v.type->kind != TypeKind::Record) {
            error(target->pos, "'with' needs a record, not " + typeName(v.type));
            withs_.resize(before);
            return;
        }
        withs_.push_back({baseRef(v), v.type});
    }
    statement(s->thenStmt.get());
    withs_.resize(before);
}

// Protected blocks. A frame is pushed with PushEH and ended by PopEH; leaving a block with
// break, continue or exit records why in a flag cell below the frame, ends the frame through
// its normal exit (running a finally block on the way), and the code after the block finishes
// the jump.
void Compilation::tryStatement(const Stmt* s) {
    bool isFinally = s->kind == StmtKind::TryFinally;
    TryContext t;
    // Pushed before the depth is noted, so the pops made on leaving the block stop above it.
    // leave() writes 1 for break, 2 for continue and 3 for exit, and dispatchLeave() tests for
    // these after the block.
    t.flagRef = pushTemp(types_.byte());
    t.depth = ctx_->depth;
    CodeWriter::Label handler = code().newLabel(), end = code().newLabel();
    if (isFinally)
        code().pushEH(handler, CodeWriter::kNoLabel, CodeWriter::kNoLabel, end);
    else
        code().pushEH(CodeWriter::kNoLabel, handler, CodeWriter::kNoLabel, end);
    ctx_->tries.push_back(t);
    statements(s->body);
    // The number tells which part ends: 0 the protected statements, 1 a finally part and 2 an
    // except part. leave() chooses among the same numbers by phase, so the two places must agree.
    code().popEH(0);
    code().bind(handler);
    // Set before the handler is translated, because a break or exit in the handler has to end a
    // different part of the frame than one in the protected statements.
    ctx_->tries.back().phase = isFinally ? TryContext::Finally : TryContext::Except;
    if (isFinally) {
        statements(s->handler);
        code().popEH(1);
    } else {
        if (s->onHandlers.empty())
            statements(s->handler);
        else
            exceptionHandlers(s);
        code().popEH(2);
    }
    TryContext done = ctx_->tries.back();
    // The block must be off the list before dispatchLeave() runs. leave() then sees the next
    // enclosing block or the loop itself; otherwise it would try to end the frame that has just
    // ended.
    ctx_->tries.pop_back();
    code().bind(end);
    dispatchLeave(done);
}

// "on" handlers: the first whose class covers the error's code runs; when none does, the
// else part runs, or the error is raised again.
void Compilation::exceptionHandlers(const Stmt* s) {
    int depth = ctx_->depth;
    std::vector<const ExceptionClass*> classes;
    bool byCode = false;
    for (const ExceptHandler& h : s->onHandlers) {
        const ExceptionClass* c = findExceptionClass(h.type.upper);
        if (!c) error(h.type.pos, "unknown exception class '" + h.type.name + "'");
        // Added even when the class is unknown, so that positions in classes match those in
        // onHandlers. The null entry is skipped later.
        classes.push_back(c);
        byCode = byCode || (c && !c->codes.empty());
    }
    const Type* codeType = host_.type("TERRORCODE");
    if (!codeType) codeType = types_.byte();
    // The error's code is fetched only if some handler names a class with codes. Handlers that
    // catch everything need no comparison.
    Value errorCode = byCode ? callNamed("EXCEPTIONTYPE", {}, s->pos) : Value{};
    if (byCode && errorCode.kind != Value::Operand) return;
    int handlerDepth = ctx_->depth;
    CodeWriter::Label done = code().newLabel();
    bool catchesAll = false;
    for (size_t i = 0; i < classes.size() && !catchesAll; ++i) {
        if (!classes[i]) continue;
        CodeWriter::Label next = code().newLabel();
        // A class without codes covers every error. The loop stops after it, so handlers written
        // further down get no code, and neither an else part nor a new raise is emitted.
        if (classes[i]->codes.empty()) {
            catchesAll = true;
        } else {
            CodeWriter::Label body = code().newLabel();
            // One class may cover several codes. Any match jumps to the body, and only when all
            // have failed does control go on to the next handler.
            for (script::ErrorCode k : classes[i]->codes) {
                ConstValue c;
                c.i = static_cast<int64_t>(k);
                code().compare(CompareOp::Equal, CodeOperand::var(conditionFlag()), errorCode.op,
                               constOperand(c, codeType, s->pos));
                code().condGoto(body, CodeOperand::var(conditionFlag()));
            }
            code().jump(next);
            code().bind(body);
        }
        exceptionHandler(s->onHandlers[i]);
        // Drops the exception record of this handler but keeps the error code, which lies below
        // handlerDepth and is still needed by the handlers that follow.
        popTo(handlerDepth);
        code().jump(done);
        code().bind(next);
    }
    if (catchesAll && s->hasElse) warning(s->pos, "the 'else' part of an exception handler is never reached");
    if (!catchesAll) {
        if (s->hasElse)
            statements(s->handler);
        else
            callNamed("RAISELASTEXCEPTION", {}, s->pos);
        popTo(handlerDepth);
    }
    code().bind(done);
    popTo(depth);  // every way out of the handlers meets with the same stack
}

// The scope keeps the variable of one handler from being seen in the next. The cell pushed for it
// is not popped here; the caller does that once the body is translated.
void Compilation::exceptionHandler(const ExceptHandler& h) {
    pushScope();
    if (!h.var.upper.empty()) {
        // "on E: EClass": E is a record whose Message is the error's parameter.
        if (!exceptionType_) {
            Type* record = types_.make(TypeKind::Record, BaseType::Record, "Exception");
            record->fields.push_back({"Message", "MESSAGE", types_.string()});
            exceptionType_ = record;
        }
        Value e;
        e.kind = Value::Operand;
        e.type = exceptionType_;
        e.isVar = e.isTemp = true;
        e.ref = pushTemp(exceptionType_);
        e.op = CodeOperand::var(e.ref);
        Value message = callNamed("EXCEPTIONPARAM", {}, h.var.pos);
        // Message is the record's only field and so has index 0. The text is copied when the
        // handler starts.
        if (message.kind == Value::Operand) code().assign(CodeOperand::constIndex(e.ref, 0), message.op);
        vars_.emplace_back();
        // The symbol keeps this address, so vars_ must be a container whose elements stay in place
        // when it grows.
        VarInfo* v = &vars_.back();
        v->name = h.var.name;
        v->type = exceptionType_;
        v->ref = e.ref;
        v->owner = currentProc_;
        v->global = false;
        v->readOnly = true;
        v->used = true;
        Symbol sym;
        sym.kind = SymKind::Var;
        sym.var = v;
        sym.type = exceptionType_;
        declare(h.var, sym);
    }
    statement(h.body.get());
    popScope();
}

void Compilation::dispatchLeave(const TryContext& t) {
    // A block that no break, continue or exit leaves by way of its frame gets no extra code.
    if (!t.used[1] && !t.used[2] && !t.used[3]) return;
    int depth = ctx_->depth;
    uint32_t is = pushTemp(types_.boolean());
    for (int kind = 1; kind <= 3; ++kind) {
        if (!t.used[kind]) continue;
        CodeWriter::Label next = code().newLabel();
        code().compare(CompareOp::Equal, CodeOperand::var(is), CodeOperand::var(t.flagRef),
                       CodeOperand::constant(typeNumber(types_.byte()), static_cast<uint8_t>(kind)));
        code().condNotGoto(next, CodeOperand::var(is));
        // This runs with the block already closed, so it either finishes the jump or hands it to
        // the next block out. A break inside two nested blocks sets the inner flag, is picked up
        // here, sets the outer flag and is finished after the outer block.
        leave(kind, {});
        code().bind(next);
    }
    popTo(depth);
}

// Emits the code for break (1), continue (2) or exit (3). If no frame has to be ended it jumps or
// returns directly; otherwise it notes the kind in the innermost block's flag, ends that frame and
// leaves the rest to dispatchLeave().
void Compilation::leave(int kind, SourcePos pos) {
    if (kind != 3 && ctx_->loops.empty()) {
        error(pos, std::string(kind == 1 ? "'Break'" : "'Continue'") + " is allowed only inside a loop");
        return;
    }
    // Only blocks opened inside the loop stand in the way of a break or continue. With one block
    // around the loop and none in it, both numbers are 1 and a plain jump is enough. An exit has
    // to consider every open block.
    size_t floor = kind == 3 ? 0 : ctx_->loops.back().tries;
    bool viaFrames = ctx_->tries.size() > floor;
    if (kind == 3 && viaFrames) {
        // Ret unwinds protected and finally blocks itself; only an open except block (whose
        // exception is still pending) must be ended first.
        viaFrames = false;
        for (const TryContext& t : ctx_->tries)
            if (t.phase == TryContext::Except) viaFrames = true;
    }
    if (!viaFrames) {
        if (kind == 3) {
            code().ret();
            return;
        }
        const LoopContext& loop = ctx_->loops.back();
        // The jump must arrive with the stack height the loop's labels expect, so cells pushed
        // inside the body are popped first.
        emitPopsTo(loop.depth);
        code().jump(kind == 1 ? loop.breakLabel : loop.continueLabel);
        return;
    }
    TryContext& t = ctx_->tries.back();
    // Makes dispatchLeave() emit a test for this kind; a kind that is not marked is not looked for
    // after the block.
    t.used[kind] = true;
    code().assign(CodeOperand::var(t.flagRef),
                  CodeOperand::constant(typeNumber(types_.byte()), static_cast<uint8_t>(kind)));
    emitPopsTo(t.depth);
    code().popEH(t.phase == TryContext::Protected ? 0 : t.phase == TryContext::Except ? 2 : 1);
}

void Compilation::raiseStatement(const Stmt* s) {
    if (!s->value) {
        bool inHandler = false;
        for (const TryContext& t : ctx_->tries)
            if (t.phase == TryContext::Except) inHandler = true;
        // Only a warning, and the call is still emitted, so the program compiles either way.
        if (!inHandler) warning(s->pos, "'raise' without an exception outside an except block");
        callNamed("RAISELASTEXCEPTION", {}, s->pos);
        return;
    }
    // raise EClass.Create(Message): an engine error of the class's code with that message.
    const Expr* e = s->value.get();
    const ExceptionClass* raised = nullptr;
    // The form is recognised from the tree alone: a name, then Create, then exactly one argument.
    // Anything else after raise, such as a variable, ends in the error at the bottom.
    if (e->kind == ExprKind::Call && e->left && e->left->kind == ExprKind::Field && e->left->left &&
        e->left->left->kind == ExprKind::Name && e->left->ident.upper == "CREATE" && e->args.size() == 1)
        raised = findExceptionClass(e->left->left->ident.upper);
    if (raised) {
        Value msg = rvalue(e->args[0].get(), types_.string());
        if (msg.kind == Value::None) return;
        if (!checkAssignable(types_.string(), msg, e->args[0]->pos)) return;
        ConstValue code;
        code.i = static_cast<int64_t>(raised->raisedAs);
        const Type* codeType = host_.type("TERRORCODE");
        callNamed("RAISEEXCEPTION", {constValue(code, codeType ? codeType : types_.integer(), s->pos), msg},
                  s->pos);
        return;
    }
    error(s->pos, "raise needs an exception class's Create(Message), or no argument inside an except block");
}

}  // namespace kx::compiler
