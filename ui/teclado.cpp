#include "ui/teclado.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateTimeEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QSplitter>
#include <QTableView>

namespace vantiro::ui {

namespace {

// A ring of kCorDoFoco just outside one control. It lies over the control's parent (above its
// siblings), lets every mouse event through, and follows the control when it moves, changes
// size, hides or goes.
class MolduraDoFoco : public QWidget {
public:
    explicit MolduraDoFoco(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("MolduraDoFoco"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    QWidget *alvo() const { return alvo_; }

    // Where the ring lies: the control's parent, or above it when the parent is a splitter, which
    // would take any new child for one of its panes.
    static QWidget *casa(QWidget *alvo)
    {
        QWidget *w = alvo->parentWidget();
        while (w && qobject_cast<QSplitter *>(w) && w->parentWidget())
            w = w->parentWidget();
        return w;
    }

    void seguir(QWidget *alvo)
    {
        if (alvo_ == alvo)
            return;
        if (alvo_)
            alvo_->removeEventFilter(this);
        alvo_ = alvo;
        if (!alvo_) {
            hide();
            return;
        }
        if (parentWidget() != casa(alvo_))
            setParent(casa(alvo_));
        alvo_->installEventFilter(this);
        ajustar();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == alvo_) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::ZOrderChange:
                ajustar();
                break;
            case QEvent::ParentChange:
                if (casa(alvo_) != parentWidget())
                    setParent(casa(alvo_));
                ajustar();
                break;
            default:
                break;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), kCorDoFoco);
    }

private:
    void ajustar()
    {
        if (!alvo_ || !alvo_->isVisible() || !parentWidget()) {
            hide();
            return;
        }
        const QRect r = QRect(alvo_->mapTo(parentWidget(), QPoint(0, 0)), alvo_->size()).adjusted(-kLarguraDoFoco, -kLarguraDoFoco, kLarguraDoFoco, kLarguraDoFoco);
        setGeometry(r);
        // Only the ring is this widget: the control inside stays as it is drawn.
        setMask(QRegion(rect()) - QRegion(rect().adjusted(kLarguraDoFoco, kLarguraDoFoco, -kLarguraDoFoco, -kLarguraDoFoco)));
        show();
        raise();
        update();
    }

    QPointer<QWidget> alvo_;
};

// The application-wide part: the ring follows the focus; clicks into date edits select their
// section.
class Teclado : public QObject {
public:
    explicit Teclado(QApplication &app) : QObject(&app)
    {
        connect(&app, &QApplication::focusChanged, this, [this](QWidget *, QWidget *agora) { focoMudou(agora); });
        app.installEventFilter(this);
        focoMudou(QApplication::focusWidget());
    }

    QPointer<MolduraDoFoco> moldura;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonRelease || reenviando_)
            return false;
        auto *edicao = qobject_cast<QLineEdit *>(watched);
        auto *data = edicao ? qobject_cast<QDateTimeEdit *>(edicao->parentWidget()) : nullptr;
        if (!data || static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        // The edit does its own handling of the release first; then the section where the
        // cursor came to rest is selected, so typing replaces it.
        reenviando_ = true;
        QCoreApplication::sendEvent(watched, event);
        reenviando_ = false;
        if (data->isEnabled() && !data->isReadOnly() && data->currentSection() != QDateTimeEdit::NoSection)
            data->setSelectedSection(data->currentSection());
        return true;
    }

private:
    void focoMudou(QWidget *agora)
    {
        const bool comMoldura = agora && agora->parentWidget() && !agora->isWindow()
                             && agora->window()->windowType() != Qt::Popup
                             && agora->window()->windowType() != Qt::ToolTip;
        if (!comMoldura) {
            if (moldura)
                moldura->seguir(nullptr);
            return;
        }
        // A date or spin edit passes its focus to the line inside it: the frame goes around the
        // whole control.
        QWidget *alvo = agora;
        if (qobject_cast<QLineEdit *>(agora) && qobject_cast<QAbstractSpinBox *>(agora->parentWidget()))
            alvo = agora->parentWidget();
        if (!moldura)
            moldura = new MolduraDoFoco(MolduraDoFoco::casa(alvo));
        moldura->seguir(alvo);
    }

    bool reenviando_ = false;
};

QPointer<Teclado> &teclado()
{
    static QPointer<Teclado> t;
    return t;
}

// Down or Up in a list with nothing chosen: the first item that can be chosen.
class PrimeiroItem : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *tecla = static_cast<QKeyEvent *>(event);
        if ((tecla->key() != Qt::Key_Down && tecla->key() != Qt::Key_Up) || tecla->modifiers() != Qt::NoModifier)
            return false;
        auto *lista = qobject_cast<QAbstractItemView *>(watched);
        if (!lista || !lista->model() || !lista->selectionModel() || lista->selectionModel()->hasSelection())
            return false;
        const QAbstractItemModel *modelo = lista->model();
        const QModelIndex raiz = lista->rootIndex();
        const auto *listView = qobject_cast<QListView *>(lista);
        const auto *tableView = qobject_cast<QTableView *>(lista);
        const int coluna = listView ? listView->modelColumn() : 0;
        for (int linha = 0; linha < modelo->rowCount(raiz); ++linha) {
            if ((listView && listView->isRowHidden(linha)) || (tableView && tableView->isRowHidden(linha)))
                continue;
            const QModelIndex indice = modelo->index(linha, coluna, raiz);
            if (!(modelo->flags(indice) & Qt::ItemIsSelectable) || !(modelo->flags(indice) & Qt::ItemIsEnabled))
                continue;
            lista->setCurrentIndex(indice); // chooses it, as a click would
            lista->scrollTo(indice);
            return true;
        }
        return false;
    }
};

} // namespace

void usarTeclado(QApplication &app)
{
    if (!teclado())
        teclado() = new Teclado(app);
}

QWidget *molduraDoFoco()
{
    const QPointer<Teclado> &t = teclado();
    if (!t || !t->moldura || !t->moldura->alvo() || !t->moldura->isVisible())
        return nullptr;
    return t->moldura;
}

void primeiroItemNaSeta(QAbstractItemView *lista)
{
    const QString nome = QStringLiteral("PrimeiroItemNaSeta");
    if (!lista || lista->findChild<QObject *>(nome, Qt::FindDirectChildrenOnly))
        return;
    auto *filtro = new PrimeiroItem(lista);
    filtro->setObjectName(nome);
    lista->installEventFilter(filtro);
}

} // namespace vantiro::ui
