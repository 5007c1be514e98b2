#include "console/schemasql.h"

#include "console/consolecatalog.h"
#include "console/tablemaintenancesql.h"
#include "data/sqltext.h"

namespace vantiro::console {

using data::quotedLiteral;

QStringList modosDoFiltro()
{
    return {kModoIniciada, kModoContendo, kModoExatamente};
}

QString proximoModo(const QString &modo)
{
    const QStringList modos = modosDoFiltro();
    const int i = int(modos.indexOf(modo));
    return modos.at((i + 1) % modos.size());
}

QStringList filtrarTabelas(const QStringList &tabelas, const QString &filtro, const QString &modo)
{
    QStringList saida;
    for (const QString &nome : tabelas) {
        const QString maiusculo = nome.toUpper();
        bool combina = false;
        if (modo == kModoIniciada)
            combina = maiusculo.startsWith(filtro);
        else if (modo == kModoContendo)
            combina = maiusculo.contains(filtro);
        else if (modo == kModoExatamente)
            combina = maiusculo == filtro;
        if (combina)
            saida << nome;
    }
    return saida;
}

QStringList filtrarCampos(const QStringList &campos, const QString &filtro)
{
    QStringList saida;
    for (const QString &nome : campos)
        if (nome.toUpper().contains(filtro))
            saida << nome;
    return saida;
}

QString sqlContarRegistros(const QString &tabela)
{
    return QStringLiteral(" Select COUNT(*) Total From ") + nomeDeTabelaSql(tabela);
}

// The names go in as text literals: the quotes of a name are doubled.
QString sqlTipoDoCampo(const QString &tabela, const QString &campo)
{
    return QStringLiteral(" SELECT Data_Type, IS_Nullable, CHARACTER_MAXIMUM_LENGTH   FROM INFORMATION_SCHEMA.COLUMNS  "
                          "WHERE TABLE_NAME = ") +
           quotedLiteral(separarNomeListado(tabela).nome) + QStringLiteral(" and TABLE_SCHEMA = ") +
           quotedLiteral(separarNomeListado(tabela).esquema) + QStringLiteral(" and COLUMN_NAME = ") + quotedLiteral(campo);
}

QString sqlValorPadraoDoCampo(const QString &tabela, const QString &campo)
{
    return QStringLiteral(" SELECT OBJECT_NAME(cdefault) Coluna FROM dbo.syscolumns   WHERE id = OBJECT_ID(") +
           quotedLiteral(nomeDeTabelaSql(tabela)) + QStringLiteral(") ") + QStringLiteral("  AND name = ") + quotedLiteral(campo);
}

QString sqlChavePrimariaDoCampo(const QString &tabela, const QString &campo)
{
    return QStringLiteral(" SELECT constraint_name AS PK  FROM information_schema.key_column_usage  WHERE "
                          "OBJECTPROPERTY(OBJECT_ID(constraint_name), 'IsPrimaryKey') = 1  and table_name = ") +
           quotedLiteral(separarNomeListado(tabela).nome) + QStringLiteral(" and Column_Name = ") + quotedLiteral(campo);
}

QString sqlChaveEstrangeiraDoCampo(const QString &tabela, const QString &campo)
{
    // The foreign key that holds this very column: syscolumns is joined on the key's own column
    // (colid), so another column of the table never shows a key it is not part of, and the column's
    // nullability does not hide its key. "Apagar Coluna" drops the constraint named here.
    return QStringLiteral(" SELECT    f.name AS foreign_key_name  FROM sys.foreign_keys AS f  Inner Join "
                          "sys.foreign_key_columns AS fc     ON f.object_id = fc.constraint_object_id  Inner Join "
                          "dbo.syscolumns  coluna On coluna.id =  fc.parent_object_id And coluna.colid = "
                          "fc.parent_column_id  Where f.parent_object_id = OBJECT_ID(") +
           quotedLiteral(nomeDeTabelaSql(tabela)) + QStringLiteral(")") + QStringLiteral("   and coluna.name = ") + quotedLiteral(campo) +
           QLatin1Char(' ');
}

QString montarSelect(const QStringList &colunas, const QString &base, const QString &tabela)
{
    QStringList nomes;
    for (const QString &c : colunas)
        nomes << nomeEntreColchetes(c);
    const QString lista = nomes.isEmpty() ? QStringLiteral("*") : nomes.join(QStringLiteral(", "));
    return QStringLiteral("Select ") + lista + QStringLiteral(" From ") + referenciaTabela(base, tabela);
}

QStringList modosDaBusca()
{
    return {kBuscaExatamente, kBuscaInicia, kBuscaTermina, kBuscaContem};
}

QString padraoDaBusca(const QString &modo, const QString &texto)
{
    if (modo == kBuscaInicia)
        return texto + QLatin1Char('%');
    if (modo == kBuscaTermina)
        return QLatin1Char('%') + texto;
    if (modo == kBuscaContem)
        return QLatin1Char('%') + texto + QLatin1Char('%');
    return texto;
}

QString sqlBuscarCampo()
{
    return QStringLiteral("DECLARE @column sysname  SET @column = @Padrao") +
           QStringLiteral(" SELECT Distinct b.name AS TABELA ") +
           QStringLiteral(" FROM dbo.syscolumns a JOIN dbo.sysobjects b ON a.id = b.id ") +
           QStringLiteral(" WHERE a.name LIKE @column ") + QStringLiteral(" AND b.xtype = 'U'") +
           QStringLiteral(" ORDER BY tabela ");
}

QString selectDaBusca(const QString &base, const QString &tabela, const QString &campo, const QString &valor)
{
    QString sql = QStringLiteral("Select * From ") + referenciaTabela(base, tabela);
    if (!valor.isEmpty())
        sql += QStringLiteral(" Where ") + nomeEntreColchetes(campo) + QStringLiteral(" = ") + valor;
    return sql;
}

QString textoCopiado(Copia item, const QString &tabela, const QString &campo, const QString &tipo, const QString &tamanho)
{
    const QString tipoCompleto = tipo + (tamanho.isEmpty() ? QString() : QLatin1Char('(') + tamanho + QLatin1Char(')'));
    const QString aspas = QStringLiteral("','");
    switch (item) {
    case Copia::TabelaCampoTipo:
        return QStringLiteral(",'") + tabela + aspas + campo + aspas + tipoCompleto + QStringLiteral("');");
    case Copia::TabelaCampo:
        return QStringLiteral(",'") + tabela + aspas + campo + QStringLiteral("');");
    case Copia::CampoTipo:
        return QStringLiteral(",'") + campo + aspas + tipoCompleto + QStringLiteral("');");
    case Copia::Campo:
        return campo;
    case Copia::Tipo:
        return tipoCompleto + QStringLiteral("');");
    }
    return QString();
}

bool podeRedimensionarCampos(int larguraCliente, int novaAltura, int comprimentoSplitter)
{
    return novaAltura >= 50 && larguraCliente - novaAltura - comprimentoSplitter >= 50;
}

} // namespace vantiro::console
