// Compiling an expression: the lexer, and the parser that builds the tree, folds its constant
// parts and keeps any input text from exhausting the stack or the memory.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/dates.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/expr_internal.h"
#include "platform/runtime/expr_nodes.h"

namespace rt::detail {

// Accepts ASCII letters and underscore only; digits may follow in an identifier but never start
// one.
bool isIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

namespace {

enum class Tok { End, Number, String, Date, Logical, Nil, Ident, Op, LParen, RParen, LBracket, RBracket, Comma };

struct Token {
    Tok kind = Tok::End;
    std::string text;  // identifier (upper case), operator, string contents
    double number = 0;
    // Holds a date literal; it stays default-constructed for the all-zero literal 0.0.0.
    Date date;
    bool logical = false;
    // One-based offset of the token's first character, used in error messages.
    size_t pos = 0;
};

// Thrown only while compiling and turned into an Error by compileOrError. genCode becomes
// EG_COMPLEXITY for the nesting and depth limits.
struct SyntaxError {
    std::string message;
    int genCode = EG_SYNTAX;
    // The function whose call is wrong ("compile" for every other fault of the text).
    std::string operation = "compile";
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

class Lexer {
public:
    explicit Lexer(std::string_view text) : s_(text) {}

    // Whitespace between tokens is space, tab, CR or LF.
    Token next() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n')) ++i_;
        Token t;
        // Positions are one-based, so an error at the first character reports position 1, and the
        // End token reports one past the last character.
        t.pos = i_ + 1;
        if (i_ >= s_.size()) return t;
        char c = s_[i_];
        if (c == '\'' || c == '"') {
            // A string ends at the next quote of the same kind, with no escapes. So 'say "hi"'
            // holds the double quotes, but a quote of its own kind cannot appear inside.
            size_t end = s_.find(c, i_ + 1);
            if (end == std::string_view::npos) fail("unterminated string", t.pos);
            t.kind = Tok::String;
            t.text = std::string(s_.substr(i_ + 1, end - i_ - 1));
            i_ = end + 1;
            return t;
        }
        // A dot followed by a digit starts a number such as .5; any other dot starts a dotted word
        // such as .AND. or .T..
        if (isDigit(c) || (c == '.' && i_ + 1 < s_.size() && isDigit(s_[i_ + 1]))) return number(t);
        if (c == '.') return dotWord(t);
        if (isIdentStart(c)) {
            size_t b = i_;
            while (i_ < s_.size() && (isIdentStart(s_[i_]) || isDigit(s_[i_]))) ++i_;
            t.text = upper(s_.substr(b, i_ - b));
            // TRUE, FALSE and NIL are keywords in any case. Every other identifier comes back
            // upper-cased, so names and function names compare case-insensitively.
            if (t.text == "TRUE" || t.text == "FALSE") {
                t.kind = Tok::Logical;
                t.logical = t.text == "TRUE";
            } else if (t.text == "NIL") {
                t.kind = Tok::Nil;
            } else {
                t.kind = Tok::Ident;
            }
            return t;
        }
        ++i_;
        switch (c) {
            case '(': t.kind = Tok::LParen; return t;
            case ')': t.kind = Tok::RParen; return t;
            case '[': t.kind = Tok::LBracket; return t;
            case ']': t.kind = Tok::RBracket; return t;
            case ',': t.kind = Tok::Comma; return t;
        }
        // Two-character operators are tried before single ones so that "<=" is not split into "<"
        // and "=". "<>" is later read as not-equal, like "!=" and "#".
        static const char* const two[] = {"==", "!=", "<>", "<=", ">=", "**"};
        for (const char* op : two) {
            if (c == op[0] && i_ < s_.size() && s_[i_] == op[1]) {
                ++i_;
                t.kind = Tok::Op;
                t.text = op;
                return t;
            }
        }
        if (std::strchr("=#<>$+-*/%^!", c)) {
            t.kind = Tok::Op;
            t.text = std::string(1, c);
            return t;
        }
        // Any character not handled above raises, giving the character and its position.
        fail(std::string("unexpected character '") + c + "'", t.pos);
    }

    [[noreturn]] static void fail(const std::string& what, size_t pos) {
        throw SyntaxError{what + " at position " + std::to_string(pos)};
    }

private:
    // Advances i past a run of digits and returns how many it took.
    size_t digitsFrom(size_t& i) const {
        size_t b = i;
        while (i < s_.size() && isDigit(s_[i])) ++i;
        return i - b;
    }

    Token number(Token& t) {
        size_t b = i_;
        size_t intDigits = digitsFrom(i_);
        // A date literal: yyyy.mm.dd
        if (intDigits > 0 && i_ < s_.size() && s_[i_] == '.') {
            size_t j = i_ + 1;
            size_t m = digitsFrom(j);
            if (m > 0 && m <= 2 && j < s_.size() && s_[j] == '.' && j + 1 < s_.size() && isDigit(s_[j + 1])) {
                size_t k = j + 1;
                size_t d = digitsFrom(k);
                // A date needs at most four year digits, one or two month digits and one or two
                // day digits, and must not run on into a letter, underscore or dot. 2024.1.5 is a
                // date, while 1.5 stays a number because it has no second dot.
                if (intDigits <= 4 && d <= 2 && !(k < s_.size() && (isIdentStart(s_[k]) || s_[k] == '.'))) {
                    int y = std::stoi(std::string(s_.substr(b, intDigits)));
                    int mo = std::stoi(std::string(s_.substr(i_ + 1, m)));
                    int dd = std::stoi(std::string(s_.substr(j + 1, d)));
                    t.kind = Tok::Date;
                    // The all-zero 0.0.0 is the empty-date literal and skips validation. Any other
                    // date for which fromYMD returns the empty date raises.
                    if (!(y == 0 && mo == 0 && dd == 0)) {
                        t.date = Date::fromYMD(y, mo, dd);
                        if (t.date.empty()) fail("invalid date", t.pos);
                    }
                    i_ = k;
                    return t;
                }
            }
        }
        // The fraction is taken only when a digit follows the dot, so in "1.AND.x" the number is 1
        // and the dot begins .AND..
        if (i_ < s_.size() && s_[i_] == '.' && i_ + 1 < s_.size() && isDigit(s_[i_ + 1])) {
            ++i_;
            digitsFrom(i_);
        }
        t.kind = Tok::Number;
        std::string text(s_.substr(b, i_ - b));
        // A leading dot gets a 0 in front, so ".5" is read as 0.5.
        if (text[0] == '.') text.insert(0, "0");
        t.number = std::strtod(text.c_str(), nullptr);
        return t;
    }

    Token dotWord(Token& t) {
        size_t b = i_ + 1;
        size_t e = b;
        while (e < s_.size() && isIdentStart(s_[e])) ++e;
        // A dotted word needs at least one letter and a closing dot; ".." or a missing closing dot
        // raises.
        if (e >= s_.size() || s_[e] != '.' || e == b) fail("unexpected '.'", t.pos);
        std::string w = upper(s_.substr(b, e - b));
        i_ = e + 1;
        // Case does not matter: .t. and .Y. are true, .f. and .N. are false.
        if (w == "T" || w == "Y" || w == "F" || w == "N") {
            t.kind = Tok::Logical;
            t.logical = w == "T" || w == "Y";
        } else if (w == "AND" || w == "OR" || w == "NOT") {
            t.kind = Tok::Op;
            t.text = "." + w + ".";
        } else {
            fail("unknown operator ." + w + ".", t.pos);
        }
        return t;
    }

    std::string_view s_;
    size_t i_ = 0;
};

class Parser {
public:
    // The first token is read at construction, so tok_ is always the current token, not yet
    // consumed.
    Parser(std::string_view text, std::vector<std::string>& names) : lex_(text), names_(names) { advance(); }

    NodePtr parse() {
        NodePtr n = parseOr();
        // Leftover input after a complete expression raises; "1 2" fails with "unexpected value at
        // position 3".
        if (tok_.kind != Tok::End) fail("unexpected " + describe(tok_));
        return n;
    }

private:
    struct Nest {
        // Counts one level for each parseOr call (the top level, parentheses, call arguments and
        // subscripts) and for each prefix operator. The destructor gives the level back as the
        // recursion unwinds.
        explicit Nest(Parser& p) : p_(p) {
            if (++p_.nesting_ > kMaxNesting) throw SyntaxError{"expression nested too deeply", EG_COMPLEXITY};
        }
        ~Nest() { --p_.nesting_; }
        Parser& p_;
    };

    static std::string describe(const Token& t) {
        switch (t.kind) {
            case Tok::End: return "end of expression";
            case Tok::Op:
            case Tok::Ident: return "'" + t.text + "'";
            case Tok::LParen: return "'('";
            case Tok::RParen: return "')'";
            case Tok::LBracket: return "'['";
            case Tok::RBracket: return "']'";
            case Tok::Comma: return "','";
            default: return "value";
        }
    }

    // Reports the position of the current token, the one that could not be accepted.
    [[noreturn]] void fail(const std::string& what) { Lexer::fail(what, tok_.pos); }
    // A call with the wrong number of arguments: the fault names the function.
    [[noreturn]] void failCall(const std::string& what, const std::string& function) {
        throw SyntaxError{what + " at position " + std::to_string(tok_.pos), EG_SYNTAX, function};
    }

    void advance() { tok_ = lex_.next(); }
    bool isOp(const char* op) const { return tok_.kind == Tok::Op && tok_.text == op; }
    void expect(Tok kind, const char* what) {
        if (tok_.kind != kind) fail(std::string("expected ") + what + " instead of " + describe(tok_));
        advance();
    }

    template <class T, class... A>
    NodePtr make(A&&... args) {
        auto n = std::make_unique<T>(std::forward<A>(args)...);
        return n;
    }

    // Gives the node its depth, and folds it to a constant when it and its children are pure
    // constants and evaluating it succeeds (a failure is left for evaluation time).
    NodePtr finish(NodePtr n, std::initializer_list<const Node*> children, bool foldable) {
        return finish(std::move(n), std::span<const Node* const>(children.begin(), children.size()), foldable);
    }
    NodePtr finish(NodePtr n, std::span<const Node* const> children, bool foldable) {
        // Depth is one more than the deepest child, so a chain such as a+b+c+... grows one level
        // per operator. kMaxTreeDepth bounds such a chain even though the loops that build it add
        // no nesting.
        int depth = 0;
        bool allConst = foldable;
        for (const Node* c : children) {
            depth = std::max(depth, c->depth);
            // Only direct ConstNode children count. A child that was itself folded has already
            // become one, so folding works bottom-up: (1+2)*3 becomes 9.
            if (!dynamic_cast<const ConstNode*>(c)) allConst = false;
        }
        n->depth = depth + 1;
        if (n->depth > kMaxTreeDepth) throw SyntaxError{"expression too complex", EG_COMPLEXITY};
        if (allConst && n->pure()) {
            // Evaluated against an empty scope, which is enough because pure nodes never read a
            // name. A RuntimeError drops the fold, so "1/0" stays a division node and raises each
            // time it is evaluated.
            static const EmptyScope none;
            try {
                Value v = n->eval(Ctx{none});
                return std::make_unique<ConstNode>(std::move(v));
            } catch (const RuntimeError&) {
            }
        }
        return n;
    }

    NodePtr binaryNode(Op op, NodePtr a, NodePtr b) {
        // The raw child pointers are taken before the unique_ptrs move into the new node, which
        // owns them from then on.
        const Node *pa = a.get(), *pb = b.get();
        NodePtr n;
        if (op == Op::And || op == Op::Or) n = std::make_unique<LogicNode>(op, std::move(a), std::move(b));
        else n = std::make_unique<BinaryNode>(op, std::move(a), std::move(b));
        return finish(std::move(n), {pa, pb}, true);
    }

    // Precedence runs from .OR. through .AND., .NOT., comparisons, + and -, then *, / and %,
    // powers, unary signs, subscripts and primaries. Each binary level loops, so its operators
    // group to the left.
    NodePtr parseOr() {
        Nest nest(*this);
        NodePtr l = parseAnd();
        while (isOp(".OR.")) {
            advance();
            l = binaryNode(Op::Or, std::move(l), parseAnd());
        }
        return l;
    }

    NodePtr parseAnd() {
        NodePtr l = parseNot();
        while (isOp(".AND.")) {
            advance();
            l = binaryNode(Op::And, std::move(l), parseNot());
        }
        return l;
    }

    // A lone "!" is .NOT.; "!=" has already been lexed as one token.
    NodePtr parseNot() {
        if (isOp(".NOT.") || isOp("!")) {
            Nest nest(*this);
            advance();
            NodePtr a = parseNot();
            const Node* pa = a.get();
            return finish(std::make_unique<UnaryNode>(Op::Not, std::move(a)), {pa}, true);
        }
        return parseRel();
    }

    NodePtr parseRel() {
        NodePtr l = parseAdd();
        // Comparisons chain to the left, so a = b = c compares the result of a = b with c. The
        // loop stops at the first operator that isn't relational and leaves it to the caller.
        while (tok_.kind == Tok::Op) {
            Op op;
            const std::string& t = tok_.text;
            if (t == "=") op = Op::Eq;
            else if (t == "==") op = Op::ExactEq;
            else if (t == "!=" || t == "<>" || t == "#") op = Op::Ne;
            else if (t == "<") op = Op::Lt;
            else if (t == "<=") op = Op::Le;
            else if (t == ">") op = Op::Gt;
            else if (t == ">=") op = Op::Ge;
            else if (t == "$") op = Op::Contains;
            else break;
            advance();
            l = binaryNode(op, std::move(l), parseAdd());
        }
        return l;
    }

    NodePtr parseAdd() {
        NodePtr l = parseMul();
        while (isOp("+") || isOp("-")) {
            Op op = isOp("+") ? Op::Add : Op::Sub;
            advance();
            l = binaryNode(op, std::move(l), parseMul());
        }
        return l;
    }

    NodePtr parseMul() {
        NodePtr l = parsePow();
        while (isOp("*") || isOp("/") || isOp("%")) {
            Op op = isOp("*") ? Op::Mul : isOp("/") ? Op::Div : Op::Mod;
            advance();
            l = binaryNode(op, std::move(l), parsePow());
        }
        return l;
    }

    // Powers also group to the left and sit above the unary signs, so 2 ** 3 ** 2 is 64 and -2 **
    // 2 is 4.
    NodePtr parsePow() {
        NodePtr l = parseUnary();
        while (isOp("**") || isOp("^")) {
            advance();
            l = binaryNode(Op::Pow, std::move(l), parseUnary());
        }
        return l;
    }

    NodePtr parseUnary() {
        if (isOp("-") || isOp("+")) {
            Nest nest(*this);
            Op op = isOp("-") ? Op::Neg : Op::Plus;
            advance();
            NodePtr a = parseUnary();
            const Node* pa = a.get();
            return finish(std::make_unique<UnaryNode>(op, std::move(a)), {pa}, true);
        }
        return parsePostfix();
    }

    NodePtr parsePostfix() {
        NodePtr n = parsePrimary();
        // a[1, 2] builds the same nested nodes as a[1][2]; subscripts are never folded.
        while (tok_.kind == Tok::LBracket) {
            advance();
            while (true) {
                NodePtr idx = parseOr();
                const Node *pb = n.get(), *pi = idx.get();
                n = finish(std::make_unique<IndexNode>(std::move(n), std::move(idx)), {pb, pi}, false);
                if (tok_.kind != Tok::Comma) break;
                advance();
            }
            expect(Tok::RBracket, "']'");
        }
        return n;
    }

    NodePtr parsePrimary() {
        Token t = tok_;
        switch (t.kind) {
            case Tok::Number: advance(); return std::make_unique<ConstNode>(Value(t.number));
            case Tok::String: advance(); return std::make_unique<ConstNode>(Value(std::move(t.text)));
            case Tok::Date: advance(); return std::make_unique<ConstNode>(Value(t.date));
            case Tok::Logical: advance(); return std::make_unique<ConstNode>(Value(t.logical));
            case Tok::Nil: advance(); return std::make_unique<ConstNode>(Value());
            case Tok::LParen: {
                advance();
                // Parentheses make no node of their own; the nesting they add is counted by
                // parseOr.
                NodePtr n = parseOr();
                expect(Tok::RParen, "')'");
                return n;
            }
            case Tok::Ident: {
                advance();
                // An identifier directly followed by "(" is a call. Otherwise it is a name,
                // recorded once in order of first use for names().
                if (tok_.kind == Tok::LParen) return parseCall(t.text);
                if (std::find(names_.begin(), names_.end(), t.text) == names_.end()) names_.push_back(t.text);
                return std::make_unique<NameNode>(t.text);
            }
            default: fail("unexpected " + describe(t));
        }
    }

    NodePtr parseCall(const std::string& name) {
        advance();  // (
        std::vector<NodePtr> args;
        // An empty argument list gives zero arguments, while f(,) gives two NILs: the first comma
        // pushes one, and the closing parenthesis after the second comma pushes another.
        if (tok_.kind != Tok::RParen) {
            while (true) {
                // An empty argument ("f(a,,b)") is NIL, as xBase passes it.
                if (tok_.kind == Tok::Comma || tok_.kind == Tok::RParen) args.push_back(std::make_unique<ConstNode>(Value()));
                else args.push_back(parseOr());
                if (tok_.kind != Tok::Comma) break;
                advance();
            }
        }
        expect(Tok::RParen, "')'");
        std::vector<const Node*> children;
        for (const auto& a : args) children.push_back(a.get());
        auto finishCall = [&](NodePtr n, bool foldable) {
            return finish(std::move(n), std::span<const Node* const>(children), foldable);
        };

        // A registered function takes precedence even over IIF and the built-ins, then comes IIF,
        // then the table. Any other name becomes a scope call checked only at evaluation, and only
        // built-ins may fold.
        if (auto fn = findRegistered(name)) return finishCall(std::make_unique<RegisteredNode>(name, fn, std::move(args)), false);
        if (name == "IIF") {
            if (args.size() != 3) failCall("IIF needs three arguments", name);
            return finishCall(std::make_unique<IifNode>(std::move(args[0]), std::move(args[1]), std::move(args[2])), false);
        }
        if (const BuiltinDef* b = findBuiltin(name)) {
            // Arity is checked against the table at compile time. Trailing empty arguments count,
            // so LEFT("A",) passes here and raises only when evaluated.
            if (args.size() > b->maxArgs) failCall("too many arguments for " + name, name);
            if (args.size() < b->minArgs) failCall("too few arguments for " + name, name);
            return finishCall(std::make_unique<BuiltinNode>(b, std::move(args)), true);
        }
        return finishCall(std::make_unique<ScopeCallNode>(name, std::move(args)), false);
    }

    Lexer lex_;
    Token tok_;
    std::vector<std::string>& names_;
    int nesting_ = 0;
};

class CompiledExpression final : public Expression {
public:
    CompiledExpression(NodePtr root, std::vector<std::string> names) : root_(std::move(root)), names_(std::move(names)) {}

    // Every failure during evaluation comes back as an error Value rather than an exception.
    // Runtime errors are returned as raised, running out of memory becomes EG_STROVERFLOW, and any
    // other std::exception becomes EG_ARG.
    Value eval(const NameScope& scope) const override {
        try {
            return root_->eval(Ctx{scope});
        } catch (const RuntimeError& e) {
            return Value(e.error);
        } catch (const std::bad_alloc&) {
            return Value(makeError(EG_STROVERFLOW, "out of memory", "evaluate"));
        } catch (const std::exception& e) {
            return Value(makeError(EG_ARG, e.what(), "evaluate"));
        }
    }

    // Returns a copy of the names in order of first use.
    std::vector<std::string> names() const override { return names_; }

private:
    NodePtr root_;
    std::vector<std::string> names_;
};

}  // namespace

// Returns null and fills error on failure, and leaves error untouched on success. Running out of
// memory while compiling is reported as EG_COMPLEXITY.
std::shared_ptr<Expression> compileOrError(const std::string& text, Error& error) {
    try {
        std::vector<std::string> names;
        Parser parser(text, names);
        NodePtr root = parser.parse();
        return std::make_shared<CompiledExpression>(std::move(root), std::move(names));
    } catch (const SyntaxError& e) {
        error = makeError(e.genCode, e.message, e.operation);
    } catch (const std::bad_alloc&) {
        error = makeError(EG_COMPLEXITY, "expression too large", "compile");
    } catch (const std::exception& e) {
        error = makeError(EG_SYNTAX, e.what(), "compile");
    }
    return nullptr;
}

}  // namespace rt::detail
