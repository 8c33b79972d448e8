// Checks a parsed program and translates it into a compiled script: one pass over the tree
// that resolves names, checks types, folds constants and emits code through the script writer.
//
// Code shape. Every procedure keeps its locals and the temporaries of the statement being
// translated on the call stack above its return cell; the generator tracks the stack depth, so
// every value is addressed relative to the stack base. A statement pops its temporaries when it
// ends, except the last statement of a routine, whose cells the routine's Ret clears. A routine
// with conditions pushes one Boolean cell after its locals that every compare-and-jump uses,
// and cells for the number temporaries its statements need: the body is translated once to
// learn how many, and again with them pushed. Nothing is kept in hidden globals between
// instructions: the player may run an event procedure between any two of them. Calls follow the engine's
// convention: result cell, parameters from last to first, the object or class type for members, then a
// pointer to the result; the caller pops all but the result.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "compiler/ast.h"
#include "compiler/diagnostics.h"
#include "compiler/host_names.h"
#include "compiler/types.h"
#include "script/writer.h"

namespace kx::compiler {

using script::CodeOperand;
using script::CodeWriter;

// A compile-time constant.
struct ConstValue {
    enum Kind { Int, Real, Str, Set, Nil, Proc } kind = Int;
    int64_t i = 0;
    long double r = 0;
    std::string s;              // Str
    std::vector<uint8_t> bits;  // Set: 32 bytes, bit n of byte n / 8
    uint32_t proc = 0;          // Proc: procedure number
};

struct Procedure;

struct VarInfo {
    std::string name;
    const Type* type = nullptr;
    bool global = false;
    uint32_t ref = 0;                  // global number or stack-relative reference
    const Procedure* owner = nullptr;  // null for globals
    bool readOnly = false;             // const parameters, typed constants, for-loop variables
    bool isTypedConst = false;
    bool used = false;
    bool isParam = false;
    // A variable of an enclosing routine as a nested routine sees it (a hidden var parameter):
    // the variable itself.
    const VarInfo* root = nullptr;
    SourcePos pos;
};

struct Procedure {
    std::string name;
    std::string upper;
    Signature sig;
    uint32_t number = 0;
    const ProcDecl* decl = nullptr;
    bool defined = false;
    const Procedure* parent = nullptr;  // enclosing procedure for nested routines
    bool isPrelude = false;             // a support routine of the compiler
    // Variables of enclosing routines this nested routine may use, passed by reference after
    // its declared parameters, and the hidden parameter standing for each in its body.
    std::vector<const VarInfo*> captures;
    std::unordered_map<const VarInfo*, VarInfo*> captured;
    std::vector<Procedure*> overloads;  // on the first routine of a name: every routine of that name
    VarInfo* resultVar = nullptr;       // a function's result, while its body is translated
    SourcePos pos;
};

enum class SymKind { Const, Type, Var, Proc };

struct Symbol {
    SymKind kind = SymKind::Const;
    std::string name;
    SourcePos pos;
    const Type* type = nullptr;
    ConstValue value;
    VarInfo* var = nullptr;
    Procedure* proc = nullptr;
};

// What an expression yields: a constant, a readable operand or one of the forms that are only
// resolved when it is clear whether they are read, written or called.
struct Value {
    enum Kind {
        None,         // an error was reported
        Void,         // a procedure call: no value
        Const,        // cval
        Operand,      // op (a variable, element, field or temporary)
        TypeName,     // type: a type used as a typecast or for a constructor
        ProcName,     // proc: a script procedure not yet called
        HostFunc,     // host: a host function not yet called
        Intrinsic,    // intrinsic
        Property,     // object op + member (+ index values)
        StrChar,      // string op (lvalue) + index operand
        Method,       // object op + member, not yet called
        ClassMember,  // class type + member (constructor), not yet called
    } kind = None;
    const Type* type = nullptr;
    ConstValue cval;
    CodeOperand op = CodeOperand::var(0);
    bool lvalue = false;
    bool readOnly = false;
    bool isVar = false;  // op is a plain variable reference `ref` (no index)
    uint32_t ref = 0;
    bool isTemp = false;      // a cell of the current statement, never a pointer
    bool storedInto = false;  // already computed into the assignment's target
    VarInfo* var = nullptr;   // when the operand is a whole variable
    Procedure* proc = nullptr;
    const script::FunctionEntry* host = nullptr;
    int intrinsic = 0;
    const script::ClassMember* member = nullptr;
    const HostClass* hostClass = nullptr;
    std::vector<CodeOperand> indexOps;  // property index values
    std::vector<const Type*> indexTypes;
    CodeOperand indexOp = CodeOperand::var(0);  // StrChar index
    SourcePos pos;
};

inline Value voidValue() {
    Value v;
    v.kind = Value::Void;
    return v;
}

// The value of variable `ref` (a temporary of the current statement when `temp`).
inline Value operandValue(const Type* t, uint32_t ref, bool temp) {
    Value v;
    v.kind = Value::Operand;
    v.type = t;
    v.op = CodeOperand::var(ref);
    v.isVar = true;
    v.ref = ref;
    v.isTemp = temp;
    return v;
}

// An argument of a call: an expression still to translate, or a value already computed.
struct Arg {
    const Expr* expr = nullptr;
    Value value;
    bool hasValue = false;
    static Arg of(const Expr* e) {
        Arg a;
        a.expr = e;
        return a;
    }
    static Arg of(Value v) {
        Arg a;
        a.value = std::move(v);
        a.hasValue = true;
        return a;
    }
};

struct LoopContext {
    CodeWriter::Label breakLabel;
    CodeWriter::Label continueLabel;
    int depth;     // stack depth inside the loop body
    size_t tries;  // protected blocks open when the loop began
};

struct TryContext {
    enum Phase { Protected, Except, Finally } phase = Protected;
    int depth;         // stack depth when the frame was pushed
    uint32_t flagRef;  // the cell that says why the block is being left (1 break, 2 continue)
    bool used[4] = {false, false, false, false};  // by leave kind: 1 break, 2 continue, 3 exit
};

// State of the procedure being translated.
struct ProcContext {
    Procedure* proc = nullptr;  // null for the main block
    CodeWriter code;
    int depth = 0;  // cells above the stack base (locals and temporaries)
    std::vector<LoopContext> loops;
    std::vector<TryContext> tries;
    std::vector<std::pair<uint32_t, uint32_t>> lines;  // code offset, source line
    VarInfo* result = nullptr;
    uint32_t conditionRef = 0;  // the cell of compare-and-jump, when the body has conditions
    // Cells for number temporaries, pushed once after the locals, by type number: how many a
    // statement uses at the moment, and the most the body wanted at once.
    std::map<uint32_t, std::vector<uint32_t>> scratchCells;
    std::map<uint32_t, size_t> scratchUsed;
    std::map<uint32_t, std::pair<const Type*, size_t>> scratchWanted;
};

struct WithEntry {
    uint32_t ref;  // a cell holding (or pointing to) the record
    const Type* type;
};

}  // namespace kx::compiler
