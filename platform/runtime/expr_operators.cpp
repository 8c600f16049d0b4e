// The operators of the expression language: what + - * / % ** and the comparisons do with each
// type of value, and the checks that raise the runtime errors of evaluation.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/runtime/dates.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/expr_internal.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"

namespace rt::detail {

// Never returns, and every type mismatch in this file ends here. That is why each case of binary
// can end in argError without a break or a fall into the next case.
[[noreturn]] void argError(const char* op) { raise(EG_ARG, "argument error", op); }

// Callers pass the length a result will have before building it, so an oversized text is refused
// before any allocation.
void checkText(size_t size, const char* op) {
    if (size > kMaxText) raise(EG_STROVERFLOW, "string too long", op);
}

// Only the upper bound is checked.
void checkWidth(int64_t width, const char* op) {
    if (width > kMaxWidth) raise(EG_STROVERFLOW, "width beyond 65535", op);
}

namespace {

// Turns infinities and NaN into a numeric overflow error, as with 1e308 * 10 or (-8) ** 0.5.
double checkNumber(double v, const char* op) {
    if (!std::isfinite(v)) raise(EG_NUMERR, "numeric overflow", op);
    return v;
}

// An empty date absorbs any offset and stays empty. Otherwise the day count passes through toInt32
// and is added to the Julian day number, and a result outside the range raises.
Date dateAdd(Date d, double days, const char* op) {
    if (d.empty()) return d;
    double j = static_cast<double>(d.julian()) + static_cast<double>(toInt32(days));
    Date out = Date::fromJulian(static_cast<int64_t>(j));
    if (j < 1721426 || j > 5373484) raise(EG_ARG, "date out of range", op);  // 0001-01-01 .. 9999-12-31
    return out;
}

}  // namespace

// Supplies the operation name that argument errors report. "-" serves both negation and
// subtraction, and "+" both unary plus and addition.
const char* opName(Op op) {
    switch (op) {
        case Op::Neg: return "-";
        case Op::Plus: return "+";
        case Op::Not: return ".NOT.";
        case Op::Add: return "+";
        case Op::Sub: return "-";
        case Op::Mul: return "*";
        case Op::Div: return "/";
        case Op::Mod: return "%";
        case Op::Pow: return "**";
        case Op::Eq: return "=";
        case Op::ExactEq: return "==";
        case Op::Ne: return "!=";
        case Op::Lt: return "<";
        case Op::Le: return "<=";
        case Op::Gt: return ">";
        case Op::Ge: return ">=";
        case Op::Contains: return "$";
        case Op::And: return ".AND.";
        case Op::Or: return ".OR.";
    }
    return "?";
}

namespace {

// Ordering of texts as xBase has it: with exact mode off a text that begins with the right
// text compares equal to it, consistent with "=".
int compareText(std::string_view l, std::string_view r) {
    // In exact mode, trailing blanks on both sides are ignored and the rest is compared in full,
    // so "AB " equals "AB" but "AB" is below "ABC".
    if (IsExact()) {
        size_t le = l.find_last_not_of(' '), re = r.find_last_not_of(' ');
        l = le == std::string_view::npos ? std::string_view() : l.substr(0, le + 1);
        r = re == std::string_view::npos ? std::string_view() : r.substr(0, re + 1);
        int c = l.compare(r);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Otherwise only the common prefix is compared, and a tie gives 0 when the right text is no
    // longer than the left. "ABC" against "AB" gives 0, yet "AB" against "ABC" gives -1, so the
    // order is not symmetric.
    size_t n = std::min(l.size(), r.size());
    int c = n ? std::memcmp(l.data(), r.data(), n) : 0;
    if (c != 0) return c < 0 ? -1 : 1;
    return r.size() <= l.size() ? 0 : -1;
}

}  // namespace

// -1, 0, 1 for two values of one orderable type; an argument error otherwise.
int compareValues(const Value& l, const Value& r, Op op) {
    if (l.type() != r.type()) argError(opName(op));
    switch (l.type()) {
        case Value::Type::Number: return l.num() < r.num() ? -1 : (l.num() > r.num() ? 1 : 0);
        case Value::Type::Date: return l.date() < r.date() ? -1 : (l.date() > r.date() ? 1 : 0);
        case Value::Type::String: return compareText(l.str(), r.str());
        // .F. orders below .T., since false minus true gives -1.
        case Value::Type::Logical: return static_cast<int>(l.log()) - static_cast<int>(r.log());
        // NIL, arrays, objects and blocks have no order and raise.
        default: argError(opName(op));
    }
}

namespace {

bool equalValues(const Value& l, const Value& r, Op op) {
    // NIL equals only NIL and never raises, so NIL = 5 is .F. even though other mismatched types
    // raise.
    if (l.isNil() || r.isNil()) return l.isNil() && r.isNil();
    if (l.type() != r.type()) argError(opName(op));
    // "=" and "!=" compare texts with EqualText, while "==" on texts falls to same. Every other
    // type uses same under each of the three operators.
    if (op != Op::ExactEq && l.isString()) return EqualText(l.str(), r.str());
    switch (l.type()) {
        case Value::Type::Number:
        case Value::Type::String:
        case Value::Type::Logical:
        case Value::Type::Date:
        case Value::Type::Array:
        case Value::Type::Object:
        case Value::Type::Block: return l.same(r);
        default: argError(opName(op));
    }
}

}  // namespace

Value binary(Op op, const Value& l, const Value& r) {
    const char* name = opName(op);
    switch (op) {
        case Op::Add:
            if (l.isNumber() && r.isNumber()) return checkNumber(l.num() + r.num(), name);
            if (l.isString() && r.isString()) {
                // The joined length is checked before the buffer is reserved.
                checkText(l.str().size() + r.str().size(), name);
                std::string s;
                s.reserve(l.str().size() + r.str().size());
                s += l.str();
                s += r.str();
                return Value(std::move(s));
            }
            // Date plus number works in either order; date minus number is handled under Sub with
            // the sign flipped.
            if (l.isDate() && r.isNumber()) return dateAdd(l.date(), r.num(), name);
            if (l.isNumber() && r.isDate()) return dateAdd(r.date(), l.num(), name);
            argError(name);
        case Op::Sub:
            if (l.isNumber() && r.isNumber()) return checkNumber(l.num() - r.num(), name);
            if (l.isDate() && r.isDate()) {
                // An empty date on either side gives 0 rather than a day count. Otherwise the
                // result is the difference of the Julian day numbers, so dates one day apart give
                // 1.
                if (l.date().empty() || r.date().empty()) return Value(0);
                return Value(static_cast<double>(l.date().julian() - r.date().julian()));
            }
            if (l.isDate() && r.isNumber()) return dateAdd(l.date(), -r.num(), name);
            if (l.isString() && r.isString()) {
                // xBase text subtraction: the left text's trailing blanks move to the end.
                checkText(l.str().size() + r.str().size(), name);
                // "AB  " - "CD" gives "ABCD  ". The length equals the sum of both sizes, which is
                // why that sum is checked.
                std::string t = Trim(l.str());
                size_t blanks = l.str().size() - t.size();
                t += r.str();
                t.append(blanks, ' ');
                return Value(std::move(t));
            }
            argError(name);
        case Op::Mul:
            if (l.isNumber() && r.isNumber()) return checkNumber(l.num() * r.num(), name);
            argError(name);
        case Op::Div:
        case Op::Mod:
            if (!l.isNumber() || !r.isNumber()) argError(name);
            // The zero divisor is caught before dividing, so x / 0 never reaches checkNumber. %
            // uses fmod, so the sign follows the left operand: -7 % 3 gives -1.
            if (r.num() == 0) raise(EG_ZERODIV, "zero divisor", name);
            return checkNumber(op == Op::Div ? l.num() / r.num() : std::fmod(l.num(), r.num()), name);
        case Op::Pow:
            if (l.isNumber() && r.isNumber()) return checkNumber(std::pow(l.num(), r.num()), name);
            argError(name);
        case Op::Eq:
        case Op::ExactEq: return Value(equalValues(l, r, op));
        case Op::Ne: return Value(!equalValues(l, r, op));
        case Op::Lt: return Value(compareValues(l, r, op) < 0);
        case Op::Le: return Value(compareValues(l, r, op) <= 0);
        case Op::Gt: return Value(compareValues(l, r, op) > 0);
        case Op::Ge: return Value(compareValues(l, r, op) >= 0);
        case Op::Contains:
            if (l.isString() && r.isString()) return Value(InString(l.str(), r.str()));
            argError(name);
        default: argError(name);
    }
}

}  // namespace rt::detail
