#include "data/query.h"

#include "data/batchscanner.h"
#include "data/bufferedresult.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/statementlog.h"

namespace vantiro::data {

namespace {

QString parameterName(const QString &name)
{
    QString n = name.trimmed();
    if (n.startsWith(QLatin1Char('@')))
        n.remove(0, 1);
    return n;
}

} // namespace

Query::Query(Connection *connection) : connection_(connection) {}

Query::~Query() = default;

Connection *Query::connection() const
{
    return connection_;
}

void Query::setConnection(Connection *connection)
{
    close();
    connection_ = connection;
}

void Query::setSql(const QString &sql)
{
    close();
    sql_ = sql;
}

void Query::bindValue(const QString &name, const QVariant &value)
{
    const QString n = parameterName(name);
    for (auto &p : params_) {
        if (p.first.compare(n, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    }
    params_.append({n, value});
}

QVariant Query::boundValue(const QString &name) const
{
    const QString n = parameterName(name);
    for (const auto &p : params_) {
        if (p.first.compare(n, Qt::CaseInsensitive) == 0)
            return p.second;
    }
    return {};
}

void Query::clearBindings()
{
    params_.clear();
}

std::shared_ptr<ProviderSession> Query::session() const
{
    if (!connection_)
        throw DbError(QStringLiteral("A consulta não tem conexão."));
    return connection_->session();
}

void Query::fail(const DbError &error)
{
    lastError_ = error.message();
    lastErrorNumber_ = error.number();
    close();
    throw error;
}

void Query::enterResultSet()
{
    fields_ = result_->fields();
    row_.clear();
    eof_ = !result_->fetch(row_);
    if (eof_)
        row_.clear();
}

void Query::open()
{
    close();
    notices_.clear();
    lastError_.clear();
    lastErrorNumber_ = 0;
    std::unique_ptr<ProviderResult> result;
    try {
        auto s = session();
        notifyStatement(sql_);
        result = s->execute(sql_, params_);
        const bool hasSet = result->nextResultSet();
        if (hasSet && !result->fromLastStatement() && !BatchScanner::resultOnlyFromLastStatement(sql_)) {
            auto buffered = BufferedResult::drain(*result, true);
            if (auto error = buffered->error())
                throw *error;
            buffered->nextResultSet();
            result = std::move(buffered);
            buffered_ = true;
        }
        result_ = std::move(result);
        open_ = true;
        if (hasSet) {
            enterResultSet();
        } else {
            rowsAffected_ = result_->rowsAffected();
            messages_ = result_->messages();
            notices_ = result_->notices();
            eof_ = true;
        }
    } catch (const DbError &e) {
        // What the batch said before it failed stays readable.
        if (result && !result_) {
            messages_ = result->messages();
            notices_ = result->notices();
        }
        fail(e);
    }
}

qint64 Query::execSql()
{
    close();
    lastError_.clear();
    lastErrorNumber_ = 0;
    try {
        auto s = session();
        notifyStatement(sql_);
        auto result = s->execute(sql_, params_);
        QVariantList row;
        while (result->nextResultSet()) {
            while (result->fetch(row)) {
            }
        }
        rowsAffected_ = result->rowsAffected();
        messages_ = result->messages();
        notices_ = result->notices();
    } catch (const DbError &e) {
        fail(e);
    }
    return rowsAffected_;
}

void Query::close()
{
    if (result_) {
        rowsAffected_ = result_->rowsAffected();
        messages_ = result_->messages();
        notices_ = result_->notices();
        result_.reset();
    }
    fields_.clear();
    row_.clear();
    open_ = false;
    eof_ = true;
    buffered_ = false;
}

bool Query::nextResultSet()
{
    if (!result_)
        return false;
    try {
        if (result_->nextResultSet()) {
            enterResultSet();
            return true;
        }
    } catch (const DbError &e) {
        fail(e);
    }
    fields_.clear();
    row_.clear();
    eof_ = true;
    return false;
}

bool Query::next()
{
    if (eof_ || !result_)
        return false;
    try {
        if (result_->fetch(row_))
            return true;
    } catch (const DbError &e) {
        fail(e);
    }
    row_.clear();
    eof_ = true;
    return false;
}

int Query::fieldIndex(const QString &fieldName) const
{
    for (qsizetype i = 0; i < fields_.size(); ++i) {
        if (fields_[i].name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QVariant Query::value(int index) const
{
    if (index < 0 || index >= fields_.size())
        throw DbError(QStringLiteral("Índice de campo fora do intervalo: %1.").arg(index));
    if (index >= row_.size())
        return QVariant(fields_[index].metaType());
    return row_[index];
}

QVariant Query::value(const QString &fieldName) const
{
    const int index = fieldIndex(fieldName);
    if (index < 0)
        throw DbError(QStringLiteral("Campo \"%1\" não encontrado.").arg(fieldName));
    return value(index);
}

qint64 Query::rowsAffected() const
{
    return result_ ? result_->rowsAffected() : rowsAffected_;
}

QStringList Query::messages() const
{
    return result_ ? result_->messages() : messages_;
}

ResultNotices Query::notices() const
{
    return result_ ? result_->notices() : notices_;
}

void Query::readAhead()
{
    if (!result_ || buffered_)
        return;
    try {
        auto buffered = BufferedResult::drain(*result_, !eof_);
        if (auto error = buffered->error())
            throw *error;
        if (!eof_)
            buffered->nextResultSet(); // the rest of the current set; row_ stays the current row
        result_ = std::move(buffered);
        buffered_ = true;
    } catch (const DbError &e) {
        fail(e);
    }
}

} // namespace vantiro::data
