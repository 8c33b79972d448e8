// One compilation: the state shared by the declaration, expression, statement and call
// translators (each in its own file), and the module being written.
#pragma once

#include <deque>
#include <functional>

#include "compiler/generator.h"

namespace kx::compiler {

enum Intrinsic {
    kNoIntrinsic,
    kWrite,
    kWriteLn,
    kOrd,
    kChr,
    kSucc,
    kPred,
    kInc,
    kDec,
    kLow,
    kHigh,
    kLength,
    kSetLength,
    kSizeOf,
    kOdd,
    kSqr,
    kAbs,
    kFrac,
    kExp,
    kLn,
    kStr,
    kVal,
    kAssigned,
    kExit,
    kBreak,
    kContinue,
    kHalt,
    kUpCase,
    kInclude,
    kExclude,
    kFormat,
    kMin,
    kMax,
    kPower,
    kTrim,
    kTrimLeft,
    kTrimRight,
    kRandom,
    kRandomize,
    kHi,
    kLo,
    kSwap,
    kConcat,
    kRunError,
    kCopy,
    kInsert,
    kDelete,
    kSlice,
    kFillChar,
};

class Compilation {
  public:
    Compilation(const script::Registry& registry, Diagnostics& diags, std::string fileName);

    // Translates the program; answers the compiled file, or nothing when errors were reported.
    std::optional<script::Bytes> run(const Program& program);

    // ---- shared services (compilation.cpp) -------------------------------------------------
    void error(SourcePos pos, const std::string& msg) { diags_.error(pos, msg); }
    void warning(SourcePos pos, const std::string& msg) { diags_.warning(pos, msg); }
    uint32_t typeNumber(const Type* t);
    CodeWriter& code() { return ctx_->code; }

    // Stack cells of the current procedure.
    uint32_t pushTemp(const Type* t);  // a fresh cell; answers its reference
    void popTo(int depth);             // pops cells down to that depth
    void emitPopsTo(int depth) const;  // pops on the current path only (jumps follow)
    static uint32_t localRef(int depth) { return script::kStackBaseRef + static_cast<uint32_t>(depth); }

    // Scopes.
    void pushScope();
    void popScope();
    Symbol* declare(const Ident& id, Symbol sym);
    Symbol* lookupLocal(const std::string& upper);
    Value lookupName(const Ident& id);

    // Constants as operands.
    CodeOperand constOperand(const ConstValue& v, const Type* t, SourcePos pos);
    uint32_t importProc(const std::string& name, const script::Bytes& decl);
    uint32_t hostImport(const script::FunctionEntry* fn, const Signature& sig);
    const script::FunctionEntry* hostFunction(const std::string& upper, SourcePos pos);

    TypeTable& types() { return types_; }

    // ---- declarations (declarations.cpp) ------------------------------------------------
    void declarations(const std::vector<Decl>& decls, bool global);
    const Type* resolveType(const TypeExpr* te);
    std::optional<ConstValue> evalConst(const Expr* e, const Type** typeOut);
    VarInfo* newVariable(const Ident& id, const Type* t, bool global);
    void typedConstant(const ConstDecl& c);
    void declareProcedure(const ProcDecl& decl);
    void generateProcedure(Procedure& proc);
    void initializeVariable(const VarInfo& var, const Expr* init);
    void initializePlace(uint32_t baseRef, const Type* t, const Expr* init, const CodeOperand* place);
    Procedure* preludeProcedure(const std::string& upper);
    std::vector<const VarInfo*> capturesOf(const ProcDecl& decl);
    void declareCaptures(Procedure& proc, uint32_t firstSlot);
    std::vector<CodeOperand> captureOperands(const Procedure& callee, SourcePos pos);
    bool procValueAllowed(const Procedure* proc, SourcePos pos);
    const Type* procTypeFor(const Signature& sig);

    // ---- expressions (expressions.cpp) ------------------------------------------------------
    Value expr(const Expr* e, const Type* expected = nullptr);
    Value designator(const Expr* e);
    Value calleeOf(const Expr* e);
    Value rvalue(const Expr* e, const Type* expected = nullptr);  // a readable value or constant
    Value read(Value v);  // resolves property reads, string characters and argument-less calls
    CodeOperand operandOf(const Value& v, const Type* asType = nullptr);
    Value toTemp(const Value& v, const Type* t);  // copies into a fresh cell of type t
    bool plainVariable(const Expr* e);
    uint32_t baseRef(const Value& v);  // a Var reference through which v's fields and elements are reached
    const Type* quietType(const Expr* e);
    Value binary(const Expr* e, const Type* expected);
    // The cell an operator result goes to: a temporary it may reuse, or the assignment target.
    Value resultCell(const Value& l, const Value& r, const Type* t, const Value* into);
    bool plainOperandOtherThan(const Expr* e, const Value& target);
    Value unary(const Expr* e);
    Value compare(Tok op, Value l, Value r, SourcePos pos, bool intoCondition);
    Value setConstructor(const Expr* e, const Type* expected);
    void changeSetElement(const Value& set, const Value& element, script::CalcOp op);
    Value shortCircuit(const Expr* e, const Value& left);
    Value typecast(const Type* t, const Expr* arg, SourcePos pos);
    Value indexValue(Value base, const Expr* indexExpr, SourcePos pos);
    Value fieldValue(Value base, const Ident& field, SourcePos pos);
    Value defaultProperty(Value object, SourcePos pos);
    Value classNilCompare(Value v, bool equal);
    bool checkAssignable(const Type* to, const Value& from, SourcePos pos);
    std::optional<ConstValue> fold(const Expr* e, const Type** typeOut);
    std::optional<ConstValue> foldBinary(const Expr* e, const ConstValue& l, const Type* lt,
                                         const ConstValue& r, const Type* rt, const Type** typeOut);
    Value constValue(const ConstValue& c, const Type* t, SourcePos pos);
    const Type* commonNumeric(const Type* a, const Type* b);

    // ---- statements (statements.cpp) -------------------------------------------------------
    void statement(const Stmt* s);
    void statements(const std::vector<StmtPtr>& list);
    void bodyStatements(const std::vector<StmtPtr>& list);
    void assign(const Value& target, const Expr* valueExpr, SourcePos pos);
    void storeInto(const Value& target, Value v, SourcePos pos);
    Value truncated(Value v, int64_t maxLength, SourcePos pos);
    Value charsAsString(Value v);
    void jumpIf(const Expr* cond, bool whenTrue, CodeWriter::Label target);
    bool surelyBoolean(const Expr* e);
    bool jumpIfConnective(const Expr* cond, bool whenTrue, CodeWriter::Label target);
    uint32_t conditionFlag();
    void reserveConditionCell(const std::vector<StmtPtr>& body);
    void translateBody(const std::vector<StmtPtr>& body, bool routine);
    uint32_t scratchCell(const Type* t);
    void forStatement(const Stmt* s);
    void forInStatement(const Stmt* s);
    void forInRange(const Stmt* s, const Value& x, const Type* t);
    void forInBody(const Stmt* s, uint32_t index, CodeWriter::Label top, CodeWriter::Label cont,
                   CodeWriter::Label end);
    void caseStatement(const Stmt* s, bool tail);
    void tryStatement(const Stmt* s);
    void exceptionHandlers(const Stmt* s);
    void exceptionHandler(const ExceptHandler& h);
    void withStatement(const Stmt* s);
    void raiseStatement(const Stmt* s);

    // ---- calls (calls.cpp) ------------------------------------------------------------------
    Value call(const Expr* e, const Value& callee, const std::vector<ExprPtr>& args, SourcePos pos);
    // Pushes arguments and calls; `pushObject` pushes the object or class word (methods).
    Value emitCall(const Signature& sig, const std::vector<Arg>& args, SourcePos pos,
                   const std::function<void()>& pushObject, int objectCells,
                   const std::function<void()>& doCall, const std::vector<CodeOperand>& hidden = {},
                   const Value* resultInto = nullptr);
    // A variable no one but this activation sees, which a called function may write its result
    // into directly: the routine's Result or a local no nested routine reaches, with no
    // exception frame around that could see it half done.
    bool privateTarget(const Value& target);
    bool callsScriptFunction(const Expr* e);
    bool mentions(const Expr* e, const Value& target);
    bool constElement(const CodeOperand& element, const Expr* e);
    void copyElementsBack(uint32_t array, uint32_t copy, uint32_t count);
    Value arrayConstructor(const Expr* e, const Type* arrayType);
    bool operationOnPushedCell(const Expr* e, const Type* paramType);
    const Type* argumentType(const Expr* e, bool& isVariable);
    Procedure* pickOverload(Procedure* head, const std::vector<ExprPtr>& args, SourcePos pos);
    Value callHost(const script::FunctionEntry* fn, const std::vector<Arg>& args, SourcePos pos);
    Value callNamed(const std::string& upper, const std::vector<Value>& args, SourcePos pos);
    Value callPrelude(const std::string& upper, const std::vector<Value>& args, SourcePos pos);
    Value callMember(const Value& callee, const std::vector<Arg>& args, SourcePos pos);
    const Signature* hostSignature(const script::FunctionEntry* fn, SourcePos pos);
    Value readProperty(const Value& prop, SourcePos pos);
    void writeProperty(const Value& prop, Value v, SourcePos pos);
    Value castObject(Value obj, const HostClass* to, SourcePos pos);
    void setClassNil(const Value& target);
    uint32_t memberImport(const script::ClassMember* m, bool write, size_t indexCount);
    Value intrinsic(int which, const std::vector<const Expr*>& args, SourcePos pos, bool asStatement);
    void leave(int kind, SourcePos pos);  // break (1), continue (2) or exit (3) through open frames
    void dispatchLeave(const TryContext& t);
    Value formatCall(const std::vector<const Expr*>& args, SourcePos pos);
    Value randomCall(bool randomize, const std::vector<const Expr*>& args, SourcePos pos);
    VarInfo* randSeed();
    Value arrayRoutine(int which, const std::vector<const Expr*>& args, SourcePos pos);
    Value minMax(bool isMax, const std::vector<const Expr*>& args, SourcePos pos);
    Value stringOf(Value v, const Expr* width, const Expr* precision, SourcePos pos);

    // ---- Write and WriteLn (write_format.cpp) -------------------------------------------
    void writeCall(const std::vector<const Expr*>& args, bool newline, SourcePos pos);
    void flushPendingWrite();

    // State shared by the translators.
    Diagnostics& diags_;
    std::string fileName_;
    const script::Registry& registry_;
    TypeTable types_;
    HostNames host_;
    script::ScriptWriter writer_;
    std::unordered_map<const Type*, uint32_t> typeNumbers_;
    std::unordered_map<std::string, uint32_t> imports_;
    std::vector<std::unordered_map<std::string, Symbol>> scopes_;
    std::deque<VarInfo> vars_;
    std::deque<Procedure> procs_;
    const std::vector<Decl>* currentDecls_ = nullptr;  // the declaration list being translated
    std::vector<Procedure*> pendingPrelude_;
    std::vector<WithEntry> withs_;
    // While a statement that calls nothing is translated: the pointer cell set for each field or
    // element base so far, which its other uses in the statement share.
    std::vector<std::pair<script::Bytes, uint32_t>>* statementPointers_ = nullptr;
    // The target the next call of a script function writes its result into (privateTarget).
    const Value* resultInto_ = nullptr;
    ProcContext* ctx_ = nullptr;
    Procedure* currentProc_ = nullptr;
    VarInfo* pendingWrite_ = nullptr;  // the text Write collects until the next WriteLn
    VarInfo* randSeed_ = nullptr;      // RandSeed and the generator's state, made when used
    VarInfo* randomState_ = nullptr;
    bool usesWrite_ = false;
    std::unique_ptr<Program> prelude_;
    std::unordered_map<std::string, const ProcDecl*> preludeDecls_;
    std::unordered_map<const script::FunctionEntry*, Signature> hostSigs_;
    std::unordered_map<std::string, Procedure*> preludeProcs_;
    std::unordered_map<uint32_t, VarInfo*> singletonTables_;  // set type number -> table
    uint32_t startupProc_ = 0;
    ProcContext startupCtx_;
    const Value* assignHint_ = nullptr;
    bool tail_ = false;                    // the next statement is the last of its routine
    bool conditionHint_ = false;           // the comparison being translated feeds a jump
    const Type* exceptionType_ = nullptr;  // the record an "on E: Exception" handler sees  // target of the
                                           // assignment being translated
};

}  // namespace kx::compiler
