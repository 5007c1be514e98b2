#include "data/tableroutines.h"

#include "data/connectionsingleton.h"
#include "data/dberror.h"
#include "data/query.h"
#include "data/sqltext.h"

namespace vantiro::data {

QString nomeSimplesDaTabela(const QString &Tabela)
{
    const qsizetype p = Tabela.indexOf(QLatin1String(".."));
    QString nome = p < 0 ? Tabela : Tabela.mid(p + 2);
    // a name in brackets ("[Minha Tabela]") is looked up without them
    if (nome.size() >= 2 && nome.startsWith(QLatin1Char('[')) && nome.endsWith(QLatin1Char(']')))
        nome = nome.mid(1, nome.size() - 2).replace(QLatin1String("]]"), QLatin1String("]"));
    return nome;
}

namespace {

// The primary key's name, PK_<table>, in brackets when the table's name is not a plain identifier.
QString nomeDaChave(const QString &nomeSimples)
{
    const QString nome = QStringLiteral("PK_") + nomeSimples;
    for (const QChar c : nome)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#')
              || c == QLatin1Char('$')))
            return QLatin1Char('[') + QString(nome).replace(QLatin1String("]"), QLatin1String("]]")) + QLatin1Char(']');
    return nome;
}

} // namespace

QString existeTabelaSql(const QString &nomeSimples)
{
    return QStringLiteral(" SELECT * FROM SYSOBJECTS  WHERE XTYPE = 'U'  AND NAME = ") + quotedLiteral(nomeSimples);
}

QString criaTabelaSql(const QString &Tabela)
{
    return QStringLiteral("Create Table ") + Tabela + QStringLiteral("(Ordem int identity(1,1) Not Null ") +
           QStringLiteral(" CONSTRAINT ") + nomeDaChave(nomeSimplesDaTabela(Tabela)) + QStringLiteral(" PRIMARY KEY (Ordem) ); ");
}

QString totalRegistrosSql(const QString &Tabela, const QString &Condicao)
{
    return QStringLiteral("Select Count(*) Total From ") + Tabela + QStringLiteral(" Where 1=1 ") + Condicao;
}

void Cria_Tabela(Connection &Con, const QString &Tabela)
{
    bool existe = false;
    try {
        Query q(&Con);
        q.setSql(existeTabelaSql(nomeSimplesDaTabela(Tabela)));
        q.open();
        existe = !q.isEof();
    } catch (const DbError &) {
        existe = false; // the look-up failing is taken as "not there": the creation says why
    }
    if (existe)
        return;
    Query c(&Con);
    c.setSql(criaTabelaSql(Tabela));
    c.execSql();
}

qint64 Total_Registros(const QString &Tabela, const QString &Condicao)
{
    if (!Conexao)
        throw DbError(QStringLiteral("Sem conexão com o banco de dados"));
    Query q(Conexao);
    q.setSql(totalRegistrosSql(Tabela, Condicao));
    q.open();
    return q.isEof() ? 0 : q.value(QStringLiteral("Total")).toLongLong();
}

} // namespace vantiro::data
