/*
 * Represents a compiled expression as a tree of nodes, each evaluating itself against the name
 * scope carried in Ctx. A node raises a runtime error through raise or argError when a value has
 * the wrong type or range. The parser sets each node's depth and asks pure whether a node whose
 * children are all ConstNode may be evaluated once at compile time and replaced by a ConstNode.
 * Constants and names are the leaves; operator nodes delegate to binary and opName, and calls go
 * to the builtin table, a registered function or the scope. Each node owns its children through
 * unique_ptr.
 */
#pragma once
// The nodes of a compiled expression's tree, which the parser builds (expr_parser.cpp); not for
// callers, who have expr.h.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/errors.h"
#include "platform/runtime/expr.h"
#include "platform/runtime/expr_internal.h"
#include "platform/runtime/numbers.h"

namespace rt::detail {

// Ctx holds only a reference, so the scope must outlive the eval call.
struct Ctx {
    const NameScope& scope;
};

class Node {
public:
    virtual ~Node() = default;
    virtual Value eval(const Ctx& ctx) const = 0;
    // Whether the value depends only on the node's children (constant folding).
    virtual bool pure() const { return true; }
    // Leaves keep 1; the parser's finish sets every other node to one more than its deepest child.
    int depth = 1;
};
using NodePtr = std::unique_ptr<Node>;

class ConstNode final : public Node {
public:
    explicit ConstNode(Value v) : v_(std::move(v)) {}
    Value eval(const Ctx&) const override { return v_; }
    const Value& value() const { return v_; }

private:
    Value v_;
};

class NameNode final : public Node {
public:
    explicit NameNode(std::string upperName) : name_(std::move(upperName)) {}
    Value eval(const Ctx& ctx) const override {
        Value out;
        // The parser stores names upper-cased. An unknown name raises EG_NOVAR on each evaluation,
        // not at compile time.
        if (!ctx.scope.lookup(name_, out)) raise(EG_NOVAR, "variable does not exist", name_);
        return out;
    }
    bool pure() const override { return false; }

private:
    std::string name_;
};

class IndexNode final : public Node {
public:
    IndexNode(NodePtr base, NodePtr index) : base_(std::move(base)), index_(std::move(index)) {}
    // Base and index are both evaluated before either type is checked. Subscripts are 1-based and
    // the index passes through toInt32: for a 3-element array, [1] reads element 0, while [0] or
    // [4] raise a bound error.
    Value eval(const Ctx& ctx) const override {
        Value base = base_->eval(ctx);
        Value index = index_->eval(ctx);
        if (!base.isArray() || !index.isNumber()) raise(EG_ARG, "argument error", "array access");
        int32_t i = toInt32(index.num());
        if (i < 1 || static_cast<size_t>(i) > base.len()) raise(EG_BOUND, "bound error", "array access");
        return (*base.arr())[static_cast<size_t>(i - 1)];
    }
    bool pure() const override { return false; }  // arrays are mutable references

private:
    NodePtr base_, index_;
};

class UnaryNode final : public Node {
public:
    UnaryNode(Op op, NodePtr a) : op_(op), a_(std::move(a)) {}
    // Unary plus still requires a number and returns it unchanged; .NOT. requires a logical.
    Value eval(const Ctx& ctx) const override {
        Value v = a_->eval(ctx);
        if (op_ == Op::Not) {
            if (!v.isLogical()) argError(opName(op_));
            return Value(!v.log());
        }
        if (!v.isNumber()) argError(opName(op_));
        return Value(op_ == Op::Neg ? -v.num() : v.num());
    }

private:
    Op op_;
    NodePtr a_;
};

class LogicNode final : public Node {
public:
    LogicNode(Op op, NodePtr a, NodePtr b) : op_(op), a_(std::move(a)), b_(std::move(b)) {}
    Value eval(const Ctx& ctx) const override {
        Value l = a_->eval(ctx);
        if (!l.isLogical()) argError(opName(op_));
        // Short-circuit, as xBase evaluates .AND. and .OR.
        if (op_ == Op::And ? !l.log() : l.log()) return l;
        // When the left operand decides the result, the right one is never evaluated or
        // type-checked, and the deciding operand itself is returned. So .F. .AND. 5 yields .F.,
        // while .T. .AND. 5 raises.
        Value r = b_->eval(ctx);
        if (!r.isLogical()) argError(opName(op_));
        return r;
    }

private:
    Op op_;
    NodePtr a_, b_;
};

class BinaryNode final : public Node {
public:
    BinaryNode(Op op, NodePtr a, NodePtr b) : op_(op), a_(std::move(a)), b_(std::move(b)) {}
    // Both operands are always evaluated, left first, before binary checks their types.
    Value eval(const Ctx& ctx) const override {
        Value l = a_->eval(ctx);
        Value r = b_->eval(ctx);
        return binary(op_, l, r);
    }
    // Text comparisons follow the exact mode in force when evaluated, so they are not folded.
    bool pure() const override {
        // ExactEq and Contains are not in the list, so "==" and "$" between constants still fold.
        return op_ != Op::Eq && op_ != Op::Ne && op_ != Op::Lt && op_ != Op::Le && op_ != Op::Gt && op_ != Op::Ge;
    }

private:
    Op op_;
    NodePtr a_, b_;
};

class BuiltinNode final : public Node {
public:
    BuiltinNode(const BuiltinDef* def, std::vector<NodePtr> args) : def_(def), args_(std::move(args)) {}
    Value eval(const Ctx& ctx) const override {
        // The parser's arity check keeps n at or below maxArgs, and the table keeps maxArgs at or
        // below kMaxArgs, so the fixed array is large enough.
        Value a[kMaxArgs];
        size_t n = args_.size();
        for (size_t i = 0; i < n; ++i) a[i] = args_[i]->eval(ctx);
        return def_->fn(a, n);
    }
    // Date texts follow the date layout in force when evaluated, and today changes at midnight.
    bool pure() const override { return def_->fn != fnCToD && def_->fn != fnDToC && def_->fn != fnDate; }

private:
    const BuiltinDef* def_;
    std::vector<NodePtr> args_;
};

class IifNode final : public Node {
public:
    IifNode(NodePtr c, NodePtr a, NodePtr b) : c_(std::move(c)), a_(std::move(a)), b_(std::move(b)) {}
    // Only the chosen branch is evaluated, so IIF(.T., 1, 1/0) returns 1 without a zero-divisor
    // error.
    Value eval(const Ctx& ctx) const override {
        Value c = c_->eval(ctx);
        if (!c.isLogical()) argError("IIF");
        return c.log() ? a_->eval(ctx) : b_->eval(ctx);
    }

private:
    NodePtr c_, a_, b_;
};

class RegisteredNode final : public Node {
public:
    RegisteredNode(std::string name, std::shared_ptr<const ExprFunction> fn, std::vector<NodePtr> args)
        : name_(std::move(name)), fn_(std::move(fn)), args_(std::move(args)) {}
    // Arguments are evaluated in order and copied into a vector for the registered function, whose
    // result passes through checkResult under the call's name.
    Value eval(const Ctx& ctx) const override {
        std::vector<Value> a;
        a.reserve(args_.size());
        for (const auto& n : args_) a.push_back(n->eval(ctx));
        return checkResult((*fn_)(a), name_);
    }
    bool pure() const override { return false; }

private:
    std::string name_;
    std::shared_ptr<const ExprFunction> fn_;
    std::vector<NodePtr> args_;
};

class ScopeCallNode final : public Node {
public:
    ScopeCallNode(std::string name, std::vector<NodePtr> args) : name_(std::move(name)), args_(std::move(args)) {}
    // Whether name_ exists is decided by the scope only at evaluation time; a false return raises
    // EG_NOFUNC.
    Value eval(const Ctx& ctx) const override {
        std::vector<Value> a;
        a.reserve(args_.size());
        for (const auto& n : args_) a.push_back(n->eval(ctx));
        Value out;
        if (!ctx.scope.callFunction(name_, a, out)) raise(EG_NOFUNC, "missing function", name_);
        return checkResult(std::move(out), name_);
    }
    bool pure() const override { return false; }

private:
    std::string name_;
    std::vector<NodePtr> args_;
};

}  // namespace rt::detail
