#include "deliveries/moneytext.h"

#include <cmath>

namespace vantiro::deliveries {

QString formatMoney(double value, MoneyPattern pattern)
{
    const long long cents = std::llround(std::fabs(value) * 100.0);
    const bool negative = value < 0 && cents != 0;
    const long long whole = cents / 100;
    const int fraction = static_cast<int>(cents % 100);

    QString digits;
    if (whole > 0 || pattern == MoneyPattern::WithZero) {
        const QString plain = QString::number(whole);
        for (int i = 0; i < plain.size(); ++i) {
            if (i > 0 && (plain.size() - i) % 3 == 0) digits += QLatin1Char('.');
            digits += plain[i];
        }
    }
    QString text = digits + QLatin1Char(',') + QStringLiteral("%1").arg(fraction, 2, 10, QLatin1Char('0'));
    if (negative) text.prepend(QLatin1Char('-'));
    if (pattern != MoneyPattern::Bare) text.prepend(QStringLiteral("R$ "));
    return text;
}

double readMoney(const QString &text)
{
    QString t = text;
    t.remove(QStringLiteral("R$"));
    t.remove(QLatin1Char(' '));
    t.remove(QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || t.isEmpty())
        throw std::invalid_argument(("'" + text + "' is not a valid floating point value").toStdString());
    return v;
}

QString moneyLiteral(const QString &text)
{
    QString t = text;
    t.remove(QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t;
}

} // namespace vantiro::deliveries
