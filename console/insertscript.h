// INSERT script of a result: one statement per row into a chosen table, every value written as a
// literal that the server reads back to the same value whatever its language and date settings
// (data::insertLiteral).
#pragma once

#include "console/resultwalker.h"
#include "data/fieldinfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace vantiro::console {

class TInsertScript {
public:
    // A column name as written in the statement; brackets only when the name needs them.
    static QString nomeColuna(const QString &name);

    // " INSERT INTO <tabela> (<columns>) VALUES (<values>) ;"
    static QString instrucao(const QString &tabela, const data::FieldList &fields, const QVariantList &row,
                             const QList<int> &colunas);

    // The script wrapped in "SET IDENTITY_INSERT <tabela> ON;" ... "SET IDENTITY_INSERT <tabela> OFF;"
    // when it writes the table's identity column `identidade` (one of `fields` at `colunas`), so it
    // runs as written; unchanged otherwise.
    static QStringList comIdentidade(const QString &tabela, const data::FieldList &fields, const QList<int> &colunas,
                                     const QString &identidade, QStringList linhas);

    // One statement per row of the walked result, over `colunas` (field positions in grid
    // order; empty means every field).
    static TResultWalker::Outcome gerar(TResultWalker &walker, const QString &tabela, const QList<int> &colunas,
                                        QStringList &linhas);
};

} // namespace vantiro::console
