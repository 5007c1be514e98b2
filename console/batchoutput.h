// What a batch of a command tab produced beyond the first result set: the later result sets, held
// in memory as tables for the grids beside the first, and the lines of the tab's messages pane
// (PRINT output, the row count of each statement, the error with its line).
#pragma once

#include "data/fieldinfo.h"
#include "data/provider.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace vantiro::data {
class Query;
}

namespace vantiro::console {

// One result set read whole: the columns and the rows.
struct ConjuntoResultado {
    data::FieldList fields;
    QList<QVariantList> rows;
};

// Moves `query` past its current set and reads every later one; the query ends at the batch's end.
// The query's rows must already be in memory (Query::readAhead), so no server is asked.
QList<ConjuntoResultado> lerConjuntosSeguintes(data::Query &query);

// Lines of the messages pane for what the server said: messages as they are, each row count as
// "(n linhas afetadas)" ("(1 linha afetada)" for one).
QStringList linhasDeMensagens(const data::ResultNotices &notices);

// The line of the messages pane for an error: "Msg <n>, Linha <line>: <text>" (parts the server
// did not give are left out).
QString linhaDeErro(const QString &text, int number, int line);

// A read-only table over one result set held in memory.
class TConjuntoModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TConjuntoModel(ConjuntoResultado conjunto, QObject *parent = nullptr);
    const ConjuntoResultado &conjunto() const { return conjunto_; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    ConjuntoResultado conjunto_;
};

} // namespace vantiro::console
