#include "data/valuetext.h"

#include "data/sqltext.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <charconv>
#include <cmath>

namespace vantiro::data {

// ---- grid --------------------------------------------------------------------------------------

QString gridText(const QVariant &value, const QLocale &locale)
{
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

// ---- the grid text of a column -------------------------------------------------------------------

namespace {

// The characters of one date or time, gathered before they go to the text in one append. A date
// form is split into fields only when its longest date fits (see the constructor).
class Characters {
public:
    static constexpr qsizetype Capacity = 64;
    void two(int n)
    {
        buf_[size_++] = QChar(u'0' + n / 10 % 10);
        buf_[size_++] = QChar(u'0' + n % 10);
    }
    void put(char16_t c) { buf_[size_++] = QChar(c); }
    void put(const QString &text)
    {
        for (QChar c : text)
            buf_[size_++] = c;
    }
    void appendTo(QString &out) const { out.append(buf_, size_); }

private:
    QChar buf_[Capacity];
    qsizetype size_ = 0;
};

} // namespace

ColumnText::ColumnText(const QLocale &locale)
    : numbers_(locale), dateFormat_(locale.dateFormat(QLocale::ShortFormat))
{
    numbers_.setNumberOptions(QLocale::OmitGroupSeparator);
    const QString point = numbers_.decimalPoint();
    asciiDigits_ = numbers_.zeroDigit() == QLatin1String("0") && numbers_.negativeSign() == QLatin1String("-")
                       && point.size() == 1;
    if (asciiDigits_)
        decimal_ = point.at(0);
    // Day, month and year numbers and the text between them; anything else (names of months or
    // days, quoted text) leaves the form to QDate.
    const QString &f = dateFormat_;
    for (qsizetype i = 0; i < f.size();) {
        const QChar c = f.at(i);
        qsizetype n = 1;
        while (i + n < f.size() && f.at(i + n) == c)
            ++n;
        if (c == u'd' && n <= 2) {
            parts_.push_back({n == 1 ? Part::Day : Part::Day2, {}});
        } else if (c == u'M' && n <= 2) {
            parts_.push_back({n == 1 ? Part::Month : Part::Month2, {}});
        } else if (c == u'y' && (n == 2 || n == 4)) {
            parts_.push_back({n == 2 ? Part::Year2 : Part::Year4, {}});
        } else if (c.isLetter() || c == u'\'') {
            parts_.clear();
            break;
        } else {
            parts_.push_back({Part::Literal, f.mid(i, n)});
        }
        i += n;
    }
    // the longest date of the form must fit the buffer appendDate writes it into
    qsizetype longest = 0;
    for (const Part &p : parts_)
        longest += p.kind == Part::Literal ? p.text.size() : p.kind == Part::Year4 ? 4 : 2;
    if (longest > Characters::Capacity)
        parts_.clear();
}

void ColumnText::appendDate(const QDate &date, QString &out) const
{
    if (!date.isValid())
        return;
    if (parts_.empty() || date.year() < 0 || date.year() > 9999) {
        out += date.toString(dateFormat_);
        return;
    }
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    Characters text;
    for (const Part &p : parts_) {
        switch (p.kind) {
        case Part::Literal: text.put(p.text); break;
        case Part::Day:
        case Part::Month: {
            const int n = p.kind == Part::Day ? day : month;
            if (n >= 10)
                text.put(char16_t(u'0' + n / 10));
            text.put(char16_t(u'0' + n % 10));
            break;
        }
        case Part::Day2: text.two(day); break;
        case Part::Month2: text.two(month); break;
        case Part::Year2: text.two(year % 100); break;
        case Part::Year4:
            text.two(year / 100);
            text.two(year % 100);
            break;
        }
    }
    text.appendTo(out);
}

void ColumnText::appendTime(const QTime &time, QString &out)
{
    Characters text;
    text.two(time.hour());
    text.put(u':');
    text.two(time.minute());
    text.put(u':');
    text.two(time.second());
    text.appendTo(out);
}

void ColumnText::append(const QVariant &value, QString &out) const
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
        if (asciiDigits_ && std::isfinite(d) && a < 1e16 && (a == 0 || a >= 1e-6)) {
            // the shortest digits that read back as the same double, as QLocale writes them
            char buf[64];
            const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
            if (r.ec == std::errc()) {
                for (const char *p = buf; p != r.ptr; ++p)
                    out += *p == '.' ? decimal_ : QChar(QLatin1Char(*p));
                return;
            }
        }
        out += numbers_.toString(d, 'f', QLocale::FloatingPointShortest);
        return;
    }
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long: {
        const qlonglong n = value.toLongLong();
        if (asciiDigits_) {
            char buf[24];
            const char *end = std::to_chars(buf, buf + sizeof buf, n).ptr;
            out += QLatin1StringView(buf, end - buf);
            return;
        }
        out += numbers_.toString(n);
        return;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        appendDate(dt.date(), out);
        const QTime time = dt.time();
        if (time != QTime(0, 0)) {
            out += u' ';
            appendTime(time, out);
        }
        return;
    }
    case QMetaType::QDate:
        appendDate(value.toDate(), out);
        return;
    case QMetaType::QTime:
        if (value.toTime().isValid())
            appendTime(value.toTime(), out);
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

QString ColumnText::text(const QVariant &value) const
{
    if (value.typeId() == QMetaType::QString)
        return value.isNull() ? QString() : *static_cast<const QString *>(value.constData());
    QString out;
    append(value, out);
    return out;
}


// ---- INSERT literal ----------------------------------------------------------------------------

QString insertLiteral(const QVariant &value, const FieldInfo &field, bool lastColumn)
{
    if (value.isNull() || !value.isValid())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Bool:
        if (lastColumn && field.category() == FieldInfo::Category::Boolean)
            return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        return quotedLiteral(value.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
    case QMetaType::Double:
    case QMetaType::Float:
        return quotedLiteral(QLocale::c().toString(value.toDouble(), 'f', QLocale::FloatingPointShortest));
    case QMetaType::QDateTime:
        return quotedLiteral(value.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    case QMetaType::QDate:
        return quotedLiteral(value.toDate().toString(QStringLiteral("yyyyMMdd")));
    case QMetaType::QTime:
        return quotedLiteral(value.toTime().toString(QStringLiteral("HH:mm:ss.zzz")));
    case QMetaType::QByteArray:
        return QStringLiteral("0x") + QString::fromLatin1(value.toByteArray().toHex().toUpper());
    default:
        return quotedLiteral(value.toString());
    }
}

// ---- money -------------------------------------------------------------------------------------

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

QString moneyEditText(const QVariant &value)
{
    if (value.isNull())
        return QString();
    QString t = QString::number(value.toDouble(), 'f', 4);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t.replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace vantiro::data
