/*
 * Keeps one process-wide, mutex-guarded registry of the functions the program adds, with a
 * generation counter that every register or remove raises. Evaluate reads that generation, empties
 * its small most-recent-first cache of compiled texts when the generation has moved, then reuses
 * or compiles the text and evaluates the tree against the scope. ErrorBlock turns error values and
 * thrown errors into one call of a handler, explainError sorts an error into a fault kind, and
 * VariableScope keeps upper-cased names behind an optional parent scope.
 */
#include "platform/runtime/expr.h"

#include <exception>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/runtime/errors.h"
#include "platform/runtime/expr_internal.h"

namespace rt {

namespace {

// ---------------------------------------------------------------------------------------
// Registry of the functions the program adds.

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<const ExprFunction>> functions;
    // Compared by Evaluate against the cache's own generation, so trees that hold functions found
    // under an older registry are dropped.
    uint64_t generation = 0;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

namespace detail {

// Only ASCII a–z are raised; every other byte, UTF-8 included, stays as it is: "abs" becomes
// "ABS".
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

// The name must already be upper case; null when nothing is registered under it.
std::shared_ptr<const ExprFunction> findRegistered(const std::string& upperName) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.functions.find(upperName);
    return it == r.functions.end() ? nullptr : it->second;
}

// An error value is thrown as a RuntimeError, tagged with `name` only when it carries no operation
// of its own; any other value passes through.
Value checkResult(Value v, const std::string& name) {
    if (v.isError()) {
        Error e = v.err();
        if (e.operation.empty()) e.operation = name;
        throw RuntimeError{std::move(e)};
    }
    return v;
}

}  // namespace detail

namespace {

// Evaluate compiles at each call; a small cache of recent texts keeps a filter that is
// evaluated per record from being parsed per record. Registering or removing a function
// empties it, since compiled trees hold the functions they found.
struct CompileCache {
    std::mutex mutex;
    uint64_t generation = 0;
    std::list<std::pair<std::string, std::shared_ptr<Expression>>> entries;  // most recent first
};

CompileCache& compileCache() {
    static CompileCache c;
    return c;
}

// The 17th distinct text drops the least recently used one.
constexpr size_t kCacheSize = 16;

}  // namespace

using namespace detail;

void registerExprFunction(const std::string& name, ExprFunction fn) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.functions[upper(name)] = std::make_shared<const ExprFunction>(std::move(fn));
    ++r.generation;
}

void unregisterExprFunction(const std::string& name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Erasing a name that is not there still raises the generation, which empties the compile
    // cache.
    r.functions.erase(upper(name));
    ++r.generation;
}

std::shared_ptr<Expression> Expression::compile(const std::string& text, std::string* error) {
    Error e;
    auto expr = compileOrError(text, e);
    // `error` is written only on failure and only when given.
    if (!expr && error) *error = e.description;
    return expr;
}

Value Evaluate(const std::string& text, const NameScope& scope) {
    uint64_t generation;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        generation = r.generation;
    }
    std::shared_ptr<Expression> expr;
    auto& cache = compileCache();
    {
        std::lock_guard lock(cache.mutex);
        if (cache.generation != generation) {
            cache.entries.clear();
            cache.generation = generation;
        }
        for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it) {
            if (it->first == text) {
                expr = it->second;
                // Moves the hit to the front without copying, keeping the list most recent first.
                cache.entries.splice(cache.entries.begin(), cache.entries, it);
                break;
            }
        }
    }
    if (!expr) {
        Error e;
        expr = compileOrError(text, e);
        // A text that fails to compile is not cached, so it is compiled again at each call.
        if (!expr) return Value(e);
        std::lock_guard lock(cache.mutex);
        // Stored only if no other call has moved the cache to a newer generation since this one
        // read it.
        if (cache.generation == generation) {
            cache.entries.emplace_front(text, expr);
            if (cache.entries.size() > kCacheSize) cache.entries.pop_back();
        }
    }
    return expr->eval(scope);
}

// The catches go from most to least specific: bad_alloc derives from std::exception and would
// otherwise be reported as an argument error.
Value ErrorBlock(const std::function<Value(const Error&)>& handler, const std::function<Value()>& body) {
    try {
        Value v = body();
        if (v.isError()) return handler(v.err());
        return v;
    } catch (const RuntimeError& e) {
        return handler(e.error);
    } catch (const std::bad_alloc&) {
        return handler(makeError(EG_STROVERFLOW, "out of memory", ""));
    } catch (const std::exception& e) {
        return handler(makeError(EG_ARG, e.what(), ""));
    }
}

ExprFault explainError(const Error& e) {
    const std::string& op = e.operation;
    // True when the operation names a function or operator rather than the compile or evaluate
    // stage.
    const bool named = !op.empty() && op != "compile" && op != "evaluate";
    switch (e.genCode) {
        case EG_NOVAR: return {ExprFault::Kind::UnknownName, op};
        case EG_NOFUNC: return {ExprFault::Kind::UnknownFunction, op};
        case EG_SYNTAX:
            if (named) return {ExprFault::Kind::Arguments, op};
            return {ExprFault::Kind::Syntax, e.description};
        case EG_ARG:
            // An argument error without such a name falls through to Other.
            if (!named) break;
            // Operators are spelled with signs or dotted words, functions with letters.
            if (isIdentStart(op[0])) return {ExprFault::Kind::Arguments, op};
            return {ExprFault::Kind::Operands, op};
        default: break;
    }
    return {ExprFault::Kind::Other, e.description};
}

// ---------------------------------------------------------------------------------------

void VariableScope::set(const std::string& name, Value value) {
    std::string key = upper(name);
    // A linear search: an existing name keeps its place and takes the new value, a new one goes
    // last.
    for (auto& [k, v] : vars_) {
        if (k == key) {
            v = std::move(value);
            return;
        }
    }
    vars_.emplace_back(std::move(key), std::move(value));
}

// Only this scope's own entry goes; a parent's variable of that name stays visible.
void VariableScope::remove(const std::string& name) {
    std::string key = upper(name);
    for (auto it = vars_.begin(); it != vars_.end(); ++it) {
        if (it->first == key) {
            vars_.erase(it);
            return;
        }
    }
}

bool VariableScope::lookup(const std::string& upperName, Value& out) const {
    // The parent is asked first, so its variable hides a local one of the same name; `upperName`
    // must already be upper case.
    if (parent_ && parent_->lookup(upperName, out)) return true;
    for (const auto& [k, v] : vars_) {
        if (k == upperName) {
            out = v;
            return true;
        }
    }
    return false;
}

// This scope adds no functions of its own: false without a parent.
bool VariableScope::callFunction(const std::string& upperName, const std::vector<Value>& args, Value& out) const {
    return parent_ && parent_->callFunction(upperName, args, out);
}

}  // namespace rt
