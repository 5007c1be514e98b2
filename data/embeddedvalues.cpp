#include "data/embeddedvalues.h"

#include "data/dberror.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <unordered_map>

namespace vantiro::data::embedded {

using engine::BaseType;
using engine::Value;

namespace {

int effectiveScale(const engine::TypeSpec &type)
{
    if ((type.base == BaseType::Money || type.base == BaseType::SmallMoney) && type.scale == 0)
        return 4;
    return type.scale;
}

double roundToScale(double v, int scale)
{
    if (scale < 0 || scale > 15 || !std::isfinite(v))
        return v;
    const double factor = std::pow(10.0, scale);
    const double scaled = v * factor;
    if (std::fabs(scaled) >= 9007199254740992.0) // 2^53: no fraction left to round
        return v;
    return std::round(scaled) / factor;
}

// Reads `count` decimal digits at `pos`; -1 when any is missing.
int digits(const std::string &s, size_t pos, size_t count)
{
    if (pos + count > s.size())
        return -1;
    int n = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        const char c = s[i];
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// "YYYY-MM-DD"
QDate parseDate(const std::string &s, size_t pos = 0)
{
    if (s.size() < pos + 10 || s[pos + 4] != '-' || s[pos + 7] != '-')
        return {};
    return QDate(digits(s, pos, 4), digits(s, pos + 5, 2), digits(s, pos + 8, 2));
}

// "HH:MM[:SS[.fff...]]"
QTime parseTime(const std::string &s, size_t pos = 0)
{
    const int h = digits(s, pos, 2);
    if (h < 0 || s.size() < pos + 5 || s[pos + 2] != ':')
        return {};
    const int m = digits(s, pos + 3, 2);
    int sec = 0;
    int ms = 0;
    if (s.size() >= pos + 8 && s[pos + 5] == ':') {
        sec = digits(s, pos + 6, 2);
        if (s.size() > pos + 9 && s[pos + 8] == '.') {
            // Milliseconds from the first three fractional digits (datetime2 may carry seven).
            int scale = 100;
            for (size_t i = pos + 9; i < s.size() && i < pos + 12 && s[i] >= '0' && s[i] <= '9'; ++i) {
                ms += (s[i] - '0') * scale;
                scale /= 10;
            }
        }
    }
    if (m < 0 || sec < 0)
        return {};
    return QTime(h, m, sec, ms);
}

// Local dates and times as QDateTimes. Building one from its parts asks the C library to resolve
// the local offset (mktime) every time; a listing holds many values of few days, so the epoch time
// of each day's midnight is kept, and a day the zone keeps on one offset from its midnight to the
// next gives its times by adding to it. Days with a change of offset (or none at midnight) are
// built the slow way. Rows of a listing mostly follow one another within a day: the day of the
// value before is recognised by its text, before any parsing.
struct Day {
    qint64 midnight = 0; // epoch milliseconds
    bool uniform = false;
};

const Day &dayOf(const QDate &date)
{
    thread_local std::unordered_map<qint64, Day> days;
    const qint64 key = date.toJulianDay();
    auto it = days.find(key);
    if (it == days.end()) {
        if (days.size() >= 4096)
            days.clear();
        Day d;
        const QDateTime start(date, QTime(0, 0));
        const QDateTime last(date, QTime(23, 59, 59, 999));
        const QDateTime next(date.addDays(1), QTime(0, 0));
        d.uniform = start.isValid() && last.isValid() && next.isValid() && start.time() == QTime(0, 0) &&
                    start.offsetFromUtc() == last.offsetFromUtc() && start.offsetFromUtc() == next.offsetFromUtc();
        d.midnight = start.toMSecsSinceEpoch();
        it = days.emplace(key, d).first;
    }
    return it->second;
}

QDateTime onDay(const Day &day, const QDate &date, const QTime &time)
{
    if (!day.uniform)
        return QDateTime(date, time);
    return QDateTime::fromMSecsSinceEpoch(day.midnight + time.msecsSinceStartOfDay(), Qt::LocalTime);
}

QDateTime parseDateTime(const std::string &s)
{
    constexpr size_t DateText = 10; // "YYYY-MM-DD"
    thread_local char lastText[DateText] = {};
    thread_local Day lastDay;
    thread_local bool haveLast = false;
    QDate date;
    if (haveLast && lastDay.uniform && s.size() >= DateText && std::memcmp(s.data(), lastText, DateText) == 0) {
        // the day of the value before: a valid date on a day of one offset
    } else {
        date = parseDate(s);
        if (!date.isValid()) {
            // A bare time ("10:30:00.000") is a datetime on 1900-01-01, as SQL Server reads it.
            const QTime t = parseTime(s);
            return t.isValid() ? QDateTime(QDate(1900, 1, 1), t) : QDateTime();
        }
        lastDay = dayOf(date);
        std::memcpy(lastText, s.data(), DateText);
        haveLast = true;
    }
    QTime time(0, 0);
    if (s.size() > DateText) {
        if (s[DateText] != ' ' && s[DateText] != 'T')
            return {};
        // "HH:MM:SS.fff", the form the engine stores, on a day of one offset: added up directly
        const size_t t = DateText + 1;
        if (lastDay.uniform && s.size() == t + 12 && s[t + 2] == ':' && s[t + 5] == ':' && s[t + 8] == '.') {
            const int h = digits(s, t, 2), m = digits(s, t + 3, 2), sec = digits(s, t + 6, 2), ms = digits(s, t + 9, 3);
            if (h >= 0 && h < 24 && m >= 0 && m < 60 && sec >= 0 && sec < 60 && ms >= 0)
                return QDateTime::fromMSecsSinceEpoch(lastDay.midnight + ((h * 60 + m) * 60 + sec) * 1000 + ms,
                                                      Qt::LocalTime);
        }
        time = parseTime(s, t);
        if (!time.isValid())
            return {};
    }
    // a date is parsed above whenever the day does not keep one offset
    return onDay(lastDay, date, time);
}

QString text(const Value &v)
{
    switch (v.kind()) {
    case Value::Kind::Text: return QString::fromUtf8(v.asText().data(), qsizetype(v.asText().size()));
    case Value::Kind::Int: return QString::number(v.asInt());
    case Value::Kind::Real: return QString::number(v.asReal(), 'g', 17);
    case Value::Kind::Blob:
        return QString::fromUtf8(reinterpret_cast<const char *>(v.asBlob().data()), qsizetype(v.asBlob().size()));
    case Value::Kind::Null: break;
    }
    return {};
}

QVariant nullOf(const engine::TypeSpec &type)
{
    // the Qt type follows from the base type alone: looked up once for each
    constexpr size_t bases = size_t(BaseType::Image) + 1;
    thread_local std::array<std::optional<QMetaType>, bases> known;
    auto &metaType = known[size_t(type.base)];
    if (!metaType)
        metaType = FieldInfo::metaTypeFor(QString::fromStdString(type.name()));
    return QVariant(*metaType);
}

// `cell` holds the text `s`: a QString already there, and its own, takes the characters of an
// ASCII text in its buffer instead of a new one.
void assignText(QVariant &cell, const std::string &s)
{
    const qsizetype n = qsizetype(s.size());
    bool ascii = n > 0;
    for (const char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (!ascii || cell.typeId() != QMetaType::QString) {
        cell = QVariant(QString::fromUtf8(s.data(), n));
        return;
    }
    // data() makes the variant's value its own; resize() makes the string's buffer its own
    QString *text = static_cast<QString *>(cell.data());
    text->resize(n);
    QChar *out = text->data();
    for (qsizetype i = 0; i < n; ++i)
        out[i] = QChar(static_cast<unsigned char>(s[size_t(i)]));
}

} // namespace

FieldInfo fieldInfo(const engine::ColumnInfo &column)
{
    FieldInfo f;
    f.name = QString::fromStdString(column.name);
    f.typeName = QString::fromStdString(column.type.name());
    f.length = column.type.length;
    f.precision = column.type.precision;
    f.scale = effectiveScale(column.type);
    f.nullable = column.nullable;
    return f;
}

QVariant toVariant(const Value &value, const engine::TypeSpec &type)
{
    if (value.isNull())
        return nullOf(type);

    switch (type.base) {
    case BaseType::Bit:
        if (value.kind() == Value::Kind::Text) {
            const QString t = text(value).trimmed();
            return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t.toLongLong() != 0;
        }
        return value.asInt() != 0;

    case BaseType::TinyInt:
    case BaseType::SmallInt:
    case BaseType::Int:
    case BaseType::BigInt:
        if (value.kind() == Value::Kind::Text) {
            bool ok = false;
            const qlonglong n = text(value).trimmed().toLongLong(&ok);
            return ok ? QVariant(n) : nullOf(type);
        }
        return QVariant(qlonglong(value.asInt()));

    case BaseType::Decimal:
    case BaseType::Numeric:
    case BaseType::Money:
    case BaseType::SmallMoney:
    case BaseType::Float:
    case BaseType::Real: {
        double d = 0;
        if (value.kind() == Value::Kind::Text) {
            bool ok = false;
            d = text(value).trimmed().toDouble(&ok);
            if (!ok)
                return nullOf(type);
        } else {
            d = value.asReal();
        }
        if (type.base != BaseType::Float && type.base != BaseType::Real)
            d = roundToScale(d, effectiveScale(type));
        return QVariant(d);
    }

    case BaseType::Char:
    case BaseType::VarChar:
    case BaseType::NChar:
    case BaseType::NVarChar:
    case BaseType::Text:
    case BaseType::NText:
    case BaseType::UniqueIdentifier:
        return QVariant(text(value));

    case BaseType::DateTime:
    case BaseType::SmallDateTime:
    case BaseType::DateTime2: {
        if (value.kind() != Value::Kind::Text)
            return nullOf(type);
        const QDateTime dt = parseDateTime(value.asText());
        return dt.isValid() ? QVariant(dt) : nullOf(type);
    }

    case BaseType::Date: {
        if (value.kind() != Value::Kind::Text)
            return nullOf(type);
        const QDate d = parseDate(value.asText());
        return d.isValid() ? QVariant(d) : nullOf(type);
    }

    case BaseType::Time: {
        if (value.kind() != Value::Kind::Text)
            return nullOf(type);
        const QTime t = parseTime(value.asText());
        return t.isValid() ? QVariant(t) : nullOf(type);
    }

    case BaseType::Binary:
    case BaseType::VarBinary:
    case BaseType::Image:
        if (value.kind() == Value::Kind::Blob)
            return QVariant(QByteArray(reinterpret_cast<const char *>(value.asBlob().data()),
                                       qsizetype(value.asBlob().size())));
        return QVariant(text(value).toUtf8());
    }
    return QVariant(text(value));
}

void assignVariant(QVariant &cell, const Value &value, const engine::TypeSpec &type)
{
    // a text reuses the string the cell holds; every other value is built as toVariant builds it
    if (value.kind() == Value::Kind::Text && type.category() == engine::TypeCategory::String)
        assignText(cell, value.asText());
    else
        cell = toVariant(value, type);
}

Value toEngineValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return Value::null();

    switch (value.typeId()) {
    case QMetaType::Bool:
        return Value::integer(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return Value::integer(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return Value::real(value.toDouble());
    case QMetaType::QString:
    case QMetaType::QChar:
        return Value::text(value.toString().toStdString());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return Value::null();
        return Value::text(dt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toStdString());
    }
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        if (!d.isValid())
            return Value::null();
        return Value::text(d.toString(QStringLiteral("yyyy-MM-dd")).toStdString());
    }
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        if (!t.isValid())
            return Value::null();
        return Value::text(t.toString(QStringLiteral("HH:mm:ss.zzz")).toStdString());
    }
    case QMetaType::QByteArray: {
        const QByteArray b = value.toByteArray();
        return Value::blob(std::vector<unsigned char>(b.begin(), b.end()));
    }
    default:
        break;
    }
    if (value.canConvert<QString>())
        return Value::text(value.toString().toStdString());
    throw DbError(QStringLiteral("Tipo de parâmetro não suportado: %1.")
                      .arg(QString::fromLatin1(value.metaType().name())));
}

engine::Params toEngineParams(const Parameters &params)
{
    engine::Params result;
    result.reserve(size_t(params.size()));
    for (const auto &[name, value] : params) {
        QString n = name;
        if (n.startsWith(QLatin1Char('@')))
            n.remove(0, 1);
        result.emplace_back(n.toStdString(), toEngineValue(value));
    }
    return result;
}

} // namespace vantiro::data::embedded
