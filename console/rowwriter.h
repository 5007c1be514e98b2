// Writes the rows edited in the editable result grid back to the table the command reads (the
// table of its FROM clause), identifying each row by the table's key: its declared primary key,
// else its identity column Ordem. Values travel as bound parameters; the table and column names come from
// the technician's command and the server's catalogue.
#pragma once

#include "data/resultmodel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace vantiro::data {
class Connection;
}

namespace vantiro::console {

class TRowWriter : public QObject, public data::RowWriteBack {
    Q_OBJECT
public:
    explicit TRowWriter(data::Connection &connection, QObject *parent = nullptr);

    // The table named right after the first FROM of the command (outside strings, comments and
    // parentheses), as written there ("Vantiro", "dbo.Vantiro", "[Minha Tabela]", "base..T");
    // empty when the command has none.
    static QString tabelaDoFrom(const QString &sql);

    // data::RowWriteBack
    void attach(const data::Query *query, const data::FieldList &fields) override;
    bool canWrite(int column) const override;
    bool canInsert() const override { return !tabela_.isEmpty() && !colunasTabela_.isEmpty(); }
    bool canDelete() const override { return canInsert() && !chaveNoResultado_.isEmpty(); }
    QVariantList update(const QVariantList &original, const QVariantList &changed, int column) override;
    QVariantList insert(const QVariantList &values) override;
    void remove(const QVariantList &original) override;

    QString tabela() const { return tabela_; }
    QStringList chave() const { return chave_; }     // key column names of the table
    QString motivo() const { return motivo_; }       // why the result cannot be edited; empty when it can

    // "Modificou coluna <C> de "old" para "new" da tabela <T> Onde Ordem = "k""
    static QString descricaoAlteracao(const QString &coluna, const QString &antes, const QString &depois,
                                      const QString &tabela, const QString &chave, const QString &valorChave);

signals:
    // A description of the change about to be written.
    void descricao(const QString &texto);

private:
    QString coluna(const QString &name) const;  // bracketed column name
    QVariantList releitura(const QVariantList &values, const QVariantList &keyValues);
    QString ondeChave(QList<QPair<QString, QVariant>> &params, const QVariantList &keyValues) const;
    QVariantList valoresChave(const QVariantList &row) const;

    QPointer<data::Connection> connection_;
    data::FieldList fields_;
    QString tabela_;
    QStringList colunasTabela_;     // columns of the table, as the catalogue names them
    QString identidade_;            // the identity column, if any
    QStringList chave_;
    QList<int> chaveNoResultado_;   // result positions of the key columns; empty when one is missing
    QList<int> gravaveis_;          // result positions of the columns that can be written
    QString motivo_;
};

} // namespace vantiro::console
