// Behaviour of the console's result grids: sorting by a click on a column title, the money-green
// selected cell, the cell-value box of tab 1, the pair of synchronised grids of tab 1 and the
// in-place editing of tab 4.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStyledItemDelegate>

class QPlainTextEdit;
class QTableView;

namespace vantiro::data {
class ResultModel;
}

namespace vantiro::console {

// Money green (red 192, green 220, blue 192): the fill of the selected cell on tabs 1 and 2.
inline const QColor MoneyGreen = QColor(192, 220, 192);

// Draws and edits the cells of a result grid: values as the console writes them, the selected
// cell filled with money green when `destacar`, and a plain text editor whose text is read back
// into the column's type.
class TResultDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TResultDelegate(bool destacar, QObject *parent = nullptr);

    // Values in the application's Brazilian formats (decimal comma, dd/MM/yyyy), whatever the
    // system's language; NULL as a grey "NULL"; the whole value as the cell's tooltip.
    QString displayText(const QVariant &value, const QLocale &locale) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    static inline const QString NullText = QStringLiteral("NULL");
    static inline const QColor NullColor = QColor(150, 150, 150);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    bool destacar_;
};

// Sizes the columns of `grid` to the values it shows (the rows in view), none wider than a third
// of the screen; the tooltip shows what a narrower column cuts.
void ajustarColunas(QTableView *grid);

// The locale of the application's grids: Brazilian Portuguese.
QLocale localeDasGrades();

// The sort a click on a column title asks for: ascending, unless the result is already sorted
// ascending by that column, then descending.
Qt::SortOrder ordemDoClique(const data::ResultModel &model, int column);

// From this many rows on a title click sorts on a worker thread behind a progress dialog.
inline constexpr int SortInBackgroundFrom = 50000;

// Sorts `model` by the title click on `column` (ordemDoClique). A large result is sorted on a
// worker thread from a frozen copy of its rows, with a progress dialog whose cancel button leaves
// the order as it was; the window keeps repainting meanwhile, and a result replaced or edited
// during the sort keeps its own order. True when the new order is shown.
bool ordenarPorTitulo(data::ResultModel &model, int column, QWidget *dialogParent,
                      int inBackgroundFrom = SortInBackgroundFrom);

// Connects the title clicks of `grid` to sorting its model.
void ligarOrdenacao(QTableView *grid);

// Tab 1: the narrow grid shows the same rows, scrolls with the main grid and shares its current row.
void sincronizarGrades(QTableView *principal, QTableView *base);

// Tab 1: a click on a cell of `grid`, or any key released in it, copies the selected cell's text
// into `caixa`.
void ligarCaixaValor(QTableView *grid, QPlainTextEdit *caixa);

// Copies the text of the grid's current cell into the box; nothing when there is no current cell.
void copiarValorCelula(QTableView *grid, QPlainTextEdit *caixa);

// Tab 4: edits in place. Leaving a column or a row writes the row being edited; Insert (or the
// Down key on the last row) adds a row, Ctrl+Delete deletes the current row after a question;
// Esc drops the changes of the row being edited. A refused write shows the server's text and
// keeps the cursor on the row with its changes.
class TEditableGrid : public QObject {
    Q_OBJECT
public:
    TEditableGrid(QTableView *grid, data::ResultModel *model, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous);

    QPointer<QTableView> grid_;
    QPointer<data::ResultModel> model_;
    bool returning_ = false;
};

} // namespace vantiro::console
