#pragma once
// What the expression language's own files (expr.cpp, expr_operators.cpp, expr_builtins.cpp,
// expr_parser.cpp) share; not for callers, who have expr.h.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/runtime/expr.h"

namespace rt::detail {

// Limits that keep any input text from exhausting the stack or the memory.
constexpr int kMaxNesting = 200;        // parentheses, calls, subscripts, prefix operators
constexpr int kMaxTreeDepth = 2000;     // depth of the compiled tree (long operator chains)
constexpr size_t kMaxText = 64u << 20;  // longest text an expression may build
// The widest text a width argument (Str, StrZero, Space, PadL, PadR) may ask for: no field is
// wider than a record, so a wider text can only come from a mistyped number, and building it
// would cost the time and memory of its size at every record.
constexpr int64_t kMaxWidth = 65535;

std::string upper(std::string_view s);

// expr.cpp
std::shared_ptr<const ExprFunction> findRegistered(const std::string& upperName);
Value checkResult(Value v, const std::string& name);

// expr_operators.cpp
[[noreturn]] void argError(const char* op);
void checkText(size_t size, const char* op);
void checkWidth(int64_t width, const char* op);

enum class Op { Neg, Plus, Not, Add, Sub, Mul, Div, Mod, Pow, Eq, ExactEq, Ne, Lt, Le, Gt, Ge, Contains, And, Or };

const char* opName(Op op);
int compareValues(const Value& l, const Value& r, Op op);
Value binary(Op op, const Value& l, const Value& r);

// expr_builtins.cpp
constexpr size_t kMaxArgs = 5;
using Builtin = Value (*)(const Value* a, size_t n);

struct BuiltinDef {
    const char* name;
    size_t minArgs, maxArgs;
    Builtin fn;
};

Value fnCToD(const Value* a, size_t n);
Value fnDToC(const Value* a, size_t n);
Value fnDate(const Value*, size_t);
const BuiltinDef* findBuiltin(const std::string& upperName);

// expr_parser.cpp
bool isIdentStart(char c);
std::shared_ptr<Expression> compileOrError(const std::string& text, Error& error);

}  // namespace rt::detail
