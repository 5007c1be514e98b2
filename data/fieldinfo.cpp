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

QMetaType FieldInfo::metaTypeFor(const QString &typeName)
{
    if (oneOf(typeName, {"bit"}))
        return QMetaType::fromType<bool>();
    if (oneOf(typeName, {"tinyint", "smallint", "int", "bigint"}))
        return QMetaType::fromType<qlonglong>();
    if (oneOf(typeName, {"money", "smallmoney", "decimal", "numeric", "float", "real"}))
        return QMetaType::fromType<double>();
    if (oneOf(typeName, {"datetime", "smalldatetime", "datetime2"}))
        return QMetaType::fromType<QDateTime>();
    if (oneOf(typeName, {"date"}))
        return QMetaType::fromType<QDate>();
    if (oneOf(typeName, {"time"}))
        return QMetaType::fromType<QTime>();
    if (oneOf(typeName, {"binary", "varbinary", "image", "timestamp", "rowversion"}))
        return QMetaType::fromType<QByteArray>();
    return QMetaType::fromType<QString>();
}

bool FieldInfo::isNumeric() const
{
    const int id = metaType().id();
    return id == QMetaType::LongLong || id == QMetaType::Double;
}

} // namespace vantiro::data
