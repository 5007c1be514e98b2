// Description of one column of a result set, in SQL Server's terms whatever the provider.
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

namespace vantiro::data {

struct FieldInfo {
    // What kind of value a column holds, from its type name (case ignored). Exact numbers are
    // decimal and numeric; money and smallmoney, exact too, have a kind of their own.
    enum class Category { Boolean, Integer, Money, Decimal, Float, DateTime, Date, Time, Binary, Text };

    QString name;      // as the statement names it; empty for an unnamed expression
    QString typeName;  // SQL Server's lower-case type name: "varchar", "money", "datetime", "int"...
    int length = 0;    // characters (char types) or bytes (binary types); -1 = MAX; 0 = not applicable
    int precision = 0; // decimal/numeric precision
    int scale = 0;     // decimal/numeric scale; 4 for money and smallmoney
    bool nullable = true;

    // Qt type the values of this column arrive as (a NULL is a null QVariant of this type):
    // bit -> bool; integer types -> qlonglong; money, decimal, float... -> double;
    // character types -> QString; datetime types -> QDateTime; date -> QDate; time -> QTime;
    // binary types -> QByteArray.
    QMetaType metaType() const { return metaTypeFor(typeName); }
    static QMetaType metaTypeFor(const QString &typeName);

    Category category() const { return categoryOf(typeName); }
    static Category categoryOf(const QString &typeName);

    bool isNumeric() const;
    // money, smallmoney, decimal, numeric: shown with their scale.
    bool isExactNumber() const;

    bool operator==(const FieldInfo &) const = default;
};

using FieldList = QList<FieldInfo>;

} // namespace vantiro::data
