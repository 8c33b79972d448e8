// Syntax tree of a script. The parser builds it; the generator checks and translates it.
// Nodes are plain structs with a kind and the fields that kind uses.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "compiler/diagnostics.h"
#include "compiler/token.h"

namespace kx::compiler {

struct Expr;
struct Stmt;
struct TypeExpr;
struct Block;
using ExprPtr = std::unique_ptr<Expr>;
using StmtPtr = std::unique_ptr<Stmt>;
using TypeExprPtr = std::unique_ptr<TypeExpr>;

struct Ident {
    std::string name;   // as written, for messages
    std::string upper;  // for lookups
    SourcePos pos;
};

enum class ExprKind {
    IntLit,
    RealLit,
    StrLit,
    Nil,
    Name,       // ident
    Field,      // left.ident
    Index,      // left[args]
    Call,       // left(args); a Name used as a statement is a call without parentheses
    Unary,      // op left
    Binary,     // left op right
    SetCons,    // [args]; a range element is a Binary with op DotDot
    AddrOf,     // @left
    Deref,      // left^
    Formatted,  // left:width[:precision], only inside Write and WriteLn
    Aggregate,  // (a, b, c) or (x: 1; y: 2) in typed constant and variable initialisers
};

struct Expr {
    ExprKind kind;
    SourcePos pos;
    Tok op = Tok::End;
    uint64_t intValue = 0;
    long double realValue = 0;
    std::string text;  // string literal bytes
    Ident ident;
    ExprPtr left, right, width, precision;
    std::vector<ExprPtr> args;
    std::vector<Ident> fieldNames;  // record aggregates: one name per element of args
    bool fullEvaluation = false;    // 'and' / 'or' under {$B+}: both sides are evaluated
};

enum class TypeExprKind { Named, Array, Record, Enum, Subrange, Set, ProcType, String };

struct Param;

struct FieldDecl {
    std::vector<Ident> names;
    TypeExprPtr type;
};

struct TypeExpr {
    TypeExprKind kind;
    SourcePos pos;
    Ident name;                       // Named
    std::vector<TypeExprPtr> ranges;  // Array: index types; empty for a dynamic array
    TypeExprPtr element;              // Array element, Set base
    std::vector<FieldDecl> fields;    // Record
    std::vector<Ident> enumNames;     // Enum
    std::vector<ExprPtr> enumValues;  // Enum: an explicit value per name, or null
    ExprPtr low, high;                // Subrange
    std::vector<Param> params;        // ProcType
    TypeExprPtr result;               // ProcType function result
    bool ofObject = false;            // ProcType "of object": accepted, treated alike
    bool distinct = false;            // "type T = type X": a type of its own
};

enum class ParamMode { Value, Const, Var, Out };

struct Param {
    std::vector<Ident> names;
    ParamMode mode = ParamMode::Value;
    TypeExprPtr type;        // null: untyped (only for natives)
    bool openArray = false;  // "array of T": type is the element type
    ExprPtr defaultValue;
};

enum class StmtKind {
    Empty,
    Assign,
    Call,
    Compound,
    If,
    While,
    Repeat,
    For,
    Case,
    With,
    TryExcept,
    TryFinally,
    Raise,
};

struct CaseBranch {
    std::vector<ExprPtr> labels;  // a range label is a Binary with op DotDot
    StmtPtr body;
};

struct ExceptHandler {  // "on E: Type do stmt"
    Ident var;
    Ident type;
    StmtPtr body;
};

struct Stmt {
    StmtKind kind;
    SourcePos pos;
    ExprPtr target, value;         // Assign; Call uses value; If/While/Repeat/Case/With/Raise use value
    std::vector<StmtPtr> body;     // Compound, Repeat, TryExcept/TryFinally protected part
    StmtPtr thenStmt, elseStmt;    // If; While/For/With body in thenStmt; Case else in elseStmt
    std::vector<StmtPtr> handler;  // except or finally part
    std::vector<ExceptHandler> onHandlers;
    Ident var;  // For control variable
    ExprPtr from, to;  // for-in: `from` is the collection, `to` is null
    bool downto = false;
    bool forIn = false;
    std::vector<CaseBranch> branches;
    std::vector<ExprPtr> withTargets;
    bool hasElse = false;  // Case with else, TryExcept with "else" after "on" handlers
};

struct ConstDecl {
    Ident name;
    TypeExprPtr type;  // typed constant when set
    ExprPtr value;
};

struct TypeDecl {
    Ident name;
    TypeExprPtr type;
};

struct VarDecl {
    std::vector<Ident> names;
    TypeExprPtr type;
    ExprPtr init;
};

struct ProcDecl {
    Ident name;
    bool isFunction = false;
    std::vector<Param> params;
    TypeExprPtr result;
    bool isForward = false;
    bool isOverload = false;
    std::unique_ptr<Block> block;  // null for a forward declaration
    SourcePos endPos;
};

// The declarations of a program or procedure, in source order, and its statements.
struct Decl {
    enum Kind { Const, Type, Var, Proc } kind;
    ConstDecl constDecl;
    TypeDecl typeDecl;
    VarDecl varDecl;
    std::unique_ptr<ProcDecl> procDecl;
};

struct Block {
    std::vector<Decl> decls;
    std::vector<StmtPtr> body;
    SourcePos beginPos;
    SourcePos endPos;
};

struct Program {
    Ident name;
    Block block;
};

}  // namespace kx::compiler
