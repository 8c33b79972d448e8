/*
 * Builds the syntax tree of a program by recursive descent over the token vector. program() reads
 * the heading and hands over to block(), which reads declarations and then statements; expressions
 * go down one method per precedence level: expression(), simpleExpression(), term(), factor(),
 * postfix(). The methods share the cursor i_, the nesting count depth_ and the flag abandon_. A
 * syntax error is reported and the parser skips ahead to a token where it can resume, so one run
 * can report several errors. Exceeding a nesting bound sets abandon_, which silences further
 * errors and makes the loops unwind.
 */
#include "compiler/parser.h"

#include <algorithm>
#include <iterator>

#include "compiler/lexer.h"

namespace kx::compiler {

namespace {

// Bound on nesting of expressions and statements, so that hostile input cannot exhaust the
// native stack of the compiler. A chain of operators (1 + 2 + ... + n) nests as deep as it is
// long, and so does a chain of routines declared inside each other.
constexpr int kMaxDepth = 400;
// Counted apart from kMaxDepth because the path from procDecl() through block() and declarations()
// back to procDecl() creates no DepthGuard and would otherwise recurse without a bound.
constexpr int kMaxRoutineDepth = 100;

// Needs a non-empty token vector ending in Tok::End: cur() reads without a bounds check, and the
// skipping loops stop on that kind. An instance parses one program.
class Parser {
  public:
    Parser(std::vector<Token> tokens, Diagnostics& diags) : toks_(std::move(tokens)), diags_(diags) {}

    Program program() {
        Program prog;
        // 'unit' and 'library' are not keywords of the lexer, so they arrive as identifiers.
        // Parsing stops here with an empty Program instead of producing follow-up errors.
        if (at(Tok::Ident) && (cur().upper == "UNIT" || cur().upper == "LIBRARY")) {
            error(cur().pos, cur().upper == "UNIT" ? "units are not supported" : "libraries are not supported");
            abandon_ = true;
            return prog;
        }
        if (accept(Tok::Program)) {
            prog.name = ident();
            if (accept(Tok::LParen)) {
                do
                    ident();
                while (accept(Tok::Comma));
                expect(Tok::RParen);
            }
            expect(Tok::Semi);
        }
        if (accept(Tok::Uses)) {
            do
                ident();
            while (accept(Tok::Comma));
            expect(Tok::Semi);
        }
        block(prog.block);
        if (!accept(Tok::Dot)) error(cur().pos, "'.' expected after the main block");
        return prog;
    }

  private:
    // ---- token access --------------------------------------------------------------
    const Token& cur() const { return toks_[i_]; }
    const Token& next() const { return toks_[i_ + 1 < toks_.size() ? i_ + 1 : i_]; }
    bool at(Tok k) const { return cur().kind == k; }
    void advance() {
        // Stays on the final Tok::End, so cur() is valid however often this is called. Loops that
        // must make progress therefore have to test for the end or compare i_ with its earlier
        // value.
        if (i_ + 1 < toks_.size()) ++i_;
    }
    bool accept(Tok k) {
        if (!at(k)) return false;
        advance();
        return true;
    }
    // Code that gives up must report first and set abandon_ afterwards; in the other order its own
    // message would be dropped. Only the most recent position is remembered.
    void error(SourcePos pos, std::string msg) {
        // One message per position: after a failed expect the same spot tends to fail again.
        // Once parsing is abandoned, what follows is not read any more.
        if (abandon_ || (pos.line == lastErrorPos_.line && pos.col == lastErrorPos_.col)) return;
        lastErrorPos_ = pos;
        diags_.error(pos, std::move(msg));
    }
    // Leaves a wrong token in place, so a missing ';' costs one message and the token found can
    // still serve the caller. The result tells callers that resynchronise whether to do so.
    bool expect(Tok k) {
        if (accept(k)) return true;
        error(cur().pos, tokenName(k) + " expected but " + tokenName(cur().kind) + " found");
        return false;
    }
    // When no identifier is there, nothing is consumed and the result carries only the position,
    // so callers continue without a special case. Keywords have kinds of their own and cannot be
    // used as names.
    Ident ident() {
        Ident id;
        id.pos = cur().pos;
        if (at(Tok::Ident)) {
            id.name = cur().text;
            id.upper = cur().upper;
            advance();
        } else {
            error(cur().pos, "identifier expected but " + tokenName(cur().kind) + " found");
        }
        return id;
    }
    // Skips to a token that can restart a statement or declaration.
    void syncStatement() {
        // Stops in front of the token without consuming it, which leaves 'end' or 'until' to the
        // construct it closes. If the cursor already stands on such a token nothing moves, so a
        // loop around this call needs another way to advance.
        while (!at(Tok::End) && !at(Tok::Semi) && !at(Tok::End_) && !at(Tok::Else) && !at(Tok::Until) &&
               !at(Tok::Except) && !at(Tok::Finally))
            advance();
    }
    // A chain of n operators or selectors nests n deep in the tree.
    bool chainOk(int chain) {
        // Operator and selector loops do not recurse, so depth_ stays put while the tree grows: 1
        // + 2 + 3 becomes (1 + 2) + 3, one level deeper per operator. Code that walks the tree
        // recursively, as clone() does, meets that depth. At depth_ 5 a chain of 395 passes and
        // 396 is refused.
        if (depth_ + chain <= kMaxDepth) return true;
        error(cur().pos, "nesting too deep");
        abandon_ = true;
        return false;
    }
    // Counts one recursion level for as long as it lives. The destructor lowers the count even if
    // the bound was exceeded, matching the unconditional increment. Whoever creates a guard has to
    // test ok before recursing: with kMaxDepth at 400, the 401st nested guard is the first to
    // fail.
    struct DepthGuard {
        Parser& p;
        bool ok;
        explicit DepthGuard(Parser& parser) : p(parser), ok(++parser.depth_ <= kMaxDepth) {
            if (!ok) {
                p.error(p.cur().pos, "nesting too deep");
                p.abandon_ = true;
            }
        }
        ~DepthGuard() { --p.depth_; }
    };

    // ---- declarations ------------------------------------------------------------------
    void block(Block& b) {
        declarations(b.decls);
        b.beginPos = cur().pos;
        if (!expect(Tok::Begin)) {
            // After a missing 'begin', skips to the next one in the source and takes it as the
            // start of the body. If there is none, the block keeps its declarations and an empty
            // body.
            while (!at(Tok::End) && !at(Tok::Begin))
                advance();
            if (!accept(Tok::Begin)) return;
        }
        statementList(b.body);
        b.endPos = cur().pos;
        expect(Tok::End_);
    }

    // Accepts sections in any order, keeps them in source order and ends in front of 'begin' or at
    // the end of the source, without consuming either.
    void declarations(std::vector<Decl>& decls) {
        for (;;) {
            if (abandon_) return;
            if (accept(Tok::Const)) {
                while (at(Tok::Ident))
                    constDecl(decls);
            } else if (accept(Tok::Type)) {
                while (at(Tok::Ident))
                    typeDecl(decls);
            } else if (accept(Tok::Var)) {
                while (at(Tok::Ident))
                    varDecl(decls);
            } else if (at(Tok::Procedure) || at(Tok::Function)) {
                procDecl(decls);
            } else if (at(Tok::Ident) && (cur().upper == "CONSTRUCTOR" || cur().upper == "DESTRUCTOR")) {
                error(cur().pos, "classes declared in scripts are not supported");
                // The routine is parsed in full and thrown away, so the cursor ends up behind it
                // and its body is not mistaken for declarations.
                std::vector<Decl> dropped;
                procDecl(dropped);
            } else if (at(Tok::Ident) && (cur().upper == "RESOURCESTRING" || cur().upper == "THREADVAR")) {
                error(cur().pos, "'" + cur().text + "' sections are not supported");
                advance();
                while (at(Tok::Ident)) {
                    syncStatement();
                    accept(Tok::Semi);
                }
            } else if (at(Tok::Label) || at(Tok::Goto)) {
                error(cur().pos, "labels and goto are not supported");
                syncStatement();
                accept(Tok::Semi);
            } else if (at(Tok::Begin) || at(Tok::End)) {
                return;
            } else {
                error(cur().pos, "declaration or 'begin' expected but " + tokenName(cur().kind) + " found");
                // The offending token may be one that syncStatement() stops on, such as a stray
                // 'end'. Without this step the loop would meet it again forever.
                advance();
                syncStatement();
                accept(Tok::Semi);
            }
        }
    }

    void constDecl(std::vector<Decl>& decls) {
        Decl d{Decl::Const, {}, {}, {}, {}};
        d.constDecl.name = ident();
        if (accept(Tok::Colon)) {
            d.constDecl.type = typeExpr();
            expect(Tok::Eq);
            d.constDecl.value = initializer();
        } else {
            expect(Tok::Eq);
            d.constDecl.value = expression();
        }
        if (!expect(Tok::Semi)) syncStatement(), accept(Tok::Semi);
        decls.push_back(std::move(d));
    }

    void typeDecl(std::vector<Decl>& decls) {
        Decl d{Decl::Type, {}, {}, {}, {}};
        d.typeDecl.name = ident();
        expect(Tok::Eq);
        d.typeDecl.type = typeExpr();
        if (!expect(Tok::Semi)) syncStatement(), accept(Tok::Semi);
        decls.push_back(std::move(d));
    }

    void varDecl(std::vector<Decl>& decls) {
        Decl d{Decl::Var, {}, {}, {}, {}};
        do
            d.varDecl.names.push_back(ident());
        while (accept(Tok::Comma));
        expect(Tok::Colon);
        d.varDecl.type = typeExpr();
        if (accept(Tok::Eq)) d.varDecl.init = initializer();
        if (!expect(Tok::Semi)) syncStatement(), accept(Tok::Semi);
        decls.push_back(std::move(d));
    }

    // An initialiser: an expression, or a parenthesised list of initialisers for arrays, or
    // "(Name: value; ...)" for records.
    ExprPtr initializer() {
        DepthGuard guard(*this);
        if (!guard.ok || !at(Tok::LParen)) return guard.ok ? expression() : nullptr;
        // "(1 + 2) * 3" is an expression; "(1, 2)" and "(X: 1)" are aggregates.
        size_t save = i_;
        auto agg = std::make_unique<Expr>();
        agg->kind = ExprKind::Aggregate;
        agg->pos = cur().pos;
        advance();
        // A name followed by a colon marks a record field, so two tokens decide. fieldNames and
        // args grow in step, entry n of one belonging to entry n of the other. A ';' before the
        // ')' is allowed.
        if (at(Tok::Ident) && next().kind == Tok::Colon) {
            while (at(Tok::Ident)) {
                agg->fieldNames.push_back(ident());
                expect(Tok::Colon);
                agg->args.push_back(initializer());
                if (!accept(Tok::Semi)) break;
            }
            expect(Tok::RParen);
            return agg;
        }
        agg->args.push_back(initializer());
        // One value in parentheses is not a list: for (1 + 2) * 3 the cursor returns to the '('
        // and the whole text is read as an expression. When the single element is itself an
        // aggregate, as in ((1, 2)), the outer pair stays a list with one element.
        if (at(Tok::RParen) && agg->args.back() && agg->args.back()->kind != ExprKind::Aggregate) {
            // A parenthesised expression possibly followed by operators: parse it again as one.
            i_ = save;
            return expression();
        }
        while (accept(Tok::Comma))
            agg->args.push_back(initializer());
        expect(Tok::RParen);
        return agg;
    }

    void procDecl(std::vector<Decl>& decls) {
        if (++routineDepth_ > kMaxRoutineDepth) {
            error(cur().pos, "nesting too deep");
            abandon_ = true;
        }
        // Undoes the increment on each way out. It has to stand before the return below, so that a
        // refused level is taken off the count as well.
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{routineDepth_};
        if (abandon_) return;
        auto p = std::make_unique<ProcDecl>();
        p->isFunction = at(Tok::Function);
        advance();
        p->name = ident();
        bool method = false;
        while (at(Tok::Dot)) {
            // A dotted name is reported once, at its first dot. The heading and body are still
            // parsed to keep the cursor in step, and the result is dropped at the end.
            if (!method) error(cur().pos, "methods of classes declared in scripts are not supported");
            method = true;
            advance();
            p->name = ident();
        }
        if (accept(Tok::LParen)) {
            if (!at(Tok::RParen)) paramList(p->params);
            expect(Tok::RParen);
        }
        if (p->isFunction) {
            expect(Tok::Colon);
            p->result = typeExpr();
        }
        expect(Tok::Semi);
        routineDirectives(*p);
        if (!p->isForward) {
            p->block = std::make_unique<Block>();
            block(*p->block);
            p->endPos = cur().pos;
            expect(Tok::Semi);
        }
        if (method) return;
        Decl d{Decl::Proc, {}, {}, {}, std::move(p)};
        decls.push_back(std::move(d));
    }

    // Skips a class, object or interface body up to its 'end'.
    void skipStructure() {
        // The body's own 'end' accounts for the initial 1. A nested record has its own 'end': the
        // count goes 1, 2, 1 and reaches 0 only at the outer one, which is consumed as well.
        int depth = 1;
        while (!at(Tok::End) && depth > 0) {
            if (at(Tok::Record)) ++depth;
            if (at(Tok::End_)) --depth;
            advance();
        }
    }

    // The directives after a routine's heading: "forward" and "overload" mean something;
    // calling conventions and "inline" are accepted and change nothing here.
    void routineDirectives(ProcDecl& p) {
        static const char* const ignored[] = {"INLINE", "REGISTER", "CDECL", "STDCALL", "PASCAL", "SAFECALL"};
        // 'forward' is a keyword, while the other words arrive as identifiers and are matched by
        // their upper-case text. Each directive takes its own ';', and the loop leaves the cursor
        // on the first token that is not one.
        for (;;) {
            if (accept(Tok::Forward)) {
                p.isForward = true;
            } else if (at(Tok::Ident) && cur().upper == "OVERLOAD") {
                advance();
                p.isOverload = true;
            } else if (at(Tok::Ident) && std::find(std::begin(ignored), std::end(ignored), cur().upper) !=
                                             std::end(ignored)) {
                advance();
            } else {
                return;
            }
            expect(Tok::Semi);
        }
    }

    void paramList(std::vector<Param>& params) {
        // Groups are separated by ';' and names within a group by ','. The closing ')' is left to
        // the caller. A group without a colon gets no type, as in (var X).
        do {
            Param p;
            if (accept(Tok::Var))
                p.mode = ParamMode::Var;
            else if (accept(Tok::Const))
                p.mode = ParamMode::Const;
            else if (at(Tok::Ident) && cur().upper == "OUT" && next().kind == Tok::Ident) {
                // "out" is a mode only before a name; elsewhere it is a name itself.
                advance();
                p.mode = ParamMode::Out;
            }
            do
                p.names.push_back(ident());
            while (accept(Tok::Comma));
            if (accept(Tok::Colon)) {
                // For 'array of T' both words are consumed here, so type holds T itself and
                // openArray marks the difference. Other arrays, such as those with bounds, go
                // through typeExpr() whole.
                if (at(Tok::Array) && next().kind == Tok::Of) {
                    advance();
                    advance();
                    p.openArray = true;
                }
                p.type = typeExpr();
            }
            if (accept(Tok::Eq)) p.defaultValue = expression();
            params.push_back(std::move(p));
        } while (accept(Tok::Semi) && !abandon_);
    }

    // ---- types -----------------------------------------------------------------------------
    TypeExprPtr typeExpr() {
        // Returns a node on each path, never null. Unsupported or too deeply nested types come
        // back as Named without a name after the error, so callers can store the result unchecked.
        DepthGuard guard(*this);
        auto t = std::make_unique<TypeExpr>();
        t->pos = cur().pos;
        if (!guard.ok) {
            t->kind = TypeExprKind::Named;
            return t;
        }
        accept(Tok::Packed);
        if (accept(Tok::Type)) {
            // type T = type LongInt: a type of its own with the same values.
            TypeExprPtr inner = typeExpr();
            if (inner) inner->distinct = true;
            return inner;
        }
        if (at(Tok::Caret)) {
            error(cur().pos, "pointer types are not supported");
            advance();
            t->kind = TypeExprKind::Named;
            if (at(Tok::Ident)) advance();
            return t;
        }
        if (at(Tok::File)) {
            error(cur().pos, "files are not supported");
            advance();
            if (accept(Tok::Of)) typeExpr();
            t->kind = TypeExprKind::Named;
            return t;
        }
        if (at(Tok::Ident) && (cur().upper == "CLASS" || cur().upper == "OBJECT" || cur().upper == "INTERFACE" ||
                               cur().upper == "DISPINTERFACE")) {
            bool isClass = cur().upper == "CLASS";
            error(cur().pos, isClass ? "classes declared in scripts are not supported"
                                     : "'" + cur().text + "' types are not supported");
            advance();
            t->kind = TypeExprKind::Named;
            // 'class of T' has no body and no 'end', so skipStructure() must not run for it; it
            // would swallow the code up to some later 'end'.
            if (isClass && accept(Tok::Of)) {
                if (at(Tok::Ident)) advance();
                return t;
            }
            if (accept(Tok::LParen)) {
                while (!at(Tok::RParen) && !at(Tok::End)) advance();
                expect(Tok::RParen);
            }
            // A ';' directly after the word or after the parenthesised names means there is no
            // body: "T = class;" ends here, while "T = class X: Integer; end;" is skipped up to
            // its 'end'.
            if (!at(Tok::Semi)) skipStructure();
            return t;
        }
        if (accept(Tok::Array)) {
            t->kind = TypeExprKind::Array;
            // Without brackets ranges stays empty. Several indexes, as in array[1..2, 1..3], give
            // one node with two ranges rather than an array of arrays.
            if (accept(Tok::LBracket)) {
                do
                    t->ranges.push_back(indexType());
                while (accept(Tok::Comma));
                expect(Tok::RBracket);
            }
            expect(Tok::Of);
            t->element = typeExpr();
        } else if (accept(Tok::Record)) {
            t->kind = TypeExprKind::Record;
            fieldList(*t, Tok::End_);
            expect(Tok::End_);
        } else if (accept(Tok::Set)) {
            t->kind = TypeExprKind::Set;
            expect(Tok::Of);
            t->element = typeExpr();
        } else if (at(Tok::Procedure) || at(Tok::Function)) {
            t->kind = TypeExprKind::ProcType;
            bool isFunction = at(Tok::Function);
            advance();
            if (accept(Tok::LParen)) {
                if (!at(Tok::RParen)) paramList(t->params);
                expect(Tok::RParen);
            }
            if (isFunction) {
                expect(Tok::Colon);
                t->result = typeExpr();
            }
            if (accept(Tok::Of)) {
                // "of object": methods as values; accepted for declarations of host events.
                if (at(Tok::Ident) && cur().upper == "OBJECT")
                    advance();
                else
                    error(cur().pos, "'object' expected");
                t->ofObject = true;
            }
        } else if (at(Tok::LParen)) {
            t->kind = TypeExprKind::Enum;
            advance();
            // enumNames and enumValues grow in step; a name without an explicit value gets a null
            // entry, so (A = 1, B) stores 1 and null.
            do {
                t->enumNames.push_back(ident());
                // (A = 1, B := 5, C): explicit values.
                t->enumValues.push_back(accept(Tok::Eq) || accept(Tok::Assign) ? expression() : nullptr);
            } while (accept(Tok::Comma));
            expect(Tok::RParen);
        } else if (at(Tok::Ident) && next().kind != Tok::DotDot) {
            t->kind = TypeExprKind::Named;
            t->name = ident();
            // string[N]: a string that keeps at most N characters.
            if (t->name.upper == "STRING" && accept(Tok::LBracket)) {
                t->kind = TypeExprKind::String;
                t->high = expression();
                expect(Tok::RBracket);
            }
        } else {
            t->kind = TypeExprKind::Subrange;
            // simpleExpression() stops before '='. With expression(), the initialiser in "X: 1..5
            // = 3" would be read as part of the bound, as the comparison 5 = 3.
            t->low = simpleExpression();
            expect(Tok::DotDot);
            t->high = simpleExpression();
        }
        return t;
    }

    TypeExprPtr indexType() { return typeExpr(); }

    // Fields up to `closer`, with a variant part at the end: "case [Tag:] Type of 1: (...);".
    // The variants do not share storage here: each field is a field of its own.
    void fieldList(TypeExpr& t, Tok closer) {
        DepthGuard guard(*this);
        if (!guard.ok) return;
        while (at(Tok::Ident)) {
            FieldDecl f;
            do
                f.names.push_back(ident());
            while (accept(Tok::Comma));
            expect(Tok::Colon);
            f.type = typeExpr();
            t.fields.push_back(std::move(f));
            if (!accept(Tok::Semi)) break;
        }
        if (!accept(Tok::Case)) return;
        Ident first = ident();
        // The colon tells the two forms apart: in "case Kind: Integer of" first is a tag field of
        // its own, and in "case Integer of" it is a type name and is dropped.
        if (accept(Tok::Colon)) {
            FieldDecl tag;
            tag.names.push_back(first);
            tag.type = typeExpr();
            t.fields.push_back(std::move(tag));
        }
        expect(Tok::Of);
        while (!at(closer) && !at(Tok::End) && !abandon_) {
            size_t before = i_;
            do
                expression();
            while (accept(Tok::Comma) || (at(Tok::DotDot) && (advance(), true)));
            expect(Tok::Colon);
            expect(Tok::LParen);
            // Adds to the same TypeExpr, so fields of nested variants end up in one flat list.
            // Here the list closes with ')' instead of 'end'.
            fieldList(t, Tok::RParen);
            expect(Tok::RParen);
            if (!accept(Tok::Semi) && !at(closer)) break;
            if (i_ == before) advance();
        }
    }

    // ---- statements -----------------------------------------------------------------------
    bool atListEnd() const {
        // 'else' is not in the list: it can follow a single statement, but statementList() has to
        // treat a stray one as an error.
        return at(Tok::End_) || at(Tok::Until) || at(Tok::Except) || at(Tok::Finally) || at(Tok::End);
    }

    // Statements separated by ';' up to the token that closes the enclosing construct
    // ('end', 'until', 'except', 'finally'); the caller checks that it is the right one.
    void statementList(std::vector<StmtPtr>& out) {
        for (;;) {
            if (abandon_) return;
            if (atListEnd()) return;
            if (StmtPtr s = statement()) out.push_back(std::move(s));
            if (accept(Tok::Semi)) continue;
            if (atListEnd()) return;
            error(cur().pos, "';' expected but " + tokenName(cur().kind) + " found");
            size_t before = i_;
            syncStatement();
            if (!accept(Tok::Semi) && i_ == before) {
                // A token that can end a statement but not this list (for example 'else'):
                // skip it so that the loop always makes progress.
                advance();
                if (i_ == before) return;
            }
        }
    }

    StmtPtr makeStmt(StmtKind kind, SourcePos pos) {
        auto s = std::make_unique<Stmt>();
        s->kind = kind;
        s->pos = pos;
        return s;
    }

    StmtPtr statement() {
        // Nested statements recurse through here, which makes this guard the bound on their depth.
        // A null result follows an error, and callers have to expect it.
        DepthGuard guard(*this);
        SourcePos pos = cur().pos;
        if (!guard.ok) return nullptr;
        switch (cur().kind) {
            case Tok::Begin: {
                advance();
                auto s = makeStmt(StmtKind::Compound, pos);
                statementList(s->body);
                expect(Tok::End_);
                return s;
            }
            case Tok::If: {
                advance();
                auto s = makeStmt(StmtKind::If, pos);
                s->value = expression();
                expect(Tok::Then);
                s->thenStmt = optionalStatement();
                // An 'else' goes to the nearest open 'if', because the inner statement() sees it
                // first: in "if A then if B then X else Y", Y belongs to the test of B.
                if (accept(Tok::Else)) s->elseStmt = optionalStatement();
                return s;
            }
            case Tok::While: {
                advance();
                auto s = makeStmt(StmtKind::While, pos);
                s->value = expression();
                expect(Tok::Do);
                s->thenStmt = optionalStatement();
                return s;
            }
            case Tok::Repeat: {
                advance();
                auto s = makeStmt(StmtKind::Repeat, pos);
                statementList(s->body);
                expect(Tok::Until);
                s->value = expression();
                return s;
            }
            case Tok::For:
                return forStatement(pos);
            case Tok::Case:
                return caseStatement(pos);
            case Tok::With: {
                advance();
                auto s = makeStmt(StmtKind::With, pos);
                do
                    s->withTargets.push_back(expression());
                while (accept(Tok::Comma));
                expect(Tok::Do);
                s->thenStmt = optionalStatement();
                return s;
            }
            case Tok::Try:
                return tryStatement(pos);
            case Tok::Raise: {
                advance();
                auto s = makeStmt(StmtKind::Raise, pos);
                if (!at(Tok::Semi) && !at(Tok::End_) && !at(Tok::Else) && !at(Tok::Until))
                    s->value = expression();
                return s;
            }
            case Tok::Semi:
            case Tok::End_:
            case Tok::Until:
            case Tok::Else:
            case Tok::Except:
            case Tok::Finally:
                // The token is not consumed, since it separates or closes something in the calling
                // method.
                return makeStmt(StmtKind::Empty, pos);
            case Tok::Goto:
                error(pos, "labels and goto are not supported");
                syncStatement();
                return nullptr;
            case Tok::Ident:
                if (cur().upper == "ASM") {
                    error(pos, "assembler is not supported");
                    while (!at(Tok::End_) && !at(Tok::End)) advance();
                    // Takes the block's own 'end', which would otherwise close the enclosing
                    // statement list.
                    accept(Tok::End_);
                    return nullptr;
                }
                if (cur().upper == "INHERITED") {
                    error(pos, "'inherited' is not supported: classes declared in scripts are not supported");
                    syncStatement();
                    return nullptr;
                }
                break;
            default:
                break;
        }
        ExprPtr target = designatorStart();
        if (!target) {
            syncStatement();
            return nullptr;
        }
        if (accept(Tok::Assign)) {
            auto s = makeStmt(StmtKind::Assign, pos);
            s->target = std::move(target);
            s->value = expression();
            return s;
        }
        // X += Y is X := X + Y (X is evaluated twice).
        static const std::pair<Tok, Tok> compound[] = {{Tok::PlusAssign, Tok::Plus},
                                                       {Tok::MinusAssign, Tok::Minus},
                                                       {Tok::StarAssign, Tok::Star},
                                                       {Tok::SlashAssign, Tok::Slash}};
        for (const auto& [assignOp, op] : compound) {
            if (!at(assignOp)) continue;
            SourcePos opPos = cur().pos;
            advance();
            auto s = makeStmt(StmtKind::Assign, pos);
            ExprPtr right = expression();
            // clone() must run before target is moved on the next line. Each node has a single
            // owner, so the copy becomes the left operand and the original the target: X += 2
            // gives target X and value X + 2.
            s->value = binary(op, opPos, clone(target.get()), std::move(right));
            s->target = std::move(target);
            return s;
        }
        // Without an assignment sign the designator itself is the statement, so a bare name such
        // as Foo counts as a call. Whether it can be called is not checked here.
        auto s = makeStmt(StmtKind::Call, pos);
        s->value = std::move(target);
        return s;
    }

    StmtPtr optionalStatement() {
        // A missing body becomes an Empty node, so "while A do;" has a thenStmt. Other bodies can
        // still be null, for example after an unsupported 'goto'.
        if (at(Tok::Semi) || at(Tok::Else) || at(Tok::End_)) return makeStmt(StmtKind::Empty, cur().pos);
        return statement();
    }

    StmtPtr forStatement(SourcePos pos) {
        advance();
        auto s = makeStmt(StmtKind::For, pos);
        s->var = ident();
        // The 'in' form keeps the collection in from and does not set to; the counting form sets
        // both.
        if (accept(Tok::In)) {
            s->forIn = true;
            s->from = expression();
            expect(Tok::Do);
            s->thenStmt = optionalStatement();
            return s;
        }
        expect(Tok::Assign);
        s->from = expression();
        if (accept(Tok::Downto))
            s->downto = true;
        else
            expect(Tok::To);
        s->to = expression();
        expect(Tok::Do);
        s->thenStmt = optionalStatement();
        return s;
    }

    StmtPtr caseStatement(SourcePos pos) {
        advance();
        auto s = makeStmt(StmtKind::Case, pos);
        s->value = expression();
        expect(Tok::Of);
        while (!at(Tok::End_) && !at(Tok::Else) && !at(Tok::End) && !abandon_) {
            size_t before = i_;
            CaseBranch br;
            do {
                ExprPtr label = expression();
                if (at(Tok::DotDot)) {
                    // A range label becomes one Binary node with op DotDot, the same shape
                    // factor() uses in set constructors: "1..3, 7:" gives two labels.
                    auto range = makeExpr(ExprKind::Binary, cur().pos);
                    range->op = Tok::DotDot;
                    advance();
                    range->left = std::move(label);
                    range->right = expression();
                    label = std::move(range);
                }
                br.labels.push_back(std::move(label));
            } while (accept(Tok::Comma));
            expect(Tok::Colon);
            br.body = optionalStatement();
            s->branches.push_back(std::move(br));
            if (!accept(Tok::Semi)) {
                if (!at(Tok::End_) && !at(Tok::Else)) {
                    error(cur().pos, "';' expected but " + tokenName(cur().kind) + " found");
                    syncStatement();
                    accept(Tok::Semi);
                }
            }
            // A stray 'until' fits none of the steps above and is also a stop token for
            // syncStatement(), so nothing has moved. Skipping it here keeps the loop finite.
            if (i_ == before) advance();
        }
        if (accept(Tok::Else)) {
            s->hasElse = true;
            auto elseBlock = makeStmt(StmtKind::Compound, cur().pos);
            statementList(elseBlock->body);
            s->elseStmt = std::move(elseBlock);
        }
        expect(Tok::End_);
        return s;
    }

    StmtPtr tryStatement(SourcePos pos) {
        advance();
        // TryFinally is provisional and changes to TryExcept once 'except' is seen. handler then
        // holds the 'finally' statements, the plain 'except' statements, or the 'else' part after
        // 'on' handlers; in the last case hasElse is set.
        auto s = makeStmt(StmtKind::TryFinally, pos);
        statementList(s->body);  // stops at 'finally' too (syncStatement)
        if (accept(Tok::Finally)) {
            statementList(s->handler);
        } else if (accept(Tok::Except)) {
            s->kind = StmtKind::TryExcept;
            if (at(Tok::Ident) && cur().upper == "ON") {
                while (at(Tok::Ident) && cur().upper == "ON" && !abandon_) {
                    advance();
                    ExceptHandler h;
                    Ident first = ident();
                    // "on E: T do" names a variable, "on T do" only a type. The first identifier
                    // fits both, and the colon decides which it was.
                    if (accept(Tok::Colon)) {
                        h.var = first;
                        h.type = ident();
                    } else {
                        h.type = first;
                    }
                    expect(Tok::Do);
                    h.body = optionalStatement();
                    s->onHandlers.push_back(std::move(h));
                    if (!accept(Tok::Semi)) break;
                }
                if (accept(Tok::Else)) {
                    s->hasElse = true;
                    statementList(s->handler);
                }
            } else {
                statementList(s->handler);
            }
        } else {
            error(cur().pos, "'except' or 'finally' expected but " + tokenName(cur().kind) + " found");
        }
        expect(Tok::End_);
        return s;
    }

    // ---- expressions ------------------------------------------------------------------------
    ExprPtr makeExpr(ExprKind kind, SourcePos pos) {
        auto e = std::make_unique<Expr>();
        e->kind = kind;
        e->pos = pos;
        return e;
    }

    static ExprPtr clone(const Expr* e) {
        // Copies the tree field by field, with null children staying null. A field added to Expr
        // has to be added here as well, or compound assignments would lose it in their copy of the
        // target.
        if (!e) return nullptr;
        auto c = std::make_unique<Expr>();
        c->kind = e->kind;
        c->pos = e->pos;
        c->op = e->op;
        c->intValue = e->intValue;
        c->realValue = e->realValue;
        c->text = e->text;
        c->ident = e->ident;
        c->left = clone(e->left.get());
        c->right = clone(e->right.get());
        c->width = clone(e->width.get());
        c->precision = clone(e->precision.get());
        for (const ExprPtr& a : e->args)
            c->args.push_back(clone(a.get()));
        c->fieldNames = e->fieldNames;
        c->fullEvaluation = e->fullEvaluation;
        return c;
    }

    ExprPtr binary(Tok op, SourcePos pos, ExprPtr l, ExprPtr r) {
        auto e = makeExpr(ExprKind::Binary, pos);
        e->op = op;
        e->left = std::move(l);
        e->right = std::move(r);
        return e;
    }

    // The lowest precedence level. 'and' and 'or' bind tighter than comparisons, unlike in C: A =
    // 1 and B = 2 is read as (A = (1 and B)) = 2, so such conditions need parentheses.
    static bool isRelational(Tok k) {
        return k == Tok::Eq || k == Tok::NotEq || k == Tok::Less || k == Tok::LessEq || k == Tok::Greater ||
               k == Tok::GreaterEq || k == Tok::In || k == Tok::Is;
    }
    static bool isAdditive(Tok k) {
        return k == Tok::Plus || k == Tok::Minus || k == Tok::Or || k == Tok::Xor;
    }
    static bool isMultiplicative(Tok k) {
        return k == Tok::Star || k == Tok::Slash || k == Tok::Div || k == Tok::Mod || k == Tok::And ||
               k == Tok::Shl || k == Tok::Shr || k == Tok::As;
    }

    ExprPtr expression() {
        DepthGuard guard(*this);
        if (!guard.ok) return nullptr;
        ExprPtr left = simpleExpression();
        int chain = 0;
        // Loops rather than recurses, which makes operators of one level group from the left.
        // chainOk() is tested last because it can report an error and set abandon_; it must count
        // only when an operator is really there.
        while (isRelational(cur().kind) && !abandon_ && chainOk(++chain)) {
            Tok op = cur().kind;
            SourcePos pos = cur().pos;
            advance();
            left = binary(op, pos, std::move(left), simpleExpression());
        }
        return left;
    }

    ExprPtr simpleExpression() {
        DepthGuard guard(*this);
        if (!guard.ok) return nullptr;
        ExprPtr left = term();
        int chain = 0;
        while (isAdditive(cur().kind) && !abandon_ && chainOk(++chain)) {
            Tok op = cur().kind;
            SourcePos pos = cur().pos;
            // Taken from the operator's token before advance(), so the switch applies as it stood
            // at that place in the source. It is stored for each additive operator, not only for
            // 'or'.
            bool full = cur().fullBooleanEvaluation;
            advance();
            // 10 - 4 - 3 gives (10 - 4) - 3 = 3. The right operand is a whole term(), so 2 + 3 * 4
            // adds 12 to 2.
            left = binary(op, pos, std::move(left), term());
            left->fullEvaluation = full;
        }
        return left;
    }

    ExprPtr term() {
        DepthGuard guard(*this);
        if (!guard.ok) return nullptr;
        ExprPtr left = factor();
        int chain = 0;
        while (isMultiplicative(cur().kind) && !abandon_ && chainOk(++chain)) {
            Tok op = cur().kind;
            SourcePos pos = cur().pos;
            bool full = cur().fullBooleanEvaluation;
            advance();
            left = binary(op, pos, std::move(left), factor());
            left->fullEvaluation = full;
        }
        return left;
    }

    ExprPtr factor() {
        DepthGuard guard(*this);
        if (!guard.ok) return nullptr;
        SourcePos pos = cur().pos;
        switch (cur().kind) {
            case Tok::IntLit: {
                auto e = makeExpr(ExprKind::IntLit, pos);
                e->intValue = cur().intValue;
                advance();
                return e;
            }
            case Tok::RealLit: {
                auto e = makeExpr(ExprKind::RealLit, pos);
                e->realValue = cur().realValue;
                advance();
                return e;
            }
            case Tok::StrLit: {
                auto e = makeExpr(ExprKind::StrLit, pos);
                e->text = cur().text;
                advance();
                return postfix(std::move(e));
            }
            case Tok::Nil:
                advance();
                return makeExpr(ExprKind::Nil, pos);
            case Tok::Not:
            case Tok::Minus:
            case Tok::Plus: {
                auto e = makeExpr(ExprKind::Unary, pos);
                e->op = cur().kind;
                advance();
                // The operand is a factor(), so a sign or 'not' binds tighter than the binary
                // operators: -2 * 3 is (-2) * 3 and not A = B is (not A) = B. Selectors go first,
                // so -A.B negates the field.
                e->left = factor();
                return e;
            }
            case Tok::At: {
                advance();
                auto e = makeExpr(ExprKind::AddrOf, pos);
                if (accept(Tok::LParen)) {  // @(Proc)
                    e->left = expression();
                    expect(Tok::RParen);
                    return e;
                }
                e->left = designatorStart();
                return e;
            }
            case Tok::LParen: {
                advance();
                ExprPtr inner = expression();
                expect(Tok::RParen);
                return postfix(std::move(inner));
            }
            case Tok::LBracket: {
                advance();
                auto e = makeExpr(ExprKind::SetCons, pos);
                if (!at(Tok::RBracket)) {
                    do {
                        ExprPtr el = expression();
                        if (at(Tok::DotDot)) {
                            SourcePos rp = cur().pos;
                            advance();
                            el = binary(Tok::DotDot, rp, std::move(el), expression());
                        }
                        e->args.push_back(std::move(el));
                    } while (accept(Tok::Comma) && !abandon_);
                }
                expect(Tok::RBracket);
                return e;
            }
            case Tok::Ident:
                return designatorStart();
            default:
                // Nothing is consumed, so the token stays available to the caller's expect() or
                // recovery. The null operand can end up in the tree.
                error(pos, "expression expected but " + tokenName(cur().kind) + " found");
                return nullptr;
        }
    }

    ExprPtr designatorStart() {
        if (!at(Tok::Ident)) {
            error(cur().pos, "statement expected but " + tokenName(cur().kind) + " found");
            return nullptr;
        }
        auto e = makeExpr(ExprKind::Name, cur().pos);
        e->ident = ident();
        return postfix(std::move(e));
    }

    ExprPtr postfix(ExprPtr e) {
        // Each selector wraps what was read so far, so A.B[1](X) becomes Call(Index(Field(A, B),
        // 1), X). Each new node takes the position of its own '.', '[', '(' or '^', not that of
        // the name.
        for (int chain = 1;; ++chain) {
            if (abandon_ || !chainOk(chain)) return e;
            SourcePos pos = cur().pos;
            if (accept(Tok::Dot)) {
                auto f = makeExpr(ExprKind::Field, pos);
                f->left = std::move(e);
                f->ident = ident();
                e = std::move(f);
            } else if (accept(Tok::LBracket)) {
                auto ix = makeExpr(ExprKind::Index, pos);
                ix->left = std::move(e);
                do
                    ix->args.push_back(expression());
                while (accept(Tok::Comma) && !abandon_);
                expect(Tok::RBracket);
                e = std::move(ix);
            } else if (accept(Tok::LParen)) {
                auto call = makeExpr(ExprKind::Call, pos);
                call->left = std::move(e);
                if (!at(Tok::RParen)) {
                    do
                        call->args.push_back(callArgument());
                    while (accept(Tok::Comma) && !abandon_);
                }
                expect(Tok::RParen);
                e = std::move(call);
            } else if (accept(Tok::Caret)) {
                auto d = makeExpr(ExprKind::Deref, pos);
                d->left = std::move(e);
                e = std::move(d);
            } else {
                return e;
            }
        }
    }

    // An argument, with the width and precision that Write and WriteLn accept (x:8:2).
    ExprPtr callArgument() {
        ExprPtr arg = expression();
        // ':' is no operator, so expression() stops at it. X:8:2 stores X in left, 8 in width and
        // 2 in precision; X:8 sets no precision. The form is accepted in each call, whatever
        // routine is named.
        if (!at(Tok::Colon)) return arg;
        auto f = makeExpr(ExprKind::Formatted, cur().pos);
        advance();
        f->left = std::move(arg);
        f->width = expression();
        if (accept(Tok::Colon)) f->precision = expression();
        return f;
    }

    std::vector<Token> toks_;
    Diagnostics& diags_;
    // Index of the current token, kept below toks_.size(). Only initializer() ever moves it back.
    size_t i_ = 0;
    int depth_ = 0;
    int routineDepth_ = 0;
    bool abandon_ = false;  // set when nesting exceeded the bound: unwind without more work
    SourcePos lastErrorPos_;
};

}  // namespace

// The whole source is tokenised before parsing starts, so lexical errors reach diags ahead of
// syntax errors. A Program comes back even after errors, possibly cut short and with null nodes in
// it, so callers should consult diags before using it.
Program parseProgram(std::string_view source, Diagnostics& diags) {
    Parser parser(tokenize(source, diags), diags);
    return parser.program();
}

}  // namespace kx::compiler
