/*
 * Turns a single non-NULL value into locale-independent text. The variant's own type chooses the
 * form; the column is consulted only where that type is not enough, to tell exact numbers from
 * approximate ones and smalldatetime from other datetimes. Doubles go through std::to_chars, which
 * ignores the locale.
 */
#include "tools/valuetext.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <charconv>

namespace vantiro::tools {

std::string fixedDecimals(double d, int scale)
{
    // In fixed notation the largest double has 309 digits before the point, hence a much larger
    // buffer than shortestReal needs.
    char buf[512];
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, scale);
    std::string s(buf, res.ptr);
    // "-0.0000" reads badly and SQL Server never prints it.
    if (!s.empty() && s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos)
        s.erase(0, 1);
    return s;
}

std::string shortestReal(double d)
{
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, res.ptr);
}

std::string formatVariant(const QVariant &v, const data::FieldInfo &field)
{
    switch (v.metaType().id()) {
    case QMetaType::Bool: return v.toBool() ? "1" : "0";
    case QMetaType::LongLong: return std::to_string(v.toLongLong());
    case QMetaType::Double:
        // At scale 4, 12.5 prints as 12.5000; a negative scale counts as 0.
        return field.isExactNumber() ? fixedDecimals(v.toDouble(), std::max(0, field.scale))
                                           : shortestReal(v.toDouble());
    case QMetaType::QDateTime: {
        const bool minutes = field.typeName.compare(QLatin1String("smalldatetime"), Qt::CaseInsensitive) == 0;
        return v.toDateTime()
            .toString(minutes ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
            .toStdString();
    }
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toStdString();
    // An empty array gives just "0x".
    case QMetaType::QByteArray: return "0x" + v.toByteArray().toHex().toUpper().toStdString();
    default: return v.toString().toStdString();
    }
}

} // namespace vantiro::tools
