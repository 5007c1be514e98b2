#include "console/resulttext.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>

namespace vantiro::console {

QString textoDoCampo(const QVariant &value, const data::FieldInfo &field, const QLocale &locale)
{
    Q_UNUSED(field);
    if (value.isNull() || !value.isValid())
        return QString();
    QLocale numbers = locale;
    numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return numbers.toString(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
        return numbers.toString(value.toLongLong());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        const QString date = dt.date().toString(locale.dateFormat(QLocale::ShortFormat));
        if (dt.time() == QTime(0, 0))
            return date;
        return date + QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
    }
    case QMetaType::QDate:
        return value.toDate().toString(locale.dateFormat(QLocale::ShortFormat));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QByteArray:
        return QStringLiteral("0x") + QString::fromLatin1(value.toByteArray().toHex().toUpper());
    default:
        return value.toString();
    }
}

QVariant valorDoTexto(const QString &text, const data::FieldInfo &field, const QLocale &locale)
{
    const QMetaType type = field.metaType();
    const QString t = text.trimmed();
    if (type.id() == QMetaType::QString)
        return text;
    if (t.isEmpty())
        return QVariant(type);
    bool ok = false;
    switch (type.id()) {
    case QMetaType::Bool: {
        static const QStringList yes = {QStringLiteral("true"), QStringLiteral("1"), QStringLiteral("sim"), QStringLiteral("s")};
        static const QStringList no = {QStringLiteral("false"), QStringLiteral("0"), QStringLiteral("não"), QStringLiteral("nao"), QStringLiteral("n")};
        if (yes.contains(t.toLower()))
            return true;
        if (no.contains(t.toLower()))
            return false;
        return text;
    }
    case QMetaType::LongLong: {
        const qlonglong v = locale.toLongLong(t, &ok);
        if (ok)
            return v;
        const qlonglong c = t.toLongLong(&ok);
        return ok ? QVariant(c) : QVariant(text);
    }
    case QMetaType::Double: {
        const double v = locale.toDouble(t, &ok);
        if (ok)
            return v;
        const double c = QLocale::c().toDouble(t, &ok);
        return ok ? QVariant(c) : QVariant(text);
    }
    case QMetaType::QDateTime: {
        const QString date = locale.dateFormat(QLocale::ShortFormat);
        for (const QString &format : {date + QStringLiteral(" HH:mm:ss"), date + QStringLiteral(" HH:mm"), date,
                                      QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-ddTHH:mm:ss"),
                                      QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"), QStringLiteral("yyyy-MM-dd")}) {
            const QDateTime v = QDateTime::fromString(t, format);
            if (v.isValid())
                return v;
        }
        return text;
    }
    case QMetaType::QDate: {
        for (const QString &format : {locale.dateFormat(QLocale::ShortFormat), QStringLiteral("yyyy-MM-dd")}) {
            const QDate v = QDate::fromString(t, format);
            if (v.isValid())
                return v;
        }
        return text;
    }
    case QMetaType::QTime: {
        for (const QString &format : {QStringLiteral("HH:mm:ss"), QStringLiteral("HH:mm"), QStringLiteral("HH:mm:ss.zzz")}) {
            const QTime v = QTime::fromString(t, format);
            if (v.isValid())
                return v;
        }
        return text;
    }
    default:
        return text;
    }
}

} // namespace vantiro::console
