#include "data/sqlserver/odbcresult.h"

#include "data/sqlserver/namedparameters.h"
#include "data/sqlserver/odbcsession.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstring>

namespace vantiro::data {

using odbc::succeeded;

namespace {

const FieldList noFields;

// SQL Server's own type names; a driver that reports another name (SQLite's "integer") gets the
// SQL Server name of the column's ODBC type instead.
bool isSqlServerTypeName(const QString &name)
{
    static const QStringList names = {
        QStringLiteral("bit"), QStringLiteral("tinyint"), QStringLiteral("smallint"), QStringLiteral("int"),
        QStringLiteral("bigint"), QStringLiteral("decimal"), QStringLiteral("numeric"), QStringLiteral("money"),
        QStringLiteral("smallmoney"), QStringLiteral("float"), QStringLiteral("real"), QStringLiteral("char"),
        QStringLiteral("varchar"), QStringLiteral("nchar"), QStringLiteral("nvarchar"), QStringLiteral("text"),
        QStringLiteral("ntext"), QStringLiteral("uniqueidentifier"), QStringLiteral("datetime"),
        QStringLiteral("smalldatetime"), QStringLiteral("datetime2"), QStringLiteral("date"), QStringLiteral("time"),
        QStringLiteral("datetimeoffset"), QStringLiteral("binary"), QStringLiteral("varbinary"),
        QStringLiteral("image"), QStringLiteral("timestamp"), QStringLiteral("rowversion"), QStringLiteral("xml"),
        QStringLiteral("sql_variant"), QStringLiteral("sysname"), QStringLiteral("hierarchyid"),
        QStringLiteral("geography"), QStringLiteral("geometry")};
    return names.contains(name);
}

QString typeNameForSqlType(SQLSMALLINT type)
{
    switch (type) {
    case SQL_BIT: return QStringLiteral("bit");
    case SQL_TINYINT: return QStringLiteral("tinyint");
    case SQL_SMALLINT: return QStringLiteral("smallint");
    case SQL_INTEGER: return QStringLiteral("int");
    case SQL_BIGINT: return QStringLiteral("bigint");
    case SQL_DECIMAL: return QStringLiteral("decimal");
    case SQL_NUMERIC: return QStringLiteral("numeric");
    case SQL_REAL: return QStringLiteral("real");
    case SQL_FLOAT:
    case SQL_DOUBLE: return QStringLiteral("float");
    case SQL_CHAR: return QStringLiteral("char");
    case SQL_LONGVARCHAR: return QStringLiteral("text");
    case SQL_WCHAR: return QStringLiteral("nchar");
    case SQL_WVARCHAR: return QStringLiteral("nvarchar");
    case SQL_WLONGVARCHAR: return QStringLiteral("ntext");
    case SQL_TYPE_DATE: return QStringLiteral("date");
    case SQL_TYPE_TIME: return QStringLiteral("time");
    case SQL_TYPE_TIMESTAMP: return QStringLiteral("datetime");
    case SQL_BINARY: return QStringLiteral("binary");
    case SQL_VARBINARY: return QStringLiteral("varbinary");
    case SQL_LONGVARBINARY: return QStringLiteral("image");
    case SQL_GUID: return QStringLiteral("uniqueidentifier");
    default: return QStringLiteral("varchar");
    }
}

// "varchar(40)", "int identity", "INTEGER" -> "varchar", "int", "integer"
QString normalisedTypeName(QString name)
{
    name = name.trimmed().toLower();
    const qsizetype paren = name.indexOf(QLatin1Char('('));
    if (paren >= 0)
        name.truncate(paren);
    if (name.endsWith(QLatin1String(" identity")))
        name.chop(int(qstrlen(" identity")));
    return name.trimmed();
}

bool isCharacterType(const QString &name)
{
    return name == QLatin1String("char") || name == QLatin1String("varchar") || name == QLatin1String("nchar")
        || name == QLatin1String("nvarchar") || name == QLatin1String("binary") || name == QLatin1String("varbinary");
}

// "HH:mm:ss[.fffffff]" as SQL Server writes a time
QTime parseTime(const QString &text)
{
    const QString t = text.trimmed();
    QTime time = QTime::fromString(t.left(8), QStringLiteral("HH:mm:ss"));
    if (!time.isValid())
        return time;
    if (t.size() > 9 && t[8] == QLatin1Char('.')) {
        const QString fraction = (t.mid(9) + QStringLiteral("000")).left(3);
        time = time.addMSecs(fraction.toInt());
    }
    return time;
}

} // namespace

OdbcResult::OdbcResult(std::shared_ptr<OdbcSession> session) : session_(std::move(session))
{
}

OdbcResult::~OdbcResult()
{
    if (stmt_)
        session_->setRunning(SQL_NULL_HSTMT);
    stmt_.reset();
    session_->forget(this);
}

void OdbcResult::release()
{
    if (stmt_) {
        session_->setRunning(SQL_NULL_HSTMT);
        SQLFreeStmt(stmt_.get(), SQL_CLOSE);
        stmt_.reset();
    }
    onSet_ = false;
    pending_ = false;
    session_->forget(this);
}

void OdbcResult::check(SQLRETURN rc, const char *what)
{
    if (succeeded(rc) || rc == SQL_NO_DATA) {
        collectInformation(rc);
        return;
    }
    DbError e = session_->error(SQL_HANDLE_STMT, stmt_.get(),
                                QStringLiteral("Falha do driver ODBC (%1).").arg(QLatin1String(what)));
    release();
    throw e;
}

void OdbcResult::collectInformation(SQLRETURN rc)
{
    if (rc == SQL_SUCCESS_WITH_INFO && stmt_)
        messages_ += session_->information(SQL_HANDLE_STMT, stmt_.get());
}

void OdbcResult::bind(SQLUSMALLINT position, const QVariant &value)
{
    ParameterBuffer &p = parameters_.emplace_back();
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLSMALLINT sqlType = SQL_WVARCHAR;
    SQLULEN size = 1;
    SQLSMALLINT digits = 0;
    auto store = [&p](const void *data, size_t bytes) {
        p.data = QByteArray(static_cast<const char *>(data), qsizetype(bytes));
        p.indicator = SQLLEN(bytes);
    };

    const int id = value.metaType().id();
    if (!value.isValid() || value.isNull()) {
        p.data = QByteArray(2, '\0');
        p.indicator = SQL_NULL_DATA;
        if (id == QMetaType::QByteArray) {
            cType = SQL_C_BINARY;
            sqlType = SQL_VARBINARY;
        }
    } else if (id == QMetaType::Bool) {
        const unsigned char v = value.toBool() ? 1 : 0;
        store(&v, sizeof v);
        cType = SQL_C_BIT;
        sqlType = SQL_BIT;
    } else if (id == QMetaType::Int || id == QMetaType::UInt || id == QMetaType::LongLong || id == QMetaType::ULongLong
               || id == QMetaType::Short || id == QMetaType::UShort || id == QMetaType::Long || id == QMetaType::ULong) {
        const qlonglong v = value.toLongLong();
        if (v >= INT32_MIN && v <= INT32_MAX) {
            const SQLINTEGER i = SQLINTEGER(v);
            store(&i, sizeof i);
            cType = SQL_C_SLONG;
            sqlType = SQL_INTEGER;
        } else {
            const SQLBIGINT b = v;
            store(&b, sizeof b);
            cType = SQL_C_SBIGINT;
            sqlType = SQL_BIGINT;
        }
    } else if (id == QMetaType::Double || id == QMetaType::Float) {
        const double d = value.toDouble();
        store(&d, sizeof d);
        cType = SQL_C_DOUBLE;
        sqlType = SQL_DOUBLE;
        size = 15;
    } else if (id == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime().toLocalTime();
        SQL_TIMESTAMP_STRUCT ts{};
        ts.year = SQLSMALLINT(dt.date().year());
        ts.month = SQLUSMALLINT(dt.date().month());
        ts.day = SQLUSMALLINT(dt.date().day());
        ts.hour = SQLUSMALLINT(dt.time().hour());
        ts.minute = SQLUSMALLINT(dt.time().minute());
        ts.second = SQLUSMALLINT(dt.time().second());
        ts.fraction = SQLUINTEGER(dt.time().msec()) * 1000000u;
        store(&ts, sizeof ts);
        cType = SQL_C_TYPE_TIMESTAMP;
        sqlType = SQL_TYPE_TIMESTAMP;
        size = 23;
        digits = 3;
    } else if (id == QMetaType::QDate) {
        const QDate d = value.toDate();
        SQL_DATE_STRUCT ds{};
        ds.year = SQLSMALLINT(d.year());
        ds.month = SQLUSMALLINT(d.month());
        ds.day = SQLUSMALLINT(d.day());
        store(&ds, sizeof ds);
        cType = SQL_C_TYPE_DATE;
        sqlType = SQL_TYPE_DATE;
        size = 10;
    } else if (id == QMetaType::QByteArray) {
        p.data = value.toByteArray();
        p.indicator = SQLLEN(p.data.size());
        cType = SQL_C_BINARY;
        sqlType = SQL_VARBINARY; // past 8000 bytes the driver sends it as varbinary(max)
        size = SQLULEN(qMax<qsizetype>(1, p.data.size()));
    } else if (id == QMetaType::QString || id == QMetaType::QChar || id == QMetaType::QTime) {
        const QString text = id == QMetaType::QTime ? value.toTime().toString(QStringLiteral("HH:mm:ss.zzz"))
                                                    : value.toString();
        store(text.utf16(), size_t(text.size()) * sizeof(SQLWCHAR));
        p.data.append(2, '\0'); // the terminator some drivers look for
        // nvarchar (the driver makes it nvarchar(max) past 4000 characters), never the old ntext,
        // which SQL Server refuses to compare
        sqlType = SQL_WVARCHAR;
        size = SQLULEN(qMax<qsizetype>(1, text.size()));
    } else {
        throw DbError(QStringLiteral("Tipo de parâmetro sem correspondente no banco de dados: %1.")
                          .arg(QString::fromLatin1(value.metaType().name())));
    }

    const SQLRETURN rc = SQLBindParameter(stmt_.get(), position, SQL_PARAM_INPUT, cType, sqlType, size, digits,
                                          p.data.data(), SQLLEN(p.data.size()), &p.indicator);
    check(rc, "SQLBindParameter");
}

void OdbcResult::start(const QString &sql, const Parameters &params)
{
    SQLHANDLE stmt = SQL_NULL_HANDLE;
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_STMT, session_->connectionHandle(), &stmt)))
        throw session_->error(SQL_HANDLE_DBC, session_->connectionHandle(),
                              QStringLiteral("Não foi possível criar o comando ODBC."));
    stmt_ = odbc::Handle(SQL_HANDLE_STMT, stmt);
    session_->setRunning(stmt);

    QStringList names;
    for (const auto &p : params)
        names << p.first;
    const sqlserver::PositionalSql positional = sqlserver::toPositional(sql, names);
    for (qsizetype i = 0; i < positional.names.size(); ++i) {
        const QString &name = positional.names[i];
        for (const auto &p : params) {
            if (p.first == name) {
                bind(SQLUSMALLINT(i + 1), p.second);
                break;
            }
        }
    }

    const SQLRETURN rc = SQLExecDirectW(stmt_.get(), odbc::wide(positional.sql), SQL_NTS);
    check(rc, "SQLExecDirect");
    pending_ = true;
}

void OdbcResult::describe(SQLSMALLINT count)
{
    fields_.clear();
    columns_.clear();
    for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(count); ++i) {
        SQLWCHAR name[512] = {};
        SQLSMALLINT nameLength = 0, dataType = 0, decimalDigits = 0, nullable = SQL_NULLABLE_UNKNOWN;
        SQLULEN columnSize = 0;
        check(SQLDescribeColW(stmt_.get(), i, name, SQLSMALLINT(std::size(name)), &nameLength, &dataType, &columnSize,
                              &decimalDigits, &nullable),
              "SQLDescribeCol");
        SQLWCHAR typeName[128] = {};
        SQLSMALLINT typeLength = 0;
        check(SQLColAttributeW(stmt_.get(), i, SQL_DESC_TYPE_NAME, typeName, SQLSMALLINT(sizeof typeName), &typeLength,
                               nullptr),
              "SQLColAttribute");

        FieldInfo f;
        f.name = odbc::fromWide(name, qBound<qsizetype>(0, qsizetype(nameLength), qsizetype(std::size(name)) - 1));
        f.typeName = normalisedTypeName(
            odbc::fromWide(typeName, qBound<qsizetype>(0, typeLength / qsizetype(sizeof(SQLWCHAR)),
                                                       qsizetype(std::size(typeName)) - 1)));
        if (!isSqlServerTypeName(f.typeName))
            f.typeName = typeNameForSqlType(dataType);
        if (f.typeName == QLatin1String("sysname"))
            f.typeName = QStringLiteral("nvarchar");
        f.nullable = nullable != SQL_NO_NULLS;
        if (isCharacterType(f.typeName))
            f.length = (columnSize == 0 || columnSize >= 0x3FFFFFFF) ? -1 : int(columnSize);
        if (f.category() == FieldInfo::Category::Decimal) {
            f.precision = int(columnSize);
            f.scale = decimalDigits;
        } else if (f.category() == FieldInfo::Category::Money) {
            f.precision = int(columnSize);
            f.scale = 4;
        }
        fields_.append(f);
        columns_.push_back({dataType, f.metaType()});
    }
}

bool OdbcResult::nextResultSet()
{
    if (buffer_)
        return buffer_->nextResultSet();
    if (!stmt_)
        return false;
    fields_.clear();
    columns_.clear();
    onSet_ = false;
    setDone_ = false;
    for (;;) {
        if (!pending_) {
            const SQLRETURN rc = SQLMoreResults(stmt_.get());
            if (rc == SQL_NO_DATA) {
                release();
                return false;
            }
            check(rc, "SQLMoreResults");
        }
        pending_ = false;
        SQLSMALLINT count = 0;
        check(SQLNumResultCols(stmt_.get(), &count), "SQLNumResultCols");
        if (count > 0) {
            describe(count);
            onSet_ = true;
            return true;
        }
        SQLLEN rows = -1;
        if (succeeded(SQLRowCount(stmt_.get(), &rows)) && rows >= 0)
            rowsAffected_ = rows;
    }
}

const FieldList &OdbcResult::fields() const
{
    if (buffer_)
        return buffer_->fields();
    return onSet_ ? fields_ : noFields;
}

bool OdbcResult::fetch(QVariantList &row)
{
    if (buffer_)
        return buffer_->fetch(row);
    if (!stmt_ || !onSet_ || setDone_)
        return false;
    const SQLRETURN rc = SQLFetch(stmt_.get());
    if (rc == SQL_NO_DATA) {
        setDone_ = true;
        return false;
    }
    check(rc, "SQLFetch");
    QVariantList values;
    values.reserve(qsizetype(columns_.size()));
    for (size_t i = 0; i < columns_.size(); ++i)
        values.append(read(SQLUSMALLINT(i + 1)));
    row = std::move(values);
    return true;
}

QString OdbcResult::readText(SQLUSMALLINT column, bool &isNull)
{
    QString text = QStringLiteral("");
    SQLWCHAR buffer[2048];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(stmt_.get(), column, SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
        if (rc == SQL_NO_DATA)
            break;
        check(rc, "SQLGetData");
        if (indicator == SQL_NULL_DATA) {
            isNull = true;
            return QString();
        }
        const qsizetype room = qsizetype(std::size(buffer)) - 1; // characters before the terminator
        const bool truncated = rc == SQL_SUCCESS_WITH_INFO
                            && (indicator == SQL_NO_TOTAL || indicator / qsizetype(sizeof(SQLWCHAR)) > room);
        if (truncated) {
            text += odbc::fromWide(buffer, room);
            continue;
        }
        text += odbc::fromWide(buffer, indicator / qsizetype(sizeof(SQLWCHAR)));
        break;
    }
    isNull = false;
    return text;
}

QByteArray OdbcResult::readBinary(SQLUSMALLINT column, bool &isNull)
{
    QByteArray bytes("");
    char buffer[8192];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(stmt_.get(), column, SQL_C_BINARY, buffer, sizeof buffer, &indicator);
        if (rc == SQL_NO_DATA)
            break;
        check(rc, "SQLGetData");
        if (indicator == SQL_NULL_DATA) {
            isNull = true;
            return QByteArray();
        }
        const bool truncated = rc == SQL_SUCCESS_WITH_INFO
                            && (indicator == SQL_NO_TOTAL || indicator > SQLLEN(sizeof buffer));
        if (truncated) {
            bytes.append(buffer, sizeof buffer);
            continue;
        }
        bytes.append(buffer, qsizetype(indicator));
        break;
    }
    isNull = false;
    return bytes;
}

QVariant OdbcResult::read(SQLUSMALLINT column)
{
    const Column &c = columns_[column - 1];
    const QVariant null{c.metaType};
    SQLLEN indicator = 0;
    switch (c.metaType.id()) {
    case QMetaType::Bool: {
        unsigned char v = 0;
        check(SQLGetData(stmt_.get(), column, SQL_C_BIT, &v, sizeof v, &indicator), "SQLGetData");
        return indicator == SQL_NULL_DATA ? null : QVariant(v != 0);
    }
    case QMetaType::LongLong: {
        SQLBIGINT v = 0;
        check(SQLGetData(stmt_.get(), column, SQL_C_SBIGINT, &v, sizeof v, &indicator), "SQLGetData");
        return indicator == SQL_NULL_DATA ? null : QVariant(qlonglong(v));
    }
    case QMetaType::Double: {
        if (c.sqlType == SQL_DECIMAL || c.sqlType == SQL_NUMERIC) {
            // exact types come as their decimal text, which converts without the driver's rounding
            bool isNull = false;
            const QString text = readText(column, isNull);
            return isNull ? null : QVariant(text.trimmed().toDouble());
        }
        double v = 0;
        check(SQLGetData(stmt_.get(), column, SQL_C_DOUBLE, &v, sizeof v, &indicator), "SQLGetData");
        return indicator == SQL_NULL_DATA ? null : QVariant(v);
    }
    case QMetaType::QDateTime: {
        SQL_TIMESTAMP_STRUCT ts{};
        check(SQLGetData(stmt_.get(), column, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &indicator), "SQLGetData");
        if (indicator == SQL_NULL_DATA)
            return null;
        return QDateTime(QDate(ts.year, ts.month, ts.day),
                         QTime(ts.hour, ts.minute, ts.second, int(ts.fraction / 1000000u)));
    }
    case QMetaType::QDate: {
        SQL_DATE_STRUCT ds{};
        check(SQLGetData(stmt_.get(), column, SQL_C_TYPE_DATE, &ds, sizeof ds, &indicator), "SQLGetData");
        return indicator == SQL_NULL_DATA ? null : QVariant(QDate(ds.year, ds.month, ds.day));
    }
    case QMetaType::QTime: {
        bool isNull = false;
        const QString text = readText(column, isNull);
        return isNull ? null : QVariant(parseTime(text));
    }
    case QMetaType::QByteArray: {
        bool isNull = false;
        const QByteArray bytes = readBinary(column, isNull);
        return isNull ? null : QVariant(bytes);
    }
    default: {
        bool isNull = false;
        const QString text = readText(column, isNull);
        return isNull ? null : QVariant(text);
    }
    }
}

qint64 OdbcResult::rowsAffected() const
{
    return buffer_ ? buffer_->rowsAffected() : rowsAffected_;
}

QStringList OdbcResult::messages() const
{
    return buffer_ ? buffer_->messages() : messages_;
}

void OdbcResult::detach()
{
    if (buffer_ || !stmt_)
        return;
    auto buffer = BufferedResult::takeOver(*this, onSet_);
    release();
    buffer_ = std::move(buffer);
}

} // namespace vantiro::data
