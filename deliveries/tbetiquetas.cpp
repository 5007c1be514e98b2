#include "deliveries/tbetiquetas.h"

#include "data/query.h"
#include "data/valuetext.h"

namespace vantiro::deliveries {

namespace {

// A field of the packages' query as the list holds it; money with a decimal comma and no trailing
// zeros ("1234,5", "0,5"), as the entry window's edits write it.
QString campoTexto(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return data::moneyEditText(v);
    return v.isNull() ? QString() : v.toString();
}

} // namespace

TTbEtiquetas::TTbEtiquetas(QObject *parent) : QAbstractTableModel(parent) {}

QString TTbEtiquetas::nomeCampo(int campo)
{
    switch (campo) {
    case Ordem_Tipo: return QStringLiteral("Ordem_Tipo");
    case Nome_Tipo: return QStringLiteral("Nome_Tipo");
    case Valor: return QStringLiteral("Valor");
    case Etiqueta: return QStringLiteral("Etiqueta");
    }
    return QString();
}

int TTbEtiquetas::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(linhas_.size());
}

int TTbEtiquetas::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : NumeroCampos;
}

QVariant TTbEtiquetas::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const PacoteSaida &p = linhas_[size_t(index.row())];
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case Ordem_Tipo: return p.Ordem_Tipo;
        case Nome_Tipo: return p.Nome_Tipo;
        case Valor: return p.Valor;
        case Etiqueta: return p.Etiqueta;
        }
    }
    if (role == Qt::TextAlignmentRole && index.column() == Etiqueta)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TTbEtiquetas::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == Nome_Tipo)
        return QStringLiteral("Tipo");
    return nomeCampo(section);
}

void TTbEtiquetas::inserir(const QString &ordemTipo, const QString &nomeTipo, const QString &valor,
                           const QString &etiqueta)
{
    const int n = rowCount();
    beginInsertRows(QModelIndex(), n, n);
    linhas_.push_back(PacoteSaida{QString::number(ordemTipo.toInt()), nomeTipo.left(TamanhoNomeTipo),
                                  valor.left(TamanhoValor), etiqueta.left(TamanhoEtiqueta)});
    endInsertRows();
}

void TTbEtiquetas::excluir(int linha)
{
    if (linha < 0 || linha >= rowCount())
        return;
    beginRemoveRows(QModelIndex(), linha, linha);
    linhas_.erase(linhas_.begin() + linha);
    endRemoveRows();
}

void TTbEtiquetas::esvaziar()
{
    beginResetModel();
    linhas_.clear();
    endResetModel();
}

void TTbEtiquetas::preencher(data::Query &q)
{
    std::vector<PacoteSaida> novas;
    for (; !q.isEof(); q.next()) {
        PacoteSaida p;
        p.Ordem_Tipo = QString::number(q.value(nomeCampo(Ordem_Tipo)).toInt());
        p.Nome_Tipo = campoTexto(q.value(nomeCampo(Nome_Tipo))).left(TamanhoNomeTipo);
        p.Valor = campoTexto(q.value(nomeCampo(Valor))).left(TamanhoValor);
        p.Etiqueta = campoTexto(q.value(nomeCampo(Etiqueta))).left(TamanhoEtiqueta);
        novas.push_back(p);
    }
    beginResetModel();
    linhas_ = std::move(novas);
    endResetModel();
}

} // namespace vantiro::deliveries
