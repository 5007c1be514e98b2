// Money as the counter shows it: ',' for decimals, '.' between thousands, two decimals, in the three
// patterns the delivery screens use, and the way back from such a text to a number.
#pragma once

#include <QString>

#include <stdexcept>

namespace vantiro::deliveries {

enum class MoneyPattern {
    WithZero,      // "R$ ##,##0.00": R$ 1.234,50  R$ 0,50  R$ 0,00
    Bare,          // "#,##.00":      1.234,50  ,50  ,00
    CurrencyBare,  // "R$ #,##.00":   R$ 1.234,50  R$ ,50  R$ ,00
};

QString formatMoney(double value, MoneyPattern pattern);

// Reads a money text back: "R$" and blanks are ignored, every '.' is a thousands separator and
// ',' the decimal point. Throws std::invalid_argument for a text that is not a number.
double readMoney(const QString &text);

// The decimal literal stored for a package value text: every '.' removed, then ',' -> '.'
// ("1.234,50" -> "1234.50", ",50" -> ".50").
QString moneyLiteral(const QString &text);

} // namespace vantiro::deliveries
