/*
 * Turns the text of a report expression into a tree of nodes and computes its value against an
 * ExpressionContext, which supplies fields, parameters, page numbers and aggregates.
 * Expression::parse runs the Lexer over the text, and the Parser then builds the tree by recursive
 * descent, one method per precedence level. evaluate hands the root to eval, which walks the tree
 * recursively. The parser checks calls against the same function table that eval later runs them
 * from, so an unknown name or wrong argument count shows up at parse time. Errors of parsing and
 * of evaluation leave through fail as ExpressionError, so callers of both must expect it. The
 * value formats at the end also serve the text functions and the joining of texts.
 */
#include "reports/expression.h"

#include "data/valuetext.h"

#include <QDateTime>
#include <QLocale>
#include <QMap>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace vantiro::reports {

namespace {

// Checked before any token is read. It is also what bounds the depth of a long chain such as
// 1+1+1..., whose tree grows one level per operator without touching kMaxDepth.
constexpr int kMaxLength = 4000; // characters of one expression
// Keeps the recursive parser from exhausting the stack. The innermost operand counts too, so 63
// parentheses around a number pass and 64 fail.
constexpr int kMaxDepth = 64;    // nesting of parentheses, calls and signs

// Being noreturn lets Lexer::next and the cases of Parser::primary end in a fail without a return
// or break after it.
[[noreturn]] void fail(const QString &what)
{
    throw ExpressionError(what.toStdString());
}

// ---- values ------------------------------------------------------------------------------------

bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

// Decides whether arithmetic may give back a whole number. Bool is left out, so TRUE + 1 yields
// the double 2.
bool isIntegral(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// Looks at the type and not the content: a text holding "12" is not numeric here, although
// numberOf can read it.
bool isNumeric(const QVariant &v)
{
    return isIntegral(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// A text that looks like a date does not count; needDate is what reads those.
bool isDate(const QVariant &v) { return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime; }

// A number from a number or from a text that holds one ("12.5", " 3 "); false otherwise.
bool numberOf(const QVariant &v, double &out)
{
    if (isNumeric(v)) {
        out = v.toDouble();
        return true;
    }
    if (v.typeId() == QMetaType::Bool) {
        out = v.toBool() ? 1 : 0;
        return true;
    }
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        bool ok = false;
        out = v.toString().trimmed().toDouble(&ok);
        return ok && std::isfinite(out);
    }
    return false;
}

// For places where a number is required. `where` names the function or operator in the message. A
// NULL literal has no number and fails, so ROUND(NULL) raises an error instead of giving NULL.
double needNumber(const QVariant &v, const QString &where)
{
    double d = 0;
    if (!numberOf(v, d))
        fail(QStringLiteral("%1 pede um número, não \"%2\"").arg(where, v.toString()));
    return d;
}

QDateTime needDate(const QVariant &v, const QString &where)
{
    // startOfDay gives the first moment that exists on that day, which matters in time zones where
    // the clock change skips midnight.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    // Qt's own conversion goes first and handles date-times and ISO text. The patterns below are
    // for texts it rejects, such as "31/12/2024", which the second one matches.
    QDateTime d = v.toDateTime();
    if (!d.isValid() && v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        for (const QString &f : {QStringLiteral("dd/MM/yyyy HH:mm"), QStringLiteral("dd/MM/yyyy"),
                                 QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd")}) {
            d = QDateTime::fromString(t, f);
            if (d.isValid())
                break;
        }
    }
    if (!d.isValid())
        fail(QStringLiteral("%1 pede uma data, não \"%2\"").arg(where, v.toString()));
    return d;
}

// Whole numbers stay whole while they fit; anything else is a double.
QVariant numberResult(double d, bool integral)
{
    // Division by zero is caught earlier by the operators, so this is for overflow, such as a
    // product too large for a double.
    if (!std::isfinite(d))
        fail(QStringLiteral("resultado numérico fora do intervalo"));
    // Below 9.0e15 a double holds every whole number exactly, so the cast loses nothing. With
    // `integral` set, 42.0 becomes the qint64 42; a larger or fractional result stays a double
    // even then.
    if (integral && std::abs(d) < 9.0e15 && d == std::floor(d))
        return QVariant(qint64(d));
    return QVariant(d);
}

// ---- nodes -------------------------------------------------------------------------------------

enum class Op { Add, Sub, Mul, Div, Mod, Concat, Eq, Ne, Lt, Le, Gt, Ge, And, Or, Not, Neg };

} // namespace

// One struct serves all kinds, and the kind tells which members mean something. Nodes are filled
// in while parsing and reached through pointers to const afterwards, so evaluation cannot change
// the tree.
struct Expression::Node {
    enum class Kind { Literal, Field, Parameter, Page, Pages, Unary, Binary, Call, Iif, Aggregate };
    // A node left as created is a literal with an invalid value, which is how primary represents
    // NULL.
    Kind kind = Kind::Literal;
    QVariant value;          // Literal
    QString name;            // Field, Parameter, Call (upper case), Aggregate (lower case)
    QString argument, scope; // Aggregate
    Op op = Op::Add;         // Unary, Binary
    // The order is fixed: left then right for Binary; condition, value if true, value if false for
    // Iif; the arguments as written for Call.
    std::vector<std::shared_ptr<const Node>> children;
};

namespace {

using Node = Expression::Node;
using NodePtr = std::shared_ptr<const Node>;

// ---- functions ---------------------------------------------------------------------------------

struct Function {
    // Parser::call enforces this range, so a function may index its first minArgs arguments
    // unchecked and must test a.size() for the optional ones.
    int minArgs;
    int maxArgs; // -1: any number
    // The second argument is the function's name, used in error messages.
    std::function<QVariant(const QVariantList &, const QString &)> run;
};

// NULL becomes an empty text, so UPPER(NULL) is empty rather than NULL. Dates take their default
// format, so LEN(TODAY) counts the characters of dd/MM/yyyy and gives 10.
QString textOf(const QVariant &v) { return isNull(v) ? QString() : formatValue(v, QString()); }

// Built once, on first use. Keys must be upper case because the parser looks names up that way.
// TODAY has to stay here with no required argument: primary creates its call from the bare word
// without consulting the table.
const QMap<QString, Function> &functions()
{
    static const QMap<QString, Function> table = [] {
        QMap<QString, Function> t;
        // Text
        t.insert(QStringLiteral("UPPER"), {1, 1, [](const QVariantList &a, const QString &) { return QVariant(textOf(a[0]).toUpper()); }});
        t.insert(QStringLiteral("LOWER"), {1, 1, [](const QVariantList &a, const QString &) { return QVariant(textOf(a[0]).toLower()); }});
        t.insert(QStringLiteral("TRIM"), {1, 1, [](const QVariantList &a, const QString &) { return QVariant(textOf(a[0]).trimmed()); }});
        t.insert(QStringLiteral("LEN"), {1, 1, [](const QVariantList &a, const QString &) { return QVariant(qint64(textOf(a[0]).size())); }});
        // A negative count is raised to 0 and gives an empty text; one beyond the length gives the
        // whole text. RIGHT follows the same rule.
        t.insert(QStringLiteral("LEFT"), {2, 2, [](const QVariantList &a, const QString &w) {
                      return QVariant(textOf(a[0]).left(qint64(std::max(0.0, needNumber(a[1], w)))));
                  }});
        t.insert(QStringLiteral("RIGHT"), {2, 2, [](const QVariantList &a, const QString &w) {
                      return QVariant(textOf(a[0]).right(qint64(std::max(0.0, needNumber(a[1], w)))));
                  }});
        t.insert(QStringLiteral("SUBSTRING"), {2, 3, [](const QVariantList &a, const QString &w) {
                      const QString s = textOf(a[0]);
                      // Positions count from 1: SUBSTRING("abcdef", 2, 3) becomes mid(1, 3),
                      // "bcd". A start below 1 is moved to 1 without shortening the length, so
                      // SUBSTRING("abc", 0, 2) gives "ab".
                      const qint64 from = std::max<qint64>(1, qint64(needNumber(a[1], w)));
                      // With no third argument the full length is asked for, and mid stops at the
                      // end of the text.
                      const qint64 len = a.size() > 2 ? std::max<qint64>(0, qint64(needNumber(a[2], w))) : s.size();
                      return QVariant(s.mid(from - 1, len));
                  }});
        t.insert(QStringLiteral("REPLACE"), {3, 3, [](const QVariantList &a, const QString &) {
                      const QString find = textOf(a[1]);
                      // QString::replace with an empty search text would insert the replacement
                      // around every character, so the text is returned as it is.
                      return QVariant(find.isEmpty() ? textOf(a[0]) : textOf(a[0]).replace(find, textOf(a[2])));
                  }});
        t.insert(QStringLiteral("CONCAT"), {1, -1, [](const QVariantList &a, const QString &) {
                      QString out;
                      for (const QVariant &v : a)
                          out += textOf(v);
                      return QVariant(out);
                  }});
        t.insert(QStringLiteral("TEXT"), {1, 1, [](const QVariantList &a, const QString &) { return QVariant(textOf(a[0])); }});
        t.insert(QStringLiteral("FORMAT"), {2, 2, [](const QVariantList &a, const QString &w) {
                      const QString f = textOf(a[1]);
                      // Names are matched exactly and in lower case. Anything else, "Money"
                      // included, is taken as a date pattern, and then the value must be readable
                      // as a date.
                      if (isValueFormat(f))
                          return QVariant(formatValue(a[0], f));
                      if (isNull(a[0]))
                          return QVariant(QString());
                      return QVariant(needDate(a[0], w).toString(f)); // a date pattern such as "dd/MM"
                  }});
        // Numbers
        t.insert(QStringLiteral("ROUND"), {1, 2, [](const QVariantList &a, const QString &w) {
                      const double x = needNumber(a[0], w);
                      const int places = a.size() > 1 ? int(std::clamp(needNumber(a[1], w), -10.0, 10.0)) : 0;
                      // Negative places round to the left of the point: ROUND(1234.5, -2) scales
                      // by 0.01 to 12.345, rounds to 12 and scales back to 1200. std::round takes
                      // halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
                      const double scale = std::pow(10.0, places);
                      return numberResult(std::round(x * scale) / scale, places <= 0);
                  }});
        t.insert(QStringLiteral("ABS"), {1, 1, [](const QVariantList &a, const QString &w) {
                      return numberResult(std::abs(needNumber(a[0], w)), isIntegral(a[0]));
                  }});
        // Rounds toward minus infinity, so FLOOR(-1.5) is -2 while CEILING(-1.5) is -1. The result
        // is a whole number even when the argument was a double or a text.
        t.insert(QStringLiteral("FLOOR"), {1, 1, [](const QVariantList &a, const QString &w) {
                      return numberResult(std::floor(needNumber(a[0], w)), true);
                  }});
        t.insert(QStringLiteral("CEILING"), {1, 1, [](const QVariantList &a, const QString &w) {
                      return numberResult(std::ceil(needNumber(a[0], w)), true);
                  }});
        t.insert(QStringLiteral("NUMBER"), {1, 1, [](const QVariantList &a, const QString &w) {
                      return numberResult(needNumber(a[0], w), false);
                  }});
        // Dates
        t.insert(QStringLiteral("TODAY"), {0, 0, [](const QVariantList &, const QString &) { return QVariant(QDate::currentDate()); }});
        t.insert(QStringLiteral("NOW"), {0, 0, [](const QVariantList &, const QString &) { return QVariant(QDateTime::currentDateTime()); }});
        t.insert(QStringLiteral("YEAR"), {1, 1, [](const QVariantList &a, const QString &w) { return QVariant(qint64(needDate(a[0], w).date().year())); }});
        t.insert(QStringLiteral("MONTH"), {1, 1, [](const QVariantList &a, const QString &w) { return QVariant(qint64(needDate(a[0], w).date().month())); }});
        t.insert(QStringLiteral("DAY"), {1, 1, [](const QVariantList &a, const QString &w) { return QVariant(qint64(needDate(a[0], w).date().day())); }});
        t.insert(QStringLiteral("HOUR"), {1, 1, [](const QVariantList &a, const QString &w) { return QVariant(qint64(needDate(a[0], w).time().hour())); }});
        t.insert(QStringLiteral("MINUTE"), {1, 1, [](const QVariantList &a, const QString &w) { return QVariant(qint64(needDate(a[0], w).time().minute())); }});
        t.insert(QStringLiteral("DATE"), {1, 3, [](const QVariantList &a, const QString &w) {
                      if (a.size() == 1)
                          return QVariant(needDate(a[0], w).date());
                      // The table can express only a range of 1 to 3 arguments, so a call with two
                      // passes the parser and is refused here.
                      if (a.size() != 3)
                          fail(QStringLiteral("%1 pede a data ou ano, mês e dia").arg(w));
                      const QDate d(int(needNumber(a[0], w)), int(needNumber(a[1], w)), int(needNumber(a[2], w)));
                      // QDate does not roll over: DATE(2024, 2, 30) is an error, not the first of
                      // March.
                      if (!d.isValid())
                          fail(QStringLiteral("%1: data inválida").arg(w));
                      return QVariant(d);
                  }});
        t.insert(QStringLiteral("ADDDAYS"), {2, 2, [](const QVariantList &a, const QString &w) {
                      // The clamp limits the shift to a million days either way; a larger number
                      // is cut, not refused. A fraction of a day is dropped.
                      const qint64 n = qint64(std::clamp(needNumber(a[1], w), -1.0e6, 1.0e6));
                      // A plain date stays a date. A date-time or a text comes back as a
                      // date-time, so ADDDAYS("31/12/2024", 1) shows 00:00 beside the day.
                      if (a[0].typeId() == QMetaType::QDate)
                          return QVariant(a[0].toDate().addDays(n));
                      return QVariant(needDate(a[0], w).addDays(n));
                  }});
        t.insert(QStringLiteral("DAYSBETWEEN"), {2, 2, [](const QVariantList &a, const QString &w) {
                      // Counts calendar days from the first to the second and ignores the time:
                      // 23:59 to 00:01 of the next day is 1. The result is negative when the
                      // second date is earlier.
                      return QVariant(qint64(needDate(a[0], w).date().daysTo(needDate(a[1], w).date())));
                  }});
        // NULL
        t.insert(QStringLiteral("ISNULL"), {1, 1, [](const QVariantList &a, const QString &) { return QVariant(isNull(a[0])); }});
        // eval computes all arguments before the function runs, so an error in a later one is
        // raised even when the first is not null. IIF is the construct that skips what it does not
        // need.
        t.insert(QStringLiteral("COALESCE"), {1, -1, [](const QVariantList &a, const QString &) {
                      for (const QVariant &v : a)
                          if (!isNull(v))
                              return v;
                      return QVariant();
                  }});
        return t;
    }();
    return table;
}

// Parser::call asks this before looking at the function table, so a table entry with one of these
// names would never be reached.
bool isAggregate(const QString &upper)
{
    return upper == QLatin1String("SUM") || upper == QLatin1String("COUNT") || upper == QLatin1String("AVG") ||
           upper == QLatin1String("MIN") || upper == QLatin1String("MAX");
}

// ---- tokens ------------------------------------------------------------------------------------

struct Token {
    enum class Type { End, Number, String, Ident, Param, Symbol };
    Type type = Type::End;
    // Parameters keep their @ here. For a string this holds the content without quotes, which lets
    // the parser compare the scope of an aggregate.
    QString text;
    QVariant value;
    // Counted from 1, for messages shown to the user.
    int pos = 0;
};

class Lexer {
public:
    explicit Lexer(const QString &s) : s_(s) {}

    // The list ends with exactly one End token, even for blank text. The parser relies on it as a
    // stop mark.
    std::vector<Token> all()
    {
        std::vector<Token> out;
        for (;;) {
            Token t = next();
            out.push_back(t);
            if (t.type == Token::Type::End)
                return out;
        }
    }

private:
    Token next()
    {
        while (i_ < s_.size() && s_[i_].isSpace())
            ++i_;
        Token t;
        t.pos = int(i_) + 1;
        if (i_ >= s_.size())
            return t;
        const QChar c = s_[i_];
        if (c.isDigit()) {
            const qsizetype start = i_;
            while (i_ < s_.size() && s_[i_].isDigit())
                ++i_;
            bool integral = true;
            // The point belongs to the number only when a digit follows. "1.5" is one token, while
            // "12." gives 12 and a separate point. Signs are left to the parser.
            if (i_ + 1 < s_.size() && s_[i_] == QLatin1Char('.') && s_[i_ + 1].isDigit()) {
                integral = false;
                ++i_;
                while (i_ < s_.size() && s_[i_].isDigit())
                    ++i_;
            }
            t.type = Token::Type::Number;
            t.text = s_.mid(start, i_ - start);
            bool ok = false;
            if (integral) {
                const qint64 n = t.text.toLongLong(&ok);
                // A run of digits too long for 64 bits becomes a double instead of an error.
                t.value = ok ? QVariant(n) : QVariant(t.text.toDouble());
            } else {
                t.value = t.text.toDouble();
            }
            return t;
        }
        // Either quote opens a text and only the same one closes it, so the other may appear
        // inside freely. Doubling puts the quote itself in the text: 'It''s' reads as It's. There
        // are no backslash escapes.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            QString text;
            ++i_;
            for (;;) {
                if (i_ >= s_.size())
                    fail(QStringLiteral("texto sem fim na posição %1").arg(t.pos));
                if (s_[i_] == c) {
                    if (i_ + 1 < s_.size() && s_[i_ + 1] == c) { // doubled quote
                        text += c;
                        i_ += 2;
                        continue;
                    }
                    ++i_;
                    break;
                }
                text += s_[i_++];
            }
            t.type = Token::Type::String;
            t.value = text;
            t.text = text;
            return t;
        }
        // Letters may be accented. The @ is accepted only as the first character, so "a@b" splits
        // into the name a and the parameter @b.
        if (c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('@')) {
            const qsizetype start = i_++;
            while (i_ < s_.size() && (s_[i_].isLetterOrNumber() || s_[i_] == QLatin1Char('_')))
                ++i_;
            t.text = s_.mid(start, i_ - start);
            t.type = c == QLatin1Char('@') ? Token::Type::Param : Token::Type::Ident;
            if (t.type == Token::Type::Param && t.text.size() == 1)
                fail(QStringLiteral("falta o nome do parâmetro na posição %1").arg(t.pos));
            return t;
        }
        static const QStringList two{QStringLiteral("<>"), QStringLiteral("!="), QStringLiteral("<="), QStringLiteral(">=")};
        // Pairs are tried before single characters, otherwise "<=" would come out as "<" and "=".
        // At the last character mid returns just that one, which matches no pair.
        const QString pair = s_.mid(i_, 2);
        if (two.contains(pair)) {
            i_ += 2;
            t.type = Token::Type::Symbol;
            t.text = pair;
            return t;
        }
        if (QStringLiteral("+-*/%&=<>(),.").contains(c)) {
            ++i_;
            t.type = Token::Type::Symbol;
            t.text = c;
            return t;
        }
        fail(QStringLiteral("caractere inesperado \"%1\" na posição %2").arg(c).arg(t.pos));
    }

    // A reference, so the source text must outlive the Lexer. The tokens hold their own copies and
    // may be kept longer.
    const QString &s_;
    qsizetype i_ = 0;
};

// ---- parser ------------------------------------------------------------------------------------

class Parser {
public:
    // The tokens must end with End, as Lexer::all delivers them, because peek reads without a
    // bounds check. Binding runs from loosest to tightest: or, and, not, comparison, then + - &,
    // then * / %, then signs.
    explicit Parser(std::vector<Token> tokens) : t_(std::move(tokens)) {}

    NodePtr parseAll()
    {
        NodePtr n = orExpr();
        // The grammar stops at the first token it cannot use, so leftovers are caught here: "1 2"
        // fails at position 3, and "a = b = c" at its second equals sign.
        if (peek().type != Token::Type::End)
            fail(QStringLiteral("\"%1\" inesperado na posição %2").arg(peek().text).arg(peek().pos));
        return n;
    }
    bool usesPages = false;

private:
    const Token &peek() const { return t_[k_]; }
    // Does not move past the last token, so taking again at the end keeps giving End.
    Token take() { return t_[k_ < t_.size() - 1 ? k_++ : k_]; }
    // Consumes the token on a match and leaves the position alone otherwise, so a failed test lets
    // the caller try the next alternative. keyword works the same way.
    bool symbol(const char *s)
    {
        if (peek().type == Token::Type::Symbol && peek().text == QLatin1String(s)) {
            ++k_;
            return true;
        }
        return false;
    }
    bool keyword(const char *s)
    {
        // These words are ordinary identifiers matched by position, in any case. An "or" standing
        // where an operand is expected is read as a field name.
        if (peek().type == Token::Type::Ident && peek().text.compare(QLatin1String(s), Qt::CaseInsensitive) == 0) {
            ++k_;
            return true;
        }
        return false;
    }
    void expect(const char *s)
    {
        if (!symbol(s))
            fail(QStringLiteral("esperava \"%1\" na posição %2").arg(QLatin1String(s)).arg(peek().pos));
    }
    // Counts one level for as long as the object lives, so the count drops again on every way out
    // of the method. If the constructor throws, its destructor does not run and the count stays
    // raised; parse discards the parser in that case.
    struct Deeper {
        explicit Deeper(int &d) : d_(d)
        {
            if (++d_ > kMaxDepth)
                fail(QStringLiteral("expressão aninhada demais"));
        }
        ~Deeper() { --d_; }
        int &d_;
    };

    static NodePtr binary(Op op, NodePtr l, NodePtr r)
    {
        auto n = std::make_shared<Node>();
        n->kind = Node::Kind::Binary;
        n->op = op;
        n->children = {std::move(l), std::move(r)};
        return n;
    }
    static NodePtr unary(Op op, NodePtr c)
    {
        auto n = std::make_shared<Node>();
        n->kind = Node::Kind::Unary;
        n->op = op;
        n->children = {std::move(c)};
        return n;
    }

    NodePtr orExpr()
    {
        NodePtr l = andExpr();
        // Looping instead of recursing makes chains group to the left: "a or b or c" is (a or b)
        // or c. The other binary levels do the same.
        while (keyword("or"))
            l = binary(Op::Or, l, andExpr());
        return l;
    }
    NodePtr andExpr()
    {
        NodePtr l = notExpr();
        while (keyword("and"))
            l = binary(Op::And, l, notExpr());
        return l;
    }
    // Binds looser than a comparison, so "not a = b" means not (a = b).
    NodePtr notExpr()
    {
        if (keyword("not")) {
            Deeper d(depth_);
            return unary(Op::Not, notExpr());
        }
        return comparison();
    }
    NodePtr comparison()
    {
        NodePtr l = additive();
        static const QList<QPair<const char *, Op>> ops{{"=", Op::Eq}, {"<>", Op::Ne}, {"!=", Op::Ne}, {"<=", Op::Le},
                                                       {">=", Op::Ge}, {"<", Op::Lt},  {">", Op::Gt}};
        // At most one comparison per level, with no chaining; comparing a comparison needs
        // parentheses. Tokens are matched whole, so "<" does not match the start of "<=" and the
        // order of the list is free.
        for (const auto &[s, op] : ops)
            if (symbol(s))
                return binary(op, l, additive());
        return l;
    }
    // The joining & has the same rank as + and -, so "a" & 1 + 2 groups as ("a" & 1) + 2 and gives
    // the text "a12". Subtraction depends on the left grouping: 10 - 3 - 2 is 5.
    NodePtr additive()
    {
        NodePtr l = multiplicative();
        for (;;) {
            if (symbol("+"))
                l = binary(Op::Add, l, multiplicative());
            else if (symbol("-"))
                l = binary(Op::Sub, l, multiplicative());
            else if (symbol("&"))
                l = binary(Op::Concat, l, multiplicative());
            else
                return l;
        }
    }
    NodePtr multiplicative()
    {
        NodePtr l = signed_();
        for (;;) {
            if (symbol("*"))
                l = binary(Op::Mul, l, signed_());
            else if (symbol("/"))
                l = binary(Op::Div, l, signed_());
            else if (symbol("%"))
                l = binary(Op::Mod, l, signed_());
            else
                return l;
        }
    }
    NodePtr signed_()
    {
        if (symbol("-")) {
            Deeper d(depth_);
            return unary(Op::Neg, signed_());
        }
        // A plus sign leaves no node, so the operand keeps its type and a text is not converted.
        if (symbol("+")) {
            Deeper d(depth_);
            return signed_();
        }
        return primary();
    }
    NodePtr primary()
    {
        // Lives until the method returns, so it covers the contents of parentheses and the
        // arguments of a call parsed from here.
        Deeper d(depth_);
        const Token t = take();
        auto n = std::make_shared<Node>();
        switch (t.type) {
        case Token::Type::End:
            fail(QStringLiteral("a expressão termina antes do esperado"));
        case Token::Type::Number:
        case Token::Type::String:
            n->value = t.value;
            return n;
        case Token::Type::Param:
            n->kind = Node::Kind::Parameter;
            // Drops the @. The lexer has already refused one with no name after it.
            n->name = t.text.mid(1);
            return n;
        case Token::Type::Symbol:
            if (t.text == QLatin1String("(")) {
                // Parentheses leave no node of their own; the grouping survives in the shape of
                // the tree.
                NodePtr inner = orExpr();
                expect(")");
                return inner;
            }
            fail(QStringLiteral("\"%1\" inesperado na posição %2").arg(t.text).arg(t.pos));
        case Token::Type::Ident:
            break;
        }
        const QString upper = t.text.toUpper();
        // The opening parenthesis separates a function from a name, so a field may be called Left
        // or Date. The words tested below are taken when bare: a field named Page needs its table
        // in front, and NOW without parentheses is a field.
        if (symbol("("))
            return call(t, upper);
        if (upper == QLatin1String("TRUE") || upper == QLatin1String("FALSE")) {
            n->value = upper == QLatin1String("TRUE");
            return n;
        }
        if (upper == QLatin1String("NULL"))
            return n;
        if (upper == QLatin1String("PAGE")) {
            n->kind = Node::Kind::Page;
            return n;
        }
        if (upper == QLatin1String("PAGES")) {
            n->kind = Node::Kind::Pages;
            usesPages = true;
            return n;
        }
        if (upper == QLatin1String("TODAY")) {
            n->kind = Node::Kind::Call;
            n->name = upper;
            return n;
        }
        n->kind = Node::Kind::Field;
        n->name = fieldName(t);
        return n;
    }
    QString fieldName(const Token &first)
    {
        QString name = first.text;
        // One qualifier at most: in a.b.c the second point is left over and reported as
        // unexpected. The case of the name is kept for the context.
        if (symbol(".")) {
            const Token f = take();
            if (f.type != Token::Type::Ident)
                fail(QStringLiteral("falta o nome do campo depois de \"%1.\"").arg(name));
            name += QLatin1Char('.') + f.text;
        }
        return name;
    }
    // Expects the opening parenthesis to be consumed already and consumes the closing one itself.
    NodePtr call(const Token &t, const QString &upper)
    {
        auto n = std::make_shared<Node>();
        if (isAggregate(upper)) {
            n->kind = Node::Kind::Aggregate;
            n->name = upper.toLower();
            // Aggregates take a field name, not an expression, so SUM(a + b) fails at the plus
            // sign. COUNT() alone may omit the field, and then it cannot name a scope either.
            if (peek().type == Token::Type::Ident)
                n->argument = fieldName(take());
            else if (upper != QLatin1String("COUNT") || peek().type != Token::Type::Symbol || peek().text != QLatin1String(")"))
                fail(QStringLiteral("%1 pede o nome de um campo").arg(upper));
            // Without a scope the node's scope stays empty, and the context receives it that way.
            if (symbol(",")) {
                const Token s = take();
                const QString scope = s.text.toLower();
                if (s.type != Token::Type::String ||
                    (scope != QLatin1String("group") && scope != QLatin1String("page") && scope != QLatin1String("report")))
                    fail(QStringLiteral("%1: o escopo deve ser \"group\", \"page\" ou \"report\"").arg(upper));
                n->scope = scope;
            }
            expect(")");
            return n;
        }
        std::vector<NodePtr> args;
        if (!symbol(")")) {
            do
                args.push_back(orExpr());
            while (symbol(","));
            expect(")");
        }
        // Handled apart from the table because eval must compute only the chosen branch, whereas a
        // table function receives all its arguments computed.
        if (upper == QLatin1String("IIF")) {
            if (args.size() != 3)
                fail(QStringLiteral("IIF pede três argumentos: condição, valor se verdadeira, valor se falsa"));
            n->kind = Node::Kind::Iif;
            n->children = std::move(args);
            return n;
        }
        const auto it = functions().find(upper);
        if (it == functions().end())
            fail(QStringLiteral("função desconhecida %1 na posição %2").arg(t.text).arg(t.pos));
        const int count = int(args.size());
        // The functions index their arguments on the strength of this test.
        if (count < it->minArgs || (it->maxArgs >= 0 && count > it->maxArgs))
            fail(QStringLiteral("%1 pede %2 argumento(s), não %3")
                     .arg(upper,
                          it->maxArgs < 0 ? QStringLiteral("pelo menos %1").arg(it->minArgs)
                          : it->minArgs == it->maxArgs ? QString::number(it->minArgs)
                                                       : QStringLiteral("%1 a %2").arg(it->minArgs).arg(it->maxArgs))
                     .arg(count));
        n->kind = Node::Kind::Call;
        n->name = upper;
        n->children = std::move(args);
        return n;
    }

    std::vector<Token> t_;
    // Stays within t_: symbol and keyword step only over Symbol and Ident tokens, so they cannot
    // pass End, and take stops there.
    size_t k_ = 0;
    int depth_ = 0;
};

// ---- evaluation --------------------------------------------------------------------------------

int compareValues(const QVariant &a, const QVariant &b)
{
    double x = 0, y = 0;
    // One side must really be a number or a Bool for a numeric comparison: 10 against "9" is
    // greater, but the texts "10" and "9" compare as text, where "10" comes first.
    if ((isNumeric(a) || isNumeric(b) || a.typeId() == QMetaType::Bool || b.typeId() == QMetaType::Bool) &&
        numberOf(a, x) && numberOf(b, y))
        return x < y ? -1 : x > y ? 1 : 0;
    // A text beside a date is read as a date, and anything unreadable raises an error. A plain
    // date counts as the start of its day, so it equals a date-time only at that moment.
    if (isDate(a) || isDate(b)) {
        const QDateTime da = needDate(a, QStringLiteral("a comparação")), db = needDate(b, QStringLiteral("a comparação"));
        return da < db ? -1 : da > db ? 1 : 0;
    }
    // Surrounding spaces and case are ignored, so " ABC " equals "abc".
    const int c = textOf(a).trimmed().compare(textOf(b).trimmed(), Qt::CaseInsensitive);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

QVariant arithmetic(Op op, const QVariant &a, const QVariant &b)
{
    // NULL on either side gives NULL for every operator here, unlike &, which eval handles before
    // this and which treats NULL as empty text.
    if (isNull(a) || isNull(b))
        return QVariant();
    // Tested before the joining of texts below, so a date plus something that is not a number is
    // an error and not a text. The days may stand on either side.
    if (op == Op::Add && (isDate(a) || isDate(b))) {
        const QVariant &date = isDate(a) ? a : b;
        const QVariant &days = isDate(a) ? b : a;
        const qint64 n = qint64(std::clamp(needNumber(days, QStringLiteral("a soma de dias")), -1.0e6, 1.0e6));
        return date.typeId() == QMetaType::QDate ? QVariant(date.toDate().addDays(n)) : QVariant(date.toDateTime().addDays(n));
    }
    // Whole calendar days from b to a: 10/01 minus 07/01 is 3. Only date minus date is handled; to
    // go back a number of days, add a negative one, as in TODAY + -7.
    if (op == Op::Sub && isDate(a) && isDate(b))
        return qint64(needDate(b, QString()).date().daysTo(needDate(a, QString()).date()));
    double x = 0, y = 0;
    const bool numbers = numberOf(a, x) && numberOf(b, y);
    // Plus adds when both sides can be read as numbers, texts included: "2" + "3" is 5, while "2"
    // + "x" is "2x". The & operator joins in both cases.
    if (op == Op::Add && !numbers)
        return textOf(a) + textOf(b); // texts are joined
    const QString name = op == Op::Add ? QStringLiteral("+") : op == Op::Sub ? QStringLiteral("-")
                       : op == Op::Mul ? QStringLiteral("*") : op == Op::Div ? QStringLiteral("/") : QStringLiteral("%");
    x = needNumber(a, QStringLiteral("o operador %1").arg(name));
    y = needNumber(b, QStringLiteral("o operador %1").arg(name));
    // Only true whole types count, so "7" + 1 gives a double. The calculation itself runs in
    // doubles either way.
    const bool integral = isIntegral(a) && isIntegral(b);
    switch (op) {
    case Op::Add: return numberResult(x + y, integral);
    case Op::Sub: return numberResult(x - y, integral);
    case Op::Mul: return numberResult(x * y, integral);
    case Op::Div:
        if (y == 0)
            fail(QStringLiteral("divisão por zero"));
        // Division gives a double even between whole numbers: 7 / 2 is 3.5, not 3.
        return numberResult(x / y, false);
    case Op::Mod:
        if (y == 0)
            fail(QStringLiteral("divisão por zero"));
        // fmod keeps the sign of the left side and accepts fractions: -7 % 3 is -1 and 7.5 % 2 is
        // 1.5.
        return numberResult(std::fmod(x, y), integral);
    default: return QVariant();
    }
}

QVariant eval(const Node &n, const ExpressionContext &c)
{
    switch (n.kind) {
    case Node::Kind::Literal: return n.value;
    case Node::Kind::Field: {
        const QVariant v = c.field(n.name);
        return v.isValid() ? v : QVariant();
    }
    case Node::Kind::Parameter: return c.parameter(n.name);
    case Node::Kind::Page: return qint64(c.page());
    case Node::Kind::Pages: return qint64(c.pages());
    // Nothing is summed here. The context keeps the rows and receives the lower-case name, the
    // field and the scope.
    case Node::Kind::Aggregate: return c.aggregate(n.name, n.argument, n.scope);
    case Node::Kind::Iif:
        // Only the chosen branch is computed, so IIF(q = 0, 0, total / q) does not divide by zero.
        // A NULL condition selects the last value.
        return truthOf(eval(*n.children[0], c)) ? eval(*n.children[1], c) : eval(*n.children[2], c);
    case Node::Kind::Call: {
        QVariantList args;
        for (const auto &child : n.children)
            args << eval(*child, c);
        // The parser has already confirmed the name; looking up a missing one would yield an empty
        // function that throws when called.
        return functions().value(n.name).run(args, n.name);
    }
    case Node::Kind::Unary: {
        const QVariant v = eval(*n.children[0], c);
        // NOT of NULL stays NULL, so as conditions both "x = 1" and "not x = 1" are false when x
        // is NULL.
        if (n.op == Op::Not)
            return isNull(v) ? QVariant() : QVariant(!truthOf(v));
        if (isNull(v))
            return QVariant();
        return numberResult(-needNumber(v, QStringLiteral("o sinal -")), isIntegral(v));
    }
    case Node::Kind::Binary: {
        // The right side is skipped when the left one decides, so it may rely on the left as a
        // guard. The result is TRUE or FALSE and NULL counts as false, so with x NULL "not (x = 1
        // and y = 1)" is true, whereas "not x = 1" is not.
        if (n.op == Op::And) {
            if (!truthOf(eval(*n.children[0], c)))
                return false;
            return truthOf(eval(*n.children[1], c));
        }
        if (n.op == Op::Or) {
            if (truthOf(eval(*n.children[0], c)))
                return true;
            return truthOf(eval(*n.children[1], c));
        }
        const QVariant a = eval(*n.children[0], c);
        const QVariant b = eval(*n.children[1], c);
        switch (n.op) {
        case Op::Concat: return textOf(a) + textOf(b);
        case Op::Eq:
        case Op::Ne:
        case Op::Lt:
        case Op::Le:
        case Op::Gt:
        case Op::Ge: {
            // Holds for NULL = NULL as well; ISNULL is the way to test for it.
            if (isNull(a) || isNull(b))
                return QVariant(); // unknown: false as a condition
            const int r = compareValues(a, b);
            switch (n.op) {
            case Op::Eq: return r == 0;
            case Op::Ne: return r != 0;
            case Op::Lt: return r < 0;
            case Op::Le: return r <= 0;
            case Op::Gt: return r > 0;
            default: return r >= 0;
            }
        }
        default: return arithmetic(n.op, a, b);
        }
    }
    }
    return QVariant();
}

} // namespace

// Returns a complete expression or throws ExpressionError; no half-built one gets out.
Expression Expression::parse(const QString &text)
{
    if (text.size() > kMaxLength)
        fail(QStringLiteral("expressão longa demais (mais de %1 caracteres)").arg(kMaxLength));
    if (text.trimmed().isEmpty())
        fail(QStringLiteral("expressão vazia"));
    Parser parser(Lexer(text).all());
    Expression e;
    e.text_ = text;
    e.root_ = parser.parseAll();
    // Must follow parseAll, which sets the flag on meeting PAGES.
    e.usesPages_ = parser.usesPages;
    return e;
}

QVariant Expression::evaluate(const ExpressionContext &context) const
{
    // An expression that was never parsed evaluates to NULL, and isTrue is then false.
    if (!root_)
        return QVariant();
    return eval(*root_, context);
}

bool Expression::isTrue(const ExpressionContext &context) const
{
    return truthOf(evaluate(context));
}

bool truthOf(const QVariant &v)
{
    if (isNull(v))
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    double d = 0;
    if (isNumeric(v))
        return v.toDouble() != 0;
    // Text is judged by its number if it has one, so "0" and "0.0" are false. Otherwise only blank
    // text and "false", in any case, are false.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (numberOf(v, d))
            return d != 0;
        return !s.isEmpty() && s.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
    }
    // What remains, such as a date, counts as true.
    return true;
}

// Must list the same names that formatValue branches on: FORMAT treats a name absent from here as
// a date pattern, and one missing there falls back to the default for the type.
bool isValueFormat(const QString &f)
{
    return f.isEmpty() || f == QLatin1String("money") || f == QLatin1String("date") || f == QLatin1String("datetime") ||
           f == QLatin1String("number");
}

QString formatValue(const QVariant &v, const QString &fmt)
{
    if (v.isNull() || !v.isValid())
        return QString();
    static const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    if (fmt == QLatin1String("money"))
        return data::formatMoney(v.toDouble(), data::MoneyPattern::WithZero);
    // A date is formatted directly; other types go through a date-time, and a value that cannot be
    // converted gives an empty text.
    if (fmt == QLatin1String("date"))
        return v.typeId() == QMetaType::QDate ? v.toDate().toString(QStringLiteral("dd/MM/yyyy"))
                                              : v.toDateTime().toString(QStringLiteral("dd/MM/yyyy"));
    if (fmt == QLatin1String("datetime"))
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    if (fmt == QLatin1String("number")) {
        const double d = v.toDouble();
        // Whole values lose their decimals and others get two, with Brazilian separators: 1234
        // gives "1.234" and 1234.5 gives "1.234,50".
        return d == qint64(d) ? br.toString(qint64(d)) : br.toString(d, 'f', 2);
    }
    // From here on the type chooses the format. Numbers fall through to toString and keep the
    // decimal point, so 12.5 is "12.5" and numberOf can read the text back.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    return v.toString();
}

} // namespace vantiro::reports
