// TbEtiquetas: the in-memory package list of the delivery entry window, in entry order, shown in
// its grid. Fields Ordem_Tipo (integer), Nome_Tipo (40), Valor (15, money text "#,##.00") and
// Etiqueta (25: a label keeps every digit its edit and its column take).
#pragma once

#include "deliveries/gravarsaida.h"

#include <QAbstractTableModel>

#include <vector>

namespace vantiro::data {
class Query;
}

namespace vantiro::deliveries {

class TTbEtiquetas : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Campo { Ordem_Tipo = 0, Nome_Tipo, Valor, Etiqueta, NumeroCampos };
    static constexpr int TamanhoNomeTipo = 40;
    static constexpr int TamanhoValor = 15;
    static constexpr int TamanhoEtiqueta = 25;

    explicit TTbEtiquetas(QObject *parent = nullptr);

    static QString nomeCampo(int campo);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Appends one row with the four texts (each cut to its field's size) and posts it.
    void inserir(const QString &ordemTipo, const QString &nomeTipo, const QString &valor, const QString &etiqueta);
    void excluir(int linha);
    void esvaziar();
    // Empties the table and fills it with the rows of `q`, field by field by name; a money value
    // becomes its text with a decimal comma.
    void preencher(data::Query &q);

    const PacoteSaida &linha(int i) const { return linhas_.at(size_t(i)); }
    const std::vector<PacoteSaida> &linhas() const { return linhas_; }

private:
    std::vector<PacoteSaida> linhas_;
};

} // namespace vantiro::deliveries
