#include "console/resulttext.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>

namespace vantiro::console {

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
        const qlonglong c = t.toLongLong(&ok);
        return ok ? QVariant(c) : QVariant(text);
    }
    case QMetaType::Double: {
        // Group separators are refused: "7,25" is never read as 725. A comma or a point is the
        // decimal separator, whatever the workstation's language.
        QLocale strict = locale;
        strict.setNumberOptions(QLocale::RejectGroupSeparator);
        const double v = strict.toDouble(t, &ok);
        if (ok)
            return v;
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        QString point = t;
        if (!point.contains(QLatin1Char('.')))
            point.replace(QLatin1Char(','), QLatin1Char('.'));
        const double d = c.toDouble(point, &ok);
        return ok ? QVariant(d) : QVariant(text);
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
