/*
 * Turns a query result into INSERT statements, one string per row. gerar() fetches the whole
 * result, settles which columns to write and calls instrucao() for each row, which joins the names
 * from nomeColuna() with the literals from data::insertLiteral(). Wrapping the script for an
 * identity column is a separate step that gerar() does not take; the caller passes the finished
 * lines to comIdentidade(). The class keeps no state.
 */
#include "console/insertscript.h"

#include "data/valuetext.h"

#include <QRegularExpression>

namespace vantiro::console {

QString TInsertScript::nomeColuna(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_@#][A-Za-z0-9_@#$]*$"));
    if (plain.match(name).hasMatch())
        return name;
    QString escaped = name;
    // A closing bracket inside the name must be doubled or it would end the quoting early: a]b
    // becomes [a]]b].
    escaped.replace(QLatin1Char(']'), QLatin1String("]]"));
    return QLatin1Char('[') + escaped + QLatin1Char(']');
}

QString TInsertScript::instrucao(const QString &tabela, const data::FieldList &fields, const QVariantList &row,
                                 const QList<int> &colunas)
{
    QString names;
    QString values;
    for (qsizetype k = 0; k < colunas.size(); ++k) {
        const int c = colunas[k];
        // Last means last in the chosen order, not in the result: with colunas {2, 0} it is field
        // 0.
        const bool last = k == colunas.size() - 1;
        names += nomeColuna(fields[c].name);
        values += data::insertLiteral(row.value(c), fields[c], last);
        if (!last) {
            names += QLatin1Char(',');
            values += QLatin1Char(',');
        }
    }
    // The table name is written exactly as received, so one that needs brackets must arrive with
    // them.
    return QStringLiteral(" INSERT INTO ") + tabela + QStringLiteral(" (") + names + QStringLiteral(") VALUES (")
           + values + QStringLiteral(") ") + QStringLiteral(";");
}

QStringList TInsertScript::comIdentidade(const QString &tabela, const data::FieldList &fields,
                                         const QList<int> &colunas, const QString &identidade, QStringList linhas)
{
    if (identidade.isEmpty() || linhas.isEmpty())
        return linhas;
    bool escreve = false;
    // A position outside the field list yields a field with an empty name, which cannot match
    // because identidade is not empty here.
    for (int c : colunas)
        escreve = escreve || fields.value(c).name.compare(identidade, Qt::CaseInsensitive) == 0;
    if (!escreve)
        return linhas;
    linhas.prepend(QStringLiteral(" SET IDENTITY_INSERT ") + tabela + QStringLiteral(" ON ;"));
    linhas.append(QStringLiteral(" SET IDENTITY_INSERT ") + tabela + QStringLiteral(" OFF ;"));
    return linhas;
}

TResultWalker::Outcome TInsertScript::gerar(TResultWalker &walker, const QString &tabela, const QList<int> &colunas,
                                            QStringList &linhas)
{
    const TResultWalker::Outcome fetched = walker.fetchAll();
    // On this early return linhas still holds what the caller passed in; it is cleared only once
    // every row has been fetched.
    if (fetched != TResultWalker::Outcome::Done)
        return fetched;
    const data::FieldList &fields = walker.snapshot().fields();
    const QList<int> columns = walker.columnsOrAll(colunas);
    linhas.clear();
    return walker.visit([&](const QVariantList &row, int) { linhas.append(instrucao(tabela, fields, row, columns)); });
}

} // namespace vantiro::console
