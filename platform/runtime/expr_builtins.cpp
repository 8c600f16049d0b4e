// Built-in functions: the filter builder's list and what index keys and rewritten filters
// use. Nothing here reaches files, the shell or the system.
#include <algorithm>
#include <string>

#include "platform/runtime/dates.h"
#include "platform/runtime/expr_internal.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/strings.h"

namespace rt::detail {

namespace {

// Missing trailing arguments read as one shared static NIL, so every builtin can ask for any index
// without checking n. An omitted optional argument therefore looks the same as one written empty,
// as in PADL(x, 5,).
const Value& arg(const Value* a, size_t n, size_t i) {
    static const Value nil;
    return i < n ? a[i] : nil;
}

// Raises an argument error naming op unless the argument is text; NIL and other types are refused
// alike.
const std::string& textArg(const Value* a, size_t n, size_t i, const char* op) {
    const Value& v = arg(a, n, i);
    if (!v.isString()) argError(op);
    return v.str();
}

double numArg(const Value* a, size_t n, size_t i, const char* op) {
    const Value& v = arg(a, n, i);
    if (!v.isNumber()) argError(op);
    return v.num();
}

// The number check comes first, so a non-number raises before any conversion to a count through
// toInt32.
int64_t countArg(const Value* a, size_t n, size_t i, const char* op) { return toInt32(numArg(a, n, i, op)); }

// Only NIL takes the default, and any other non-number still raises: ROUND(1.25) rounds to 0
// places while ROUND(1.25, "1") fails.
int64_t countArgOr(const Value* a, size_t n, size_t i, int64_t dflt, const char* op) {
    return arg(a, n, i).isNil() ? dflt : countArg(a, n, i, op);
}

Value fnAbs(const Value* a, size_t n) { return Abs(numArg(a, n, 0, "ABS")); }
Value fnAllTrim(const Value* a, size_t n) { return AllTrim(textArg(a, n, 0, "ALLTRIM")); }
Value fnLTrim(const Value* a, size_t n) { return LTrim(textArg(a, n, 0, "LTRIM")); }
Value fnRTrim(const Value* a, size_t n) { return Trim(textArg(a, n, 0, "RTRIM")); }
Value fnTrim(const Value* a, size_t n) { return Trim(textArg(a, n, 0, "TRIM")); }
Value fnAt(const Value* a, size_t n) { return Value(At(textArg(a, n, 0, "AT"), textArg(a, n, 1, "AT"))); }
Value fnEmpty(const Value* a, size_t n) { return Empty(arg(a, n, 0)); }
Value fnLeft(const Value* a, size_t n) { return Left(textArg(a, n, 0, "LEFT"), countArg(a, n, 1, "LEFT")); }
Value fnRight(const Value* a, size_t n) { return Right(textArg(a, n, 0, "RIGHT"), countArg(a, n, 1, "RIGHT")); }
// Accepts text and arrays alike; any other type, NIL included, raises.
Value fnLen(const Value* a, size_t n) {
    const Value& v = arg(a, n, 0);
    if (!v.isString() && !v.isArray()) argError("LEN");
    return Value(v.len());
}
Value fnLower(const Value* a, size_t n) { return Lower(textArg(a, n, 0, "LOWER")); }
Value fnUpper(const Value* a, size_t n) { return Upper(textArg(a, n, 0, "UPPER")); }
Value fnMax(const Value* a, size_t n) {
    // The type check and the discarded compareValues call make MAX and MIN raise an argument error
    // before Max runs. Mismatched types raise at the first check, and types with no order, such as
    // NIL or arrays, raise at the second.
    if (arg(a, n, 0).type() != arg(a, n, 1).type()) argError("MAX");
    compareValues(arg(a, n, 0), arg(a, n, 1), Op::Gt);  // orderable types only
    return Max(arg(a, n, 0), arg(a, n, 1));
}
Value fnMin(const Value* a, size_t n) {
    if (arg(a, n, 0).type() != arg(a, n, 1).type()) argError("MIN");
    compareValues(arg(a, n, 0), arg(a, n, 1), Op::Lt);
    return Min(arg(a, n, 0), arg(a, n, 1));
}
// Numbers, dates and logicals are turned into text by AsString. The width is checked against
// kMaxWidth before any padding is built. Only the first character of the fill text is used, and an
// empty fill text keeps the blank.
Value pad(const Value* a, size_t n, bool left, const char* op) {
    const Value& v = arg(a, n, 0);
    if (!v.isString() && !v.isNumber() && !v.isDate() && !v.isLogical()) argError(op);
    int64_t len = countArg(a, n, 1, op);
    checkWidth(len, op);
    char fill = ' ';
    if (!arg(a, n, 2).isNil()) {
        const std::string& f = textArg(a, n, 2, op);
        if (!f.empty()) fill = f[0];
    }
    std::string text = v.isString() ? v.str() : AsString(v);
    return left ? PadL(text, len, fill) : PadR(text, len, fill);
}
Value fnPadL(const Value* a, size_t n) { return pad(a, n, true, "PADL"); }
Value fnPadR(const Value* a, size_t n) { return pad(a, n, false, "PADR"); }
Value fnRound(const Value* a, size_t n) {
    return Round(numArg(a, n, 0, "ROUND"), static_cast<int>(countArgOr(a, n, 1, 0, "ROUND")));
}
Value fnSpace(const Value* a, size_t n) {
    int64_t len = countArg(a, n, 0, "SPACE");
    checkWidth(len, "SPACE");
    return Space(len);
}
// With no width, or a NIL width, STR uses Str's own default while STRZERO uses width 10 and no
// decimals. Decimals above 1000 are cut to 1000 before the narrowing casts.
Value strLike(const Value* a, size_t n, bool zero, const char* op) {
    double v = numArg(a, n, 0, op);
    if (n < 2 || arg(a, n, 1).isNil()) {
        if (!zero) return Str(v);
        return StrZero(v, 10, 0);
    }
    int64_t len = countArg(a, n, 1, op);
    int64_t dec = countArgOr(a, n, 2, 0, op);
    checkWidth(len, op);
    if (dec > 1000) dec = 1000;
    return zero ? StrZero(v, static_cast<int>(len), static_cast<int>(dec)) : Str(v, static_cast<int>(len), static_cast<int>(dec));
}
Value fnStr(const Value* a, size_t n) { return strLike(a, n, false, "STR"); }
Value fnStrZero(const Value* a, size_t n) { return strLike(a, n, true, "STRZERO"); }
Value fnSubStr(const Value* a, size_t n) {
    int64_t len = -1;  // the rest of the text
    // A given length below zero is raised to 0, so -1 can only come from an omitted or NIL length.
    if (!arg(a, n, 2).isNil()) len = std::max<int64_t>(countArg(a, n, 2, "SUBSTR"), 0);
    return SubStr(textArg(a, n, 0, "SUBSTR"), countArg(a, n, 1, "SUBSTR"), len);
}
Value fnVal(const Value* a, size_t n) { return Val(textArg(a, n, 0, "VAL")); }
Value fnStrTran(const Value* a, size_t n) {
    const std::string& text = textArg(a, n, 0, "STRTRAN");
    const std::string& search = textArg(a, n, 1, "STRTRAN");
    // An omitted or NIL replacement deletes each match.
    static const std::string none;
    const std::string& repl = arg(a, n, 2).isNil() ? none : textArg(a, n, 2, "STRTRAN");
    int64_t start = countArgOr(a, n, 3, 1, "STRTRAN");
    int64_t count = countArgOr(a, n, 4, -1, "STRTRAN");
    // Only a growing replacement can lengthen the text, so only then are the occurrences counted.
    // They are counted non-overlapping over the whole text regardless of start and count, and the
    // checked length assumes each one is replaced. For text "aXa", search "a" and replacement "bb"
    // that gives 2 hits and a checked length of 3 + 2 * 1 = 5.
    if (!search.empty() && repl.size() > search.size()) {
        size_t hits = 0;
        for (size_t p = text.find(search); p != std::string::npos; p = text.find(search, p + search.size())) ++hits;
        checkText(text.size() + hits * (repl.size() - search.size()), "STRTRAN");
    }
    return StrTran(text, search, repl, start, count);
}

}  // namespace

// fnCToD, fnDToC and fnDate stay outside the unnamed namespace because expr_internal.h declares
// them. BuiltinNode compares function pointers against them to keep calls that depend on the date
// layout or on today out of constant folding.
Value fnCToD(const Value* a, size_t n) { return CToD(textArg(a, n, 0, "CTOD")); }
Value fnDToC(const Value* a, size_t n) {
    const Value& v = arg(a, n, 0);
    if (!v.isDate()) argError("DTOC");
    return DToC(v.date());
}

namespace {

Value fnDToS(const Value* a, size_t n) {
    const Value& v = arg(a, n, 0);
    if (!v.isDate()) argError("DTOS");
    return DToS(v.date());
}
// The parts of a date; 0 for the empty date, as xBase gives them.
rt::Date dateArg(const Value* a, size_t n, const char* op) {
    const Value& v = arg(a, n, 0);
    if (!v.isDate()) argError(op);
    return v.date();
}

}  // namespace

Value fnDate(const Value*, size_t) { return Value(Today()); }

namespace {

Value fnYear(const Value* a, size_t n) { return Value(dateArg(a, n, "YEAR").year()); }
Value fnMonth(const Value* a, size_t n) { return Value(dateArg(a, n, "MONTH").month()); }
Value fnDay(const Value* a, size_t n) { return Value(dateArg(a, n, "DAY").day()); }
Value fnLogic2Bin(const Value* a, size_t n) {
    const Value& v = arg(a, n, 0);
    if (!v.isLogical()) argError("LOGIC2BIN");
    return Logic2Bin(v.log());
}

// Each entry gives the name, the fewest and most arguments the parser accepts at compile time, and
// the function. No maxArgs may exceed kMaxArgs, since BuiltinNode evaluates arguments into a fixed
// array of that size.
const BuiltinDef kBuiltins[] = {
    {"ABS", 1, 1, fnAbs},         {"ALLTRIM", 1, 1, fnAllTrim},     {"AT", 2, 2, fnAt},
    {"EMPTY", 1, 1, fnEmpty},     {"LEFT", 2, 2, fnLeft},           {"LEN", 1, 1, fnLen},
    {"LOWER", 1, 1, fnLower},     {"LTRIM", 1, 1, fnLTrim},         {"MAX", 2, 2, fnMax},
    {"MIN", 2, 2, fnMin},         {"PADL", 2, 3, fnPadL},           {"PADR", 2, 3, fnPadR},
    {"RIGHT", 2, 2, fnRight},     {"ROUND", 1, 2, fnRound},         {"RTRIM", 1, 1, fnRTrim},
    {"SPACE", 1, 1, fnSpace},     {"STR", 1, 3, fnStr},             {"SUBSTR", 2, 3, fnSubStr},
    {"UPPER", 1, 1, fnUpper},     {"VAL", 1, 1, fnVal},             {"STRTRAN", 2, 5, fnStrTran},
    {"CTOD", 1, 1, fnCToD},       {"DTOC", 1, 1, fnDToC},           {"DTOS", 1, 1, fnDToS},
    {"STRZERO", 1, 3, fnStrZero}, {"LOGIC2BIN", 1, 1, fnLogic2Bin}, {"TRIM", 1, 1, fnTrim},
    {"YEAR", 1, 1, fnYear},       {"MONTH", 1, 1, fnMonth},         {"DAY", 1, 1, fnDay},
    {"DATE", 0, 0, fnDate},
};

}  // namespace

// A linear search with an exact, case-sensitive match, so the caller must pass the upper-cased
// name. It returns null for names not in the table, and the parser then resolves such names as
// scope calls.
const BuiltinDef* findBuiltin(const std::string& upperName) {
    for (const auto& b : kBuiltins)
        if (upperName == b.name) return &b;
    return nullptr;
}

}  // namespace rt::detail
