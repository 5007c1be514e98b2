#include "console/tablemaintenancesql.h"

#include "console/consolecatalog.h"
#include "data/sqltext.h"

#include <QRegularExpression>

#include <stdexcept>

namespace vantiro::console {

QString referenciaTabela(const QString &base, const QString &tabela)
{
    const NomeDeTabela t = separarNomeListado(tabela.trimmed());
    const bool padrao = t.esquema.compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0;
    return nomeEntreColchetes(base) + (padrao ? QStringLiteral("..") : QLatin1Char('.') + nomeEntreColchetes(t.esquema) + QLatin1Char('.'))
         + nomeEntreColchetes(t.nome);
}

QString renomearTabelaSql(const QString &antigo, const QString &novo)
{
    // The current name as a reference, the new one as the bare name sp_rename expects; both are
    // text values.
    return QStringLiteral("EXEC sp_rename ") + data::quotedLiteral(nomeDeTabelaSql(antigo)) + QLatin1Char(',')
         + data::quotedLiteral(novo) + QLatin1Char(';');
}

QString copiarRegistrosSql(const QString &bancoOrigem, const QString &tabelaOrigem, const QString &bancoDestino,
                           const QString &tabelaDestino)
{
    return QStringLiteral("IF OBJECT_ID('tempdb..#TempTable') IS NOT NULL  DROP TABLE #TempTable                        "
                          "SELECT * INTO #TempTable  FROM ") +
           referenciaTabela(bancoOrigem, tabelaOrigem) + QStringLiteral("; ") + QString(21, QLatin1Char(' ')) +
           QStringLiteral(" ALTER TABLE #TempTable ") + QStringLiteral(" DROP COLUMN Ordem; ") +
           QString(20, QLatin1Char(' ')) + QStringLiteral(" Insert Into ") + referenciaTabela(bancoDestino, tabelaDestino) +
           QStringLiteral(" Select * From #TempTable ");
}

QString comandoDeleteTexto(const QString &base, const QString &tabela)
{
    return QStringLiteral("Delete From ") + referenciaTabela(base, tabela);
}

QString apagarTabelaSql(const QString &base, const QString &tabela)
{
    return QStringLiteral("Drop Table ") + referenciaTabela(base, tabela);
}

QString registrosExistentesMensagem(qint64 total)
{
    return QStringLiteral("Registros existente (") + QString::number(total) + QStringLiteral(") ") +
           QStringLiteral(" não será possível apagar a tabela!");
}

bool tipoDeColunaValido(const QString &tipo)
{
    static const QRegularExpression forma(
        QStringLiteral("^\\s*[A-Za-z][A-Za-z0-9_ ]*(\\(\\s*(\\d+|[Mm][Aa][Xx])\\s*(,\\s*\\d+\\s*)?\\))?\\s*$"));
    return forma.match(tipo).hasMatch();
}

QString valorPadraoSql(const QString &tipo, const QString &valorPadrao)
{
    // Text types take the value as a text literal. Other types take a number, a function without
    // arguments (GETDATE()) or a complete literal (N'a') as typed; anything else goes in as a text
    // literal too, which the server converts to the column's type or refuses.
    static const QRegularExpression numero(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    static const QRegularExpression funcao(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*\\(\\s*\\)$"));
    static const QRegularExpression literal(QStringLiteral("^[Nn]?'([^']|'')*'$"));
    const QString valor = valorPadrao.trimmed();
    const bool texto = tipo.trimmed().left(7).toUpper() == QLatin1String("VARCHAR");
    if (!texto
        && (numero.match(valor).hasMatch() || funcao.match(valor).hasMatch() || literal.match(valor).hasMatch()))
        return valor;
    return data::quotedLiteral(texto ? valorPadrao : valor);
}

QString novaColunaSql(const QString &tabela, const QString &coluna, const QString &tipo, bool permitirNulos,
                      const QString &valorPadrao)
{
    if (!tipoDeColunaValido(tipo))
        throw std::invalid_argument(QStringLiteral("Tipo de dados inválido: %1").arg(tipo).toStdString());
    const QString nulos = permitirNulos ? QStringLiteral("NULL") : QStringLiteral("NOT NULL");
    QString padrao;
    if (!valorPadrao.isEmpty())
        padrao = QStringLiteral("DEFAULT ") + valorPadraoSql(tipo, valorPadrao);
    return QStringLiteral("ALTER TABLE ") + nomeDeTabelaSql(tabela) + QStringLiteral(" ADD ") + nomeEntreColchetes(coluna)
         + QLatin1Char(' ') + tipo.trimmed() + QLatin1Char(' ') + nulos + QLatin1Char(' ') + padrao;
}

QString apagarConstraintSql(const QString &tabela, const QString &constraint)
{
    return QStringLiteral("ALTER TABLE ") + nomeDeTabelaSql(tabela) + QStringLiteral(" DROP CONSTRAINT ")
         + nomeEntreColchetes(constraint);
}

QString apagarColunaSql(const QString &tabela, const QString &coluna)
{
    return QStringLiteral("ALTER TABLE ") + nomeDeTabelaSql(tabela) + QStringLiteral(" DROP COLUMN ")
         + nomeEntreColchetes(coluna) + QLatin1Char(' ');
}

QString tabelasBaseSql()
{
    return QStringLiteral("SELECT TABLE_SCHEMA, TABLE_NAME FROM INFORMATION_SCHEMA.TABLES "
                          "WHERE TABLE_TYPE = 'BASE TABLE' ORDER BY TABLE_NAME, TABLE_SCHEMA");
}

QString tabelasEViewsSql()
{
    return QStringLiteral("SELECT TABLE_SCHEMA, TABLE_NAME FROM INFORMATION_SCHEMA.TABLES "
                          "WHERE TABLE_TYPE IN ('BASE TABLE', 'VIEW') ORDER BY TABLE_NAME, TABLE_SCHEMA");
}

} // namespace vantiro::console
