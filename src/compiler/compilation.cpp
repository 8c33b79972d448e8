/*
 * Turns a parsed program into the bytes of a compiled module and holds the services that the
 * translators share. run reserves fixed type and procedure numbers, opens the scopes, translates
 * declarations and the main block, then empties the queue of prelude procedures before it writes
 * the code into the reserved places. On the way, identifiers are resolved to a Value by
 * lookupName, while typeNumber and constOperand turn types and constants into what the module
 * stores. The services act on the procedure that ctx_ points to, so ctx_ must be set before code
 * is emitted, and its depth must match the cells really on the stack.
 */
#include "compiler/compilation.h"

#include <cstring>

#include "compiler/line_table.h"
#include "compiler/parser.h"
#include "compiler/prelude.h"

namespace kx::compiler {

namespace {

// Keys are upper case because lookupName searches with the identifier's upper-case form. The table
// is built on the first call and shared afterwards.
const std::unordered_map<std::string, int>& intrinsicNames() {
    static const std::unordered_map<std::string, int> table = {
        {"WRITE", kWrite},       {"WRITELN", kWriteLn},   {"ORD", kOrd},       {"CHR", kChr},
        {"SUCC", kSucc},         {"PRED", kPred},         {"INC", kInc},       {"DEC", kDec},
        {"LOW", kLow},           {"HIGH", kHigh},         {"LENGTH", kLength}, {"SETLENGTH", kSetLength},
        {"SIZEOF", kSizeOf},     {"ODD", kOdd},           {"SQR", kSqr},       {"ABS", kAbs},
        {"FRAC", kFrac},         {"EXP", kExp},           {"LN", kLn},         {"STR", kStr},
        {"VAL", kVal},           {"ASSIGNED", kAssigned}, {"EXIT", kExit},     {"BREAK", kBreak},
        {"CONTINUE", kContinue}, {"HALT", kHalt},         {"UPCASE", kUpCase}, {"INCLUDE", kInclude},
        {"EXCLUDE", kExclude},   {"FORMAT", kFormat},     {"MIN", kMin},       {"MAX", kMax},
        {"POWER", kPower},       {"TRIM", kTrim},         {"TRIMLEFT", kTrimLeft}, {"TRIMRIGHT", kTrimRight},
        {"RANDOM", kRandom},     {"RANDOMIZE", kRandomize}, {"HI", kHi},        {"LO", kLo},
        {"SWAP", kSwap},         {"CONCAT", kConcat},     {"RUNERROR", kRunError}, {"COPY", kCopy},
        {"INSERT", kInsert},     {"DELETE", kDelete},     {"SLICE", kSlice},
        {"FILLCHAR", kFillChar},
    };
    return table;
}

// Whether the tree calls Write anywhere; the pending-text buffer exists only then.
bool callsWrite(const Expr* e);
// Walks nested statements of every kind that can hold others, and stops at the first hit. A null
// statement, such as a missing else part, counts as no call.
bool callsWrite(const Stmt* s) {
    if (!s) return false;
    if (s->kind == StmtKind::Call && callsWrite(s->value.get())) return true;
    for (const auto& b : s->body)
        if (callsWrite(b.get())) return true;
    for (const auto& b : s->handler)
        if (callsWrite(b.get())) return true;
    for (const auto& br : s->branches)
        if (callsWrite(br.body.get())) return true;
    for (const auto& h : s->onHandlers)
        if (callsWrite(h.body.get())) return true;
    return callsWrite(s->thenStmt.get()) || callsWrite(s->elseStmt.get());
}
// Looks at the callee alone, not at arguments. A bare name counts like a call with arguments, so
// both "Write" and "Write(x)" match, while "WriteLn(x)" does not.
bool callsWrite(const Expr* e) {
    if (!e) return false;
    const Expr* callee = e->kind == ExprKind::Call ? e->left.get() : e;
    return callee && callee->kind == ExprKind::Name && callee->ident.upper == "WRITE";
}
// Nested routines are searched too, since their Write calls share the one buffer. A declaration
// without a block, such as a forward one, is passed over.
bool blockCallsWrite(const Block& b) {
    for (const auto& s : b.body)
        if (callsWrite(s.get())) return true;
    for (const Decl& d : b.decls)
        if (d.kind == Decl::Proc && d.procDecl->block && blockCallsWrite(*d.procDecl->block)) return true;
    return false;
}

}  // namespace

// host_ is built from types_, so types_ must stay declared before host_ in the class: members are
// initialized in declaration order. The registry and diagnostics are held by reference and must
// outlive this object.
Compilation::Compilation(const script::Registry& registry, Diagnostics& diags, std::string fileName)
    : diags_(diags), fileName_(std::move(fileName)), registry_(registry), host_(registry, types_) {}

// Serves one run per object, because the fixed numbers below depend on a writer that is still
// empty. Errors do not stop the translation; they are collected, and the result is dropped near
// the end.
std::optional<script::Bytes> Compilation::run(const Program& program) {
    // Type 0 is Pointer: PushVar and the engine's own pointers take the script's first one.
    typeNumber(types_.pointer());
    // Procedure 0 is the main block, which can never be called through a procedure value.
    uint32_t mainNo = writer_.addProc({script::Bytes{static_cast<uint8_t>(script::Opcode::Ret)}});
    // The lone Ret is a placeholder: the number is needed now, but the code is known only after
    // the whole program is translated.
    writer_.setMainProc(mainNo);
    // Tables the generated code needs are filled by a start-up routine that the main block
    // calls first; it is generated last, when it is known what it must fill.
    startupProc_ = writer_.addProc({script::Bytes{static_cast<uint8_t>(script::Opcode::Ret)}});

    // A scope of its own lets a program declare, say, MaxInt itself: declare checks for duplicates
    // in the innermost scope only.
    pushScope();  // system names the program may shadow
    Ident id;
    auto sysConst = [&](const char* name, int64_t v, const Type* t) {
        Symbol s;
        s.kind = SymKind::Const;
        s.name = name;
        s.type = t;
        s.value.i = v;
        id.name = name;
        id.upper = name;
        declare(id, s);
    };
    sysConst("TRUE", 1, types_.boolean());
    sysConst("FALSE", 0, types_.boolean());
    sysConst("MAXINT", 2147483647, types_.integer());
    sysConst("MAXLONGINT", 2147483647, types_.integer());

    // Must be known before any body is translated, as the buffer variable is created ahead of the
    // declarations.
    usesWrite_ = blockCallsWrite(program.block);
    pushScope();  // the program's own declarations
    ProcContext mainCtx;
    ctx_ = &mainCtx;
    // Comes first in the main block, so that the tables are filled before any initializer or
    // statement can use them.
    code().call(startupProc_);
    if (usesWrite_)
        pendingWrite_ = newVariable(Ident{"!WRITEBUFFER", "!WRITEBUFFER", {}}, types_.string(), true);
    declarations(program.block.decls, true);

    // Translating routines in the declarations can move ctx_ and currentProc_ elsewhere; with
    // currentProc_ null, only globals are reachable from the main block.
    ctx_ = &mainCtx;
    currentProc_ = nullptr;
    // Offset 0 is used although code has already been emitted, so the start-up call also counts to
    // the line of the block's begin.
    mainCtx.lines.push_back({0, static_cast<uint32_t>(program.block.beginPos.line)});
    translateBody(program.block.body, false);
    // Text from a Write that no WriteLn followed is still in the buffer here and would be lost
    // without this.
    if (pendingWrite_) flushPendingWrite();
    // Maps the final return to the line of the block's end.
    mainCtx.lines.push_back({code().position(), static_cast<uint32_t>(program.block.endPos.line)});
    code().ret();

    // Generating one procedure may queue others, so the loop runs until the queue is empty. The
    // entry is popped first, so that a new one added at the back is not removed in its place.
    while (!pendingPrelude_.empty()) {
        Procedure* p = pendingPrelude_.back();
        pendingPrelude_.pop_back();
        generateProcedure(*p);
    }
    for (const Procedure& p : procs_)
        if (!p.defined && !p.isPrelude) error(p.pos, "forward declaration of '" + p.name + "' has no body");
    // Skips parameters, nameless variables, internal ones marked with '!' and those without a
    // source line, as the user could do nothing about a warning for them.
    for (const VarInfo& v : vars_)
        if (!v.used && !v.isParam && !v.name.empty() && v.name[0] != '!' && v.pos.line > 0)
            warning(v.pos, "variable '" + v.name + "' is declared but never used");

    // Leaves before the placeholders are replaced, so a module with errors is never built.
    if (diags_.hasErrors()) return std::nullopt;
    startupCtx_.code.ret();
    writer_.setProcCode(startupProc_, startupCtx_.code.finish());
    writer_.setProcCode(mainNo, mainCtx.code.finish());
    attachLineTable(*this, mainNo, mainCtx.lines, &fileName_);
    return writer_.build();
}

// Answers the module's number for a type and adds the type on first use. Structured types are
// remembered by their Type object, plain ones are also matched by content. Element and field types
// are numbered first, because the add call needs their numbers.
uint32_t Compilation::typeNumber(const Type* t) {
    auto it = typeNumbers_.find(t);
    if (it != typeNumbers_.end()) return it->second;
    std::optional<std::string> exportName;
    if (!t->exportName.empty()) exportName = t->exportName;
    uint32_t n = 0;
    switch (t->kind) {
        case TypeKind::Record: {
            std::vector<uint32_t> fields;
            for (const Field& f : t->fields)
                fields.push_back(typeNumber(f.type));
            // The file format has no empty records; a hidden byte stands in.
            if (fields.empty()) fields.push_back(typeNumber(types_.byte()));
            n = writer_.addRecordType(fields, exportName);
            break;
        }
        case TypeKind::StaticArray:
            n = writer_.addStaticArrayType(typeNumber(t->element), static_cast<uint32_t>(t->count()),
                                           exportName);
            break;
        case TypeKind::DynArray:
        case TypeKind::OpenArray:
            n = writer_.addArrayType(typeNumber(t->element), exportName);
            break;
        case TypeKind::Set:
            n = writer_.addSetType(t->setBits, exportName);
            break;
        case TypeKind::Class:
            n = writer_.addClassType(t->hostClass->name, t->hostClass->name);
            break;
        case TypeKind::ProcType: {
            std::vector<bool> byRef;
            // The second byte tells whether there is a result, then one byte follows for each
            // parameter, 1 for var. A function with a value and a var parameter gives 0, 1, 0, 1.
            script::Bytes decl{0, static_cast<uint8_t>(t->sig->result ? 1 : 0)};
            for (const ParamInfo& p : t->sig->params)
                decl.push_back(p.mode == PassMode::Var ? 1 : 0);
            n = writer_.addProcPtrType(decl, exportName);
            break;
        }
        default: {
            // Plain types are shared by base type and export name, so that subranges and the
            // types they narrow use one type record.
            std::string key = "#" + std::to_string(static_cast<int>(t->base)) + ":" + t->exportName;
            // Structured kinds are skipped because their base type tells nothing of their fields
            // or elements. Two plain S32 types without export names share a number; one with an
            // export name gets its own.
            for (const auto& [type, number] : typeNumbers_) {
                if (type->kind == TypeKind::Record || type->kind == TypeKind::StaticArray ||
                    type->kind == TypeKind::DynArray || type->kind == TypeKind::OpenArray ||
                    type->kind == TypeKind::Set || type->kind == TypeKind::Class ||
                    type->kind == TypeKind::ProcType)
                    continue;
                if (type->base == t->base && type->exportName == t->exportName) {
                    // The insertion may rehash the map and invalidate the loop's iterators, so the
                    // return must follow directly. The reference to number survives a rehash.
                    typeNumbers_[t] = number;
                    return number;
                }
            }
            n = writer_.addType(t->base, exportName);
            break;
        }
    }
    typeNumbers_[t] = n;
    return n;
}

// Depth is raised before the reference is taken, so at depth 2 the new cell is kStackBaseRef + 3.
// The caller gives the cell back with popTo.
uint32_t Compilation::pushTemp(const Type* t) {
    code().pushType(typeNumber(t));
    ++ctx_->depth;
    return localRef(ctx_->depth);
}

// Emits the pops and lowers the recorded depth with them; does nothing when the stack is already
// at or below that depth.
void Compilation::popTo(int depth) {
    while (ctx_->depth > depth) {
        code().pop();
        --ctx_->depth;
    }
}

// Leaves the recorded depth alone, because code after the jump still has the cells. At depth 5,
// emitPopsTo(3) emits two pops and depth stays 5.
void Compilation::emitPopsTo(int depth) const {
    for (int d = ctx_->depth; d > depth; --d)
        ctx_->code.pop();
}

void Compilation::pushScope() {
    scopes_.emplace_back();
}
void Compilation::popScope() {
    scopes_.pop_back();
}

// Answers null after a duplicate, so callers must check. The pointer leads into the scope's map
// and ends with popScope. A name already set in sym is kept, but its position is overwritten.
Symbol* Compilation::declare(const Ident& id, Symbol sym) {
    auto& scope = scopes_.back();
    if (scope.count(id.upper)) {
        error(id.pos, "duplicate identifier '" + id.name + "'");
        return nullptr;
    }
    sym.pos = id.pos;
    if (sym.name.empty()) sym.name = id.name;
    return &(scope[id.upper] = std::move(sym));
}

// Searches from the innermost scope outwards, down to the system names, so that inner declarations
// hide outer ones.
Symbol* Compilation::lookupLocal(const std::string& upper) {
    for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
        auto found = it->find(upper);
        if (found != it->end()) return &found->second;
    }
    return nullptr;
}

// The order of the steps is the shadowing rule: fields of open with statements, declared names,
// predefined types, prelude routines, intrinsics, RandSeed, then what the host offers. Moving a
// step changes which meaning wins. An unknown name is reported and gives an empty Value.
Value Compilation::lookupName(const Ident& id) {
    Value v;
    v.pos = id.pos;
    // The innermost with comes first, and its fields hide even local variables of the same name.
    for (auto it = withs_.rbegin(); it != withs_.rend(); ++it) {
        for (size_t f = 0; f < it->type->fields.size(); ++f) {
            if (it->type->fields[f].upper != id.upper) continue;
            v.kind = Value::Operand;
            v.type = it->type->fields[f].type;
            v.op = CodeOperand::constIndex(it->ref, static_cast<uint32_t>(f));
            v.lvalue = true;
            return v;
        }
    }
    if (Symbol* s = lookupLocal(id.upper)) {
        switch (s->kind) {
            case SymKind::Const:
                v.kind = Value::Const;
                v.cval = s->value;
                v.type = s->type;
                return v;
            case SymKind::Type:
                v.kind = Value::TypeName;
                v.type = s->type;
                return v;
            case SymKind::Var: {
                VarInfo* var = s->var;
                // Set before the check below, so that a rejected use does not also bring an
                // "unused" warning.
                var->used = true;
                // References to locals count from the running procedure's stack base, so another
                // routine's reference would reach a wrong cell here.
                if (!var->global && var->owner != currentProc_) {
                    error(id.pos,
                          "'" + id.name +
                              "' is a local of an enclosing routine, which nested routines cannot reach");
                    return Value{};
                }
                v.kind = Value::Operand;
                v.type = var->type;
                v.op = CodeOperand::var(var->ref);
                v.lvalue = true;
                v.readOnly = var->readOnly;
                v.var = var;
                v.isVar = true;
                v.ref = var->ref;
                return v;
            }
            case SymKind::Proc:
                // Inside a function its own name is its result; only a call with arguments
                // (calleeOf) calls it again.
                if (s->proc == currentProc_ && ctx_ && ctx_->result) {
                    VarInfo* r = ctx_->result;
                    v = operandValue(r->type, r->ref, false);
                    v.pos = id.pos;
                    v.lvalue = true;
                    v.var = r;
                    return v;
                }
                // So is an enclosing function's name inside the routines nested in it.
                if (currentProc_ && s->proc->resultVar && currentProc_->captured.count(s->proc->resultVar)) {
                    // Uses this routine's own variable for the outer result. The count test above
                    // keeps the index operator from adding an empty entry.
                    VarInfo* r = currentProc_->captured[s->proc->resultVar];
                    v = operandValue(r->type, r->ref, false);
                    v.pos = id.pos;
                    v.lvalue = true;
                    v.var = r;
                    return v;
                }
                v.kind = Value::ProcName;
                v.proc = s->proc;
                v.type = s->proc->sig.result;
                return v;
        }
    }
    if (const Type* t = types_.predefined(id.upper)) {
        v.kind = Value::TypeName;
        v.type = t;
        return v;
    }
    // The prelude is consulted only for names that start with two underscores and have something
    // after them.
    if (id.upper.size() > 2 && id.upper[0] == '_' && id.upper[1] == '_') {
        if (Procedure* p = preludeProcedure(id.upper)) {
            v.kind = Value::ProcName;
            v.proc = p;
            v.type = p->sig.result;
            return v;
        }
    }
    auto intr = intrinsicNames().find(id.upper);
    if (intr != intrinsicNames().end()) {
        v.kind = Value::Intrinsic;
        v.intrinsic = intr->second;
        return v;
    }
    // Resolved here and not declared in a scope, so the variable is made only for programs that
    // name it.
    if (id.upper == "RANDSEED") {
        VarInfo* seed = randSeed();
        v = operandValue(seed->type, seed->ref, false);
        v.lvalue = true;
        v.var = seed;
        return v;
    }
    if (const HostConstant* c = host_.constant(id.upper)) {
        v.kind = Value::Const;
        v.type = c->type;
        const auto& value = c->entry->value;
        if (const auto* i = std::get_if<int64_t>(&value)) {
            v.cval.kind = ConstValue::Int;
            v.cval.i = *i;
        } else if (const auto* r = std::get_if<long double>(&value)) {
            v.cval.kind = ConstValue::Real;
            v.cval.r = *r;
        } else {
            v.cval.kind = ConstValue::Str;
            v.cval.s = std::get<std::string>(value);
        }
        return v;
    }
    int64_t ordinal = 0;
    const Type* enumType = nullptr;
    if (host_.enumValue(id.upper, enumType, ordinal)) {
        v.kind = Value::Const;
        v.type = enumType;
        v.cval.i = ordinal;
        return v;
    }
    if (const script::FunctionEntry* fn = registry_.findFunction(id.upper)) {
        v.kind = Value::HostFunc;
        v.host = fn;
        return v;
    }
    if (const HostClass* c = host_.hostClass(id.upper)) {
        v.kind = Value::TypeName;
        v.type = c->type;
        return v;
    }
    // The text in err is dropped: a failure at this last step just means the name is unknown.
    std::string err;
    script::TypeRef ref;
    ref.name = id.upper;
    if (const Type* t = host_.resolve(ref, err)) {
        v.kind = Value::TypeName;
        v.type = t;
        return v;
    }
    error(id.pos, "unknown identifier '" + id.name + "'");
    return Value{};
}

CodeOperand Compilation::constOperand(const ConstValue& c, const Type* t, SourcePos pos) {
    // Currency and Variant values cannot be constants in the file; a real or the value's own
    // type stands in and the assignment converts.
    if (t->kind == TypeKind::Currency || t->kind == TypeKind::Variant) {
        if (c.kind == ConstValue::Real)
            t = types_.extended();
        else if (c.kind == ConstValue::Str)
            t = c.s.size() == 1 ? types_.char_() : types_.string();
        else  // a variant cannot take an S64; integers beyond 32 bits go in as reals
            t = c.i >= INT32_MIN && c.i <= INT32_MAX ? types_.integer() : types_.extended();
    }
    // Must follow the substitution above, so that the number belongs to the type really stored.
    uint32_t n = typeNumber(t);
    // A real given for an integer type loses its fraction: 2.9 becomes 2.
    auto asInt = [&]() { return c.kind == ConstValue::Real ? static_cast<int64_t>(c.r) : c.i; };
    auto asReal = [&]() { return c.kind == ConstValue::Real ? c.r : static_cast<long double>(c.i); };
    switch (t->base) {
        case BaseType::U8:
        case BaseType::S8:
        case BaseType::Char:
            // A string constant supplies its first character, or 0 when it is empty.
            if (c.kind == ConstValue::Str)
                return CodeOperand::constant(n, static_cast<uint8_t>(c.s.empty() ? 0 : c.s[0]));
            return CodeOperand::constant(n, static_cast<uint8_t>(asInt()));
        case BaseType::U16:
        // Signed and unsigned types share the bit pattern, so -2 is stored as 65534.
        case BaseType::S16:
            return CodeOperand::constant(n, static_cast<uint16_t>(asInt()));
        case BaseType::U32:
        case BaseType::S32:
            return CodeOperand::constant(n, static_cast<uint32_t>(asInt()));
        case BaseType::S64:
            return CodeOperand::constant(n, static_cast<uint64_t>(asInt()));
        case BaseType::Single:
            return CodeOperand::constantSingle(n, static_cast<float>(asReal()));
        case BaseType::Double:
            return CodeOperand::constantDouble(n, static_cast<double>(asReal()));
        case BaseType::Extended:
            return CodeOperand::constantExtended(n, asReal());
        case BaseType::String:
        case BaseType::PChar:
            // An integer constant is taken as a character code here: 65 gives "A".
            if (c.kind == ConstValue::Int)
                return CodeOperand::constantString(n, std::string(1, static_cast<char>(c.i)));
            return CodeOperand::constantString(n, c.s);
        case BaseType::Set: {
            script::Bytes bytes(c.bits.begin(), c.bits.end());
            // Fits the constant to the set's size, with zero bytes added at the end: 9 bits need
            // (9 + 7) / 8 = 2 bytes.
            bytes.resize((t->setBits + 7) / 8);
            return CodeOperand::constantBytes(n, bytes);
        }
        case BaseType::ProcPtr:
            return CodeOperand::constant(n, c.proc);
        default:
            break;
    }
    // The integer zero returned after the error lets translation go on and find further errors.
    error(pos, "a constant of type " + typeName(t) + " is not possible here");
    return CodeOperand::constant(typeNumber(types_.integer()), 0u);
}

// The declaration is part of the key, so one name called with different parameter passing or
// result gets separate imports, while repeated calls share one.
uint32_t Compilation::importProc(const std::string& name, const script::Bytes& decl) {
    std::string key = name + "\x01" + std::string(decl.begin(), decl.end());
    auto it = imports_.find(key);
    if (it != imports_.end()) return it->second;
    uint32_t n = writer_.addImport(name, decl);
    imports_[key] = n;
    return n;
}

// Only var parameters are flagged as by reference; the flags follow parameter order.
uint32_t Compilation::hostImport(const script::FunctionEntry* fn, const Signature& sig) {
    std::vector<bool> byRef;
    for (const ParamInfo& p : sig.params)
        byRef.push_back(p.mode == PassMode::Var);
    return importProc(fn->name, script::ScriptWriter::importDeclaration(sig.result != nullptr, byRef));
}

// Answers null after reporting the error, so callers must check before they build a call.
const script::FunctionEntry* Compilation::hostFunction(const std::string& upper, SourcePos pos) {
    const script::FunctionEntry* fn = registry_.findFunction(upper);
    if (!fn) error(pos, "the host provides no '" + upper + "' for this construct");
    return fn;
}

}  // namespace kx::compiler
