#include "console/batchoutput.h"

#include "data/query.h"

namespace vantiro::console {

QList<ConjuntoResultado> lerConjuntosSeguintes(data::Query &query)
{
    QList<ConjuntoResultado> conjuntos;
    while (query.nextResultSet()) {
        ConjuntoResultado c;
        c.fields = query.fields();
        for (; !query.isEof(); query.next())
            c.rows.append(query.row());
        conjuntos.append(std::move(c));
    }
    return conjuntos;
}

QStringList linhasDeMensagens(const data::ResultNotices &notices)
{
    QStringList linhas;
    for (const data::ResultNotice &n : notices) {
        if (n.rows < 0)
            linhas << n.text;
        else if (n.rows == 1)
            linhas << QStringLiteral("(1 linha afetada)");
        else
            linhas << QStringLiteral("(%1 linhas afetadas)").arg(n.rows);
    }
    return linhas;
}

QString linhaDeErro(const QString &text, int number, int line)
{
    QStringList partes;
    if (number > 0)
        partes << QStringLiteral("Msg %1").arg(number);
    if (line > 0)
        partes << QStringLiteral("Linha %1").arg(line);
    return partes.isEmpty() ? text : partes.join(QStringLiteral(", ")) + QStringLiteral(": ") + text;
}

TConjuntoModel::TConjuntoModel(ConjuntoResultado conjunto, QObject *parent)
    : QAbstractTableModel(parent), conjunto_(std::move(conjunto))
{
}

int TConjuntoModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(conjunto_.rows.size());
}

int TConjuntoModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(conjunto_.fields.size());
}

QVariant TConjuntoModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= conjunto_.rows.size() || index.column() >= conjunto_.fields.size())
        return {};
    const QVariantList &row = conjunto_.rows[index.row()];
    const QVariant v = index.column() < row.size() ? row[index.column()] : QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return v.isNull() ? QVariant() : v;
    case Qt::EditRole:
        return v.isNull() ? QVariant(conjunto_.fields[index.column()].metaType()) : v;
    case Qt::TextAlignmentRole:
        if (conjunto_.fields[index.column()].isNumeric())
            return QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant TConjuntoModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal)
        return section < conjunto_.fields.size() ? QVariant(conjunto_.fields[section].name) : QVariant();
    return section + 1;
}

} // namespace vantiro::console
