#include "data/gerais.h"

#include "data/dberror.h"
#include "data/notifier.h"
#include "data/query.h"
#include "data/sqltext.h"

#include <QDir>

namespace vantiro::data {

namespace {

void bindAll(Query &q, const BoundValues &values)
{
    for (const auto &[name, value] : values)
        q.bindValue(name, value);
}

// What the database would show for the value: "" for NULL, true/false as 1/0.
QString valueText(const QVariant &value)
{
    if (value.isNull())
        return QString(QLatin1String(""));
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return value.toString();
}

} // namespace

bool TGerais::ExecuteQry(Connection &Con, const QString &strQry, const BoundValues &values)
{
    Query q(&Con);
    q.setSql(strQry);
    bindAll(q, values);
    try {
        q.execSql();
    } catch (const DbError &e) {
        notifier().error(QStringLiteral("Erro: ") + e.message());
        throw DbError(e.message(), e.number(), e.line());
    }
    return true;
}

QString TGerais::Retorna_O_C_N(Connection &Con, const QString &Tabela, const QString &Condicao,
                               const QString &Retornar, const BoundValues &values)
{
    Query q(&Con);
    q.setSql(QStringLiteral(" Set DateFormat dmy;  Select ") + Retornar + QStringLiteral(" Campo From ") + Tabela +
             QStringLiteral(" Where ") + Condicao);
    bindAll(q, values);
    q.open(); // a failure leaves as DbError, without a box
    if (q.isEof())
        return QStringLiteral("-1");
    return valueText(q.value(QStringLiteral("Campo")));
}

bool TGerais::Existe_Base(const QString &Base)
{
    Query q(&FConexao);
    q.setSql(QStringLiteral(" SELECT name FROM sys.databases Where name = ") + quotedLiteral(Base));
    q.open();
    return !q.isEof();
}

QString TGerais::Nome_Servidor(Connection &Cx)
{
    Query q(&Cx);
    q.setSql(QStringLiteral("SELECT SERVERPROPERTY('ComputerNamePhysicalNetBIOS') Servidor"));
    q.open();
    return q.isEof() ? QString() : q.value(QStringLiteral("Servidor")).toString();
}

void TGerais::Cria_Banco(bool Automatica, const QString &P, const QString &A, const QString &C, const QString &micro)
{
    Q_UNUSED(Automatica); // the start-up sequence is the only caller; both modes behave alike

    if (Nome_Servidor(FConexao) != micro) {
        // The database files must lie on the server's own disk: only the server machine creates them.
        if (!Existe_Base(A))
            notifier().information(QStringLiteral("Favor executar esse procedimento no servidor"));
        return;
    }

    // "host\instance" puts the files in a folder named after the instance.
    const qsizetype slash = C.indexOf(QLatin1Char('\\'));
    const QString instancePart = slash >= 0 ? C.mid(slash + 1, 30) : C.left(30);
    const QString dataFolder = P + instancePart + QLatin1Char('/');
    QDir().mkpath(dataFolder); // a failure shows up as the CREATE DATABASE error below

    if (Existe_Base(A))
        return;

    const QString sql = QStringLiteral(" CREATE DATABASE ") + A + QStringLiteral("  ON  ( ") +
                        QStringLiteral("    NAME = ") + A + QStringLiteral("_dat,     FILENAME = ") +
                        quotedLiteral(dataFolder + A + QStringLiteral(".mdf")) +
                        QStringLiteral(",  SIZE = 5200KB, ") + QStringLiteral("      MAXSIZE = UNLIMITED,  FILEGROWTH = 1 ") +
                        QStringLiteral("  )  LOG ON (   NAME = ") + A + QStringLiteral("_log,  FILENAME = ") +
                        quotedLiteral(dataFolder + A + QStringLiteral("_Log.ldf")) +
                        QStringLiteral(",   SIZE = 512KB, MAXSIZE = UNLIMITED, ") +
                        QStringLiteral("      FILEGROWTH = 10%  ) ; ");
    try {
        Query q(&FConexao);
        q.setSql(sql);
        q.execSql();
    } catch (const DbError &) {
        notifier().error(QStringLiteral("Erro ao criar ou base ") + A + QStringLiteral(" existente!"));
        throw OperationAborted();
    }
    notifier().confirmation(QStringLiteral("Base ") + A + QStringLiteral(" criada com sucesso!"));
}

} // namespace vantiro::data
