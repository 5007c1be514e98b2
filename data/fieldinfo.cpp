#include "data/fieldinfo.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>

namespace vantiro::data {

namespace {

bool oneOf(const QString &name, std::initializer_list<const char *> names)
{
    for (const char *n : names) {
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

FieldInfo::Category FieldInfo::categoryOf(const QString &typeName)
{
    if (oneOf(typeName, {"bit"}))
        return Category::Boolean;
    if (oneOf(typeName, {"tinyint", "smallint", "int", "bigint"}))
        return Category::Integer;
    if (oneOf(typeName, {"money", "smallmoney"}))
        return Category::Money;
    if (oneOf(typeName, {"decimal", "numeric"}))
        return Category::Decimal;
    if (oneOf(typeName, {"float", "real"}))
        return Category::Float;
    if (oneOf(typeName, {"datetime", "smalldatetime", "datetime2"}))
        return Category::DateTime;
    if (oneOf(typeName, {"date"}))
        return Category::Date;
    if (oneOf(typeName, {"time"}))
        return Category::Time;
    if (oneOf(typeName, {"binary", "varbinary", "image", "timestamp", "rowversion"}))
        return Category::Binary;
    return Category::Text;
}

QMetaType FieldInfo::metaTypeFor(const QString &typeName)
{
    switch (categoryOf(typeName)) {
    case Category::Boolean: return QMetaType::fromType<bool>();
    case Category::Integer: return QMetaType::fromType<qlonglong>();
    case Category::Money:
    case Category::Decimal:
    case Category::Float: return QMetaType::fromType<double>();
    case Category::DateTime: return QMetaType::fromType<QDateTime>();
    case Category::Date: return QMetaType::fromType<QDate>();
    case Category::Time: return QMetaType::fromType<QTime>();
    case Category::Binary: return QMetaType::fromType<QByteArray>();
    case Category::Text: break;
    }
    return QMetaType::fromType<QString>();
}

bool FieldInfo::isExactNumber() const
{
    const Category c = category();
    return c == Category::Money || c == Category::Decimal;
}

bool FieldInfo::isNumeric() const
{
    const int id = metaType().id();
    return id == QMetaType::LongLong || id == QMetaType::Double;
}

} // namespace vantiro::data
