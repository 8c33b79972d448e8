/*
 * Walks a routine's syntax tree and inserts the upper-case form of each name it meets into the
 * caller's set. proc hands default values and initialisers to expr, body statements to stmt, and
 * nested routines back to itself. No scopes are looked up, so a name the routine declares and uses
 * itself is collected too. The set is only added to, so names already in it stay.
 */
#include "compiler/used_names.h"

namespace kx::compiler {

namespace {

class NameCollector {
  public:
    explicit NameCollector(std::unordered_set<std::string>& names) : names_(names) {}

    void expr(const Expr* e) {
        // Absent operands are null, so callers pass each child without checking it.
        if (!e) return;
        if (e->kind == ExprKind::Name) names_.insert(e->ident.upper);
        expr(e->left.get());
        expr(e->right.get());
        expr(e->width.get());
        expr(e->precision.get());
        for (const ExprPtr& a : e->args)
            expr(a.get());
    }

    void stmt(const Stmt* s) {
        if (!s) return;
        // The loop variable is a bare identifier, not an expression, so expr would miss it.
        if (s->kind == StmtKind::For) names_.insert(s->var.upper);
        expr(s->target.get());
        expr(s->value.get());
        expr(s->from.get());
        expr(s->to.get());
        for (const StmtPtr& b : s->body)
            stmt(b.get());
        for (const StmtPtr& b : s->handler)
            stmt(b.get());
        stmt(s->thenStmt.get());
        stmt(s->elseStmt.get());
        for (const CaseBranch& br : s->branches) {
            for (const ExprPtr& l : br.labels)
                expr(l.get());
            stmt(br.body.get());
        }
        for (const ExceptHandler& h : s->onHandlers)
            stmt(h.body.get());
        for (const ExprPtr& w : s->withTargets)
            expr(w.get());
    }

    void proc(const ProcDecl& p) {
        for (const Param& prm : p.params)
            expr(prm.defaultValue.get());
        // Without a block, only the parameter defaults above contribute names.
        if (!p.block) return;
        for (const Decl& d : p.block->decls) {
            if (d.kind == Decl::Const) expr(d.constDecl.value.get());
            if (d.kind == Decl::Var) expr(d.varDecl.init.get());
            // With C nested in B and B in A, names used in C reach the sets of both B and A.
            if (d.kind == Decl::Proc) proc(*d.procDecl);
        }
        for (const StmtPtr& s : p.block->body)
            stmt(s.get());
    }

  private:
    std::unordered_set<std::string>& names_;
};

}  // namespace

void collectUsedNames(const ProcDecl& proc, std::unordered_set<std::string>& names) {
    NameCollector(names).proc(proc);
}

}  // namespace kx::compiler
