#include "console/fieldformatter.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <charconv>
#include <cmath>

namespace vantiro::console {

namespace {

void doisDigitos(int n, QString &out)
{
    out += QChar(u'0' + n / 10 % 10);
    out += QChar(u'0' + n % 10);
}

} // namespace

TFormatoCampo::TFormatoCampo(const data::FieldInfo &field, const QLocale &locale)
    : numeros_(locale), formatoData_(locale.dateFormat(QLocale::ShortFormat))
{
    Q_UNUSED(field);
    numeros_.setNumberOptions(QLocale::OmitGroupSeparator);
    const QString point = numeros_.decimalPoint();
    algarismosAscii_ = numeros_.zeroDigit() == QLatin1String("0") && numeros_.negativeSign() == QLatin1String("-")
                       && point.size() == 1;
    if (algarismosAscii_)
        decimal_ = point.at(0);
    // Day, month and year numbers and the text between them; anything else (names of months or
    // days, quoted text) leaves the form to QDate.
    const QString &f = formatoData_;
    for (qsizetype i = 0; i < f.size();) {
        const QChar c = f.at(i);
        qsizetype n = 1;
        while (i + n < f.size() && f.at(i + n) == c)
            ++n;
        if (c == u'd' && n <= 2) {
            partes_.push_back({n == 1 ? Parte::Dia : Parte::Dia2, {}});
        } else if (c == u'M' && n <= 2) {
            partes_.push_back({n == 1 ? Parte::Mes : Parte::Mes2, {}});
        } else if (c == u'y' && (n == 2 || n == 4)) {
            partes_.push_back({n == 2 ? Parte::Ano2 : Parte::Ano4, {}});
        } else if (c.isLetter() || c == u'\'') {
            partes_.clear();
            break;
        } else {
            partes_.push_back({Parte::Literal, f.mid(i, n)});
        }
        i += n;
    }
}

void TFormatoCampo::data(const QDate &date, QString &out) const
{
    if (!date.isValid())
        return;
    if (partes_.empty() || date.year() < 0 || date.year() > 9999) {
        out += date.toString(formatoData_);
        return;
    }
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    for (const Parte &p : partes_) {
        switch (p.tipo) {
        case Parte::Literal: out += p.texto; break;
        case Parte::Dia: out += QString::number(day); break;
        case Parte::Dia2: doisDigitos(day, out); break;
        case Parte::Mes: out += QString::number(month); break;
        case Parte::Mes2: doisDigitos(month, out); break;
        case Parte::Ano2: doisDigitos(year % 100, out); break;
        case Parte::Ano4:
            doisDigitos(year / 100, out);
            doisDigitos(year % 100, out);
            break;
        }
    }
}

void TFormatoCampo::hora(const QTime &time, QString &out)
{
    doisDigitos(time.hour(), out);
    out += u':';
    doisDigitos(time.minute(), out);
    out += u':';
    doisDigitos(time.second(), out);
}

void TFormatoCampo::acrescentar(const QVariant &value, QString &out) const
{
    if (value.isNull() || !value.isValid())
        return;
    switch (value.typeId()) {
    case QMetaType::Bool:
        out += value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble() + 0.0; // a negative zero is written as 0
        const double a = std::fabs(d);
        if (algarismosAscii_ && std::isfinite(d) && a < 1e16 && (a == 0 || a >= 1e-6)) {
            // the shortest digits that read back as the same double, as QLocale writes them
            char buf[64];
            const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
            if (r.ec == std::errc()) {
                for (const char *p = buf; p != r.ptr; ++p)
                    out += *p == '.' ? decimal_ : QChar(QLatin1Char(*p));
                return;
            }
        }
        out += numeros_.toString(d, 'f', QLocale::FloatingPointShortest);
        return;
    }
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long: {
        const qlonglong n = value.toLongLong();
        if (algarismosAscii_) {
            char buf[24];
            const char *end = std::to_chars(buf, buf + sizeof buf, n).ptr;
            out += QLatin1StringView(buf, end - buf);
            return;
        }
        out += numeros_.toString(n);
        return;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        data(dt.date(), out);
        if (dt.time() != QTime(0, 0)) {
            out += u' ';
            hora(dt.time(), out);
        }
        return;
    }
    case QMetaType::QDate:
        data(value.toDate(), out);
        return;
    case QMetaType::QTime:
        if (value.toTime().isValid())
            hora(value.toTime(), out);
        return;
    case QMetaType::QByteArray:
        out += QStringLiteral("0x");
        out += QString::fromLatin1(value.toByteArray().toHex().toUpper());
        return;
    case QMetaType::QString:
        out += *static_cast<const QString *>(value.constData());
        return;
    default:
        out += value.toString();
        return;
    }
}

QString TFormatoCampo::texto(const QVariant &value) const
{
    if (value.typeId() == QMetaType::QString)
        return value.isNull() ? QString() : *static_cast<const QString *>(value.constData());
    QString out;
    acrescentar(value, out);
    return out;
}

} // namespace vantiro::console
