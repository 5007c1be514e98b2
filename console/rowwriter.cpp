#include "console/rowwriter.h"

#include "data/valuetext.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/query.h"
#include "data/sqltokens.h"

namespace vantiro::console {

namespace {

// The last part of a multi-part name, without brackets or quotes.
QString ultimaParte(const QString &name)
{
    QString current;
    for (const data::SqlToken &t : data::SqlTokenizer::tokenize(name)) {
        if (t.isPunct(name, '.'))
            current.clear();
        else
            current += data::SqlTokenizer::unquotedName(t.text(name));
    }
    return current;
}

QString bracketed(const QString &name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char(']'), QLatin1String("]]"));
    return QLatin1Char('[') + escaped + QLatin1Char(']');
}

int indexOf(const QStringList &names, const QString &name)
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

void bindAll(data::Query &q, const QList<QPair<QString, QVariant>> &params)
{
    for (const auto &[name, value] : params)
        q.bindValue(name, value);
}

} // namespace

TRowWriter::TRowWriter(data::Connection &connection, QObject *parent) : QObject(parent), connection_(&connection) {}

QString TRowWriter::tabelaDoFrom(const QString &sql)
{
    using data::SqlTokenKind;
    const std::vector<data::SqlToken> tokens = data::SqlTokenizer::tokenize(sql);
    const size_t n = tokens.size();
    int depth = 0;
    for (size_t i = 0; i < n; ++i) {
        const data::SqlToken &t = tokens[i];
        if (t.isPunct(sql, '('))
            ++depth;
        else if (t.isPunct(sql, ')'))
            --depth;
        if (depth != 0 || !t.isWord(sql, "FROM"))
            continue;
        ++i;
        if (i < n && tokens[i].kind == SqlTokenKind::Whitespace)
            ++i;
        // the name: words, [brackets] or "quotes", joined by dots, up to the first blank
        if (i >= n)
            return QString();
        const qsizetype start = tokens[i].offset;
        qsizetype end = start;
        for (; i < n; ++i) {
            const data::SqlToken &part = tokens[i];
            const bool inName = part.kind == SqlTokenKind::Word || part.kind == SqlTokenKind::QuotedName
                || part.kind == SqlTokenKind::Variable || part.kind == SqlTokenKind::Number
                || part.isPunct(sql, '.');
            if (!inName)
                break;
            end = part.end();
        }
        return sql.mid(start, end - start);
    }
    return QString();
}

void TRowWriter::attach(const data::Query *query, const data::FieldList &fields)
{
    fields_ = fields;
    tabela_.clear();
    colunasTabela_.clear();
    identidade_.clear();
    chave_.clear();
    chaveNoResultado_.clear();
    gravaveis_.clear();
    motivo_.clear();
    if (!query || fields.isEmpty() || !connection_ || !connection_->isConnected())
        return;
    tabela_ = tabelaDoFrom(query->sql());
    if (tabela_.isEmpty()) {
        motivo_ = QStringLiteral("O comando não lê uma tabela (sem FROM).");
        return;
    }
    const QString nome = ultimaParte(tabela_);
    try {
        data::Query q(connection_);
        q.setSql(QStringLiteral("SELECT c.name, c.is_identity FROM sys.columns c "
                                "WHERE c.object_id = OBJECT_ID(@Tabela) ORDER BY c.column_id"));
        q.bindValue(QStringLiteral("Tabela"), tabela_);
        for (q.open(); !q.isEof(); q.next()) {
            colunasTabela_.append(q.value(0).toString());
            if (q.value(1).toBool())
                identidade_ = q.value(0).toString();
        }
        q.setSql(QStringLiteral(
            "SELECT k.COLUMN_NAME FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS t "
            "JOIN INFORMATION_SCHEMA.KEY_COLUMN_USAGE k ON k.CONSTRAINT_NAME = t.CONSTRAINT_NAME "
            "AND k.TABLE_NAME = t.TABLE_NAME "
            "WHERE t.TABLE_NAME = @Nome AND t.CONSTRAINT_TYPE = 'PRIMARY KEY' ORDER BY k.ORDINAL_POSITION"));
        q.clearBindings();
        q.bindValue(QStringLiteral("Nome"), nome);
        for (q.open(); !q.isEof(); q.next())
            chave_.append(q.value(0).toString());
    } catch (const data::DbError &e) {
        colunasTabela_.clear();
        motivo_ = e.message();
        return;
    }
    if (colunasTabela_.isEmpty()) {
        motivo_ = QStringLiteral("A tabela %1 não foi encontrada.").arg(tabela_);
        return;
    }
    // Without a declared key the rows are told apart by the identity column Ordem.
    if (chave_.isEmpty() && identidade_.compare(QLatin1String("Ordem"), Qt::CaseInsensitive) == 0)
        chave_.append(identidade_);
    if (chave_.isEmpty()) {
        motivo_ = QStringLiteral("A tabela %1 não tem chave primária nem a coluna de identidade Ordem.").arg(tabela_);
        return;
    }
    QStringList names;
    for (const data::FieldInfo &f : fields_)
        names.append(f.name);
    for (const QString &k : chave_) {
        const int at = indexOf(names, k);
        if (at < 0) {
            chaveNoResultado_.clear();
            motivo_ = QStringLiteral("O resultado não traz a coluna %1, chave da tabela %2.").arg(k, tabela_);
            return;
        }
        chaveNoResultado_.append(at);
    }
    for (qsizetype i = 0; i < fields_.size(); ++i) {
        const int at = indexOf(colunasTabela_, fields_[i].name);
        if (at >= 0 && colunasTabela_[at].compare(identidade_, Qt::CaseInsensitive) != 0 && indexOf(names, fields_[i].name) == i)
            gravaveis_.append(int(i));
    }
}

bool TRowWriter::canWrite(int column) const
{
    return !chaveNoResultado_.isEmpty() && gravaveis_.contains(column);
}

QString TRowWriter::coluna(const QString &name) const
{
    const int at = indexOf(colunasTabela_, name);
    return bracketed(at >= 0 ? colunasTabela_[at] : name);
}

QVariantList TRowWriter::valoresChave(const QVariantList &row) const
{
    QVariantList values;
    for (int at : chaveNoResultado_)
        values.append(row.value(at));
    return values;
}

QString TRowWriter::ondeChave(QList<QPair<QString, QVariant>> &params, const QVariantList &keyValues) const
{
    QStringList conditions;
    for (qsizetype k = 0; k < chave_.size(); ++k) {
        const QString name = QStringLiteral("k%1").arg(k);
        conditions.append(coluna(chave_[k]) + QStringLiteral(" = @") + name);
        params.append({name, keyValues.value(k)});
    }
    return QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

QString TRowWriter::descricaoAlteracao(const QString &coluna, const QString &antes, const QString &depois,
                                       const QString &tabela, const QString &chave, const QString &valorChave)
{
    const QString q = QStringLiteral("\"");
    return QStringLiteral("Modificou coluna <") + coluna + QStringLiteral("> de ") + q + antes + q
           + QStringLiteral(" para ") + q + depois + q + QStringLiteral(" da tabela <") + tabela
           + QStringLiteral("> Onde ") + chave + QStringLiteral(" = ") + q + valorChave + q;
}

QVariantList TRowWriter::update(const QVariantList &original, const QVariantList &changed, int column)
{
    if (chaveNoResultado_.isEmpty())
        throw data::DbError(motivo_);
    QList<QPair<QString, QVariant>> params;
    QStringList sets;
    for (int c : gravaveis_) {
        const QVariant &a = original.value(c);
        const QVariant &b = changed.value(c);
        if (a.isNull() == b.isNull() && (a.isNull() || a == b))
            continue;
        const QString name = QStringLiteral("p%1").arg(c);
        sets.append(coluna(fields_[c].name) + QStringLiteral(" = @") + name);
        params.append({name, b});
    }
    if (sets.isEmpty())
        return changed;
    const QVariantList keys = valoresChave(original);
    const QString where = ondeChave(params, keys);
    const QString sql = QStringLiteral("UPDATE ") + tabela_ + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) + where;

    // The column under the cursor names the change; without one, the first column changed.
    int shown = column;
    if (shown < 0 || shown >= fields_.size()) {
        for (int c : gravaveis_) {
            const QVariant &a = original.value(c);
            const QVariant &b = changed.value(c);
            if (!(a.isNull() == b.isNull() && (a.isNull() || a == b))) {
                shown = c;
                break;
            }
        }
    }
    const data::FieldInfo &field = fields_[shown];
    const QString feito = descricaoAlteracao(field.name, data::gridText(original.value(shown)),
                                             data::gridText(changed.value(shown)), tabela_, chave_.last(),
                                             data::gridText(params.last().second));
    data::Query q(connection_);
    q.setSql(sql);
    bindAll(q, params);
    const qint64 affected = q.execSql();
    if (affected == 0)
        throw data::DbError(QStringLiteral("Nenhum registro foi alterado: a linha não existe mais na tabela %1.").arg(tabela_));
    // Told only once the server took it: a refused write is reported by the grid as refused.
    emit descricao(feito);
    QVariantList newKeys;
    for (int at : chaveNoResultado_)
        newKeys.append(changed.value(at));
    return releitura(changed, newKeys);
}

QVariantList TRowWriter::insert(const QVariantList &values)
{
    if (!canInsert())
        throw data::DbError(motivo_);
    QList<QPair<QString, QVariant>> params;
    QStringList names;
    QStringList placeholders;
    for (int c : gravaveis_) {
        if (values.value(c).isNull())
            continue;
        const QString name = QStringLiteral("p%1").arg(c);
        names.append(coluna(fields_[c].name));
        placeholders.append(QStringLiteral("@") + name);
        params.append({name, values.value(c)});
    }
    QString sql = QStringLiteral("INSERT INTO ") + tabela_;
    if (names.isEmpty())
        sql += QStringLiteral(" DEFAULT VALUES");
    else
        sql += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
               + placeholders.join(QStringLiteral(", ")) + QStringLiteral(")");
    const bool identityKey = chave_.size() == 1 && chave_.first().compare(identidade_, Qt::CaseInsensitive) == 0;
    if (identityKey)
        sql += QStringLiteral("; SELECT CAST(SCOPE_IDENTITY() AS bigint)");

    data::Query q(connection_);
    q.setSql(sql);
    bindAll(q, params);
    QVariantList keys;
    if (identityKey) {
        q.open();
        keys.append(q.isEof() ? QVariant() : q.value(0));
        q.close();
    } else {
        q.execSql();
        for (int at : chaveNoResultado_)
            keys.append(values.value(at));
    }
    emit descricao(QStringLiteral("Incluiu registro na tabela <") + tabela_ + QStringLiteral(">"));
    QVariantList stored = values;
    if (chaveNoResultado_.size() == keys.size()) {
        for (qsizetype k = 0; k < keys.size(); ++k)
            stored[chaveNoResultado_[k]] = keys[k];
        return releitura(stored, keys);
    }
    return stored;
}

void TRowWriter::remove(const QVariantList &original)
{
    if (!canDelete())
        throw data::DbError(motivo_);
    QList<QPair<QString, QVariant>> params;
    const QVariantList keys = valoresChave(original);
    const QString sql = QStringLiteral("DELETE FROM ") + tabela_ + ondeChave(params, keys);
    const QString feito = QStringLiteral("Excluiu registro da tabela <") + tabela_ + QStringLiteral("> Onde ") + chave_.last()
                          + QStringLiteral(" = \"") + data::gridText(keys.last())
                          + QStringLiteral("\"");
    data::Query q(connection_);
    q.setSql(sql);
    bindAll(q, params);
    if (q.execSql() == 0)
        throw data::DbError(QStringLiteral("Nenhum registro foi excluído: a linha não existe mais na tabela %1.").arg(tabela_));
    emit descricao(feito);
}

// The row as the table holds it now (server defaults, conversions), for the columns of the result
// that belong to the table; the rest keep the values given.
QVariantList TRowWriter::releitura(const QVariantList &values, const QVariantList &keyValues)
{
    QVariantList stored = values;
    QList<int> columns;
    QStringList names;
    for (qsizetype i = 0; i < fields_.size(); ++i) {
        if (indexOf(colunasTabela_, fields_[i].name) >= 0 && !columns.contains(int(i))) {
            columns.append(int(i));
            names.append(coluna(fields_[i].name));
        }
    }
    if (columns.isEmpty())
        return stored;
    QList<QPair<QString, QVariant>> params;
    try {
        data::Query q(connection_);
        q.setSql(QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + tabela_
                 + ondeChave(params, keyValues));
        bindAll(q, params);
        q.open();
        if (q.isEof())
            return stored;
        for (qsizetype k = 0; k < columns.size(); ++k)
            stored[columns[k]] = q.value(int(k));
    } catch (const data::DbError &) {
        // the write went through; the row simply keeps the values as typed
    }
    return stored;
}

} // namespace vantiro::console
