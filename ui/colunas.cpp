#include "ui/colunas.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolTip>

#include <algorithm>

namespace vantiro::ui {

namespace {

// Shows the cell's whole text as its tooltip.
class DelegadoComDica : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (event && event->type() == QEvent::ToolTip && index.isValid()) {
            const QVariant dica = index.data(Qt::ToolTipRole);
            const QString texto = dica.isValid() ? dica.toString() : index.data(Qt::DisplayRole).toString();
            if (!texto.isEmpty()) {
                QToolTip::showText(event->globalPos(), texto, view, view->visualRect(index));
                return true;
            }
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
};

} // namespace

void ajustarColunas(QTableView *grade)
{
    if (!grade || !grade->model())
        return;
    for (int c = 0; c < grade->model()->columnCount(); ++c) {
        if (grade->isColumnHidden(c))
            continue;
        const int dada = grade->columnWidth(c);
        grade->resizeColumnToContents(c); // the widest value or the title
        if (grade->columnWidth(c) < dada)
            grade->setColumnWidth(c, dada);
    }
}

void acompanharColunas(QTableView *grade)
{
    if (!grade || !grade->model())
        return;
    grade->setItemDelegate(new DelegadoComDica(grade));
    QAbstractItemModel *modelo = grade->model();
    QPointer<QTableView> alvo(grade);
    const auto ajustar = [alvo] {
        if (alvo)
            ajustarColunas(alvo);
    };
    QObject::connect(modelo, &QAbstractItemModel::modelReset, grade, ajustar);
    QObject::connect(modelo, &QAbstractItemModel::rowsInserted, grade, ajustar);
    QObject::connect(modelo, &QAbstractItemModel::dataChanged, grade, ajustar);
    QObject::connect(modelo, &QAbstractItemModel::layoutChanged, grade, ajustar);
    ajustarColunas(grade);
}

} // namespace vantiro::ui
