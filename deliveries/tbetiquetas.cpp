#include "deliveries/tbetiquetas.h"

#include "data/query.h"

namespace vantiro::deliveries {

namespace {

QString campoTexto(const QVariant &v)
{
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // Money as the server gives it, with a decimal comma and no trailing zeros ("1234,5", "0,5").
        QString t = QString::number(v.toDouble(), 'f', 4);
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
        return t.replace(QLatin1Char('.'), QLatin1Char(','));
    }
    default:
        return v.toString();
    }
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
