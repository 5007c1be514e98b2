#include "translator.h"

#include "functions.h"
#include "parser.h"
#include "sqlerror.h"
#include "textutil.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <cstdio>
#include <functional>
#include <set>
#include <string_view>
#include <unordered_map>

namespace vantiro::engine {

using namespace ast;

std::string sqlLiteral(const Value &v)
{
    switch (v.kind()) {
    case Value::Kind::Null: return "NULL";
    case Value::Kind::Int: return std::to_string(v.asInt());
    case Value::Kind::Real: {
        double d = v.asReal();
        if (std::isnan(d)) return "NULL";
        if (std::isinf(d)) return d > 0 ? "9e999" : "-9e999";
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", d);
        std::string s = buf;
        if (s.find_first_of(".eE") == std::string::npos) s += ".0";
        return s;
    }
    case Value::Kind::Text: return quoteString(v.asText());
    case Value::Kind::Blob: {
        static const char *hex = "0123456789ABCDEF";
        std::string s = "X'";
        for (unsigned char c : v.asBlob()) {
            s += hex[c >> 4];
            s += hex[c & 15];
        }
        return s + "'";
    }
    }
    return "NULL";
}

namespace {
TypeSpec varcharOf(int length, bool unicode = false);
}

std::pair<Value, TypeSpec> literalValue(ExprKind kind, const std::string &text, bool national)
{
    switch (kind) {
    case ExprKind::Integer: {
        errno = 0;
        long long v = std::strtoll(text.c_str(), nullptr, 10);
        if (errno == ERANGE) return {Value::real(std::strtod(text.c_str(), nullptr)), TypeSpec{BaseType::Decimal, 0, 38, 0}};
        bool big = v > 2147483647LL || v < -2147483648LL;
        return {Value::integer(v), TypeSpec{big ? BaseType::BigInt : BaseType::Int, 0, 0, 0}};
    }
    case ExprKind::Decimal: {
        size_t dot = text.find('.');
        int digits = 0, scale = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            if (std::isdigit(static_cast<unsigned char>(text[i]))) {
                ++digits;
                if (dot != std::string::npos && i > dot) ++scale;
            }
        }
        int prec = std::min(std::max(digits, scale), 38);
        return {Value::real(std::strtod(text.c_str(), nullptr)),
                TypeSpec{BaseType::Numeric, 0, std::max(prec, 1), std::min(scale, prec)}};
    }
    case ExprKind::Float: return {Value::real(std::strtod(text.c_str(), nullptr)), TypeSpec{BaseType::Float, 0, 0, 0}};
    case ExprKind::Money: {
        double d = std::strtod(text.c_str(), nullptr);
        return {Value::real(std::round(d * 10000.0) / 10000.0), TypeSpec{BaseType::Money, 0, 19, 4}};
    }
    case ExprKind::String: {
        int len = 0;
        for (unsigned char c : text)
            if ((c & 0xC0) != 0x80) ++len;
        return {Value::text(text), varcharOf(len, national)};
    }
    case ExprKind::BinaryLit: {
        std::vector<unsigned char> bytes;
        std::string h = text;
        if (h.size() % 2) h = "0" + h;
        for (size_t i = 0; i + 1 < h.size(); i += 2)
            bytes.push_back(static_cast<unsigned char>(std::stoi(h.substr(i, 2), nullptr, 16)));
        int n = static_cast<int>(bytes.size());
        return {Value::blob(std::move(bytes)), TypeSpec{BaseType::VarBinary, std::max(n, 1), 0, 0}};
    }
    default: break;
    }
    return {Value::null(), TypeSpec{BaseType::Int, 0, 0, 0}};
}

std::string slotName(int token)
{
    return "\x01" + std::to_string(token);
}

Value SlotSpec::bindValue(const std::string &tokenText, const ConvContext &ctx) const
{
    auto [v, t] = literalValue(kind, negated ? "-" + tokenText : tokenText, national);
    if (!converted) return v;
    return convertValue(v, &t, target, ctx, mode, style);
}

namespace {

TypeSpec typeOf(BaseType b, int length = 0, int precision = 0, int scale = 0)
{
    return TypeSpec{b, length, precision, scale};
}

const TypeSpec kInt = typeOf(BaseType::Int);
const TypeSpec kBigInt = typeOf(BaseType::BigInt);
const TypeSpec kBit = typeOf(BaseType::Bit);
const TypeSpec kFloat = typeOf(BaseType::Float);
const TypeSpec kMoney = typeOf(BaseType::Money, 0, 19, 4);
const TypeSpec kDateTime = typeOf(BaseType::DateTime);
const TypeSpec kSysname = typeOf(BaseType::NVarChar, 128);

// A character type of the given length; -1 (or anything past 8000) means MAX.
TypeSpec varcharOf(int length, bool unicode)
{
    if (length == 0) length = 1;
    if (length < 0 || length > 8000) length = -1;
    return typeOf(unicode ? BaseType::NVarChar : BaseType::VarChar, length);
}

bool isString(const TypeSpec &t) { return t.category() == TypeCategory::String; }
bool isNumeric(const TypeSpec &t)
{
    auto c = t.category();
    return c == TypeCategory::Integer || c == TypeCategory::Exact || c == TypeCategory::Approx;
}

// A translated expression with what is known about it.
struct TExpr {
    std::string sql;
    std::optional<TypeSpec> type;  // nullopt: NULL or not known
    bool column = false;           // direct column reference (carries the column's collation)
    bool constant = false;         // value known at translation time
    Value value;
    bool nullLiteral = false;
    std::string name;              // output name when used as a select item without alias
    bool identity = false;
    long long seed = 1, increment = 1;
    bool nullable = true;
    int slot = -1;                 // literal of the statement passed as a parameter (recording)
    std::string unchecked;         // integer arithmetic: `sql` without its range check
};

struct BoundColumn {
    std::string name;
    std::optional<TypeSpec> type;
    bool nullable = true;
    bool identity = false;
    long long seed = 1, increment = 1;
};

struct BoundSource {
    std::string exposed;   // alias, or the table's name
    std::string emitted;   // alias used in the SQL; empty = unqualified (OUTPUT pseudo tables)
    std::vector<BoundColumn> columns;
};

struct CteDef {
    std::string name;
    std::vector<BoundColumn> columns;
};

struct Scope {
    Scope *parent = nullptr;
    std::vector<BoundSource> sources;
    std::vector<CteDef> ctes;
    const std::vector<OutputColumn> *selectAliases = nullptr; // ORDER BY may name select aliases
    std::string defaultDb;                                    // for views: their own database
};

} // namespace

// IN lists longer than this carry their values in the statement's text.
constexpr size_t kLongInList = 64;

struct Translator::Impl {
    Catalog &cat;
    SessionState &st;
    std::vector<std::string> params;
    std::unordered_map<std::string, size_t> paramIndex; // lower-case name -> index in params
    int viewDepth = 0;
    int aliasCounter = 0;
    bool recording = false;   // literals become parameters (see Translated::slots)
    int exprDepth = 0;        // expressions being translated, one inside the other
    bool uncacheable = false; // a literal's value shaped the translation
    int maxRecursion = 100;   // levels a recursive common table expression may go (0: no limit)
    std::map<int, SlotSpec> slots;
    std::set<std::string> databases;
    std::vector<std::map<std::string, TExpr>> bound; // parameters of the inline functions being expanded
    ResolvedTable target;                           // the table a data change writes

    Impl(Catalog &c, SessionState &s) : cat(c), st(s) {}

    [[noreturn]] void fail(const std::string &msg, int number, int line = 0) { throw SqlError(msg, number, line); }

    std::string currentDb(const Scope *sc) const
    {
        for (; sc; sc = sc->parent)
            if (!sc->defaultDb.empty()) return sc->defaultDb;
        return st.database;
    }

    std::string param(const std::string &name)
    {
        auto [it, added] = paramIndex.try_emplace(lower(name), params.size());
        if (added) params.push_back(name);
        return "?" + std::to_string(it->second + 1);
    }

    // ---- literals and conversions ----------------------------------------------------------
    TExpr constant(const Value &v, const TypeSpec &t)
    {
        TExpr e;
        e.sql = sqlLiteral(v);
        e.type = t;
        e.constant = true;
        e.value = v;
        e.nullLiteral = v.isNull();
        return e;
    }

    TExpr literal(const Expr &x)
    {
        if (x.kind == ExprKind::Null) {
            TExpr e;
            e.sql = "NULL";
            e.constant = true;
            e.nullLiteral = true;
            return e;
        }
        auto [v, t] = literalValue(x.kind, x.text, x.nationalString);
        TExpr e = constant(v, t);
        if (recording && x.slot >= 0) {
            // The literal travels as a parameter so the translation serves other values too.
            e.slot = x.slot;
            e.sql = param(slotName(x.slot));
            SlotSpec &sp = slots[x.slot];
            sp.token = x.slot;
            sp.negated = (x.kind == ast::ExprKind::Integer || x.kind == ast::ExprKind::Decimal ||
                          x.kind == ast::ExprKind::Float || x.kind == ast::ExprKind::Money) &&
                         !x.text.empty() && x.text[0] == '-'; // a text literal keeps its own sign
            sp.kind = x.kind;
            sp.national = x.nationalString;
        }
        return e;
    }

    // Converts `e` to `target` for a comparison or a CAST: folded when the value is known.
    TExpr convert(const TExpr &e, const TypeSpec &to, ConvMode mode = ConvMode::Cast, int style = -1,
                  const std::string &column = {})
    {
        if (e.nullLiteral) {
            TExpr n = e;
            n.type = to;
            return n;
        }
        if (e.constant) {
            Value v = convertValue(e.value, e.type ? &*e.type : nullptr, to, st.conv, mode, style);
            TExpr r = constant(v, to);
            if (e.slot >= 0) {
                // converted again when the statement runs with its own literal
                SlotSpec &sp = slots[e.slot];
                if (sp.converted && !(sp.target == to && sp.mode == mode && sp.style == style)) uncacheable = true;
                if (!sp.converted) sp.source = e.type;
                sp.converted = true;
                sp.target = to;
                sp.mode = mode;
                sp.style = style;
                sp.column = column;
                r.slot = e.slot;
                r.sql = e.sql;
            }
            return r;
        }
        TExpr r;
        r.type = to;
        std::string src = e.type ? quoteString(e.type->text()) : "''";
        if (mode == ConvMode::Assign) {
            r.sql = "vt_assign(" + e.sql + ", " + src + ", " + quoteString(to.text()) + ", " +
                    quoteString(column) + ")";
        } else {
            r.sql = "vt_cast(" + e.sql + ", " + src + ", " + quoteString(to.text()) + ", " +
                    std::to_string(style) + ")";
        }
        return r;
    }

    // Whether storing a value of type `from` into a column of type `to` needs no checking.
    static bool assignable(const TypeSpec &from, const TypeSpec &to)
    {
        if (from == to) return true;
        auto cf = from.category(), ct = to.category();
        if (cf == TypeCategory::Integer && ct == TypeCategory::Integer) {
            auto rank = [](BaseType b) {
                switch (b) {
                case BaseType::Bit: return 0;
                case BaseType::TinyInt: return 1;
                case BaseType::SmallInt: return 2;
                case BaseType::Int: return 3;
                default: return 4;
                }
            };
            return rank(from.base) <= rank(to.base) && from.base != BaseType::Bit && to.base != BaseType::Bit;
        }
        if (cf == TypeCategory::DateTime && ct == TypeCategory::DateTime)
            return from.base == to.base ||
                   (to.base == BaseType::DateTime2 && (from.base == BaseType::DateTime || from.base == BaseType::SmallDateTime));
        if (cf == TypeCategory::String && ct == TypeCategory::String) {
            if (to.base == BaseType::Char || to.base == BaseType::NChar) return false; // padding
            if (to.length == -1 || to.base == BaseType::Text || to.base == BaseType::NText) return true;
            return from.length > 0 && from.length <= to.length;
        }
        if (cf == TypeCategory::Approx && ct == TypeCategory::Approx) return to.base == BaseType::Float;
        if (ct == TypeCategory::Approx && (cf == TypeCategory::Integer)) return true;
        return false;
    }

    TExpr assign(const TExpr &e, const ColumnMeta &c)
    {
        if (e.nullLiteral) return e;
        if (!e.constant && e.type && assignable(*e.type, c.type)) return e;
        return convert(e, c.type, ConvMode::Assign, -1, c.name);
    }

    // ---- comparisons and arithmetic ---------------------------------------------------------
    static std::string wrap(const std::string &s) { return "(" + s + ")"; }

    // Brings two operands to the type a comparison between them is made in.
    void harmonize(TExpr &l, TExpr &r)
    {
        if (!l.type || !r.type) return;
        auto cl = l.type->category(), cr = r.type->category();
        if (cl == cr) {
            if (cl == TypeCategory::DateTime && l.type->base != r.type->base) {
                // date vs datetime: compare as datetime
                if (l.type->base == BaseType::Date) l = convert(l, kDateTime);
                else if (r.type->base == BaseType::Date) r = convert(r, kDateTime);
            }
            return;
        }
        // numbers of any kind compare as numbers in SQLite as they are
        if (isNumeric(*l.type) && isNumeric(*r.type)) return;
        TypeSpec d = dominantType(*l.type, *r.type);
        auto cd = d.category();
        if (cl != cd) l = convert(l, d);
        if (cr != cd) r = convert(r, d);
    }

    TExpr compare(const std::string &op, TExpr l, TExpr r)
    {
        TExpr out;
        out.type = kBit;
        // A text column compared with a number: SQL Server reads the text as a number. Pre-filter
        // with SQLite's CAST so the exact conversion runs only on candidate rows.
        if (op == "=" && l.type && r.type && l.column && isString(*l.type) && r.constant &&
            r.type->category() == TypeCategory::Integer && !r.nullLiteral) {
            TExpr conv = convert(l, *r.type);
            // COLLATE BINARY lets SQLite use the numeric shadow index kept for indexed text columns.
            // Texts that read as numbers out of the int range are converted too (raising 248 as SQL
            // Server does when it reads them); the shadow index finds them by two range seeks.
            const std::string num = "CAST(" + l.sql + " AS INTEGER) COLLATE BINARY";
            out.sql = "((" + num + " = " + r.sql + " AND " + conv.sql + " = " + r.sql + ")";
            if (r.type->base == BaseType::Int)
                out.sql += " OR (" + num + " > 2147483647 AND " + conv.sql + " IS NULL) OR (" + num +
                           " < -2147483648 AND " + conv.sql + " IS NULL)";
            out.sql += ")";
            return out;
        }
        if (op == "=" && l.type && r.type && r.column && isString(*r.type) && l.constant &&
            l.type->category() == TypeCategory::Integer && !l.nullLiteral)
            return compare(op, std::move(r), std::move(l));
        harmonize(l, r);
        std::string collate;
        if (l.type && r.type && isString(*l.type) && isString(*r.type) && !l.column && !r.column)
            collate = " COLLATE VT_CI";
        out.sql = "(" + l.sql + " " + op + " " + r.sql + collate + ")";
        return out;
    }

    // Precision and scale of decimal arithmetic, by SQL Server's rules (1.0 / 3 has scale 6).
    static TypeSpec decimalResult(const std::string &op, const TypeSpec &a, const TypeSpec &b)
    {
        auto [p1, s1] = decimalShape(a);
        auto [p2, s2] = decimalShape(b);
        int p, s;
        if (op == "*") {
            p = p1 + p2 + 1;
            s = s1 + s2;
        } else if (op == "/") {
            s = std::max(6, s1 + p2 + 1);
            p = p1 - s1 + s2 + s;
        } else if (op == "%") {
            s = std::max(s1, s2);
            p = std::min(p1 - s1, p2 - s2) + s;
        } else {
            s = std::max(s1, s2);
            p = std::max(p1 - s1, p2 - s2) + s + 1;
        }
        if (p > 38) {
            int integral = p - s;
            s = std::max(std::min(s, 6), 38 - integral);
            if (s < 0) s = 0;
            p = 38;
        }
        return typeOf(BaseType::Numeric, 0, p, s);
    }

    // Integer arithmetic runs in SQLite's 64 bits; the outermost operator of an integer expression
    // checks that the result fits the SQL Server type (error 8115), inner ones are left bare.
    static void uncheck(TExpr &e)
    {
        if (e.unchecked.empty()) return;
        e.sql = std::move(e.unchecked);
        e.unchecked.clear();
    }

    static void checkRange(TExpr &out)
    {
        if (!out.type || out.type->category() != TypeCategory::Integer || out.type->base == BaseType::Bit) return;
        out.unchecked = out.sql;
        out.sql = "vt_intcheck(" + out.sql + ", '" + out.type->name() + "')";
    }

    TExpr arithmetic(const std::string &op, TExpr l, TExpr r)
    {
        uncheck(l);
        uncheck(r);
        TExpr out = arithmeticBare(op, std::move(l), std::move(r));
        if (op == "+" || op == "-" || op == "*" || op == "/" || op == "%") checkRange(out);
        return out;
    }

    TExpr arithmeticBare(const std::string &op, TExpr l, TExpr r)
    {
        TExpr out;
        bool lk = l.type.has_value(), rk = r.type.has_value();
        if (op == "+") {
            if (lk && rk && isString(*l.type) && isString(*r.type)) {
                out.sql = "(" + l.sql + " || " + r.sql + ")";
                int len = (l.type->length < 0 || r.type->length < 0) ? -1 : l.type->length + r.type->length;
                out.type = len < 0 ? varcharOf(-1, l.type->isUnicode() || r.type->isUnicode())
                                   : varcharOf(len, l.type->isUnicode() || r.type->isUnicode());
                if (l.constant && r.constant && l.slot < 0 && r.slot < 0 && !l.value.isNull() && !r.value.isNull()) {
                    out = constant(Value::text(l.value.asText() + r.value.asText()), *out.type);
                }
                return out;
            }
            if ((lk && l.type->category() == TypeCategory::DateTime) || (rk && r.type->category() == TypeCategory::DateTime)) {
                out.sql = "vt_add(" + l.sql + ", " + r.sql + ")";
                out.type = lk && l.type->category() == TypeCategory::DateTime ? *l.type : *r.type;
                return out;
            }
            if (!lk || !rk) {
                out.sql = "vt_add(" + l.sql + ", " + r.sql + ")";
                out.type = lk ? l.type : r.type;
                return out;
            }
        }
        if (op == "-" && lk && l.type->category() == TypeCategory::DateTime && (!rk || isNumeric(*r.type))) {
            out.sql = "vt_add(" + l.sql + ", -(" + r.sql + "))";
            out.type = *l.type;
            return out;
        }
        if (lk && rk) {
            TypeSpec d = dominantType(*l.type, *r.type);
            if (isString(d)) d = kInt; // text - text etc.: SQL Server tries numbers
            if (isString(*l.type)) l = convert(l, d);
            if (isString(*r.type)) r = convert(r, d);
            out.type = d;
            if (d.base == BaseType::Decimal || d.base == BaseType::Numeric) out.type = decimalResult(op, *l.type, *r.type);
            if (d.category() == TypeCategory::Exact && (op == "+" || op == "-")) {
                out.sql = op == "+" ? "vt_add(" + l.sql + ", " + r.sql + ")"
                                    : "vt_add(" + l.sql + ", -(" + r.sql + "))";
                return out;
            }
        } else {
            out.type = lk ? l.type : r.type;
        }
        std::string rs = r.sql;
        if (op == "/" || op == "%") {
            bool safe = r.constant && !r.nullLiteral && r.slot < 0 &&
                        ((r.value.kind() == Value::Kind::Int && r.value.asInt() != 0) ||
                         (r.value.kind() == Value::Kind::Real && r.value.asReal() != 0.0));
            if (!safe) rs = "vt_divisor(" + r.sql + ")";
        }
        if (op == "^") {
            out.sql = "vt_xor(" + l.sql + ", " + rs + ")"; // each operand written once: chains stay linear
            return out;
        }
        out.sql = "(" + l.sql + " " + op + " " + rs + ")";
        return out;
    }

    // ---- operator chains ----------------------------------------------------------------------
    // One binary operator applied to two translated operands.
    TExpr combine(const std::string &op, TExpr l, TExpr r)
    {
        if (op == "AND" || op == "OR") {
            TExpr out;
            out.sql = "(" + l.sql + " " + op + " " + r.sql + ")";
            out.type = kBit;
            return out;
        }
        if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=")
            return compare(op, std::move(l), std::move(r));
        return arithmetic(op, std::move(l), std::move(r));
    }

    // A binary operator and the operators on its left spine ("a + b - c + ..." is a left-deep
    // tree): the operands are translated in a loop, never by recursion per operator.
    TExpr chain(const Expr &x, Scope &sc)
    {
        std::vector<const Expr *> spine; // top operator first
        const Expr *leaf = &x;
        while (leaf->kind == ExprKind::Binary) {
            spine.push_back(leaf);
            leaf = leaf->left.get();
        }
        std::vector<std::string> ops;
        std::vector<TExpr> terms;
        ops.reserve(spine.size());
        terms.reserve(spine.size() + 1);
        terms.push_back(expr(*leaf, sc));
        for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
            ops.push_back((*it)->text);
            terms.push_back(expr(*(*it)->right, sc));
        }
        if (ops.size() >= kRegroupFrom) {
            if (auto regrouped = regroup(ops, terms)) return std::move(*regrouped);
            // nested once per operator, such a chain is past what SQLite parses: say so before
            // building its text
            if (ops.size() > kMaxNested) fail(nestedTooDeeplyMessage(), err::NestedTooDeeply, x.line);
        }
        // Short chains, and long ones whose operand types change along the chain, keep SQL Server's
        // left-to-right grouping; SQLite refuses the latter past its nesting limit (answered as
        // error 191).
        TExpr acc = std::move(terms[0]);
        for (size_t i = 0; i < ops.size(); ++i) acc = combine(ops[i], std::move(acc), std::move(terms[i + 1]));
        return acc;
    }

    // Chains from this many operators on are written as balanced trees when grouping cannot change
    // the answer, so that their SQLite text nests log2(n) levels instead of n.
    static constexpr size_t kRegroupFrom = 24;
    static constexpr size_t kMaxNested = 200;

    // The chain as a balanced tree, or nullopt when its grouping matters: one associative operator
    // (+ and - of numbers, + of strings, *, &, |, ^ of integers, AND, OR) over operands of one family.
    std::optional<TExpr> regroup(const std::vector<std::string> &ops, std::vector<TExpr> &terms)
    {
        const std::string &op = ops[0];
        const bool additive = op == "+" || op == "-";
        for (const auto &o : ops)
            if (additive ? (o != "+" && o != "-") : o != op) return std::nullopt;
        std::optional<TypeCategory> family;
        for (const auto &t : terms) {
            if (!t.type) return std::nullopt;
            auto c = t.type->category();
            if (family && *family != c) return std::nullopt;
            family = c;
        }
        const bool numeric = *family == TypeCategory::Integer || *family == TypeCategory::Exact ||
                             *family == TypeCategory::Approx;
        if (op == "AND" || op == "OR") {
            // fine for any operands
        } else if (additive) {
            bool minus = false;
            for (const auto &o : ops) minus |= o == "-";
            if (!(numeric || (*family == TypeCategory::String && !minus))) return std::nullopt;
        } else if (op == "*") {
            if (!numeric) return std::nullopt;
        } else if (op == "&" || op == "|" || op == "^") {
            if (*family != TypeCategory::Integer) return std::nullopt;
        } else {
            return std::nullopt;
        }
        std::string joined = additive ? "+" : op;
        for (size_t i = 0; i < ops.size(); ++i) {
            if (ops[i] != "-") continue;
            TExpr &t = terms[i + 1];
            TExpr n;
            n.type = t.type;
            n.sql = "(- " + t.sql + ")";
            t = std::move(n);
        }
        return joinBalanced(joined, terms, 0, terms.size());
    }

    TExpr joinBalanced(const std::string &op, std::vector<TExpr> &terms, size_t lo, size_t hi)
    {
        if (hi - lo == 1) return std::move(terms[lo]);
        size_t mid = lo + (hi - lo) / 2;
        TExpr l = joinBalanced(op, terms, lo, mid);
        return combine(op, std::move(l), joinBalanced(op, terms, mid, hi));
    }

    // ---- expressions ------------------------------------------------------------------------
    // Expressions nested deeper than this answer 191 here, as SQLite would refuse their text anyway;
    // the bound keeps the translator's own recursion (function arguments, CASE, subqueries) short.
    static constexpr int kMaxExprDepth = 100;

    TExpr expr(const Expr &x, Scope &sc)
    {
        struct Level {
            int &depth;
            explicit Level(int &d) : depth(++d) {}
            ~Level() { --depth; }
        } level(exprDepth);
        if (exprDepth > kMaxExprDepth) fail(nestedTooDeeplyMessage(), err::NestedTooDeeply, x.line);
        return exprAt(x, sc);
    }

    TExpr exprAt(const Expr &x, Scope &sc)
    {
        switch (x.kind) {
        case ExprKind::Null:
        case ExprKind::Integer:
        case ExprKind::Decimal:
        case ExprKind::Float:
        case ExprKind::Money:
        case ExprKind::String:
        case ExprKind::BinaryLit: return literal(x);
        case ExprKind::Column: return column(x, sc);
        case ExprKind::Star: fail("Incorrect syntax near '*'.", err::Syntax, x.line);
        case ExprKind::Variable: return variable(x);
        case ExprKind::Unary: {
            // a run of signs (or of NOTs, or of ~) is counted, not nested: "- - - 3" is "-3"
            const Expr *inner = &x;
            bool odd = false;
            while (inner->kind == ExprKind::Unary && inner->left->kind == ExprKind::Unary &&
                   (inner->text == "NOT") == (inner->left->text == "NOT") && (inner->text == "~") == (inner->left->text == "~")) {
                if (inner->text != "+") odd = !odd;
                inner = inner->left.get();
            }
            if (inner != &x) {
                // `inner` is the last operator of the run
                if (inner->text != "+") odd = !odd;
                TExpr a = expr(*inner->left, sc);
                const std::string op = x.text == "NOT" ? "NOT" : x.text == "~" ? "~" : "-";
                TExpr out;
                if (op == "NOT") {
                    out.sql = odd ? "(NOT " + a.sql + ")" : "(NOT (NOT " + a.sql + "))";
                    out.type = kBit;
                    return out;
                }
                if (op == "-" && a.type && isString(*a.type)) a = convert(a, kInt);
                out.type = a.type;
                out.sql = odd ? "(" + op + " " + a.sql + ")" : "(+ " + a.sql + ")";
                if (op == "~" && !odd) out.sql = "(~ (~ " + a.sql + "))";
                return out;
            }
            TExpr a = expr(*x.left, sc);
            TExpr out;
            if (x.text == "NOT") {
                out.sql = "(NOT " + a.sql + ")";
                out.type = kBit;
            } else if (x.text == "-") {
                if (a.type && isString(*a.type)) a = convert(a, kInt);
                out.sql = "(- " + a.sql + ")"; // the blank keeps "- -81" from reading as a comment
                out.type = a.type;
            } else if (x.text == "~") {
                out.sql = "(~" + a.sql + ")";
                out.type = a.type;
            } else {
                out = a;
                out.column = false;
            }
            return out;
        }
        case ExprKind::Binary: return chain(x, sc);
        case ExprKind::Like: {
            TExpr l = expr(*x.left, sc), r = expr(*x.right, sc);
            TExpr out;
            out.type = kBit;
            out.sql = "(" + l.sql + (x.negated ? " NOT LIKE " : " LIKE ") + r.sql;
            if (x.extra) out.sql += " ESCAPE " + expr(*x.extra, sc).sql;
            out.sql += ")";
            return out;
        }
        case ExprKind::Between: {
            TExpr v = expr(*x.left, sc), lo = expr(*x.args[0], sc), hi = expr(*x.args[1], sc);
            TExpr v2 = v;
            harmonize(v, lo);
            harmonize(v2, hi);
            TExpr out;
            out.type = kBit;
            std::string collate;
            if (v.type && isString(*v.type) && !v.column) collate = " COLLATE VT_CI";
            out.sql = "(" + v.sql + (x.negated ? " NOT BETWEEN " : " BETWEEN ") + lo.sql + " AND " + hi.sql + collate + ")";
            return out;
        }
        case ExprKind::InList: {
            TExpr v = expr(*x.left, sc);
            std::vector<TExpr> items;
            items.reserve(x.args.size());
            // A long list keeps its values in the text: one parameter per value costs the
            // engine time that grows with the square of the list, and such a statement is
            // seldom run again with other values.
            const bool inlineValues = recording && x.args.size() > kLongInList;
            if (inlineValues) {
                recording = false;
                uncacheable = true;
            }
            for (const auto &a : x.args) items.push_back(expr(*a, sc));
            if (inlineValues) recording = true;
            // convert the tested value once if the list's values are of another family
            if (v.type) {
                for (auto &it : items) {
                    if (!it.type) continue;
                    TypeSpec d = dominantType(*v.type, *it.type);
                    if (d.category() != v.type->category()) {
                        v = convert(v, d);
                        break;
                    }
                }
                for (auto &it : items)
                    if (it.type && it.type->category() != v.type->category()) it = convert(it, *v.type);
            }
            TExpr out;
            out.type = kBit;
            out.sql = "(" + collatedIfText(v) + (x.negated ? " NOT IN (" : " IN (");
            for (size_t i = 0; i < items.size(); ++i) out.sql += (i ? ", " : "") + items[i].sql;
            out.sql += "))";
            return out;
        }
        case ExprKind::InSelect: {
            TExpr v = expr(*x.left, sc);
            Scope inner;
            inner.parent = &sc;
            auto q = selectSql(*x.select, inner, false);
            TExpr out;
            out.type = kBit;
            if (q.columns.size() != 1)
                fail("Only one expression can be specified in the select list when the subquery is not introduced with EXISTS.",
                     err::SubqueryMultipleColumns, x.line);
            out.sql = "(" + collatedIfText(v) + (x.negated ? " NOT IN (" : " IN (") + q.sql + "))";
            return out;
        }
        case ExprKind::IsNull: {
            TExpr v = expr(*x.left, sc);
            TExpr out;
            out.type = kBit;
            out.sql = "(" + v.sql + (x.negated ? " IS NOT NULL)" : " IS NULL)");
            return out;
        }
        case ExprKind::Exists: {
            if (auto semi = existsAsIn(*x.select, sc)) return *semi;
            Scope inner;
            inner.parent = &sc;
            auto q = selectSql(*x.select, inner, false);
            TExpr out;
            out.type = kBit;
            out.sql = "(EXISTS (" + q.sql + "))";
            return out;
        }
        case ExprKind::Subquery: {
            Scope inner;
            inner.parent = &sc;
            auto q = selectSql(*x.select, inner, false);
            if (q.columns.size() != 1)
                fail("Only one expression can be specified in the select list when the subquery is not introduced with EXISTS.",
                     err::SubqueryMultipleColumns, x.line);
            TExpr out;
            out.sql = "(" + q.sql + ")";
            out.type = q.columns[0].info.type;
            out.name = "";
            return out;
        }
        case ExprKind::Function: return function(x, sc);
        case ExprKind::Cast: {
            TExpr a = expr(*x.left, sc);
            int style = -1;
            if (x.style) {
                TExpr s = expr(*x.style, sc);
                if (s.slot >= 0) uncacheable = true;
                if (!s.constant || s.value.kind() != Value::Kind::Int)
                    fail("The style argument of CONVERT must be an integer constant.", err::NotSupported, x.line);
                style = static_cast<int>(s.value.asInt());
            }
            if (x.tryCast) {
                if (recording) uncacheable = true;
                try {
                    if (a.constant) return convert(a, *x.castType, ConvMode::Cast, style);
                } catch (const SqlError &) {
                    TExpr n;
                    n.sql = "NULL";
                    n.nullLiteral = true;
                    n.constant = true;
                    n.type = *x.castType;
                    return n;
                }
                fail("The construct 'TRY_CAST on non-constant values' is not supported by the embedded engine.",
                     err::NotSupported, x.line);
            }
            // A cast to the same type changes nothing but a string's length.
            if (a.type && *a.type == *x.castType && style < 0) {
                TExpr out = a;
                out.column = false;
                return out;
            }
            return convert(a, *x.castType, ConvMode::Cast, style);
        }
        case ExprKind::Case: {
            TExpr out;
            std::optional<TExpr> operand;
            if (x.left) operand = expr(*x.left, sc);
            std::string s = "(CASE";
            if (operand) s += " " + collatedIfText(*operand);
            std::optional<TypeSpec> resultType;
            std::vector<TExpr> results;
            for (size_t i = 0; i + 1 < x.args.size(); i += 2) {
                TExpr w = expr(*x.args[i], sc);
                if (operand && operand->type && w.type && w.type->category() != operand->type->category() && w.constant)
                    w = convert(w, *operand->type);
                TExpr t = expr(*x.args[i + 1], sc);
                s += " WHEN " + w.sql + " THEN " + t.sql;
                if (t.type) resultType = resultType ? dominantType(*resultType, *t.type) : *t.type;
            }
            if (x.extra) {
                TExpr e = expr(*x.extra, sc);
                s += " ELSE " + e.sql;
                if (e.type) resultType = resultType ? dominantType(*resultType, *e.type) : *e.type;
            }
            s += " END)";
            out.sql = s;
            out.type = resultType;
            return out;
        }
        case ExprKind::DatePartFn: return datePart(x, sc);
        }
        fail("Incorrect syntax.", err::Syntax, x.line);
    }

    // EXISTS (SELECT ... FROM t WHERE outer.key = t.col AND <filter>) as
    // outer.key IN (SELECT t.col FROM t WHERE <filter> AND t.col IS NOT NULL): SQLite runs the
    // subquery once (seeking <filter> in its indexes) instead of once per outer row. Only when the
    // outer side is a column that cannot be NULL, so the two forms agree under NOT as well.
    std::optional<TExpr> existsAsIn(const Select &sel, Scope &sc)
    {
        if (sel.specs.size() != 1 || !sel.ctes.empty() || sel.offset) return std::nullopt;
        const QuerySpec &q = sel.specs[0];
        if (q.from.size() != 1 || q.from[0]->kind != TableSource::Kind::Named || !q.where || !q.groupBy.empty() ||
            q.having || q.distinct || !q.into.empty())
            return std::nullopt;
        if (q.top && !(q.top->kind == ExprKind::Integer && q.top->text != "0")) return std::nullopt;
        const TableSource &t = *q.from[0];
        const std::string innerName = t.alias.empty() ? t.name.object : t.alias;
        std::vector<const Expr *> conjuncts;
        std::function<void(const Expr &)> split = [&](const Expr &e) {
            if (e.kind == ExprKind::Binary && e.text == "AND") {
                split(*e.left);
                split(*e.right);
            } else {
                conjuncts.push_back(&e);
            }
        };
        split(*q.where);
        auto qualifiedBy = [](const Expr &e, const std::string &name) {
            return e.kind == ExprKind::Column && e.parts.size() >= 2 && iequals(e.parts[e.parts.size() - 2], name);
        };
        const Expr *link = nullptr, *innerCol = nullptr, *outerCol = nullptr;
        for (const Expr *c : conjuncts) {
            if (c->kind != ExprKind::Binary || c->text != "=" || c->left->kind != ExprKind::Column ||
                c->right->kind != ExprKind::Column)
                continue;
            const Expr *in = nullptr, *out = nullptr;
            if (qualifiedBy(*c->left, innerName) && c->right->parts.size() >= 2 && !qualifiedBy(*c->right, innerName)) {
                in = c->left.get();
                out = c->right.get();
            } else if (qualifiedBy(*c->right, innerName) && c->left->parts.size() >= 2 && !qualifiedBy(*c->left, innerName)) {
                in = c->right.get();
                out = c->left.get();
            }
            if (!in) continue;
            if (link) return std::nullopt; // more than one link: leave it to SQLite
            link = c;
            innerCol = in;
            outerCol = out;
        }
        if (!link) return std::nullopt;
        TExpr outer;
        try {
            outer = column(*outerCol, sc);
        } catch (const SqlError &) {
            return std::nullopt;
        }
        if (outer.nullable) return std::nullopt;
        Scope inner;
        inner.parent = &sc;
        std::string from = source(t, inner);
        TExpr in = expr(*innerCol, inner);
        if (outer.type && in.type && outer.type->category() != in.type->category()) return std::nullopt;
        std::string where;
        for (const Expr *c : conjuncts) {
            if (c == link) continue;
            where += expr(*c, inner).sql + " AND ";
        }
        TExpr r;
        r.type = kBit;
        r.sql = "(" + outer.sql + " IN (SELECT " + in.sql + " FROM " + from + " WHERE " + where + in.sql + " IS NOT NULL))";
        return r;
    }

    TExpr variable(const Expr &x)
    {
        uncacheable = true;
        std::string n = lower(x.text);
        if (!bound.empty() && n.rfind("@@", 0) != 0) {
            // a parameter of the inline table-valued function being expanded: its argument
            auto b = bound.back().find(n);
            if (b == bound.back().end()) fail("Must declare the scalar variable \"" + x.text + "\".", err::UndeclaredVariable, x.line);
            return b->second;
        }
        if (n.rfind("@@", 0) == 0) {
            if (n == "@@rowcount") return constant(Value::integer(st.rowcount), kInt);
            if (n == "@@identity")
                return st.lastIdentity ? constant(Value::integer(*st.lastIdentity), typeOf(BaseType::Decimal, 0, 38, 0))
                                       : literalNull();
            if (n == "@@trancount") return constant(Value::integer(st.trancount), kInt);
            if (n == "@@error") return constant(Value::integer(st.control.lastError), kInt);
            if (n == "@@nestlevel") return constant(Value::integer(st.control.nestLevel), kInt);
            if (n == "@@procid") return constant(Value::integer(st.control.procedureId), kInt);
            if (n == "@@lock_timeout") return constant(Value::integer(st.lockTimeout), kInt);
            if (n == "@@servername") return constant(Value::text(st.machineName), kSysname);
            if (n == "@@version")
                return constant(Value::text("Microsoft SQL Server compatible - Vantiro embedded engine (SQLite " +
                                            std::string(sqlite3_libversion()) + ")"),
                                typeOf(BaseType::NVarChar, 300));
            if (n == "@@spid") return constant(Value::integer(51), typeOf(BaseType::SmallInt));
            if (n == "@@language") return constant(Value::text(st.language), kSysname);
            if (n == "@@datefirst") return constant(Value::integer(7), typeOf(BaseType::TinyInt));
            if (n == "@@fetch_status") return constant(Value::integer(-1), kInt);
            fail("The construct '" + x.text + "' is not supported by the embedded engine.", err::NotSupported, x.line);
        }
        auto it = st.variables.find(n);
        if (it != st.variables.end()) {
            TExpr e;
            e.sql = param(it->first);
            e.type = it->second.type;
            e.constant = !st.opaqueVariables; // a function body's translation serves every call
            if (e.constant) e.value = it->second.value;
            e.nullLiteral = false;
            return e;
        }
        std::string bare = x.text.substr(1);
        for (const auto &p : st.params) {
            if (iequals(p.first, bare) || iequals(p.first, x.text)) {
                TExpr e;
                e.sql = param(x.text);
                e.type = naturalType(p.second);
                e.constant = true;
                e.value = p.second;
                if (p.second.isNull()) e.type.reset();
                return e;
            }
        }
        fail("Must declare the scalar variable \"" + x.text + "\".", err::UndeclaredVariable, x.line);
    }

    TExpr literalNull()
    {
        TExpr e;
        e.sql = "NULL";
        e.constant = true;
        e.nullLiteral = true;
        return e;
    }

    // ---- column references -----------------------------------------------------------------
    TExpr fromBound(const BoundSource &s, const BoundColumn &c)
    {
        TExpr e;
        e.sql = s.emitted.empty() ? quoteIdent(c.name) : quoteIdent(s.emitted) + "." + quoteIdent(c.name);
        e.type = c.type;
        e.column = true;
        e.name = c.name;
        e.identity = c.identity;
        e.seed = c.seed;
        e.increment = c.increment;
        e.nullable = c.nullable;
        return e;
    }

    TExpr column(const Expr &x, Scope &sc)
    {
        const auto &parts = x.parts;
        const std::string &name = parts.back();
        std::string qualifier = parts.size() >= 2 ? parts[parts.size() - 2] : std::string();
        std::string full;
        for (size_t i = 0; i < parts.size(); ++i) full += (i ? "." : "") + parts[i];
        for (Scope *s = &sc; s; s = s->parent) {
            if (qualifier.empty() && s->selectAliases) {
                for (const auto &o : *s->selectAliases) {
                    if (!o.info.name.empty() && iequals(o.info.name, name)) {
                        TExpr e;
                        e.sql = quoteIdent(o.info.name);
                        e.type = o.info.type;
                        e.name = o.info.name;
                        // an alias of a column keeps the column's collation in SQLite
                        e.column = true;
                        return e;
                    }
                }
            }
            const BoundSource *found = nullptr;
            const BoundColumn *foundCol = nullptr;
            bool qualifierMatched = false;
            for (const auto &src : s->sources) {
                if (!qualifier.empty() && !iequals(src.exposed, qualifier)) continue;
                qualifierMatched = true;
                for (const auto &c : src.columns) {
                    if (iequals(c.name, name)) {
                        if (found && found != &src)
                            fail("Ambiguous column name '" + name + "'.", err::AmbiguousColumn, x.line);
                        found = &src;
                        foundCol = &c;
                        break;
                    }
                }
            }
            if (found) return fromBound(*found, *foundCol);
            if (qualifierMatched)
                fail("Invalid column name '" + name + "'.", err::InvalidColumn, x.line);
        }
        if (!qualifier.empty())
            fail("The multi-part identifier \"" + full + "\" could not be bound.", err::UnboundIdentifier, x.line);
        fail("Invalid column name '" + name + "'.", err::InvalidColumn, x.line);
    }

    // ---- functions ---------------------------------------------------------------------------
    std::vector<TExpr> args(const Expr &x, Scope &sc)
    {
        std::vector<TExpr> out;
        for (const auto &a : x.args) out.push_back(expr(*a, sc));
        return out;
    }

    void arity(const Expr &x, size_t lo, size_t hi)
    {
        if (x.args.size() < lo || x.args.size() > hi) {
            std::string n = x.text;
            fail("The " + lower(n) + " function requires " + std::to_string(lo) +
                     (lo == hi ? "" : " to " + std::to_string(hi)) + " argument(s).",
                 err::FunctionArgumentCount, x.line);
        }
    }

    TExpr call(const std::string &fn, const std::vector<TExpr> &a, std::optional<TypeSpec> type)
    {
        TExpr e;
        e.sql = fn + "(";
        for (size_t i = 0; i < a.size(); ++i) e.sql += (i ? ", " : "") + a[i].sql;
        e.sql += ")";
        e.type = type;
        return e;
    }

    std::string overSql(const Expr &x, Scope &sc)
    {
        if (!x.over) return "";
        std::string s = " OVER (";
        if (!x.over->partitionBy.empty()) {
            s += "PARTITION BY ";
            for (size_t i = 0; i < x.over->partitionBy.size(); ++i)
                s += (i ? ", " : "") + collatedIfText(expr(*x.over->partitionBy[i], sc));
        }
        if (!x.over->orderBy.empty()) {
            s += x.over->partitionBy.empty() ? "ORDER BY " : " ORDER BY ";
            for (size_t i = 0; i < x.over->orderBy.size(); ++i)
                s += (i ? ", " : "") + collatedIfText(expr(*x.over->orderBy[i].first, sc)) +
                     (x.over->orderBy[i].second ? " DESC" : "");
        }
        return s + ")";
    }

    // Built-in functions: one table from the upper-case name to what the name accepts, the type
    // of its result and the member that translates it. The handlers follow the table, family by
    // family, and take their result type from the table's rule.
    using FunctionHandler = TExpr (Impl::*)(const Expr &, Scope &);
    enum class Clauses : uint8_t {
        Own,      // aggregates, ranking functions and the clock: they read OVER and WITHIN GROUP themselves
        NoWithin, // WITHIN GROUP refused; OVER not looked at
        Plain,    // neither WITHIN GROUP nor OVER
    };
    // How the result's type follows from the arguments' types (after the handler has converted them).
    enum class Result : uint8_t {
        None,              // no result: the function is refused
        Int,
        BigInt,
        Float,
        Date,
        DateTime,
        DateTime2,
        UniqueIdentifier,
        Sysname,           // nvarchar(128)
        QuotedName,        // nvarchar(258)
        NVarChar4000,
        NVarCharMax,
        Decimal38,         // decimal(38, 0), as identity values are given
        VarChar1,
        NVarChar1,
        VarCharMax,
        MaxOfFirst,        // varchar(max), or nvarchar(max) for a Unicode first argument
        MaxOfFirstOrLast,  // varchar(max), or nvarchar(max) for a Unicode first or last argument
        First,             // the first argument's type
        FirstElseSecond,   // the first argument's type, or the second's when the first has none
        TextOfFirst,       // the first argument's character type; varchar(30) for any other type
        IntOrFloat,        // int for an integer first argument, float for any other
        Dominant,          // the dominant type of all the arguments
        DominantOfChoices, // the dominant type of the arguments after the first (IIF, CHOOSE)
        Sum,               // int or bigint for integers, decimal(38, s) for exact numbers, money for smallmoney
        Avg,               // int or bigint for integers, decimal(38, max(s, 6)) for exact numbers but money
        Aggregated,        // (n)varchar(max) for a max first argument, else varchar(8000) or nvarchar(4000)
        Replaced,          // as Aggregated, Unicode when any argument is
    };
    struct BuiltinFunction {
        int minArgs;        // -1: the handler counts its arguments itself
        int maxArgs;
        Clauses clauses;
        bool catalogue;     // reads the catalogue or the session: not cached while literals are recorded
        Result result;
        FunctionHandler handler;
    };
    static constexpr int kOwnCount = -1;

    static const BuiltinFunction *builtinFunction(const std::string &name)
    {
        using C = Clauses;
        using R = Result;
        static const std::unordered_map<std::string_view, BuiltinFunction> functions = {
            // --- string functions
            {"UPPER", {1, 1, C::Plain, false, R::TextOfFirst, &Impl::fnSameCall}},
            {"LOWER", {1, 1, C::Plain, false, R::TextOfFirst, &Impl::fnSameCall}},
            {"LTRIM", {1, 1, C::Plain, false, R::TextOfFirst, &Impl::fnSameCall}},
            {"RTRIM", {1, 1, C::Plain, false, R::TextOfFirst, &Impl::fnSameCall}},
            {"TRIM", {1, 1, C::Plain, false, R::TextOfFirst, &Impl::fnSameCall}},
            {"LEN", {1, 1, C::Plain, false, R::Int, &Impl::fnLen}},
            {"DATALENGTH", {1, 1, C::Plain, false, R::Int, &Impl::fnDataLength}},
            {"SUBSTRING", {3, 3, C::Plain, false, R::TextOfFirst, &Impl::fnSubstring}},
            {"LEFT", {2, 2, C::Plain, false, R::TextOfFirst, &Impl::fnLeftRight}},
            {"RIGHT", {2, 2, C::Plain, false, R::TextOfFirst, &Impl::fnLeftRight}},
            {"CHARINDEX", {2, 3, C::Plain, false, R::Int, &Impl::fnCharIndex}},
            {"REPLACE", {3, 3, C::Plain, false, R::Replaced, &Impl::fnReplace}},
            {"QUOTENAME", {1, 2, C::Plain, false, R::QuotedName, &Impl::fnQuoteName}},
            {"REPLICATE", {2, 2, C::Plain, false, R::VarCharMax, &Impl::fnReplicate}},
            {"SPACE", {1, 1, C::Plain, false, R::VarCharMax, &Impl::fnSpace}},
            {"REVERSE", {1, 1, C::Plain, false, R::TextOfFirst, &Impl::fnReverse}},
            {"CONCAT", {kOwnCount, 0, C::Plain, false, R::VarCharMax, &Impl::fnConcat}},
            {"CHAR", {1, 1, C::Plain, false, R::VarChar1, &Impl::fnChar}},
            {"NCHAR", {1, 1, C::Plain, false, R::NVarChar1, &Impl::fnChar}},
            {"ASCII", {1, 1, C::Plain, false, R::Int, &Impl::fnUnicode}},
            {"UNICODE", {1, 1, C::Plain, false, R::Int, &Impl::fnUnicode}},
            {"STUFF", {4, 4, C::NoWithin, false, R::MaxOfFirstOrLast, &Impl::fnStuff}},
            {"FORMAT", {2, 3, C::NoWithin, false, R::NVarChar4000, &Impl::fnFormat}},
            {"STR", {kOwnCount, 0, C::Plain, false, R::None, &Impl::fnNotSupported}},
            {"PATINDEX", {kOwnCount, 0, C::Plain, false, R::None, &Impl::fnNotSupported}},
            {"SOUNDEX", {kOwnCount, 0, C::Plain, false, R::None, &Impl::fnNotSupported}},
            {"DIFFERENCE", {kOwnCount, 0, C::Plain, false, R::None, &Impl::fnNotSupported}},
            {"STRING_SPLIT", {kOwnCount, 0, C::Plain, false, R::None, &Impl::fnNotSupported}},
            {"TRANSLATE", {kOwnCount, 0, C::Plain, false, R::None, &Impl::fnNotSupported}},
            // --- date and time functions
            {"GETDATE", {0, 0, C::Own, false, R::DateTime, &Impl::fnNow}},
            {"CURRENT_TIMESTAMP", {0, 0, C::Own, false, R::DateTime, &Impl::fnNow}},
            {"SYSDATETIME", {0, 0, C::Own, false, R::DateTime2, &Impl::fnNow}},
            {"GETUTCDATE", {0, 0, C::Own, false, R::DateTime, &Impl::fnNow}},
            {"SYSUTCDATETIME", {0, 0, C::Own, false, R::DateTime2, &Impl::fnNow}},
            {"YEAR", {1, 1, C::Plain, false, R::Int, &Impl::fnDatePartOf}},
            {"MONTH", {1, 1, C::Plain, false, R::Int, &Impl::fnDatePartOf}},
            {"DAY", {1, 1, C::Plain, false, R::Int, &Impl::fnDatePartOf}},
            {"EOMONTH", {1, 2, C::NoWithin, false, R::Date, &Impl::fnEoMonth}},
            {"ISDATE", {1, 1, C::Plain, false, R::Int, &Impl::fnIsKind}},
            {"DATEFROMPARTS", {kOwnCount, 0, C::Plain, false, R::None, &Impl::fnNotSupported}},
            // --- mathematical functions
            {"ROUND", {2, 3, C::Plain, false, R::First, &Impl::fnRound}},
            {"ABS", {1, 1, C::Plain, false, R::First, &Impl::fnSameType}},
            {"SIGN", {1, 1, C::Plain, false, R::First, &Impl::fnSameType}},
            {"CEILING", {1, 1, C::Plain, false, R::First, &Impl::fnCeilingFloor}},
            {"FLOOR", {1, 1, C::Plain, false, R::First, &Impl::fnCeilingFloor}},
            {"POWER", {2, 2, C::Plain, false, R::IntOrFloat, &Impl::fnPower}},
            {"SQRT", {1, 1, C::Plain, false, R::Float, &Impl::fnFloatCall}},
            {"EXP", {1, 1, C::Plain, false, R::Float, &Impl::fnFloatCall}},
            {"LOG", {1, 2, C::Plain, false, R::Float, &Impl::fnFloatCall}},
            {"LOG10", {1, 1, C::Plain, false, R::Float, &Impl::fnFloatCall}},
            {"SIN", {1, 1, C::Plain, false, R::Float, &Impl::fnFloatCall}},
            {"COS", {1, 1, C::Plain, false, R::Float, &Impl::fnFloatCall}},
            {"TAN", {1, 1, C::Plain, false, R::Float, &Impl::fnFloatCall}},
            {"PI", {0, 0, C::Plain, false, R::Float, &Impl::fnPi}},
            {"RAND", {0, 1, C::Plain, false, R::Float, &Impl::fnRand}},
            {"ISNUMERIC", {1, 1, C::Plain, false, R::Int, &Impl::fnIsKind}},
            // --- aggregate functions
            {"COUNT", {kOwnCount, 0, C::Own, false, R::Int, &Impl::fnCount}},
            {"COUNT_BIG", {kOwnCount, 0, C::Own, false, R::BigInt, &Impl::fnCount}},
            {"SUM", {1, 1, C::Own, false, R::Sum, &Impl::fnAggregate}},
            {"AVG", {1, 1, C::Own, false, R::Avg, &Impl::fnAggregate}},
            {"MIN", {1, 1, C::Own, false, R::First, &Impl::fnAggregate}},
            {"MAX", {1, 1, C::Own, false, R::First, &Impl::fnAggregate}},
            {"STRING_AGG", {kOwnCount, 0, C::Own, false, R::Aggregated, &Impl::fnStringAgg}},
            {"CHECKSUM", {kOwnCount, 0, C::Plain, false, R::None, &Impl::fnNotSupported}},
            // --- window (ranking) functions
            {"ROW_NUMBER", {kOwnCount, 0, C::Own, false, R::BigInt, &Impl::fnRanking}},
            {"RANK", {kOwnCount, 0, C::Own, false, R::BigInt, &Impl::fnRanking}},
            {"DENSE_RANK", {kOwnCount, 0, C::Own, false, R::BigInt, &Impl::fnRanking}},
            {"NTILE", {kOwnCount, 0, C::Own, false, R::BigInt, &Impl::fnRanking}},
            // --- system functions: null handling and choice, identifiers, the engine's own
            {"ISNULL", {2, 2, C::Plain, false, R::FirstElseSecond, &Impl::fnIsNull}},
            {"COALESCE", {kOwnCount, 0, C::Plain, false, R::Dominant, &Impl::fnCoalesce}},
            {"NULLIF", {2, 2, C::Plain, false, R::First, &Impl::fnNullIf}},
            {"IIF", {3, 3, C::Plain, false, R::DominantOfChoices, &Impl::fnIif}},
            {"CHOOSE", {2, 254, C::Plain, false, R::DominantOfChoices, &Impl::fnChoose}},
            {"NEWID", {0, 0, C::Plain, false, R::UniqueIdentifier, &Impl::fnNewId}},
            {"__VT_RECURSION", {kOwnCount, 0, C::Plain, false, R::Int, &Impl::fnRecursion}},
            {"HASHBYTES", {kOwnCount, 0, C::Plain, false, R::None, &Impl::fnNotSupported}},
            {"JSON_VALUE", {kOwnCount, 0, C::Plain, false, R::None, &Impl::fnNotSupported}},
            // --- system functions: the catalogue and the session
            {"SERVERPROPERTY", {1, 1, C::Plain, true, R::Sysname, &Impl::fnServerProperty}},
            {"DB_NAME", {0, 1, C::Plain, true, R::Sysname, &Impl::fnDbName}},
            {"DB_ID", {0, 1, C::Plain, true, R::Int, &Impl::fnDbId}},
            {"OBJECT_ID", {1, 2, C::Plain, true, R::Int, &Impl::fnObjectId}},
            {"OBJECT_DEFINITION", {1, 1, C::Plain, false, R::NVarCharMax, &Impl::fnObjectDefinition}},
            {"OBJECT_NAME", {1, 2, C::Plain, true, R::Sysname, &Impl::fnObjectName}},
            {"OBJECT_SCHEMA_NAME", {1, 2, C::Plain, true, R::Sysname, &Impl::fnObjectSchemaName}},
            {"SCHEMA_NAME", {0, 1, C::Plain, true, R::Sysname, &Impl::fnSchemaNameId}},
            {"SCHEMA_ID", {0, 1, C::Plain, true, R::Int, &Impl::fnSchemaNameId}},
            {"OBJECTPROPERTY", {2, 2, C::Plain, true, R::Int, &Impl::fnObjectProperty}},
            {"COLUMNPROPERTY", {3, 3, C::Plain, true, R::Int, &Impl::fnColumnProperty}},
            {"IDENT_SEED", {1, 1, C::Plain, true, R::Decimal38, &Impl::fnIdentSeedIncr}},
            {"IDENT_INCR", {1, 1, C::Plain, true, R::Decimal38, &Impl::fnIdentSeedIncr}},
            {"SCOPE_IDENTITY", {kOwnCount, 0, C::Plain, true, R::Decimal38, &Impl::fnScopeIdentity}},
            {"IDENT_CURRENT", {1, 1, C::Plain, true, R::Decimal38, &Impl::fnIdentCurrent}},
            {"USER_NAME", {kOwnCount, 0, C::Plain, false, R::Sysname, &Impl::fnUserName}},
            {"SUSER_SNAME", {kOwnCount, 0, C::Plain, false, R::Sysname, &Impl::fnUserName}},
            {"SUSER_NAME", {kOwnCount, 0, C::Plain, false, R::Sysname, &Impl::fnUserName}},
            {"CURRENT_USER", {kOwnCount, 0, C::Plain, false, R::Sysname, &Impl::fnUserName}},
            {"SESSION_USER", {kOwnCount, 0, C::Plain, false, R::Sysname, &Impl::fnUserName}},
            {"SYSTEM_USER", {kOwnCount, 0, C::Plain, false, R::Sysname, &Impl::fnUserName}},
            {"USER", {kOwnCount, 0, C::Plain, false, R::Sysname, &Impl::fnUserName}},
            {"HOST_NAME", {kOwnCount, 0, C::Plain, false, R::Sysname, &Impl::fnHostName}},
            {"APP_NAME", {kOwnCount, 0, C::Plain, false, R::Sysname, &Impl::fnAppName}},
        };
        const auto it = functions.find(name);
        return it == functions.end() ? nullptr : &it->second;
    }

    static std::optional<TypeSpec> resultType(Result rule, const std::vector<TExpr> &a)
    {
        const std::optional<TypeSpec> first = a.empty() ? std::nullopt : a[0].type;
        const auto unicode = [](const TExpr &e) { return e.type && e.type->isUnicode(); };
        switch (rule) {
        case Result::None: return std::nullopt;
        case Result::Int: return kInt;
        case Result::BigInt: return kBigInt;
        case Result::Float: return kFloat;
        case Result::Date: return typeOf(BaseType::Date);
        case Result::DateTime: return kDateTime;
        case Result::DateTime2: return typeOf(BaseType::DateTime2);
        case Result::UniqueIdentifier: return typeOf(BaseType::UniqueIdentifier);
        case Result::Sysname: return kSysname;
        case Result::QuotedName: return typeOf(BaseType::NVarChar, 258);
        case Result::NVarChar4000: return typeOf(BaseType::NVarChar, 4000);
        case Result::NVarCharMax: return typeOf(BaseType::NVarChar, -1);
        case Result::Decimal38: return typeOf(BaseType::Decimal, 0, 38, 0);
        case Result::VarChar1: return varcharOf(1, false);
        case Result::NVarChar1: return varcharOf(1, true);
        case Result::VarCharMax: return varcharOf(-1);
        case Result::MaxOfFirst: return varcharOf(-1, unicode(a[0]));
        case Result::MaxOfFirstOrLast: return varcharOf(-1, unicode(a[0]) || unicode(a.back()));
        case Result::First: return first;
        case Result::FirstElseSecond: return first ? first : a[1].type;
        case Result::TextOfFirst:
            if (first && isString(*first)) return first;
            return varcharOf(30);
        case Result::IntOrFloat: return first && first->category() == TypeCategory::Integer ? kInt : kFloat;
        case Result::Dominant: {
            std::optional<TypeSpec> t;
            for (const auto &v : a)
                if (v.type) t = t ? dominantType(*t, *v.type) : *v.type;
            return t;
        }
        case Result::DominantOfChoices: {
            std::optional<TypeSpec> t;
            for (size_t i = 1; i < a.size(); ++i)
                if (a[i].type) t = t ? dominantType(*t, *a[i].type) : *a[i].type;
            return t;
        }
        case Result::Sum:
        case Result::Avg: {
            if (!first) return first;
            const bool money = first->base == BaseType::Money || first->base == BaseType::SmallMoney;
            if (first->category() == TypeCategory::Integer) return first->base == BaseType::BigInt ? kBigInt : kInt;
            if (first->category() == TypeCategory::Exact && !money)
                return typeOf(BaseType::Decimal, 0, 38, rule == Result::Avg ? std::max(first->scale, 6) : first->scale);
            if (rule == Result::Sum && first->base == BaseType::SmallMoney) return kMoney;
            return first;
        }
        case Result::Aggregated: {
            const bool max = first && (first->length < 0 || first->base == BaseType::Text || first->base == BaseType::NText);
            const bool wide = unicode(a[0]);
            return max ? varcharOf(-1, wide) : varcharOf(wide ? 4000 : 8000, wide);
        }
        case Result::Replaced: {
            const bool max = first && (first->length < 0 || first->base == BaseType::Text || first->base == BaseType::NText);
            bool wide = false;
            for (const auto &arg : a) wide = wide || unicode(arg);
            return max ? varcharOf(-1, wide) : varcharOf(wide ? 4000 : 8000, wide);
        }
        }
        return std::nullopt;
    }

    // The result type the table gives the built-in function `x` over the arguments `a`.
    static std::optional<TypeSpec> resultOf(const Expr &x, const std::vector<TExpr> &a)
    {
        return resultType(builtinFunction(x.text)->result, a);
    }

    TExpr function(const Expr &x, Scope &sc)
    {
        if (!x.parts.empty()) return userFunction(x, sc);
        if (x.text == "UPDATE") return updatedColumn(x);
        const std::string &f = x.text;
        if (auto c = controlFunction(f, st.control, st.trancount)) {
            arity(x, 0, 0);
            uncacheable = true;
            return constant(c->first, c->second);
        }
        const BuiltinFunction *b = builtinFunction(f);
        const Clauses clauses = b ? b->clauses : Clauses::Plain;
        if (clauses != Clauses::Own && x.within)
            fail("The function '" + f + "' does not take WITHIN GROUP.", err::WithinGroupNotAllowed, x.line);
        if (clauses == Clauses::Plain && x.over)
            fail("The construct 'OVER with " + f + "' is not supported by the embedded engine.", err::NotSupported, x.line);
        if (!b)
            fail("'" + (x.spelled.empty() ? f : x.spelled) + "' is not a recognized built-in function name.", err::UnrecognizedName, x.line);
        if (b->catalogue && recording) uncacheable = true;
        if (b->minArgs != kOwnCount) arity(x, size_t(b->minArgs), size_t(b->maxArgs));
        return (this->*(b->handler))(x, sc);
    }

    // --- aggregates, ranking and the clock

    TExpr fnNow(const Expr &x, Scope &)
    {
        TExpr e;
        e.sql = "vt_getdate()";
        e.type = resultOf(x, {});
        return e;
    }

    TExpr fnCount(const Expr &x, Scope &sc)
    {
        TExpr e;
        e.type = resultOf(x, {});
        if (x.star) {
            e.sql = "count(*)";
        } else {
            arity(x, 1, 1);
            e.sql = std::string("count(") + (x.distinct ? "DISTINCT " : "") + collatedIfText(expr(*x.args[0], sc)) + ")";
        }
        e.sql += overSql(x, sc);
        return e;
    }

    // SUM, AVG, MIN, MAX
    TExpr fnAggregate(const Expr &x, Scope &sc)
    {
        const std::string &f = x.text;
        TExpr a = expr(*x.args[0], sc);
        if (a.type && isString(*a.type) && (f == "SUM" || f == "AVG"))
            fail("Operand data type " + a.type->name() + " is invalid for " + lower(f) + " operator.", err::InvalidOperandType, x.line);
        TExpr e;
        std::string inner = std::string(x.distinct ? "DISTINCT " : "") + a.sql;
        e.sql = lower(f) + "(" + inner + ")" + overSql(x, sc);
        e.type = resultOf(x, {a});
        if (f == "AVG" && a.type && a.type->category() == TypeCategory::Integer) e.sql = "CAST(" + e.sql + " AS INTEGER)";
        if (f == "AVG" && a.type && a.type->category() == TypeCategory::Exact &&
            a.type->base != BaseType::Money && a.type->base != BaseType::SmallMoney) {
            // decimal(38, max(s, 6)), the quotient cut to that scale as decimal division cuts it
            e.sql = "vt_round(" + e.sql + ", " + std::to_string(e.type->scale) + ", 1)";
        }
        if ((f == "MIN" || f == "MAX") && a.type && isString(*a.type) && !a.column) {
            // a computed text has no column collation: give it the database's
            e.sql = lower(f) + "(" + std::string(x.distinct ? "DISTINCT " : "") + collated(a.sql) + ")" + overSql(x, sc);
        }
        return e;
    }

    // ROW_NUMBER, RANK, DENSE_RANK, NTILE
    TExpr fnRanking(const Expr &x, Scope &sc)
    {
        const std::string &f = x.text;
        if (!x.over) fail("The function '" + lower(f) + "' must have an OVER clause.", err::OverRequired, x.line);
        auto a = args(x, sc);
        TExpr e = call(lower(f), a, resultOf(x, a));
        e.sql += overSql(x, sc);
        return e;
    }

    TExpr fnStringAgg(const Expr &x, Scope &sc)
    {
        if (x.over) fail("The function 'STRING_AGG' may not have a window frame.", err::WindowFrameNotAllowed, x.line);
        arity(x, 2, 2);
        auto a = args(x, sc);
        if (!a[1].constant)
            fail("Separator parameter for STRING_AGG must be a string literal or variable.", err::StringAggSeparator, x.line);
        TExpr e;
        e.sql = "vt_string_agg(" + a[0].sql + ", " + a[1].sql;
        if (x.within)
            for (const auto &[key, desc] : x.within->orderBy)
                e.sql += ", " + collatedIfText(expr(*key, sc)) + ", " + (desc ? "1" : "0");
        e.sql += ")";
        e.type = resultOf(x, a);
        return e;
    }

    // --- runtime functions of builtins.cpp

    TExpr fnStuff(const Expr &x, Scope &sc)
    {
        auto a = args(x, sc);
        return call("vt_stuff", a, resultOf(x, a));
    }

    TExpr fnEoMonth(const Expr &x, Scope &sc)
    {
        auto a = args(x, sc);
        if (a[0].type && isNumeric(*a[0].type))
            fail("Argument data type " + a[0].type->name() + " is invalid for argument 1 of eomonth function.",
                 err::InvalidArgumentType, x.line);
        return call("vt_eomonth", a, resultOf(x, a));
    }

    TExpr fnFormat(const Expr &x, Scope &sc)
    {
        auto a = args(x, sc);
        if (a[0].type && isString(*a[0].type))
            fail("Argument data type " + a[0].type->name() + " is invalid for argument 1 of format function.",
                 err::InvalidArgumentType, x.line);
        std::vector<TExpr> all = {a[0], constant(Value::text(a[0].type ? a[0].type->name() : ""), varcharOf(30)), a[1]};
        if (a.size() == 3) all.push_back(a[2]);
        return call("vt_format", all, resultOf(x, a));
    }

    // --- null handling and choice

    TExpr fnIsNull(const Expr &x, Scope &sc)
    {
        auto a = args(x, sc);
        TExpr b = a[1];
        // the result takes the first argument's type: the replacement is converted (and cut) to it
        if (a[0].type && !a[0].nullLiteral && !(b.type && *b.type == *a[0].type) && !b.nullLiteral)
            b = convert(b, *a[0].type);
        return call("ifnull", {a[0], b}, resultOf(x, {a[0], b}));
    }

    TExpr fnCoalesce(const Expr &x, Scope &sc)
    {
        if (x.args.size() < 2) fail("The coalesce function requires 2 to n arguments.", err::FunctionArgumentCount, x.line);
        auto a = args(x, sc);
        return call("coalesce", a, resultOf(x, a));
    }

    TExpr fnNullIf(const Expr &x, Scope &sc)
    {
        auto a = args(x, sc);
        harmonize(a[0], a[1]);
        const std::optional<TypeSpec> t = resultOf(x, a);
        a[0].sql = collatedIfText(a[0]);
        return call("nullif", a, t);
    }

    TExpr fnIif(const Expr &x, Scope &sc)
    {
        auto a = args(x, sc);
        return call("iif", a, resultOf(x, a));
    }

    // CHOOSE(index, v1, v2, ...): the index-th value (the index cut to an integer), NULL when
    // there is none; the index is read once
    TExpr fnChoose(const Expr &x, Scope &sc)
    {
        auto a = args(x, sc);
        TExpr e;
        e.sql = "(CASE CAST(" + a[0].sql + " AS INTEGER)";
        for (size_t i = 1; i < a.size(); ++i) e.sql += " WHEN " + std::to_string(i) + " THEN " + a[i].sql;
        e.sql += " END)";
        e.type = resultOf(x, a);
        return e;
    }

    // --- strings

    // UPPER, LOWER, LTRIM, RTRIM, TRIM: SQLite's function of the same name, the argument's type
    TExpr fnSameCall(const Expr &x, Scope &sc)
    {
        auto a = args(x, sc);
        return call(lower(x.text), a, resultOf(x, a));
    }

    TExpr fnLen(const Expr &x, Scope &sc)
    {
        auto a = args(x, sc);
        return call("vt_len", a, resultOf(x, a));
    }

    TExpr fnDataLength(const Expr &x, Scope &sc)
    {
        auto a = args(x, sc);
        TExpr e;
        bool unicode = a[0].type && a[0].type->isUnicode();
        e.sql = std::string("(length(CAST(") + a[0].sql + " AS BLOB))" + (unicode ? " * 2)" : ")");
        e.type = resultOf(x, a);
        return e;
    }

    TExpr fnSubstring(const Expr &x, Scope &sc)
    {
        auto a = args(x, sc);
        return call("vt_substring", a, resultOf(x, a));
    }

    TExpr fnLeftRight(const Expr &x, Scope &sc)
    {
        auto a = args(x, sc);
        return call(x.text == "LEFT" ? "vt_left" : "vt_right", a, resultOf(x, a));
    }

    TExpr fnCharIndex(const Expr &x, Scope &sc)
    {
        auto a = args(x, sc);
        return call("vt_charindex", a, resultOf(x, a));
    }

    TExpr fnReplace(const Expr &x, Scope &sc)
    {
        auto a = args(x, sc);
        return call("vt_replace", a, resultOf(x, a));
    }

    TExpr fnQuoteName(const Expr &x, Scope &sc)
    {
        auto a = args(x, sc);
        std::string open = "[", close = "]";
        if (a.size() == 2) {
            std::string q = a[1].constant ? a[1].value.asText() : std::string("?");
            if (q == "'" || q == "\"") open = close = q;
            else if (q == "(" || q == ")") open = "(", close = ")";
            else if (q != "[" && q != "]")
                fail("The construct 'QUOTENAME with this quote character' is not supported by the embedded engine.",
                     err::NotSupported, x.line);
        }
        TExpr e;
        e.sql = "(" + quoteString(open) + " || replace(" + a[0].sql + ", " + quoteString(close) + ", " +
                quoteString(close + close) + ") || " + quoteString(close) + ")";
        e.type = resultOf(x, a);
        return e;
    }

    TExpr fnReplicate(const Expr &x, Scope &sc)
    {
        auto a = args(x, sc);
        return call("vt_replicate", a, resultOf(x, a));
    }

    TExpr fnSpace(const Expr &x, Scope &sc)
    {
        auto a = args(x, sc);
        return call("vt_space", a, resultOf(x, a));
    }

    TExpr fnReverse(const Expr &x, Scope &sc)
    {
        auto a = args(x, sc);
        return call("vt_reverse", a, resultOf(x, a));
    }

    TExpr fnConcat(const Expr &x, Scope &sc)
    {
        if (x.args.size() < 2) fail("The concat function requires 2 to 254 arguments.", err::ConcatArgumentCount, x.line);
        auto a = args(x, sc);
        return call("vt_concat", a, resultOf(x, a));
    }

    TExpr fnChar(const Expr &x, Scope &sc)
    {
        auto a = args(x, sc);
        return call("char", a, resultOf(x, a));
    }

    // ASCII, UNICODE
    TExpr fnUnicode(const Expr &x, Scope &sc)
    {
        auto a = args(x, sc);
        return call("unicode", a, resultOf(x, a));
    }

    // --- mathematics

    TExpr fnRound(const Expr &x, Scope &sc)
    {
        auto a = args(x, sc);
        return call("vt_round", a, resultOf(x, a));
    }

    // ABS, SIGN
    TExpr fnSameType(const Expr &x, Scope &sc)
    {
        auto a = args(x, sc);
        return call(lower(x.text), a, resultOf(x, a));
    }

    TExpr fnCeilingFloor(const Expr &x, Scope &sc)
    {
        auto a = args(x, sc);
        return call(x.text == "CEILING" ? "vt_ceiling" : "vt_floor", a, resultOf(x, a));
    }

    TExpr fnPower(const Expr &x, Scope &sc)
    {
        auto a = args(x, sc);
        return call("power", a, resultOf(x, a));
    }

    // SQRT, EXP, LOG, LOG10, SIN, COS, TAN
    TExpr fnFloatCall(const Expr &x, Scope &sc)
    {
        auto a = args(x, sc);
        return call(lower(x.text), a, resultOf(x, a));
    }

    TExpr fnPi(const Expr &x, Scope &) { return call("pi", {}, resultOf(x, {})); }

    TExpr fnRand(const Expr &x, Scope &)
    {
        TExpr e;
        e.sql = "(abs(random() % 1000000000) / 1000000000.0)";
        e.type = resultOf(x, {});
        return e;
    }

    // --- dates, tests of a value

    // YEAR, MONTH, DAY
    TExpr fnDatePartOf(const Expr &x, Scope &sc)
    {
        auto a = args(x, sc);
        return call("vt_datepart", {constant(Value::text(lower(x.text)), varcharOf(5)), a[0]}, resultOf(x, a));
    }

    TExpr fnIsKind(const Expr &x, Scope &sc)
    {
        auto a = args(x, sc);
        return call(x.text == "ISNUMERIC" ? "vt_isnumeric" : "vt_isdate", a, resultOf(x, a));
    }

    // --- the engine's own and identifiers

    TExpr fnRecursion(const Expr &x, Scope &sc)
    {
        // the level of a recursive member's row: its parent's plus one, within MAXRECURSION
        TExpr level = expr(*x.args.at(0), sc);
        TExpr e;
        e.sql = "vt_recursion(" + level.sql + " + 1, " + std::to_string(maxRecursion) + ")";
        e.type = resultOf(x, {level});
        return e;
    }

    TExpr fnNewId(const Expr &x, Scope &)
    {
        TExpr e;
        e.sql = "(SELECT upper(substr(h,1,8)||'-'||substr(h,9,4)||'-4'||substr(h,14,3)||'-'||substr('89AB', 1 + (abs(random()) % 4), 1)||substr(h,18,3)||'-'||substr(h,21,12)) FROM (SELECT hex(randomblob(16)) AS h))";
        e.type = resultOf(x, {});
        return e;
    }

    // --- the catalogue and the session

    TExpr fnServerProperty(const Expr &x, Scope &sc)
    {
        TExpr a = expr(*x.args[0], sc);
        std::string p = a.constant ? lower(a.value.asText()) : std::string();
        Value v;
        if (p == "computernamephysicalnetbios" || p == "machinename" || p == "servername")
            v = Value::text(st.machineName);
        else if (p == "productversion") v = Value::text("15.0.2000.5");
        else if (p == "productlevel") v = Value::text("RTM");
        else if (p == "edition") v = Value::text("Vantiro Embedded Edition");
        else if (p == "collation") v = Value::text("Latin1_General_CI_AS");
        else if (p == "engineedition") v = Value::integer(4);
        return constant(v, *resultOf(x, {a}));
    }

    TExpr fnDbName(const Expr &x, Scope &sc)
    {
        const TypeSpec type = *resultOf(x, {});
        if (x.args.empty()) return constant(Value::text(currentDb(&sc)), type);
        TExpr a = expr(*x.args[0], sc);
        if (!a.constant) {
            TExpr e;
            e.sql = "(SELECT name FROM main.__vt_databases WHERE database_id = " + a.sql + ")";
            e.type = type;
            return e;
        }
        for (const auto &d : cat.databases())
            if (d.id == a.value.asInt()) return constant(Value::text(d.name), type);
        return constant(Value::null(), type);
    }

    TExpr fnDbId(const Expr &x, Scope &sc)
    {
        std::string n = currentDb(&sc);
        if (!x.args.empty()) {
            TExpr a = expr(*x.args[0], sc);
            if (!a.constant) fail("The construct 'DB_ID of a non-constant' is not supported by the embedded engine.", err::NotSupported, x.line);
            n = a.value.asText();
        }
        auto d = cat.findDatabase(n);
        return constant(d ? Value::integer(d->id) : Value::null(), *resultOf(x, {}));
    }

    TExpr fnObjectId(const Expr &x, Scope &sc)
    {
        TExpr a = expr(*x.args[0], sc);
        const TypeSpec type = *resultOf(x, {a});
        if (!a.constant) {
            // a name read from a catalogue view: an object of the current database, written
            // alone, as dbo.name or as schema.name
            TExpr e;
            const std::string &n = a.sql;
            e.sql = "(SELECT id FROM " + quoteIdent(cat.schemaOf(currentDb(&sc))) + ".__vt_objects WHERE (name = " + n +
                    " AND instr(name, char(31)) = 0) OR ('dbo.' || name) = " + n + " COLLATE NOCASE OR (instr(name, char(31)) > 0 AND " +
                    viewHeadSql("name") + " = " + n + " COLLATE NOCASE) ORDER BY id LIMIT 1)";
            e.type = type;
            return e;
        }
        if (a.value.isNull()) return constant(Value::null(), type);
        ObjectName on = parseObjectName(a.value.asText(), x.line);
        std::string db = Catalog::databaseFor(on, currentDb(&sc));
        std::string schema;
        try {
            schema = cat.schemaOf(db);
        } catch (const SqlError &) {
            return constant(Value::null(), type);
        }
        int64_t id = cat.objectId(schema, storedName(on.schema, on.object));
        return constant(id ? Value::integer(id) : Value::null(), type);
    }

    TExpr fnObjectDefinition(const Expr &x, Scope &sc)
    {
        TExpr a = expr(*x.args[0], sc);
        TExpr e;
        e.sql = "(SELECT CASE xtype WHEN 'V' THEN 'CREATE VIEW ' || " + viewHeadSql("name") +
                " || ' AS ' || definition ELSE definition END FROM " +
                quoteIdent(cat.schemaOf(currentDb(&sc))) +
                ".__vt_objects WHERE id = " + a.sql + " AND xtype IN ('P', 'FN', 'IF', 'TF', 'TR', 'V'))";
        e.type = resultOf(x, {a});
        uncacheable = true;
        return e;
    }

    TExpr fnObjectName(const Expr &x, Scope &sc)
    {
        TExpr a = expr(*x.args[0], sc);
        std::string schema = cat.schemaOf(currentDb(&sc));
        TExpr e;
        e.sql = "(SELECT " + objectNameSql("name") + " FROM " + quoteIdent(schema) + ".__vt_objects WHERE id = " +
                a.sql + ")";
        e.type = resultOf(x, {a});
        return e;
    }

    TExpr fnObjectSchemaName(const Expr &x, Scope &sc)
    {
        TExpr a = expr(*x.args[0], sc);
        std::string s = quoteIdent(cat.schemaOf(currentDb(&sc)));
        TExpr e;
        e.sql = "(SELECT " + rowSchemaNameSql(s, "o") + " FROM " + s + ".__vt_objects o WHERE o.id = " + a.sql + ")";
        e.type = resultOf(x, {a});
        return e;
    }

    // SCHEMA_NAME, SCHEMA_ID: the fixed schemas of every database, then those made with CREATE SCHEMA
    TExpr fnSchemaNameId(const Expr &x, Scope &sc)
    {
        const std::string &f = x.text;
        const TypeSpec type = *resultOf(x, {});
        if (x.args.empty()) return constant(f == "SCHEMA_NAME" ? Value::text("dbo") : Value::integer(1), type);
        TExpr a = expr(*x.args[0], sc);
        std::string sqliteSchema = cat.schemaOf(currentDb(&sc));
        bool made = cat.hasTable(sqliteSchema, "__vt_schemas");
        std::string s = quoteIdent(sqliteSchema);
        TExpr e;
        if (f == "SCHEMA_NAME") {
            e.sql = "(CASE " + a.sql + " WHEN 1 THEN 'dbo' WHEN 2 THEN 'guest' WHEN 3 THEN 'INFORMATION_SCHEMA'"
                    " WHEN 4 THEN 'sys' ELSE " +
                    (made ? "(SELECT name FROM " + s + ".__vt_schemas WHERE schema_id = " + a.sql + ")" : std::string("NULL")) +
                    " END)";
        } else {
            std::string n = "(" + a.sql + " COLLATE NOCASE)";
            e.sql = "(CASE WHEN " + n + " = 'dbo' THEN 1 WHEN " + n + " = 'guest' THEN 2 WHEN " + n +
                    " = 'INFORMATION_SCHEMA' THEN 3 WHEN " + n + " = 'sys' THEN 4 ELSE " +
                    (made ? "(SELECT schema_id FROM " + s + ".__vt_schemas WHERE name = " + a.sql + ")" : std::string("NULL")) +
                    " END)";
        }
        e.type = type;
        return e;
    }

    TExpr fnObjectProperty(const Expr &x, Scope &sc)
    {
        TExpr a = expr(*x.args[0], sc);
        TExpr p = expr(*x.args[1], sc);
        if (!p.constant) fail("The construct 'OBJECTPROPERTY with a non-constant property' is not supported by the embedded engine.", err::NotSupported, x.line);
        std::string prop = lower(p.value.asText());
        std::string test;
        if (prop == "isprimarykey") test = "xtype = 'PK'";
        else if (prop == "isusertable") test = "xtype = 'U'";
        else if (prop == "isview") test = "xtype = 'V'";
        else if (prop == "isuniquecnst") test = "xtype = 'UQ'";
        else if (prop == "isdefaultcnst") test = "xtype = 'D'";
        else if (prop == "isforeignkey") test = "xtype = 'F'";
        else if (prop == "istable") test = "xtype = 'U'";
        else if (prop == "isprocedure") test = "xtype = 'P'";
        else if (prop == "isconstraint") test = "xtype IN ('PK','UQ','D','F','C')";
        else return constant(Value::null(), *resultOf(x, {a, p}));
        std::string schema = cat.schemaOf(currentDb(&sc));
        TExpr e;
        e.sql = "(SELECT CASE WHEN " + test + " THEN 1 ELSE 0 END FROM " + quoteIdent(schema) +
                ".__vt_objects WHERE id = " + a.sql + ")";
        e.type = resultOf(x, {a, p});
        return e;
    }

    // COLUMNPROPERTY(id, column, property): IsComputed, IsIdentity, AllowsNull, ColumnId; NULL for
    // another property or a column that is not there.
    TExpr fnColumnProperty(const Expr &x, Scope &sc)
    {
        TExpr id = expr(*x.args[0], sc);
        TExpr column = expr(*x.args[1], sc);
        TExpr p = expr(*x.args[2], sc);
        if (!p.constant) fail("The construct 'COLUMNPROPERTY with a non-constant property' is not supported by the embedded engine.", err::NotSupported, x.line);
        const std::string schema = cat.schemaOf(currentDb(&sc));
        const std::string s = quoteIdent(schema);
        const std::string prop = lower(p.value.asText());
        std::string value;
        if (prop == "iscomputed")
            value = cat.hasTable(schema, "__vt_computed")
                        ? "EXISTS (SELECT 1 FROM " + s + ".__vt_computed k WHERE k.object_id = c.object_id AND k.colid = c.colid)"
                        : std::string("0");
        else if (prop == "isidentity") value = "c.is_identity";
        else if (prop == "allowsnull") value = "c.nullable";
        else if (prop == "columnid") value = "c.colid";
        else return constant(Value::null(), kInt);
        TExpr e;
        e.sql = "(SELECT " + value + " FROM " + s + ".__vt_columns c WHERE c.object_id = " + id.sql + " AND c.name = " +
                column.sql + " COLLATE NOCASE)";
        e.type = kInt;
        return e;
    }

    TExpr fnIdentSeedIncr(const Expr &x, Scope &sc)
    {
        const std::string &f = x.text;
        TExpr a = expr(*x.args[0], sc);
        if (!a.constant) fail("The construct '" + f + " of a non-constant' is not supported by the embedded engine.", err::NotSupported, x.line);
        auto r = cat.tryResolve(parseObjectName(a.value.asText(), x.line), currentDb(&sc));
        const ColumnMeta *c = r && !r->catalogView && !r->view ? r->meta->identityColumn() : nullptr;
        const TypeSpec type = *resultOf(x, {a});
        if (!c) return constant(Value::null(), type);
        return constant(Value::integer(f == "IDENT_SEED" ? c->seed : c->increment), type);
    }

    TExpr fnScopeIdentity(const Expr &x, Scope &)
    {
        return st.identity ? constant(Value::integer(*st.identity), *resultOf(x, {})) : literalNull();
    }

    TExpr fnIdentCurrent(const Expr &x, Scope &sc)
    {
        TExpr a = expr(*x.args[0], sc);
        if (!a.constant) fail("The construct 'IDENT_CURRENT of a non-constant' is not supported by the embedded engine.", err::NotSupported, x.line);
        ObjectName on = parseObjectName(a.value.asText(), x.line);
        auto r = cat.tryResolve(on, currentDb(&sc));
        const ColumnMeta *c = r && !r->catalogView && !r->view ? r->meta->identityColumn() : nullptr;
        const TypeSpec type = *resultOf(x, {a});
        if (!c) return constant(Value::null(), type);
        TExpr e;
        e.sql = "vt_ident_current(" + quoteString(r->schema) + ", " + quoteString(r->meta->name) + ", " +
                std::to_string(r->meta->id) + ", " + std::to_string(c->seed) + ", " +
                std::to_string(c->increment) + ")";
        e.type = type;
        return e;
    }

    // USER_NAME, SUSER_SNAME, SUSER_NAME, CURRENT_USER, SESSION_USER, SYSTEM_USER, USER
    TExpr fnUserName(const Expr &x, Scope &) { return constant(Value::text("dbo"), *resultOf(x, {})); }

    TExpr fnHostName(const Expr &x, Scope &) { return constant(Value::text(st.machineName), *resultOf(x, {})); }

    TExpr fnAppName(const Expr &x, Scope &) { return constant(Value::text("Vantiro"), *resultOf(x, {})); }

    // --- known to T-SQL, not to this engine

    TExpr fnNotSupported(const Expr &x, Scope &)
    {
        fail("The construct '" + x.text + "' is not supported by the embedded engine.", err::NotSupported, x.line);
    }

    // A text expression with the database's collation written on it; a column keeps its own.
    static std::string collated(const std::string &sql) { return "(" + sql + " COLLATE VT_CI)"; }
    static std::string collatedIfText(const TExpr &e)
    {
        return e.type && isString(*e.type) && !e.column ? collated(e.sql) : e.sql;
    }

    void checkOrdinal(const Expr &x, size_t columns)
    {
        long long n = 0;
        try {
            n = std::stoll(x.text);
        } catch (const std::exception &) {
            n = 0;
        }
        if (n < 1 || static_cast<size_t>(n) > columns)
            fail("The ORDER BY position number " + x.text +
                     " is out of range of the number of items in the select list.",
                 err::OrderByPositionOutOfRange, x.line);
    }

    ObjectName parseObjectName(const std::string &text, int line)
    {
        try {
            return engine::parseObjectName(text);
        } catch (const SqlError &) {
            fail("Invalid object name '" + text + "'.", err::InvalidObject, line);
        }
    }

    TExpr datePart(const Expr &x, Scope &sc)
    {
        std::string part = x.parts.empty() ? std::string() : x.parts[0];
        static const std::set<std::string> parts = {
            "year", "yy", "yyyy", "quarter", "qq", "q", "month", "mm", "m", "dayofyear", "dy", "y", "day", "dd", "d",
            "week", "wk", "ww", "weekday", "dw", "w", "hour", "hh", "minute", "mi", "n", "second", "ss", "s",
            "millisecond", "ms"};
        if (!parts.count(part))
            fail("'" + part + "' is not a recognized " + lower(x.text) + " option.", err::UnknownFunctionOption, x.line);
        TExpr p = constant(Value::text(part), varcharOf(static_cast<int>(part.size())));
        auto a = args(x, sc);
        if (x.text == "DATEADD") {
            if (a.size() != 2) fail("The dateadd function requires 3 argument(s).", err::FunctionArgumentCount, x.line);
            // a text date is read as datetime first, as SQL Server does: the result is a datetime
            if (!a[1].type || a[1].type->category() != TypeCategory::DateTime) a[1] = convert(a[1], kDateTime);
            TypeSpec result = *a[1].type;
            if (result.base == BaseType::DateTime || result.base == BaseType::SmallDateTime)
                return call("vt_dateadd", {p, a[0], a[1], constant(Value::text(result.name()), varcharOf(13))}, result);
            return call("vt_dateadd", {p, a[0], a[1]}, result);
        }
        if (x.text == "DATEDIFF" || x.text == "DATEDIFF_BIG") {
            if (a.size() != 2) fail("The datediff function requires 3 argument(s).", err::FunctionArgumentCount, x.line);
            return call("vt_datediff", {p, a[0], a[1]}, x.text == "DATEDIFF" ? kInt : kBigInt);
        }
        if (a.size() != 1) fail("The " + lower(x.text) + " function requires 2 argument(s).", err::FunctionArgumentCount, x.line);
        if (x.text == "DATEPART") return call("vt_datepart", {p, a[0]}, kInt);
        return call("vt_datename", {p, a[0]}, typeOf(BaseType::NVarChar, 30));
    }

    // ---- FROM ------------------------------------------------------------------------------
    std::string source(const TableSource &t, Scope &sc)
    {
        switch (t.kind) {
        case TableSource::Kind::Named: return t.call ? functionSource(t, sc) : namedSource(t, sc);
        case TableSource::Kind::Derived: {
            Scope inner;
            inner.parent = sc.parent; // a derived table cannot see its siblings
            auto q = selectSql(*t.select, inner, false);
            BoundSource b;
            b.exposed = t.alias;
            b.emitted = t.alias;
            if (!t.columnAliases.empty() && t.columnAliases.size() != q.columns.size())
                fail("'" + t.alias + "' has " + (t.columnAliases.size() > q.columns.size() ? "fewer" : "more") +
                         " columns than were specified in the column list.",
                     err::DerivedColumnCount, t.line);
            for (size_t i = 0; i < q.columns.size(); ++i) {
                BoundColumn c;
                c.name = t.columnAliases.empty() ? q.columns[i].info.name : t.columnAliases[i];
                if (c.name.empty())
                    fail("No column name was specified for column " + std::to_string(i + 1) + " of '" + t.alias + "'.",
                         err::DerivedColumnUnnamed, t.line);
                c.type = q.columns[i].info.type;
                c.nullable = q.columns[i].info.nullable;
                b.columns.push_back(std::move(c));
            }
            addSource(sc, std::move(b), t.line);
            std::string cols;
            if (!t.columnAliases.empty()) {
                cols = "(";
                for (size_t i = 0; i < t.columnAliases.size(); ++i) cols += (i ? ", " : "") + quoteIdent(t.columnAliases[i]);
                cols += ")";
                // SQLite has no column list on a derived table: rename through a wrapper
                std::string inner2 = "SELECT ";
                for (size_t i = 0; i < q.columns.size(); ++i)
                    inner2 += (i ? ", " : "") + std::string("\"__d\".") + quoteIdent(q.columns[i].info.name) + " AS " +
                              quoteIdent(t.columnAliases[i]);
                return "(" + inner2 + " FROM (" + q.sql + ") AS \"__d\") AS " + quoteIdent(t.alias);
            }
            return "(" + q.sql + ") AS " + quoteIdent(t.alias);
        }
        case TableSource::Kind::Join: {
            std::string l = source(*t.left, sc);
            std::string r = source(*t.right, sc);
            std::string kw;
            switch (t.joinType) {
            case JoinType::Inner: kw = " INNER JOIN "; break;
            case JoinType::Left: kw = " LEFT JOIN "; break;
            case JoinType::Right: kw = " RIGHT JOIN "; break;
            case JoinType::Full: kw = " FULL JOIN "; break;
            default: kw = " CROSS JOIN "; break;
            }
            std::string s = l + kw + r;
            if (t.on) s += " ON " + expr(*t.on, sc).sql;
            return s;
        }
        case TableSource::Kind::Values: break;
        }
        fail("The construct 'table value constructors' is not supported by the embedded engine.", err::NotSupported, t.line);
    }

    void addSource(Scope &sc, BoundSource b, int line)
    {
        for (const auto &s : sc.sources)
            if (iequals(s.exposed, b.exposed))
                fail("The correlation name '" + b.exposed + "' is specified multiple times in a FROM clause.", err::CorrelationNameRepeated, line);
        sc.sources.push_back(std::move(b));
    }

    const CteDef *findCte(const Scope &sc, const ObjectName &n)
    {
        if (!n.database.empty() || !n.schema.empty()) return nullptr;
        for (const Scope *s = &sc; s; s = s->parent)
            for (const auto &c : s->ctes)
                if (iequals(c.name, n.object)) return &c;
        return nullptr;
    }

    std::string namedSource(const TableSource &t, Scope &sc)
    {
        std::string exposed = t.alias.empty() ? t.name.object : t.alias;
        if (const CteDef *cte = findCte(sc, t.name)) {
            BoundSource b;
            b.exposed = exposed;
            b.emitted = exposed;
            b.columns = cte->columns;
            addSource(sc, std::move(b), t.line);
            return quoteIdent(cte->name) + " AS " + quoteIdent(exposed);
        }
        if (auto pseudo = triggerTable(t, sc)) return *pseudo;
        ResolvedTable r = cat.resolve(t.name, currentDb(&sc));
        BoundSource b;
        b.exposed = exposed;
        b.emitted = exposed;
        for (const auto &c : r.meta->columns) {
            BoundColumn bc;
            bc.name = c.name;
            bc.type = c.type;
            bc.nullable = c.nullable;
            bc.identity = c.identity;
            bc.seed = c.seed;
            bc.increment = c.increment;
            b.columns.push_back(std::move(bc));
        }
        databases.insert(r.database);
        if (r.view) {
            uncacheable = true;
            if (++viewDepth > 16) fail("Views or functions nest too deeply.", err::NestingTooDeep, t.line);
            auto stmts = parseBatch(r.meta->definition);
            if (stmts.size() != 1 || !stmts[0]->select)
                fail("The definition of view '" + r.meta->name + "' is not a query.", err::General, t.line);
            Scope inner;
            inner.defaultDb = r.database;
            auto q = selectSql(*stmts[0]->select, inner, false);
            --viewDepth;
            for (size_t i = 0; i < b.columns.size() && i < q.columns.size(); ++i) b.columns[i].type = q.columns[i].info.type;
            addSource(sc, std::move(b), t.line);
            return "(" + q.sql + ") AS " + quoteIdent(exposed);
        }
        addSource(sc, std::move(b), t.line);
        return r.from + " AS " + quoteIdent(exposed);
    }

    // ---- SELECT ----------------------------------------------------------------------------
    struct SelectResult {
        std::string sql;
        std::vector<OutputColumn> columns;
        std::vector<std::string> assignTo;
    };

    OutputColumn outputOf(const TExpr &e, const std::string &alias)
    {
        OutputColumn o;
        o.info.name = alias.empty() ? e.name : alias;
        o.info.type = e.type ? *e.type : kInt;
        o.info.nullable = e.column ? e.nullable : true;
        o.identity = e.identity;
        o.seed = e.seed;
        o.increment = e.increment;
        return o;
    }

    // ---- grouping: a column of the select list outside every aggregate must be grouped ----
    static bool isAggregateCall(const Expr &e)
    {
        if (e.kind != ExprKind::Function || e.over) return false;
        std::string f = upper(e.text);
        return f == "COUNT" || f == "COUNT_BIG" || f == "SUM" || f == "AVG" || f == "MIN" || f == "MAX" ||
               f == "STDEV" || f == "STDEVP" || f == "VAR" || f == "VARP" || f == "STRING_AGG";
    }

    static bool containsAggregate(const Expr *e)
    {
        if (!e) return false;
        if (isAggregateCall(*e)) return true;
        if (e->kind == ExprKind::Subquery || e->kind == ExprKind::Exists) return false;
        if (containsAggregate(e->left.get()) || containsAggregate(e->right.get()) || containsAggregate(e->extra.get()))
            return true;
        for (const auto &a : e->args)
            if (containsAggregate(a.get())) return true;
        return false;
    }

    static bool sameExpr(const Expr *a, const Expr *b)
    {
        if (!a || !b) return a == b;
        if (a->kind != b->kind || a->negated != b->negated || a->distinct != b->distinct || a->star != b->star)
            return false;
        if (a->kind == ExprKind::String ? a->text != b->text : !iequals(a->text, b->text)) return false;
        if (a->kind == ExprKind::Column) return sameColumn(*a, *b);
        if (a->parts.size() != b->parts.size() || a->args.size() != b->args.size()) return false;
        if (a->select || b->select || a->over || b->over) return false;
        if (a->castType != b->castType) return false;
        if (!sameExpr(a->left.get(), b->left.get()) || !sameExpr(a->right.get(), b->right.get()) ||
            !sameExpr(a->extra.get(), b->extra.get()) || !sameExpr(a->style.get(), b->style.get()))
            return false;
        for (size_t i = 0; i < a->args.size(); ++i)
            if (!sameExpr(a->args[i].get(), b->args[i].get())) return false;
        return true;
    }

    static bool sameColumn(const Expr &a, const Expr &b)
    {
        if (a.parts.empty() || b.parts.empty() || !iequals(a.parts.back(), b.parts.back())) return false;
        if (a.parts.size() >= 2 && b.parts.size() >= 2) return iequals(a.parts[a.parts.size() - 2], b.parts[b.parts.size() - 2]);
        return true;
    }

    // The first column of `e` that is neither grouped nor inside an aggregate, or nullptr.
    static const Expr *ungrouped(const Expr *e, const std::vector<ExprPtr> &groupBy)
    {
        if (!e) return nullptr;
        for (const auto &g : groupBy)
            if (sameExpr(e, g.get())) return nullptr;
        if (isAggregateCall(*e)) return nullptr;
        switch (e->kind) {
        case ExprKind::Column: return e;
        case ExprKind::Subquery:
        case ExprKind::Exists: return nullptr;
        default: break;
        }
        for (const Expr *c : {e->left.get(), e->right.get(), e->extra.get()})
            if (const Expr *u = ungrouped(c, groupBy)) return u;
        for (const auto &a : e->args)
            if (const Expr *u = ungrouped(a.get(), groupBy)) return u;
        return nullptr;
    }

    void checkGrouping(const QuerySpec &q)
    {
        bool grouped = !q.groupBy.empty();
        for (const auto &item : q.items) grouped = grouped || containsAggregate(item.expr.get());
        if (!grouped) return;
        for (const auto &item : q.items) {
            const Expr *u = ungrouped(item.expr.get(), q.groupBy);
            if (!u || u->kind != ExprKind::Column) continue;
            std::string table;
            if (u->parts.size() >= 2) {
                table = u->parts[u->parts.size() - 2];
            } else if (q.from.size() == 1 && q.from[0]->kind == TableSource::Kind::Named) {
                table = q.from[0]->alias.empty() ? q.from[0]->name.object : q.from[0]->alias;
            }
            fail("Column '" + (table.empty() ? std::string() : table + ".") + u->parts.back() +
                     "' is invalid in the select list because it is not contained in either an aggregate function or the GROUP BY clause.",
                 err::NotInGroupBy, u->line);
        }
    }

    std::string specSql(const QuerySpec &q, Scope &sc, std::vector<OutputColumn> &cols,
                        std::vector<std::string> &assignTo, bool forceAliases, const std::vector<OrderItem> *orderBy,
                        const Select *whole)
    {
        checkGrouping(q);
        std::string s = "SELECT ";
        if (q.distinct) s += "DISTINCT ";
        std::string from;
        for (size_t i = 0; i < q.from.size(); ++i) {
            if (i) from += ", ";
            from += source(*q.from[i], sc);
        }
        std::string items;
        std::vector<std::string> itemSql; // for ORDER BY ordinals of TOP ... WITH TIES
        int n = 0;
        auto addItem = [&](const TExpr &e, const std::string &alias) {
            itemSql.push_back(e.sql);
            if (e.constant) uncacheable = true; // its type (a text's length) comes from the literal
            OutputColumn o = outputOf(e, alias);
            std::string name = forceAliases || o.info.name.empty() ? "__c" + std::to_string(n + 1) : o.info.name;
            if (forceAliases && !o.info.name.empty()) name = "__c" + std::to_string(n + 1);
            // a computed text takes the database's collation, so DISTINCT, set operations and the
            // queries around this one compare it as they compare a column
            items += (n ? ", " : "") + collatedIfText(e) + " AS " + quoteIdent(name);
            if (forceAliases) o.info.name = name;
            cols.push_back(std::move(o));
            ++n;
        };
        for (const auto &item : q.items) {
            if (item.expr->kind == ExprKind::Star) {
                bool any = false;
                for (const auto &src : sc.sources) {
                    if (!item.expr->parts.empty() && !iequals(src.exposed, item.expr->parts.back())) continue;
                    any = true;
                    for (const auto &c : src.columns) addItem(fromBound(src, c), "");
                }
                if (!any) {
                    if (item.expr->parts.empty())
                        fail("SELECT * with no tables specified is not valid.", err::SelectStarWithoutTables, item.expr->line);
                    fail("The object or alias '" + item.expr->parts.back() + "' could not be bound.", err::UnboundIdentifier, item.expr->line);
                }
                assignTo.emplace_back();
                continue;
            }
            TExpr e = expr(*item.expr, sc);
            addItem(e, item.alias);
            assignTo.push_back(item.assignTo);
        }
        bool anyAssign = false, anyPlain = false;
        for (const auto &a : assignTo) (a.empty() ? anyPlain : anyAssign) = true;
        if (anyAssign && anyPlain)
            fail("A SELECT statement that assigns a value to a variable must not be combined with data-retrieval operations.",
                 err::AssignmentWithRetrieval, whole ? whole->line : 0);
        s += items;
        std::string body; // FROM ... HAVING
        if (!from.empty()) body += " FROM " + from;
        if (q.where) body += " WHERE " + expr(*q.where, sc).sql;
        if (!q.groupBy.empty()) {
            body += " GROUP BY ";
            for (size_t i = 0; i < q.groupBy.size(); ++i) {
                TExpr g = expr(*q.groupBy[i], sc);
                // a constant names no column (SQLite would read an integer as a column number)
                if (g.constant)
                    fail("Each GROUP BY expression must contain at least one column that is not an outer reference.", err::GroupByWithoutColumn,
                         q.groupBy[i]->line);
                body += (i ? ", " : "") + collatedIfText(g);
            }
        }
        if (q.having) body += " HAVING " + expr(*q.having, sc).sql;
        s += body;
        if (orderBy && !orderBy->empty()) {
            sc.selectAliases = &cols;
            s += " ORDER BY ";
            for (size_t i = 0; i < orderBy->size(); ++i) {
                const auto &o = (*orderBy)[i];
                // a number names a column of the select list; it must stay a number
                if (o.expr->kind == ExprKind::Integer) checkOrdinal(*o.expr, cols.size());
                std::string term = o.expr->kind == ExprKind::Integer ? o.expr->text : collatedIfText(expr(*o.expr, sc));
                s += (i ? ", " : "") + term + (o.descending ? " DESC" : "");
            }
            sc.selectAliases = nullptr;
        }
        if (whole && whole->offset) {
            TExpr off = expr(*whole->offset, sc);
            std::string lim = whole->fetch ? expr(*whole->fetch, sc).sql : "-1";
            s += " LIMIT " + lim + " OFFSET " + off.sql;
        } else if (q.top) {
            TExpr top = expr(*q.top, sc);
            std::string limit = top.sql;
            if (q.topPercent) {
                // n percent of the rows, rounded up
                limit = "(SELECT CAST(vt_ceiling(count(*) * (" + top.sql + ") / 100.0) AS INTEGER) FROM (" +
                        s + "))";
            }
            if (q.withTies) {
                if (!orderBy || orderBy->empty())
                    fail("The TOP N WITH TIES clause is not allowed without a corresponding ORDER BY clause.", err::TopWithTiesWithoutOrderBy,
                         whole ? whole->line : 0);
                // the first n rows and every row that ties with the last of them: as many rows as
                // rank() numbers n or less
                std::string window;
                sc.selectAliases = &cols;
                for (size_t i = 0; i < orderBy->size(); ++i) {
                    const auto &o = (*orderBy)[i];
                    std::string term;
                    if (o.expr->kind == ExprKind::Integer) {
                        term = itemSql[static_cast<size_t>(std::stoll(o.expr->text) - 1)];
                    } else {
                        TExpr k = expr(*o.expr, sc);
                        if (k.column && !k.name.empty() && k.sql == quoteIdent(k.name)) {
                            // a name of the select list: the item it names
                            for (size_t c = 0; c < cols.size(); ++c)
                                if (iequals(cols[c].info.name, k.name)) term = itemSql[c];
                        }
                        if (term.empty()) term = collatedIfText(k);
                    }
                    window += (i ? ", " : "") + term + (o.descending ? " DESC" : "");
                }
                sc.selectAliases = nullptr;
                limit = "(SELECT count(*) FROM (SELECT rank() OVER (ORDER BY " + window + ") AS __vt_rank" + body +
                        ") WHERE __vt_rank <= " + (q.topPercent ? limit : top.sql) + ")";
            }
            s += " LIMIT " + limit;
        }
        return s;
    }

    static bool namesTable(const TableSource &t, const std::string &name)
    {
        if (t.kind == TableSource::Kind::Named) return t.name.schema.empty() && t.name.database.empty() && iequals(t.name.object, name);
        if (t.kind == TableSource::Kind::Join) return (t.left && namesTable(*t.left, name)) || (t.right && namesTable(*t.right, name));
        return false;
    }

    // A recursive common table expression carries its rows' level in a hidden last column, which
    // its recursive members raise by one and vt_recursion holds within MAXRECURSION (Msg 530).
    // The items are added to the statement's tree for the translation and taken off after it.
    struct RecursionLevel {
        std::vector<std::vector<SelectItem> *> lists;
        RecursionLevel(const Cte &c)
        {
            auto &specs = const_cast<std::vector<QuerySpec> &>(c.select->specs);
            bool recursive = false;
            for (size_t i = 1; i < specs.size(); ++i)
                for (const auto &f : specs[i].from) recursive |= namesTable(*f, c.name);
            if (!recursive) return;
            for (auto &spec : specs) {
                bool member = false;
                for (const auto &f : spec.from) member |= namesTable(*f, c.name);
                SelectItem item;
                item.alias = "__vt_level";
                if (member) {
                    item.expr = std::make_unique<Expr>(ExprKind::Function);
                    item.expr->text = "__VT_RECURSION";
                    auto col = std::make_unique<Expr>(ExprKind::Column);
                    col->parts = {"__vt_level"};
                    item.expr->args.push_back(std::move(col));
                } else {
                    item.expr = std::make_unique<Expr>(ExprKind::Integer);
                    item.expr->text = "0";
                }
                spec.items.push_back(std::move(item));
                lists.push_back(&spec.items);
            }
        }
        ~RecursionLevel()
        {
            for (auto *l : lists) l->pop_back();
        }
        bool active() const { return !lists.empty(); }
    };

    SelectResult selectSql(const Select &sel, Scope &sc, bool forceAliases)
    {
        SelectResult r;
        std::string with;
        if (sel.maxRecursion >= 0) maxRecursion = sel.maxRecursion;
        if (!sel.ctes.empty()) {
            with = "WITH RECURSIVE ";
            for (size_t i = 0; i < sel.ctes.size(); ++i) {
                const Cte &c = sel.ctes[i];
                RecursionLevel level(c);
                CteDef def;
                def.name = c.name;
                for (const auto &cn : c.columns) def.columns.push_back({cn, std::nullopt, true, false, 1, 1});
                if (level.active() && !c.columns.empty()) def.columns.push_back({"__vt_level", std::nullopt, true, false, 1, 1});
                sc.ctes.push_back(def);
                if (c.columns.empty() && c.select->specs.size() > 1) {
                    // a recursive member names the columns its anchor (the first query) names
                    Scope anchor;
                    anchor.parent = &sc;
                    std::vector<OutputColumn> cols;
                    std::vector<std::string> assign;
                    specSql(c.select->specs[0], anchor, cols, assign, false, nullptr, nullptr);
                    for (const auto &oc : cols)
                        sc.ctes.back().columns.push_back({oc.info.name, oc.info.type, true, false, 1, 1});
                }
                Scope inner;
                inner.parent = &sc;
                auto q = selectSql(*c.select, inner, false);
                const size_t hidden = level.active() ? 1 : 0;
                if (!c.columns.empty() && c.columns.size() + hidden != q.columns.size())
                    fail("'" + c.name + "' has more columns than were specified in the column list.", err::DerivedColumnCount, sel.line);
                CteDef &stored = sc.ctes.back();
                stored.columns.clear();
                std::string colList = "(";
                for (size_t k = 0; k < q.columns.size(); ++k) {
                    if (hidden && k + 1 == q.columns.size()) {
                        colList += ", \"__vt_level\""; // not one of the CTE's columns for its readers
                        break;
                    }
                    BoundColumn bc;
                    bc.name = c.columns.empty() ? q.columns[k].info.name : c.columns[k];
                    if (bc.name.empty())
                        fail("No column name was specified for column " + std::to_string(k + 1) + " of '" + c.name + "'.",
                             err::DerivedColumnUnnamed, sel.line);
                    bc.type = q.columns[k].info.type;
                    stored.columns.push_back(bc);
                    colList += (k ? ", " : "") + quoteIdent(bc.name);
                }
                colList += ")";
                with += (i ? ", " : "") + quoteIdent(c.name) + colList + " AS (" + q.sql + ")";
            }
            with += " ";
        }
        if (sel.rowValues) return valuesSql(sel, sc);
        if (sel.specs.size() == 1) {
            r.sql = with + specSql(sel.specs[0], sc, r.columns, r.assignTo, forceAliases, &sel.orderBy, &sel);
            return r;
        }
        // Set operations: each member has its own scope; ORDER BY names the output columns.
        std::string body;
        for (size_t i = 0; i < sel.specs.size(); ++i) {
            Scope member;
            member.parent = sc.parent;
            member.ctes = sc.ctes;
            member.defaultDb = sc.defaultDb;
            std::vector<OutputColumn> cols;
            std::vector<std::string> assign;
            std::string m = specSql(sel.specs[i], member, cols, assign, forceAliases && i == 0, nullptr, nullptr);
            if (sel.specs[i].top) m = "SELECT * FROM (" + m + ")";
            if (i == 0) {
                r.columns = cols;
                r.assignTo = assign;
            } else {
                if (cols.size() != r.columns.size())
                    fail("All queries combined using a UNION, INTERSECT or EXCEPT operator must have an equal number of expressions in their target lists.",
                         err::SetOperationColumnCount, sel.line);
                for (size_t k = 0; k < cols.size(); ++k)
                    r.columns[k].info.type = dominantType(r.columns[k].info.type, cols[k].info.type);
                body += " " + sel.setOps[i - 1] + " ";
            }
            body += m;
        }
        if (!sel.orderBy.empty()) {
            Scope order;
            order.parent = nullptr;
            order.selectAliases = &r.columns;
            body += " ORDER BY ";
            for (size_t i = 0; i < sel.orderBy.size(); ++i) {
                const auto &o = sel.orderBy[i];
                std::string term;
                if (o.expr->kind == ExprKind::Integer) {
                    checkOrdinal(*o.expr, r.columns.size());
                    term = o.expr->text;
                } else {
                    term = collatedIfText(expr(*o.expr, order));
                }
                body += (i ? ", " : "") + term + (o.descending ? " DESC" : "");
            }
        }
        if (sel.offset) {
            Scope none;
            body += " LIMIT " + (sel.fetch ? expr(*sel.fetch, none).sql : std::string("-1")) + " OFFSET " +
                    expr(*sel.offset, none).sql;
        }
        r.sql = with + body;
        return r;
    }

    // A VALUES table as SQLite's own VALUES (no limit on its rows): each column takes the
    // dominant type of its values, and a value of another family is converted to it.
    SelectResult valuesSql(const ast::Select &sel, const Scope &sc)
    {
        Scope member;
        member.parent = sc.parent;
        member.ctes = sc.ctes;
        member.defaultDb = sc.defaultDb;
        const size_t width = sel.specs.front().items.size();
        std::vector<std::vector<TExpr>> rows;
        rows.reserve(sel.specs.size());
        std::vector<std::optional<TypeSpec>> types(width);
        for (const auto &spec : sel.specs) {
            std::vector<TExpr> row;
            row.reserve(width);
            for (size_t k = 0; k < width; ++k) {
                row.push_back(expr(*spec.items[k].expr, member));
                const auto &t = row.back().type;
                if (t) types[k] = types[k] ? dominantType(*types[k], *t) : *t;
            }
            rows.push_back(std::move(row));
        }
        SelectResult r;
        std::string select = "SELECT ";
        for (size_t k = 0; k < width; ++k) {
            OutputColumn o;
            o.info.name = sel.specs.front().items[k].alias;
            o.info.type = types[k].value_or(kInt);
            const std::string column = "\"column" + std::to_string(k + 1) + "\"";
            select += (k ? ", " : "") + (isString(o.info.type) ? collated(column) : column);
            if (!o.info.name.empty()) select += " AS " + quoteIdent(o.info.name);
            r.columns.push_back(std::move(o));
        }
        std::string body;
        for (size_t i = 0; i < rows.size(); ++i) {
            body += i ? ", (" : "(";
            for (size_t k = 0; k < width; ++k) {
                TExpr v = rows[i][k];
                if (v.type && types[k] && v.type->category() != types[k]->category()) v = convert(v, *types[k]);
                body += (k ? ", " : "") + v.sql;
            }
            body += ")";
        }
        r.sql = select + " FROM (VALUES " + body + ")";
        return r;
    }

    // ---- data changes ------------------------------------------------------------------------
    // The table a data change writes: a table, or the one table under a view that selects plain
    // columns of it (then viewFilter keeps an UPDATE or DELETE to the view's rows and viewColumns
    // lists the view's columns for an INSERT without a column list).
    ResolvedTable writableTarget(const ObjectName &n, int line, bool viewAllowed = true)
    {
        viewFilter.clear();
        viewColumns.clear();
        ResolvedTable r = cat.resolve(n, st.database);
        if (r.view && !r.catalogView && viewAllowed) r = viewBase(r, line);
        if (r.catalogView || r.view)
            fail("The construct 'changing data through a view' is not supported by the embedded engine.", err::NotSupported, line);
        databases.insert(r.database);
        target = r;
        return r;
    }

    std::string viewFilter;               // "rowid IN (SELECT ...)" of the view written through
    std::vector<std::string> viewColumns; // the view's columns, when it names them
    std::optional<ResolvedTable> currentTarget; // the table an INSERT writes (its identity values)

    ResolvedTable viewBase(const ResolvedTable &view, int line)
    {
        uncacheable = true;
        const std::string name = view.meta->name;
        auto stmts = parseBatch(view.meta->definition);
        if (stmts.size() != 1 || !stmts[0]->select) fail("Invalid object name '" + name + "'.", err::InvalidObject, line);
        const Select &sel = *stmts[0]->select;
        if (sel.specs.size() != 1 || !sel.ctes.empty())
            fail("View or function '" + name + "' is not updatable because it contains aggregates, or a DISTINCT or GROUP BY clause, or PIVOT or UNPIVOT operator.", err::ViewNotUpdatable, line);
        const QuerySpec &q = sel.specs[0];
        if (q.distinct || q.top || !q.groupBy.empty() || q.having)
            fail("View or function '" + name + "' is not updatable because it contains aggregates, or a DISTINCT or GROUP BY clause, or PIVOT or UNPIVOT operator.", err::ViewNotUpdatable, line);
        if (q.from.size() != 1 || q.from[0]->kind != TableSource::Kind::Named)
            fail("View or function '" + name + "' is not updatable because the modification affects multiple base tables.", err::ViewUpdateManyTables, line);
        std::vector<std::string> columns;
        for (const auto &item : q.items) {
            if (item.expr->kind == ExprKind::Star) {
                columns.clear();
                break;
            }
            if (item.expr->kind != ExprKind::Column ||
                (!item.alias.empty() && !iequals(item.alias, item.expr->parts.back())))
                fail("Update or insert of view or function '" + name + "' failed because it contains a derived or constant field.", err::ViewDerivedField, line);
            columns.push_back(item.expr->parts.back());
        }
        if (q.items.size() == 1 && q.items[0].expr->kind == ExprKind::Star) columns.clear();
        ResolvedTable base = cat.resolve(q.from[0]->name, view.database);
        if (base.view && !base.catalogView) {
            if (++viewDepth > 16) fail("Views or functions nest too deeply.", err::NestingTooDeep, line);
            base = viewBase(base, line); // sets the inner views' filter and columns
        } else {
            viewFilter.clear();
            viewColumns.clear();
        }
        if (base.catalogView) fail("The construct 'changing data through a view' is not supported by the embedded engine.", err::NotSupported, line);
        if (q.where) {
            // the view's condition over the base table, under the name the view gives it
            Scope inner;
            inner.defaultDb = view.database;
            BoundSource b;
            b.exposed = q.from[0]->alias.empty() ? q.from[0]->name.object : q.from[0]->alias;
            b.emitted = "__vt_view";
            for (const auto &c : base.meta->columns) b.columns.push_back({c.name, c.type, c.nullable, c.identity, c.seed, c.increment});
            inner.sources.push_back(b);
            std::string filter = "rowid IN (SELECT \"__vt_view\".rowid FROM " + targetSql(base) + " AS \"__vt_view\" WHERE " +
                                 expr(*q.where, inner).sql + ")";
            viewFilter = viewFilter.empty() ? filter : viewFilter + " AND " + filter;
        }
        if (!columns.empty()) viewColumns = columns;
        return base;
    }

    std::string targetSql(const ResolvedTable &r) { return quoteIdent(r.schema) + "." + quoteIdent(r.meta->name); }

#include "translator_modules.inc"

    bool identityInsertOn(const ResolvedTable &r) const
    {
        return !st.identityInsert.empty() && st.identityInsert == lower(r.schema + "." + r.meta->name);
    }

    static void clearSlots(Expr &e)
    {
        e.slot = -1;
        if (e.left) clearSlots(*e.left);
        if (e.right) clearSlots(*e.right);
        if (e.extra) clearSlots(*e.extra);
        if (e.style) clearSlots(*e.style);
        for (auto &a : e.args)
            if (a) clearSlots(*a);
    }

    std::shared_ptr<Expr> defaultExprOf(const ColumnMeta &c)
    {
        if (c.defaultExpr) return c.defaultExpr;
        auto stmts = parseBatch("SELECT " + c.defaultSql);
        if (stmts.size() != 1 || !stmts[0]->select || stmts[0]->select->specs.size() != 1 ||
            stmts[0]->select->specs[0].items.size() != 1)
            fail("The default of column '" + c.name + "' cannot be read: " + c.defaultSql, err::General);
        auto e = std::shared_ptr<Expr>(std::move(stmts[0]->select->specs[0].items[0].expr));
        clearSlots(*e); // its literals belong to the column, not to the statement
        const_cast<ColumnMeta &>(c).defaultExpr = e;
        return e;
    }

    static std::string computedRefusal(const ColumnMeta &c)
    {
        return "The column \"" + c.name +
               "\" cannot be modified because it is either a computed column or is the result of a UNION operator.";
    }

    // The next identity value of the table `r` (see IdentityCounters).
    TExpr identityNext(const ResolvedTable &r, const ColumnMeta &c)
    {
        int64_t lo = std::numeric_limits<int64_t>::min(), hi = std::numeric_limits<int64_t>::max();
        switch (c.type.base) {
        case BaseType::TinyInt: lo = 0; hi = 255; break;
        case BaseType::SmallInt: lo = -32768; hi = 32767; break;
        case BaseType::Int: lo = std::numeric_limits<int32_t>::min(); hi = std::numeric_limits<int32_t>::max(); break;
        case BaseType::Decimal:
        case BaseType::Numeric:
            if (c.type.precision < 19) {
                hi = 1;
                for (int i = 0; i < c.type.precision; ++i) hi *= 10;
                hi -= 1;
                lo = -hi;
            }
            break;
        default: break;
        }
        TExpr e;
        e.sql = "vt_identity(" + quoteString(r.schema) + ", " + quoteString(r.meta->name) + ", " +
                std::to_string(r.meta->id) + ", " + std::to_string(c.seed) + ", " + std::to_string(c.increment) + ", " +
                std::to_string(lo) + ", " + std::to_string(hi) + ", " + quoteString(c.type.name()) + ")";
        e.type = c.type;
        return e;
    }

    TExpr defaultFor(const ColumnMeta &c)
    {
        if (c.identity && currentTarget) return identityNext(*currentTarget, c);
        if (c.defaultSql.empty()) return literalNull();
        Scope none;
        return assign(expr(*defaultExprOf(c), none), c);
    }

    std::string returning(const std::vector<SelectItem> &output, const ResolvedTable &r, bool inserted,
                          std::vector<OutputColumn> &cols)
    {
        if (output.empty()) return "";
        Scope sc;
        BoundSource b;
        b.exposed = inserted ? "INSERTED" : "DELETED";
        for (const auto &c : r.meta->columns) b.columns.push_back({c.name, c.type, c.nullable, c.identity, c.seed, c.increment});
        sc.sources.push_back(b);
        std::string s = " RETURNING ";
        for (size_t i = 0; i < output.size(); ++i) {
            const auto &item = output[i];
            if (item.expr->kind == ExprKind::Star) {
                if (item.expr->parts.empty() || !iequals(item.expr->parts.back(), b.exposed))
                    fail("The construct 'OUTPUT *' is not supported by the embedded engine.", err::NotSupported);
                for (const auto &c : b.columns) {
                    TExpr e = fromBound(sc.sources[0], c);
                    e.sql = quoteIdent(c.name);
                    s += (cols.empty() ? "" : ", ") + e.sql;
                    cols.push_back(outputOf(e, ""));
                }
                continue;
            }
            if (item.expr->kind == ExprKind::Column && item.expr->parts.size() == 2 &&
                !iequals(item.expr->parts[0], b.exposed))
                fail("The construct 'OUTPUT " + item.expr->parts[0] + "' is not supported by the embedded engine.",
                     err::NotSupported, item.expr->line);
            TExpr e = expr(*item.expr, sc);
            std::string sql = e.sql;
            // pseudo-table columns go out unqualified
            std::string prefix = quoteIdent(b.exposed) + ".";
            size_t p;
            while ((p = sql.find(prefix)) != std::string::npos) sql.erase(p, prefix.size());
            s += (cols.empty() ? "" : ", ") + sql;
            cols.push_back(outputOf(e, item.alias));
        }
        return s;
    }

    Translated insert(const Stmt &s)
    {
        ResolvedTable r = writableTarget(s.table, s.line);
        const TableMeta &t = *r.meta;
        currentTarget = r;
        bool idInsert = identityInsertOn(r);
        std::vector<const ColumnMeta *> targets;
        const std::vector<std::string> &named = s.columns.empty() ? viewColumns : s.columns;
        if (named.empty()) {
            for (const auto &c : t.columns)
                if ((!c.identity || idInsert) && !c.computed) targets.push_back(&c);
        } else {
            for (const auto &n : named) {
                if (s.columns.empty() && t.column(n) && t.column(n)->identity && !idInsert) continue;
                const ColumnMeta *c = t.column(n);
                if (!c) fail("Invalid column name '" + n + "'.", err::InvalidColumn, s.line);
                if (c->computed) fail(computedRefusal(*c), err::ComputedColumnChanged, s.line);
                for (auto *p : targets)
                    if (p == c)
                        fail("The column name '" + c->name +
                                 "' is specified more than once in the SET clause or column list of an INSERT. A column cannot be assigned more than one value in the same clause. Modify the clause to make sure that a column is updated only once. If this statement updates or inserts columns into a view, column aliasing can conceal the duplication in your code.",
                             err::ColumnAssignedTwice, s.line);
                if (c->identity && !idInsert)
                    fail("Cannot insert explicit value for identity column in table '" + plainName(t.name) +
                             "' when IDENTITY_INSERT is set to OFF.",
                         err::IdentityInsertOff, s.line);
                targets.push_back(c);
            }
        }
        if (idInsert && s.columns.empty() && t.identityColumn() && !s.defaultValues)
            fail("An explicit value for the identity column in table '" + plainName(t.name) +
                     "' can only be specified when a column list is used and IDENTITY_INSERT is ON.",
                 err::IdentityNeedsColumnList, s.line);
        if (idInsert && t.identityColumn()) {
            bool listed = false;
            for (auto *p : targets) listed |= p->identity;
            if (!listed || s.defaultValues)
                fail("Explicit value must be specified for identity column in table '" + plainName(t.name) +
                         "' either when IDENTITY_INSERT is set to ON or when a replication user is inserting into a NOT FOR REPLICATION identity column.",
                     err::IdentityValueRequired, s.line);
        }
        if (s.defaultValues) targets.clear(); // every column takes its default (or NULL)
        std::vector<const ColumnMeta *> defaults;
        for (const auto &c : t.columns) {
            if (c.identity || c.defaultSql.empty()) continue;
            bool listed = false;
            for (auto *p : targets) listed |= p == &c;
            if (!listed) defaults.push_back(&c);
        }
        // the identity value the engine hands out, as the last column of each row
        const ColumnMeta *idCol = idInsert ? nullptr : t.identityColumn();
        if (idCol) defaults.push_back(idCol);
        std::string cols;
        auto appendCol = [&](const ColumnMeta *c) { cols += (cols.empty() ? "" : ", ") + quoteIdent(c->name); };
        for (auto *c : targets) appendCol(c);
        for (auto *c : defaults) appendCol(c);

        Translated out;
        std::string sql = "INSERT INTO " + targetSql(r);
        if (s.defaultValues) {
            if (defaults.empty()) {
                sql += " DEFAULT VALUES";
            } else {
                // with an identity value, a SELECT: SQLite would work out a single VALUES row's
                // rowid twice for a table with BEFORE triggers, taking two identity values
                sql += " (" + cols + (idCol ? ") SELECT " : ") VALUES (");
                for (size_t i = 0; i < defaults.size(); ++i) sql += (i ? ", " : "") + defaultFor(*defaults[i]).sql;
                sql += idCol ? "" : ")";
            }
        } else if (!s.values.empty()) {
            const bool oneSelect = idCol && s.values.size() == 1; // see DEFAULT VALUES above
            sql += " (" + cols + (oneSelect ? ") " : ") VALUES ");
            for (size_t row = 0; row < s.values.size(); ++row) {
                const auto &vals = s.values[row];
                if (vals.size() != targets.size() && s.columns.empty())
                    fail("Column name or number of supplied values does not match table definition.", err::ColumnCountMismatch, s.line);
                if (vals.size() > targets.size())
                    fail("There are fewer columns in the INSERT statement than values specified in the VALUES clause. The number of values in the VALUES clause must match the number of columns specified in the INSERT statement.",
                         err::InsertFewerColumnsThanValues, s.line);
                if (vals.size() < targets.size())
                    fail("There are more columns in the INSERT statement than values specified in the VALUES clause. The number of values in the VALUES clause must match the number of columns specified in the INSERT statement.",
                         err::InsertMoreColumnsThanValues, s.line);
                sql += oneSelect ? "SELECT " : row ? ", (" : "(";
                Scope none;
                for (size_t i = 0; i < vals.size(); ++i) {
                    TExpr v = vals[i] ? assign(expr(*vals[i], none), *targets[i]) : defaultFor(*targets[i]);
                    sql += (i ? ", " : "") + v.sql;
                }
                for (size_t i = 0; i < defaults.size(); ++i) sql += (i || !vals.empty() ? ", " : "") + defaultFor(*defaults[i]).sql;
                if (!oneSelect) sql += ")";
            }
        } else if (s.select) {
            Scope sc;
            auto q = selectSql(*s.select, sc, true);
            if (q.columns.size() != targets.size() && s.columns.empty())
                fail("Column name or number of supplied values does not match table definition.", err::ColumnCountMismatch, s.line);
            if (q.columns.size() != targets.size())
                fail(q.columns.size() > targets.size()
                         ? "The select list for the INSERT statement contains more items than the insert list. The number of SELECT values must match the number of INSERT columns."
                         : "The select list for the INSERT statement contains fewer items than the insert list. The number of SELECT values must match the number of INSERT columns.",
                     q.columns.size() > targets.size() ? 121 : 120, s.line);
            sql += " (" + cols + ") SELECT ";
            for (size_t i = 0; i < targets.size(); ++i) {
                TExpr v;
                v.sql = "\"__ins\"." + quoteIdent(q.columns[i].info.name);
                v.type = q.columns[i].info.type;
                sql += (i ? ", " : "") + assign(v, *targets[i]).sql;
            }
            for (size_t i = 0; i < defaults.size(); ++i) sql += ", " + defaultFor(*defaults[i]).sql;
            sql += " FROM (" + q.sql + ") AS \"__ins\" WHERE 1";
        } else {
            fail("Incorrect syntax near the keyword 'INSERT'.", err::SyntaxNearKeyword, s.line);
        }
        sql += returning(s.output, r, true, out.columns);
        if (const ColumnMeta *ic = t.identityColumn(); idInsert && ic && ic->increment < 0 && s.output.empty()) {
            sql += " RETURNING " + quoteIdent(ic->name);
            out.explicitIdentityDown = true;
            out.identitySeed = ic->seed;
            out.identityIncrement = ic->increment;
        }
        out.sql = sql;
        out.identityTarget = t.identityColumn() != nullptr;
        return out;
    }

    Translated update(const Stmt &s)
    {
        Translated out;
        Scope sc;
        ResolvedTable r;
        std::string targetAlias;
        std::string fromSql;
        bool joined = false;
        if (!s.from.empty()) {
            for (size_t i = 0; i < s.from.size(); ++i) fromSql += (i ? ", " : "") + source(*s.from[i], sc);
            // the target may be an alias or a table named in FROM
            const TableSource *match = findNamedSource(s.from, s.table);
            if (match) {
                r = writableTarget(match->name, s.line, false);
                targetAlias = match->alias.empty() ? match->name.object : match->alias;
                joined = true;
            } else {
                r = writableTarget(s.table, s.line);
            }
        } else {
            r = writableTarget(s.table, s.line);
        }
        const TableMeta &t = *r.meta;
        const std::string filter = viewFilter;
        std::string tgt = joined ? "__vt_target" : t.name;
        if (!joined) {
            BoundSource b;
            b.exposed = s.table.object;
            b.emitted = tgt;
            for (const auto &c : t.columns) b.columns.push_back({c.name, c.type, c.nullable, c.identity, c.seed, c.increment});
            if (s.from.empty()) {
                sc.sources.push_back(b);
            } else {
                // the target stays reachable by its name beside the FROM sources
                sc.sources.insert(sc.sources.begin(), b);
            }
        }
        std::string sets;
        for (const auto &a : s.assignments) {
            if (!a.variable.empty())
                fail("The construct 'SET @variable inside UPDATE' is not supported by the embedded engine.", err::NotSupported, s.line);
            const std::string &cname = a.column.back();
            const ColumnMeta *c = t.column(cname);
            if (!c) fail("Invalid column name '" + cname + "'.", err::InvalidColumn, s.line);
            if (c->identity) fail("Cannot update identity column '" + c->name + "'.", err::IdentityUpdate, s.line);
            if (c->computed) fail(computedRefusal(*c), err::ComputedColumnChanged, s.line);
            TExpr v;
            if (!a.value) {
                v = defaultFor(*c);
            } else {
                v = expr(*a.value, sc);
                if (a.op != "=") {
                    TExpr cur = fromBound(sc.sources[0], {c->name, c->type, c->nullable, false, 1, 1});
                    if (joined) {
                        cur.sql = quoteIdent(targetAlias) + "." + quoteIdent(c->name);
                    }
                    v = arithmetic(a.op.substr(0, 1), cur, v);
                }
                v = assign(v, *c);
            }
            sets += (sets.empty() ? "" : ", ") + quoteIdent(c->name) + " = " + v.sql;
        }
        std::string sql = "UPDATE " + targetSql(r) + " AS " + quoteIdent(tgt) + " SET " + sets;
        std::string where = s.where ? expr(*s.where, sc).sql : std::string();
        if (!filter.empty()) where = where.empty() ? quoteIdent(tgt) + "." + filter : "(" + where + ") AND " + quoteIdent(tgt) + "." + filter;
        if (!fromSql.empty()) {
            if (joined) {
                // SQLite hides rowid inside a joined FROM: carry it as a column of the target's row
                std::string plain = r.from + " AS " + quoteIdent(targetAlias);
                size_t at = fromSql.find(plain);
                if (at != std::string::npos)
                    fromSql.replace(at, plain.size(), "(SELECT rowid AS \"__vt_rowid\", * FROM " + r.from + ") AS " +
                                                          quoteIdent(targetAlias));
            }
            sql += " FROM " + fromSql;
            std::string link = joined ? quoteIdent(tgt) + ".rowid = " + quoteIdent(targetAlias) + ".\"__vt_rowid\"" : "";
            if (!link.empty() && !where.empty()) sql += " WHERE " + link + " AND " + where;
            else if (!link.empty()) sql += " WHERE " + link;
            else if (!where.empty()) sql += " WHERE " + where;
        } else if (!where.empty()) {
            sql += " WHERE " + where;
        }
        if (s.top) {
            if (!fromSql.empty()) fail("The construct 'UPDATE TOP with FROM' is not supported by the embedded engine.", err::NotSupported, s.line);
            Scope none;
            sql += " LIMIT " + expr(*s.top, none).sql;
        }
        if (!s.output.empty()) {
            for (const auto &o : s.output)
                if (o.expr->kind == ExprKind::Column && o.expr->parts.size() == 2 && iequals(o.expr->parts[0], "DELETED"))
                    fail("The construct 'OUTPUT DELETED in UPDATE' is not supported by the embedded engine.", err::NotSupported, s.line);
            sql += returning(s.output, r, true, out.columns);
        }
        out.sql = sql;
        return out;
    }

    const TableSource *findNamedSource(const std::vector<TableSourcePtr> &from, const ObjectName &wanted)
    {
        std::function<const TableSource *(const TableSource &)> walk = [&](const TableSource &t) -> const TableSource * {
            if (t.kind == TableSource::Kind::Named) {
                if (wanted.database.empty() && wanted.schema.empty() && !t.alias.empty() && iequals(t.alias, wanted.object))
                    return &t;
                if (t.alias.empty() && iequals(t.name.object, wanted.object)) return &t;
                if (!t.alias.empty() && iequals(t.name.object, wanted.object) && !wanted.database.empty()) return &t;
                return nullptr;
            }
            if (t.kind == TableSource::Kind::Join) {
                if (auto *l = walk(*t.left)) return l;
                return walk(*t.right);
            }
            return nullptr;
        };
        for (const auto &f : from)
            if (auto *m = walk(*f)) return m;
        return nullptr;
    }

    Translated remove(const Stmt &s)
    {
        Translated out;
        Scope sc;
        ResolvedTable r;
        std::string sql;
        if (!s.from.empty()) {
            std::string fromSql;
            for (size_t i = 0; i < s.from.size(); ++i) fromSql += (i ? ", " : "") + source(*s.from[i], sc);
            const TableSource *match = findNamedSource(s.from, s.table);
            std::string alias;
            if (match) {
                r = writableTarget(match->name, s.line, false);
                alias = match->alias.empty() ? match->name.object : match->alias;
            } else {
                r = writableTarget(s.table, s.line);
                BoundSource b;
                alias = "__vt_t";
                b.exposed = s.table.object;
                b.emitted = alias;
                fromSql = targetSql(r) + " AS " + quoteIdent(alias) + ", " + fromSql;
                for (const auto &c : r.meta->columns) b.columns.push_back({c.name, c.type, c.nullable, c.identity, c.seed, c.increment});
                sc.sources.push_back(b);
            }
            std::string inner = "SELECT " + quoteIdent(alias) + ".rowid FROM " + fromSql;
            if (s.where) inner += " WHERE " + expr(*s.where, sc).sql;
            sql = "DELETE FROM " + targetSql(r) + " WHERE rowid IN (" + inner + ")";
            if (!viewFilter.empty()) sql += " AND " + viewFilter;
        } else {
            r = writableTarget(s.table, s.line);
            BoundSource b;
            b.exposed = s.table.object;
            b.emitted = r.meta->name;
            for (const auto &c : r.meta->columns) b.columns.push_back({c.name, c.type, c.nullable, c.identity, c.seed, c.increment});
            sc.sources.push_back(b);
            sql = "DELETE FROM " + targetSql(r) + " AS " + quoteIdent(r.meta->name);
            const std::string filter = viewFilter.empty() ? "" : quoteIdent(r.meta->name) + "." + viewFilter;
            if (s.where) sql += " WHERE " + expr(*s.where, sc).sql + (filter.empty() ? "" : " AND " + filter);
            else if (!filter.empty()) sql += " WHERE " + filter;
        }
        if (s.top) {
            Scope none;
            sql += " LIMIT " + expr(*s.top, none).sql;
        }
        sql += returning(s.output, r, false, out.columns);
        out.sql = sql;
        return out;
    }
};

Translator::Translator(Catalog &catalog, SessionState &state) : catalog_(catalog), state_(state) {}

Translated Translator::finish(Impl &impl, Translated t) const
{
    if (impl.target.meta && !impl.target.temp) {
        t.targetDatabase = impl.target.database;
        t.targetSchema = impl.target.schema;
        t.targetTable = impl.target.meta->name;
        t.targetId = impl.target.meta->id;
    }
    t.params = std::move(impl.params);
    t.databases.assign(impl.databases.begin(), impl.databases.end());
    if (recording_) {
        t.cacheable = !impl.uncacheable;
        for (auto &kv : impl.slots) t.slots.push_back(kv.second);
    }
    return t;
}

Translated Translator::select(const ast::Select &select)
{
    Impl impl(catalog_, state_);
    impl.recording = recording_;
    Scope sc;
    auto r = impl.selectSql(select, sc, false);
    Translated t;
    t.sql = std::move(r.sql);
    t.columns = std::move(r.columns);
    t.assignTo = std::move(r.assignTo);
    return finish(impl, std::move(t));
}

Translated Translator::insert(const ast::Stmt &stmt)
{
    Impl impl(catalog_, state_);
    impl.recording = recording_;
    return finish(impl, impl.insert(stmt));
}

Translated Translator::update(const ast::Stmt &stmt)
{
    Impl impl(catalog_, state_);
    impl.recording = recording_;
    return finish(impl, impl.update(stmt));
}

Translated Translator::remove(const ast::Stmt &stmt)
{
    Impl impl(catalog_, state_);
    impl.recording = recording_;
    return finish(impl, impl.remove(stmt));
}

Translated Translator::value(const ast::Expr &expr)
{
    Impl impl(catalog_, state_);
    Scope sc;
    TExpr e = impl.expr(expr, sc);
    Translated t;
    t.sql = "SELECT " + e.sql;
    t.columns.push_back(impl.outputOf(e, ""));
    return finish(impl, std::move(t));
}

Translated Translator::condition(const ast::Expr &expr)
{
    Impl impl(catalog_, state_);
    Scope sc;
    TExpr e = impl.expr(expr, sc);
    Translated t;
    t.sql = "SELECT CASE WHEN " + e.sql + " THEN 1 ELSE 0 END";
    return finish(impl, std::move(t));
}

Translated Translator::computed(const ast::Expr &expr, const TableMeta &table)
{
    Impl impl(catalog_, state_);
    Scope sc;
    BoundSource b;
    b.exposed = table.name; // emitted stays empty: the names go out unqualified
    for (const auto &c : table.columns)
        if (!c.computed) b.columns.push_back({c.name, c.type, c.nullable, c.identity, c.seed, c.increment});
    sc.sources.push_back(b);
    TExpr e = impl.expr(expr, sc);
    Translated t;
    t.sql = e.sql;
    t.columns.push_back(impl.outputOf(e, ""));
    return finish(impl, std::move(t));
}

Translated Translator::defaultValue(const ast::Expr &expr, const TypeSpec &target, const std::string &column)
{
    Impl impl(catalog_, state_);
    Scope sc;
    TExpr e = impl.expr(expr, sc);
    ColumnMeta c;
    c.name = column;
    c.type = target;
    TExpr v = impl.assign(e, c);
    Translated t;
    t.sql = v.sql;
    if (v.constant) t.columns.push_back(impl.outputOf(v, ""));
    return finish(impl, std::move(t));
}

} // namespace vantiro::engine
