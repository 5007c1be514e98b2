// Result values as text, in the forms the application shows and writes them:
// - grid: what the console's grids show and its exports write (gridText, or ColumnText made once
//   per column for an export that walks many rows);
// - INSERT literal: a value as a T-SQL literal of a generated INSERT statement (insertLiteral);
// - money: the counter's money text in the three patterns of the registers and the entry window,
//   the text an edit shows for a stored money value, and the way back to a number or a literal.
#pragma once

#include "data/fieldinfo.h"

#include <QLocale>
#include <QString>
#include <QVariant>

#include <stdexcept>
#include <vector>

namespace vantiro::data {

// ---- grid --------------------------------------------------------------------------------------

// NULL gives an empty text; true/false give "True"/"False"; numbers and dates follow `locale`
// (decimal comma in Brazil, no group separators); a date and time at midnight shows the date only.
QString gridText(const QVariant &value, const QLocale &locale = QLocale());

// The grid text of one column's values, with what the text depends on (the locale's number
// options and its short date form) worked out once for the column instead of for every value.
// An export makes one per column before it walks the rows.
class ColumnText {
public:
    explicit ColumnText(const QLocale &locale = QLocale());

    // Same text as gridText(value, locale).
    QString text(const QVariant &value) const;
    // Appends that text to `out` (no allocation of its own for numbers, dates and times).
    void append(const QVariant &value, QString &out) const;

private:
    // A date form split into its fields once: day, month and year numbers and literal text.
    struct Part {
        enum Kind { Literal, Day, Day2, Month, Month2, Year2, Year4 } kind;
        QString text;
    };
    void appendDate(const QDate &date, QString &out) const;
    static void appendTime(const QTime &time, QString &out);

    QLocale numbers_;
    bool asciiDigits_ = false; // the locale writes 0-9 and '-': numbers are written directly
    QChar decimal_;
    QString dateFormat_;
    std::vector<Part> parts_; // empty: the form has fields of other kinds and goes through QDate
};

// ---- INSERT literal ----------------------------------------------------------------------------

// `value` of a column `field` as a literal of an INSERT statement: NULL; binary as 0x...; other
// values as quoted texts the server converts (numbers with a decimal point, datetimes as
// "yyyy-MM-ddTHH:mm:ss.zzz", dates as "yyyyMMdd", booleans as 'True'/'False' except a bit in the
// `lastColumn`, written 1/0).
QString insertLiteral(const QVariant &value, const FieldInfo &field, bool lastColumn);

// ---- money -------------------------------------------------------------------------------------
// Money as the counter shows it: ',' for decimals, '.' between thousands, two decimals.

enum class MoneyPattern {
    WithZero,      // "R$ ##,##0.00": R$ 1.234,50  R$ 0,50  R$ 0,00
    Bare,          // "#,##.00":      1.234,50  ,50  ,00
    CurrencyBare,  // "R$ #,##.00":   R$ 1.234,50  R$ ,50  R$ ,00
};

QString formatMoney(double value, MoneyPattern pattern);

// Reads a money text back: "R$" and blanks are ignored, every '.' is a thousands separator and
// ',' the decimal point. Throws std::invalid_argument for a text that is not a number.
double readMoney(const QString &text);

// The decimal literal stored for a money text: every '.' removed, then ',' -> '.'
// ("1.234,50" -> "1234.50", ",50" -> ".50").
QString moneyLiteral(const QString &text);

// A stored money value as an edit shows it for typing over: decimal comma, no thousands
// separator, up to four decimals without trailing zeros ("12,5", "10", "0,05"); NULL gives "".
QString moneyEditText(const QVariant &value);

} // namespace vantiro::data
