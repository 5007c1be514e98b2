#include "console/consolecatalog.h"

#include "console/tsqlhighlighter.h"
#include "data/connection.h"
#include "data/query.h"

namespace vantiro::console {

namespace {

const QString kEsquemaPadrao = QStringLiteral("dbo");

bool inicioRegular(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#');
}

bool continuacaoRegular(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#') ||
           c == QLatin1Char('$');
}

} // namespace

QStringList nomesDasBases(data::Connection &conexao)
{
    const bool estavaAberta = conexao.isConnected();
    if (!estavaAberta)
        conexao.open();
    QStringList nomes;
    try {
        data::Query q(&conexao);
        q.setSql(QStringLiteral("SELECT name FROM sys.databases"));
        for (q.open(); !q.isEof(); q.next())
            nomes << q.value(0).toString();
    } catch (...) {
        if (!estavaAberta)
            conexao.close();
        throw;
    }
    if (!estavaAberta)
        conexao.close();
    return nomes;
}

QStringList nomesDasTabelas(data::Connection &conexao)
{
    data::Query q(&conexao);
    q.setSql(QStringLiteral("SELECT TABLE_SCHEMA, TABLE_NAME FROM INFORMATION_SCHEMA.TABLES "
                            "WHERE TABLE_TYPE IN ('BASE TABLE', 'VIEW') ORDER BY TABLE_NAME, TABLE_SCHEMA"));
    QStringList nomes;
    for (q.open(); !q.isEof(); q.next())
        nomes << nomeListado(q.value(0).toString(), q.value(1).toString());
    return nomes;
}

QStringList nomesDasColunas(data::Connection &conexao, const QString &tabelaListada)
{
    const NomeDeTabela t = separarNomeListado(tabelaListada);
    data::Query q(&conexao);
    q.setSql(QStringLiteral("SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = @Tabela "
                            "AND TABLE_SCHEMA = @Esquema ORDER BY ORDINAL_POSITION"));
    q.bindValue(QStringLiteral("Tabela"), t.nome);
    q.bindValue(QStringLiteral("Esquema"), t.esquema);
    QStringList nomes;
    for (q.open(); !q.isEof(); q.next())
        nomes << q.value(0).toString();
    return nomes;
}

QString colunaIdentidade(data::Connection &conexao, const QString &tabelaListada)
{
    const NomeDeTabela t = separarNomeListado(tabelaListada);
    data::Query q(&conexao);
    q.setSql(QStringLiteral("SELECT c.name FROM sys.columns c INNER JOIN sys.tables o ON o.object_id = c.object_id "
                            "INNER JOIN sys.schemas s ON s.schema_id = o.schema_id "
                            "WHERE o.name = @Tabela AND s.name = @Esquema AND c.is_identity = 1"));
    q.bindValue(QStringLiteral("Tabela"), t.nome);
    q.bindValue(QStringLiteral("Esquema"), t.esquema);
    q.open();
    return q.isEof() ? QString() : q.value(0).toString();
}

bool precisaColchetes(const QString &nome)
{
    if (nome.isEmpty() || !inicioRegular(nome.at(0)))
        return true;
    for (QChar c : nome)
        if (!continuacaoRegular(c))
            return true;
    return palavraReservada(nome);
}

QString nomeEntreColchetes(const QString &nome)
{
    if (!precisaColchetes(nome))
        return nome;
    QString interno = nome;
    interno.replace(QLatin1Char(']'), QLatin1String("]]"));
    return QLatin1Char('[') + interno + QLatin1Char(']');
}

QString nomeListado(const QString &esquema, const QString &nome)
{
    if (esquema.isEmpty() || esquema.compare(kEsquemaPadrao, Qt::CaseInsensitive) == 0)
        return nomeEntreColchetes(nome);
    return nomeEntreColchetes(esquema) + QLatin1Char('.') + nomeEntreColchetes(nome);
}

NomeDeTabela separarNomeListado(const QString &listado)
{
    QStringList partes;
    QString atual;
    bool entreColchetes = false;
    for (int i = 0; i < listado.size(); ++i) {
        const QChar c = listado.at(i);
        if (entreColchetes) {
            if (c == QLatin1Char(']')) {
                if (i + 1 < listado.size() && listado.at(i + 1) == QLatin1Char(']')) {
                    atual += c;
                    ++i;
                } else {
                    entreColchetes = false;
                }
            } else {
                atual += c;
            }
        } else if (c == QLatin1Char('[')) {
            entreColchetes = true;
        } else if (c == QLatin1Char('.')) {
            partes << atual;
            atual.clear();
        } else {
            atual += c;
        }
    }
    partes << atual;
    NomeDeTabela t;
    t.nome = partes.last();
    t.esquema = partes.size() > 1 ? partes.at(partes.size() - 2) : kEsquemaPadrao;
    if (t.esquema.isEmpty())
        t.esquema = kEsquemaPadrao;
    return t;
}

QString nomeDeTabelaSql(const QString &tabela)
{
    const NomeDeTabela t = separarNomeListado(tabela.trimmed());
    if (t.esquema.compare(kEsquemaPadrao, Qt::CaseInsensitive) == 0)
        return nomeEntreColchetes(t.nome);
    return nomeEntreColchetes(t.esquema) + QLatin1Char('.') + nomeEntreColchetes(t.nome);
}

} // namespace vantiro::console
