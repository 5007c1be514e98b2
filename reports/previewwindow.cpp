#include "reports/previewwindow.h"

#include "ui/dialogservice.h"
#include "ui/forms.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

namespace vantiro::reports {

namespace {

constexpr int kKeepRadius = 1;      // pages kept either side of the one shown
constexpr int kMarginPx = 12;       // grey border around the page
constexpr int kProgressAfterMs = 400;
constexpr double kZoomStep = 1.25;

TPreviewWindow::PrinterChooser &chooser()
{
    static TPreviewWindow::PrinterChooser c;
    return c;
}

bool defaultChooser(QPrinter &printer, QWidget *parent)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Imprimir"));
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

// The page on the screen: grey around, white paper, the items drawn at the window's scale.
class PreviewPageView : public QWidget {
public:
    explicit PreviewPageView(QWidget *parent) : QWidget(parent) { setAutoFillBackground(false); }

    void show(const Page *page, double scale)
    {
        page_ = page;
        scale_ = scale;
        const QSizeF mm = page ? page->size : QSizeF(210, 297);
        setFixedSize(int(mm.width() * scale) + 2 * kMarginPx, int(mm.height() * scale) + 2 * kMarginPx);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        if (!page_)
            return;
        const QRectF paper(kMarginPx, kMarginPx, page_->size.width() * scale_, page_->size.height() * scale_);
        p.fillRect(paper.translated(3, 3), QColor(64, 64, 64));
        p.fillRect(paper, Qt::white);
        p.setClipRect(paper);
        p.translate(paper.topLeft());
        p.scale(scale_, scale_);
        paintPage(p, *page_);
    }

private:
    const Page *page_ = nullptr;
    double scale_ = 1.0;
};

void TPreviewWindow::setPrinterChooser(PrinterChooser c) { chooser() = std::move(c); }

TPreviewWindow::TPreviewWindow(const Report &report, data::Connection &connection, QWidget *parent)
    : QMainWindow(parent), report_(report), connection_(connection)
{
    setWindowTitle(report_.name().isEmpty() ? QStringLiteral("Visualização") : report_.name());
    buildUi();
    resize(900, 700);
    fetch(0);
    refresh();
}

TPreviewWindow::~TPreviewWindow() = default;

void TPreviewWindow::buildUi()
{
    auto *bar = addToolBar(QStringLiteral("Visualização"));
    bar->setObjectName(QStringLiteral("previewBar"));
    bar->setMovable(false);
    auto action = [&](const QString &name, const QString &text, const QKeySequence &key, auto slot) {
        QAction *a = bar->addAction(text);
        a->setObjectName(name);
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    action(QStringLiteral("printAction"), QStringLiteral("Imprimir"), QKeySequence::Print, [this] { print(); });
    action(QStringLiteral("pdfAction"), QStringLiteral("Salvar PDF"), QKeySequence::Save, [this] { savePdf(); });
    action(QStringLiteral("pngAction"), QStringLiteral("Salvar PNG"), QKeySequence(), [this] { savePngs(); });
    bar->addSeparator();
    first_ = action(QStringLiteral("firstAction"), QStringLiteral("|<"), QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { firstPage(); });
    first_->setToolTip(QStringLiteral("Primeira página"));
    prior_ = action(QStringLiteral("priorAction"), QStringLiteral("<"), QKeySequence(Qt::Key_PageUp), [this] { priorPage(); });
    prior_->setToolTip(QStringLiteral("Página anterior"));
    pageBox_ = new QLineEdit(bar);
    pageBox_->setObjectName(QStringLiteral("pageBox"));
    pageBox_->setAlignment(Qt::AlignCenter);
    pageBox_->setFixedWidth(110);
    connect(pageBox_, &QLineEdit::returnPressed, this, [this] { takePageBox(); });
    bar->addWidget(pageBox_);
    next_ = action(QStringLiteral("nextAction"), QStringLiteral(">"), QKeySequence(Qt::Key_PageDown), [this] { nextPage(); });
    next_->setToolTip(QStringLiteral("Próxima página"));
    last_ = action(QStringLiteral("lastAction"), QStringLiteral(">|"), QKeySequence(Qt::CTRL | Qt::Key_End), [this] { lastPage(); });
    last_->setToolTip(QStringLiteral("Última página"));
    bar->addSeparator();
    action(QStringLiteral("pageWidthAction"), QStringLiteral("Largura da página"), {}, [this] { setZoomMode(ZoomMode::PageWidth); });
    action(QStringLiteral("wholePageAction"), QStringLiteral("Página inteira"), {}, [this] { setZoomMode(ZoomMode::WholePage); });
    action(QStringLiteral("actualSizeAction"), QStringLiteral("100 %"), {}, [this] { zoomActual(); });
    action(QStringLiteral("zoomInAction"), QStringLiteral("+"), QKeySequence::ZoomIn, [this] { zoomIn(); })
        ->setToolTip(QStringLiteral("Aumentar"));
    action(QStringLiteral("zoomOutAction"), QStringLiteral("-"), QKeySequence::ZoomOut, [this] { zoomOut(); })
        ->setToolTip(QStringLiteral("Diminuir"));
    bar->addSeparator();
    action(QStringLiteral("closeAction"), QStringLiteral("Fechar"), QKeySequence(Qt::Key_Escape), [this] { close(); });

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("pageScroll"));
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_ = new PreviewPageView(scroll_);
    view_->setObjectName(QStringLiteral("pageView"));
    scroll_->setWidget(view_);
    scroll_->viewport()->installEventFilter(this);
    setCentralWidget(scroll_);
}

void TPreviewWindow::open(bool printDialog)
{
    showMaximized();
    QTimer::singleShot(0, this, [this, printDialog] {
        if (printDialog)
            print();
        if (!total_)
            countPages();
    });
}

// ---- pages ----------------------------------------------------------------------------------

const Page *TPreviewWindow::shownPage() const
{
    auto it = cache_.find(current_);
    return it == cache_.end() ? nullptr : &it->second;
}

void TPreviewWindow::keepNear(int index, int page, const Page &p)
{
    if (std::abs(page - index) <= kKeepRadius)
        cache_.insert_or_assign(page, p);
}

void TPreviewWindow::prune(int around)
{
    for (auto it = cache_.begin(); it != cache_.end();)
        it = std::abs(it->first - around) > kKeepRadius ? cache_.erase(it) : std::next(it);
}

void TPreviewWindow::fetch(int index)
{
    prune(index);
    bool missing = false;
    for (int i = std::max(0, index - kKeepRadius); i <= index + kKeepRadius; ++i)
        if (!cache_.count(i) && (!total_ || i < *total_))
            missing = true;
    if (!missing)
        return;
    // The engine produces pages in order only: run it from the start, keep the pages around
    // `index`, and stop once the page after it is there.
    int n = 0;
    bool stopped = false;
    report_.render(connection_, [&](const Page &p) {
        const int page = n++;
        ++rendered_;
        if (observer_)
            observer_(page);
        keepNear(index, page, p);
        if (page >= index + kKeepRadius) {
            stopped = true;
            return false;
        }
        return true;
    });
    if (!stopped)
        total_ = n; // ran to the end: now the number of pages is known
}

void TPreviewWindow::goToPage(int index)
{
    if (index < 0)
        index = 0;
    if (total_ && index >= *total_)
        index = std::max(0, *total_ - 1);
    fetch(index);
    // a page past the end of a report not yet counted: the end is known now
    if (total_ && index >= *total_) {
        index = std::max(0, *total_ - 1);
        fetch(index);
    }
    current_ = index;
    refresh();
}

void TPreviewWindow::firstPage() { goToPage(0); }
void TPreviewWindow::priorPage() { goToPage(current_ - 1); }
void TPreviewWindow::nextPage() { goToPage(current_ + 1); }

void TPreviewWindow::lastPage()
{
    if (!total_ && !countPages())
        return;
    if (total_)
        goToPage(*total_ - 1);
}

void TPreviewWindow::cancelCount()
{
    if (progress_)
        progress_->cancel();
}

bool TPreviewWindow::countPages()
{
    if (total_)
        return true;
    if (counting_)
        return false;
    counting_ = true;
    QProgressDialog progress(QStringLiteral("Preparando as páginas de %1...").arg(windowTitle()),
                             QStringLiteral("Cancelar"), 0, 0, this);
    progress.setWindowTitle(windowTitle());
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setMinimumDuration(0);
    progress.hide();
    progress_ = &progress;
    QElapsedTimer clock;
    clock.start();
    int n = 0;
    bool cancelled = false;
    report_.render(connection_, [&](const Page &p) {
        const int page = n++;
        ++rendered_;
        if (observer_)
            observer_(page);
        keepNear(current_, page, p);
        if (!progress.isVisible() && clock.elapsed() > kProgressAfterMs)
            progress.show();
        if (progress.isVisible()) {
            progress.setLabelText(QStringLiteral("Preparando as páginas de %1...\nPágina %2").arg(windowTitle()).arg(n));
            QCoreApplication::processEvents();
        }
        if (progress.wasCanceled()) {
            cancelled = true;
            return false;
        }
        return true;
    });
    progress_ = nullptr;
    counting_ = false;
    if (!cancelled)
        total_ = n;
    refresh();
    return !cancelled;
}

void TPreviewWindow::takePageBox()
{
    static const QRegularExpression number(QStringLiteral(R"(^\s*(\d+))"));
    const auto m = number.match(pageBox_->text());
    if (m.hasMatch())
        goToPage(m.captured(1).toInt() - 1);
    else
        refresh();
}

void TPreviewWindow::refresh()
{
    const QString count = total_ ? QString::number(*total_) : QStringLiteral("?");
    pageBox_->setText(QStringLiteral("%1 de %2").arg(current_ + 1).arg(count));
    first_->setEnabled(current_ > 0);
    prior_->setEnabled(current_ > 0);
    next_->setEnabled(!total_ || current_ + 1 < *total_);
    last_->setEnabled(!total_ || current_ + 1 < *total_);
    applyZoom();
}

// ---- zoom -----------------------------------------------------------------------------------

void TPreviewWindow::setZoomMode(ZoomMode mode)
{
    zoomMode_ = mode;
    applyZoom();
}

void TPreviewWindow::zoomActual()
{
    zoomMode_ = ZoomMode::Fixed;
    scale_ = logicalDpiX() / 25.4;
    applyZoom();
}

void TPreviewWindow::zoomIn()
{
    zoomMode_ = ZoomMode::Fixed;
    scale_ = std::min(scale_ * kZoomStep, 40.0);
    applyZoom();
}

void TPreviewWindow::zoomOut()
{
    zoomMode_ = ZoomMode::Fixed;
    scale_ = std::max(scale_ / kZoomStep, 0.2);
    applyZoom();
}

void TPreviewWindow::applyZoom()
{
    const Page *page = shownPage();
    const QSizeF mm = page ? page->size : QSizeF(210, 297);
    const QSize room = scroll_->viewport()->size() - QSize(2 * kMarginPx, 2 * kMarginPx);
    if (zoomMode_ == ZoomMode::PageWidth) {
        // leave room for the vertical scroll bar the page's height will need
        const int bar = scroll_->verticalScrollBar()->sizeHint().width();
        scale_ = std::max(0.2, (room.width() - (scroll_->verticalScrollBar()->isVisible() ? 0 : bar)) / mm.width());
    } else if (zoomMode_ == ZoomMode::WholePage) {
        scale_ = std::max(0.2, std::min(room.width() / mm.width(), room.height() / mm.height()));
    }
    view_->show(page, scale_);
}

bool TPreviewWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize && zoomMode_ != ZoomMode::Fixed)
        applyZoom();
    return QMainWindow::eventFilter(watched, event);
}

// ---- output ---------------------------------------------------------------------------------

bool TPreviewWindow::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(windowTitle());
    printer.setFullPage(true);
    if (const Page *page = shownPage())
        printer.setPageSize(QPageSize(page->size, QPageSize::Millimeter));
    if (total_)
        printer.setFromTo(1, *total_);
    const PrinterChooser &choose = chooser() ? chooser() : PrinterChooser(defaultChooser);
    if (!choose(printer, this))
        return false;
    int from = 1, to = 0; // 0: to the end
    if (printer.printRange() == QPrinter::PageRange) {
        from = std::max(1, printer.fromPage());
        to = printer.toPage();
    }
    QPainter painter;
    int n = 0;
    bool ok = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    report_.render(connection_, [&](const Page &page) {
        ++n;
        if (n < from)
            return true;
        if (to > 0 && n > to)
            return false;
        printer.setPageSize(QPageSize(page.size, QPageSize::Millimeter));
        if (!painter.isActive()) {
            if (!painter.begin(&printer)) {
                ok = false;
                return false;
            }
        } else if (!printer.newPage()) {
            ok = false;
            return false;
        }
        painter.resetTransform();
        const double dpmm = printer.resolution() / 25.4;
        painter.scale(dpmm, dpmm);
        paintPage(painter, page);
        return true;
    });
    if (painter.isActive())
        painter.end();
    QApplication::restoreOverrideCursor();
    if (!ok)
        ui::DialogService::instance().error(QStringLiteral("Não foi possível imprimir %1.").arg(windowTitle()));
    return ok;
}

QStringList TPreviewWindow::savePngs()
{
    QString base = windowTitle();
    base.replace(QRegularExpression(QStringLiteral(R"([^\w\-]+)")), QStringLiteral("_"));
    const QString suggested = QDir::home().filePath(base + QStringLiteral(".png"));
    const QString path = ui::DialogService::instance().saveFile(QStringLiteral("Salvar PNG"), suggested,
                                                                 QStringLiteral("Imagens PNG (*.png)"));
    if (path.isEmpty())
        return {};
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const QStringList files = report_.writePngs(connection_, path);
        QApplication::restoreOverrideCursor();
        return files;
    } catch (const std::exception &e) {
        QApplication::restoreOverrideCursor();
        ui::DialogService::instance().error(ui::mensagemDe(e));
        return {};
    }
}

bool TPreviewWindow::savePdf()
{
    QString base = windowTitle();
    base.replace(QRegularExpression(QStringLiteral(R"([^\w\-]+)")), QStringLiteral("_"));
    const QString suggested = QDir::home().filePath(base + QStringLiteral(".pdf"));
    QString path = ui::DialogService::instance().saveFile(QStringLiteral("Salvar PDF"), suggested,
                                                           QStringLiteral("Arquivos PDF (*.pdf)"));
    if (path.isEmpty())
        return false;
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        report_.writePdf(connection_, path);
        QApplication::restoreOverrideCursor();
    } catch (const std::exception &e) {
        QApplication::restoreOverrideCursor();
        ui::DialogService::instance().error(ui::mensagemDe(e));
        return false;
    }
    return true;
}

} // namespace vantiro::reports
