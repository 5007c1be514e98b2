// The expression language of report layouts: what a placeholder such as
// [IIF(Pago, "PAGO", "A RECEBER")] or [Valor * 1.1|money] computes, and the conditions of an
// element's visibility and style. The grammar, the functions and their rules are described in
// reports/FORMAT.md. Parsing never crashes or recurses without bound; evaluation never throws
// anything but ExpressionError.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <stdexcept>

namespace vantiro::reports {

class ExpressionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString message() const { return QString::fromUtf8(what()); }
};

// Where an expression takes its values from while a band is printed.
class ExpressionContext {
public:
    virtual ~ExpressionContext() = default;
    // `Field` or `dataSet.Field`; an invalid QVariant when no such field is known.
    virtual QVariant field(const QString &name) const = 0;
    virtual QVariant parameter(const QString &name) const = 0;
    virtual int page() const = 0;
    virtual int pages() const = 0;
    // `function` is "sum", "count", "avg", "min" or "max"; `argument` a field, `dataSet.Field`, a
    // data set name (count) or empty (count of rows); `scope` "group", "page", "report" or empty
    // (the scope of the band being printed).
    virtual QVariant aggregate(const QString &function, const QString &argument, const QString &scope) const = 0;
};

class Expression {
public:
    // Throws ExpressionError with the position and what was expected.
    static Expression parse(const QString &text);

    QVariant evaluate(const ExpressionContext &context) const;
    bool isTrue(const ExpressionContext &context) const; // a condition: NULL and false are false

    const QString &text() const { return text_; }
    bool usesPageCount() const { return usesPages_; }

    struct Node;

private:
    QString text_;
    std::shared_ptr<const Node> root_;
    bool usesPages_ = false;
};

// The value as printed: `format` "money" ("R$ 1.234,50"), "date" (dd/MM/yyyy), "datetime"
// (dd/MM/yyyy HH:mm), "number" (Brazilian grouping, two decimals when not whole) or empty (dates
// as dd/MM/yyyy HH:mm, other values as they are). NULL prints nothing.
QString formatValue(const QVariant &value, const QString &format);
// True for the format names formatValue() knows (the empty one included).
bool isValueFormat(const QString &format);
// A condition's truth: NULL, false, 0 and the empty text are false.
bool truthOf(const QVariant &value);

} // namespace vantiro::reports
