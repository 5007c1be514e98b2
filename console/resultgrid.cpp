#include "console/resultgrid.h"

#include "console/resulttext.h"
#include "data/resultmodel.h"
#include "data/valuetext.h"
#include "ui/dialogservice.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QEventLoop>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QThread>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QHelpEvent>
#include <QScreen>
#include <QScrollBar>
#include <QToolTip>
#include <QTableView>
#include <QTimer>

#include <atomic>
#include <memory>

namespace vantiro::console {

namespace {

const data::ResultModel *resultOf(const QModelIndex &index)
{
    return qobject_cast<const data::ResultModel *>(index.model());
}

QString cellText(const QModelIndex &index)
{
    const data::ResultModel *model = resultOf(index);
    if (!model || !index.isValid())
        return index.data().toString();
    return data::gridText(model->value(index.row(), index.column()));
}

bool celulaNula(const QModelIndex &index)
{
    return index.isValid() && index.data(Qt::EditRole).isNull();
}

} // namespace

QLocale localeDasGrades()
{
    QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    brasil.setNumberOptions(QLocale::OmitGroupSeparator);
    return brasil;
}

void ajustarColunas(QTableView *grid)
{
    if (!grid || !grid->model())
        return;
    const QScreen *tela = grid->screen() ? grid->screen() : QGuiApplication::primaryScreen();
    const int limite = tela ? std::max(100, tela->availableGeometry().width() / 3) : 400;
    grid->resizeColumnsToContents();
    // A NULL met further down (or in a new row) still shows whole.
    const int nulo = grid->fontMetrics().horizontalAdvance(TResultDelegate::NullText) + 12;
    QHeaderView *titulos = grid->horizontalHeader();
    for (int c = 0; c < titulos->count(); ++c) {
        if (titulos->sectionSize(c) > limite)
            titulos->resizeSection(c, limite);
        else if (titulos->sectionSize(c) < nulo)
            titulos->resizeSection(c, nulo);
    }
}

TResultDelegate::TResultDelegate(bool destacar, QObject *parent) : QStyledItemDelegate(parent), destacar_(destacar) {}

QString TResultDelegate::displayText(const QVariant &value, const QLocale &) const
{
    return data::gridText(value, localeDasGrades());
}

void TResultDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!celulaNula(index))
        return;
    // NULL is not an empty text: it shows as a grey "NULL".
    option->features |= QStyleOptionViewItem::HasDisplay;
    option->text = NullText;
    option->palette.setColor(QPalette::Text, NullColor);
    option->palette.setColor(QPalette::HighlightedText, NullColor);
}

bool TResultDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                const QModelIndex &index)
{
    if (event && event->type() == QEvent::ToolTip && index.isValid()) {
        const QString texto = celulaNula(index) ? NullText
                                                : data::gridText(index.data(Qt::EditRole), localeDasGrades());
        // Only a value the column cuts; elsewhere the grid's own hint.
        if (!texto.isEmpty() && option.fontMetrics.horizontalAdvance(texto) + 8 > option.rect.width()) {
            QToolTip::showText(event->globalPos(), texto, view, option.rect);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

void TResultDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (destacar_ && (option.state & QStyle::State_Selected)) {
        QStyleOptionViewItem plain = option;
        // the fill is the mark of the cell: no selection colour and no focus frame over it
        plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        painter->fillRect(option.rect, MoneyGreen);
        plain.backgroundBrush = QBrush(MoneyGreen);
        QStyledItemDelegate::paint(painter, plain, index);
        return;
    }
    QStyledItemDelegate::paint(painter, option, index);
}

QWidget *TResultDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new QLineEdit(parent);
    editor->setFrame(false);
    return editor;
}

void TResultDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line)
        return;
    line->setText(cellText(index));
    line->setProperty("vantiro_inicial", line->text());
}

void TResultDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line || line->text() == line->property("vantiro_inicial").toString())
        return; // nothing typed: a NULL stays NULL
    const auto *result = qobject_cast<const data::ResultModel *>(model);
    const data::FieldInfo field = result ? result->fields().value(index.column()) : data::FieldInfo();
    model->setData(index, valorDoTexto(line->text(), field), Qt::EditRole);
}

Qt::SortOrder ordemDoClique(const data::ResultModel &model, int column)
{
    if (model.sortColumn() == column && model.sortOrder() == Qt::AscendingOrder)
        return Qt::DescendingOrder;
    return Qt::AscendingOrder;
}

bool ordenarPorTitulo(data::ResultModel &model, int column, QWidget *dialogParent, int inBackgroundFrom)
{
    const Qt::SortOrder order = ordemDoClique(model, column);
    model.post();
    if (model.rowCount() < inBackgroundFrom) {
        model.sort(column, order);
        return true;
    }

    QPointer<data::ResultModel> alive(&model);
    bool replaced = false;
    const QMetaObject::Connection reset =
        QObject::connect(&model, &QAbstractItemModel::modelAboutToBeReset, [&replaced] { replaced = true; });
    auto job = std::make_shared<data::ResultModel::SortJob>(model.prepareSort(column, order));
    auto cancel = std::make_shared<std::atomic_bool>(false);
    auto finished = std::make_shared<std::atomic_bool>(false);
    bool sorted = false;
    QThread *worker = QThread::create([job, cancel, finished, &sorted] {
        sorted = job->run(*cancel);
        finished->store(true);
    });

    // The dialog is a child of the window, which may close while the sort runs.
    QPointer<QProgressDialog> progress = new QProgressDialog(
        QStringLiteral("Ordenando %1 registros...").arg(model.rowCount()), QStringLiteral("Cancelar"), 0, 0, dialogParent);
    progress->setWindowTitle(QStringLiteral("Ordenar"));
    progress->setMinimumDuration(500);
    QObject::connect(progress.data(), &QProgressDialog::canceled, [cancel] { cancel->store(true); });
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    if (!finished->load())
        loop.exec();
    worker->wait();
    delete worker;
    if (progress) {
        progress->disconnect();
        delete progress.data();
    }
    if (alive)
        QObject::disconnect(reset);
    if (!alive || replaced || !sorted || cancel->load())
        return false;
    return model.adoptSort(std::move(*job));
}

void ligarOrdenacao(QTableView *grid)
{
    QHeaderView *header = grid->horizontalHeader();
    header->setSectionsClickable(true);
    grid->setSortingEnabled(false); // the view would sort on its own; the title click decides here
    QObject::connect(header, &QHeaderView::sectionClicked, grid, [grid](int section) {
        auto *model = qobject_cast<data::ResultModel *>(grid->model());
        if (!model || section < 0 || section >= model->columnCount())
            return;
        ordenarPorTitulo(*model, section, grid->window());
    });
    // The indicator follows the model's order, whichever grid of the result was clicked.
    auto *model = qobject_cast<data::ResultModel *>(grid->model());
    if (!model)
        return;
    auto indicar = [grid, model] {
        QHeaderView *h = grid->horizontalHeader();
        h->setSortIndicatorShown(model->sortColumn() >= 0);
        if (model->sortColumn() >= 0)
            h->setSortIndicator(model->sortColumn(), model->sortOrder());
    };
    QObject::connect(model, &QAbstractItemModel::layoutChanged, grid, indicar);
    QObject::connect(model, &QAbstractItemModel::modelReset, grid, indicar);
    indicar();
}

void sincronizarGrades(QTableView *principal, QTableView *base)
{
    if (!principal || !base)
        return;
    if (base->model() != principal->model())
        base->setModel(principal->model());
    if (base->selectionModel() != principal->selectionModel()) {
        QItemSelectionModel *old = base->selectionModel();
        base->setSelectionModel(principal->selectionModel());
        if (old && old != principal->selectionModel())
            old->deleteLater();
    }
    QObject::connect(principal->verticalScrollBar(), &QScrollBar::valueChanged, base->verticalScrollBar(),
                     &QScrollBar::setValue);
    QObject::connect(base->verticalScrollBar(), &QScrollBar::valueChanged, principal->verticalScrollBar(),
                     &QScrollBar::setValue);
}

void copiarValorCelula(QTableView *grid, QPlainTextEdit *caixa)
{
    if (!grid || !caixa)
        return;
    const QModelIndex current = grid->currentIndex();
    if (!current.isValid())
        return;
    caixa->setPlainText(cellText(current));
}

namespace {

// Copies the cell's text into the box after clicks and released keys in the grid.
class CellValueBoxFeeder : public QObject {
public:
    CellValueBoxFeeder(QTableView *grid, QPlainTextEdit *caixa) : QObject(grid), grid_(grid), caixa_(caixa) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyRelease)
            copiarValorCelula(grid_, caixa_);
        return false;
    }

private:
    QPointer<QTableView> grid_;
    QPointer<QPlainTextEdit> caixa_;
};

} // namespace

void ligarCaixaValor(QTableView *grid, QPlainTextEdit *caixa)
{
    if (!grid || !caixa)
        return;
    QObject::connect(grid, &QAbstractItemView::clicked, caixa, [grid, caixa] { copiarValorCelula(grid, caixa); });
    grid->installEventFilter(new CellValueBoxFeeder(grid, caixa));
}

namespace {

bool linhaVazia(const data::ResultModel &model, int row)
{
    for (int c = 0; c < model.columnCount(); ++c)
        if (!model.value(row, c).isNull())
            return false;
    return true;
}

} // namespace

TEditableGrid::TEditableGrid(QTableView *grid, data::ResultModel *model, QObject *parent)
    : QObject(parent), grid_(grid), model_(model)
{
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                          | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    grid->setItemDelegate(new TResultDelegate(false, grid));
    grid->installEventFilter(this);
    auto follow = [this] {
        if (grid_ && grid_->selectionModel())
            connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, &TEditableGrid::currentChanged,
                    Qt::UniqueConnection);
    };
    follow();
    connect(model, &QAbstractItemModel::modelReset, this, follow);
    connect(model, &data::ResultModel::writeFailed, this, [](const QString &message) {
        ui::DialogService::instance().error(message);
    });
}

void TEditableGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    if (returning_ || !model_ || !previous.isValid())
        return;
    const int pending = model_->pendingRow();
    if (pending < 0 || pending != previous.row())
        return;
    if (current.row() == previous.row()) {
        // Leaving a column writes a changed row at once. A new row is written when the cursor
        // leaves the row: written column by column, a row with two required columns could never
        // be filled in (each half-filled write is refused and puts the cursor back).
        if (current.column() == previous.column() || model_->pendingIsNew())
            return;
    } else if (model_->pendingIsNew() && linhaVazia(*model_, previous.row())) {
        // A new row left without a value typed is dropped, not written empty.
        returning_ = true;
        model_->cancelPending();
        returning_ = false;
        return;
    }
    if (!model_->post(previous.column())) {
        // the write was refused: back to the row, which keeps its changes
        const QPersistentModelIndex back(previous);
        QTimer::singleShot(0, this, [this, back] {
            // Only while that row still waits: keys typed meanwhile may have dropped it (Esc).
            if (!grid_ || !model_ || !back.isValid() || model_->pendingRow() != back.row())
                return;
            returning_ = true;
            grid_->setCurrentIndex(back);
            returning_ = false;
        });
    }
}

bool TEditableGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != grid_ || event->type() != QEvent::KeyPress || !model_)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const QModelIndex current = grid_->currentIndex();
    if (key->key() == Qt::Key_Escape) {
        // Dropping a new row moves the cursor off it: that move must not try to write it again.
        returning_ = true;
        model_->cancelPending();
        returning_ = false;
        return true;
    }
    if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
        if (model_->insertRow(model_->rowCount())) {
            const int row = model_->pendingRow();
            grid_->setCurrentIndex(model_->index(row, qMax(0, current.column())));
        }
        return true;
    }
    if (key->key() == Qt::Key_Down && current.isValid() && current.row() == model_->rowCount() - 1
        && !model_->canFetchMore() && model_->pendingRow() != current.row()) {
        if (model_->insertRow(model_->rowCount()))
            grid_->setCurrentIndex(model_->index(model_->pendingRow(), current.column()));
        return true;
    }
    if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier) && current.isValid()) {
        if (ui::DialogService::instance().question(QStringLiteral("Confirmar a exclusão?"), QStringLiteral("Atenção!")))
            model_->removeRow(current.row());
        return true;
    }
    return false;
}

} // namespace vantiro::console
