// How QCOMPARE prints engine values when a comparison fails.
#pragma once

#include "engine/value.h"

#include <QByteArray>
#include <QMetaType>
#include <QtTest>

Q_DECLARE_METATYPE(vantiro::engine::Value)

namespace vantiro::engine {
inline char *toString(const Value &v)
{
    QByteArray s;
    switch (v.kind()) {
    case Value::Kind::Null: s = "NULL"; break;
    case Value::Kind::Int: s = "Int(" + QByteArray::number(static_cast<qlonglong>(v.asInt())) + ")"; break;
    case Value::Kind::Real: s = "Real(" + QByteArray::number(v.asReal(), 'g', 17) + ")"; break;
    case Value::Kind::Text: s = "Text('" + QByteArray::fromStdString(v.asText()) + "')"; break;
    case Value::Kind::Blob:
        s = "Blob(" + QByteArray(reinterpret_cast<const char *>(v.asBlob().data()),
                                 static_cast<qsizetype>(v.asBlob().size())).toHex() + ")";
        break;
    }
    return qstrdup(s.constData());
}
} // namespace vantiro::engine
