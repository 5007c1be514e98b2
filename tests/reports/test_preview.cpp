// The preview window on a real embedded database: the page box, navigation buttons, zoom modes,
// printing and PDF output, the page count with cancel, and a thousand-page report that opens
// laying out only its first pages.
#include "reportfixture.h"

#include "reports/previewwindow.h"
#include "reports/printing.h"
#include "ui/dialogservice.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QToolBar>
#include <QToolButton>

using namespace vantiro;
using namespace vantiro::reports;
using namespace vantiro::reports::test;

namespace {

// 100 mm square pages with 10 mm margins: a 10 mm header and footer leave six 10 mm rows a page,
// so `Quantos` = 6 × pages.
QByteArray numberedLayout()
{
    return "{\"format\":\"vantiro-report\",\"version\":1,\"name\":\"Numeros\",\n"
"      \"page\":{\"width\":100,\"height\":100,\"margins\":{\"left\":10,\"top\":10,\"right\":10,\"bottom\":10}},\n"
"      \"parameters\":[{\"name\":\"Quantos\",\"type\":\"integer\"}],\n"
"      \"dataSets\":[{\"name\":\"n\",\"sequence\":{\"field\":\"Numero\",\"from\":\"1\",\"count\":\"@Quantos\"}}],\n"
"      \"bands\":[\n"
"        {\"type\":\"pageHeader\",\"height\":10,\"elements\":[{\"type\":\"text\",\"x\":0,\"y\":0,\"width\":80,\"height\":10,\"text\":\"Cabecalho\"}]},\n"
"        {\"type\":\"detail\",\"dataSet\":\"n\",\"height\":10,\"elements\":[{\"type\":\"text\",\"x\":0,\"y\":0,\"width\":80,\"height\":10,\"text\":\"Linha [Numero]\"}]},\n"
"        {\"type\":\"pageFooter\",\"height\":10,\"elements\":[{\"type\":\"text\",\"x\":0,\"y\":0,\"width\":80,\"height\":10,\"text\":\"Pagina [Page] de [Pages]\"}]}\n"
"      ]}";
}

Report numbered(int pages)
{
    Report r = Report::load(numberedLayout());
    r.setParameter(QStringLiteral("Quantos"), pages * 6);
    return r;
}

QString footer(const TPreviewWindow &w)
{
    const Page *p = w.shownPage();
    if (!p)
        return QString();
    for (const auto &t : p->texts())
        if (t.startsWith(QStringLiteral("Pagina ")))
            return t;
    return QString();
}

QString pageBox(TPreviewWindow &w) { return w.findChild<QLineEdit *>(QStringLiteral("pageBox"))->text(); }

void click(TPreviewWindow &w, const char *actionName)
{
    auto *action = w.findChild<QAction *>(QLatin1String(actionName));
    QVERIFY2(action, actionName);
    auto *bar = w.findChild<QToolBar *>(QStringLiteral("previewBar"));
    QWidget *button = bar->widgetForAction(action);
    QVERIFY2(button, actionName);
    QTest::mouseClick(button, Qt::LeftButton);
}

QByteArray head(const QString &path, int n)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(n);
}

} // namespace

class TestPreview : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ReportDatabase> db_;
    QTemporaryDir out_;

private slots:
    void init()
    {
        db_ = std::make_unique<ReportDatabase>();
        ui::DialogService::instance().setScripted(true);
        ui::DialogService::instance().clearShown();
    }
    void cleanup()
    {
        TPreviewWindow::setPrinterChooser({});
        setPreviewHandler({});
        ui::DialogService::instance().setScripted(false);
        db_.reset();
    }

    void windowShowsThePagesAndNavigatesWithTheButtons()
    {
        TPreviewWindow w(numbered(3), db_->connection);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("Numeros"));
        QCOMPARE(footer(w), QStringLiteral("Pagina 1 de 3"));
        QVERIFY(w.countPages());
        QCOMPARE(w.pageCount(), std::optional<int>(3));
        QCOMPARE(pageBox(w), QStringLiteral("1 de 3"));

        click(w, "nextAction");
        QCOMPARE(w.currentPage(), 1);
        QCOMPARE(pageBox(w), QStringLiteral("2 de 3"));
        QCOMPARE(footer(w), QStringLiteral("Pagina 2 de 3"));
        QVERIFY(w.shownPage()->texts().contains(QStringLiteral("Linha 7")));

        click(w, "lastAction");
        QCOMPARE(pageBox(w), QStringLiteral("3 de 3"));
        QCOMPARE(footer(w), QStringLiteral("Pagina 3 de 3"));
        QVERIFY(w.shownPage()->texts().contains(QStringLiteral("Linha 18")));
        // no page past the last one
        w.nextPage();
        QCOMPARE(w.currentPage(), 2);
        QVERIFY(!w.findChild<QAction *>(QStringLiteral("nextAction"))->isEnabled());

        click(w, "priorAction");
        QCOMPARE(footer(w), QStringLiteral("Pagina 2 de 3"));
        click(w, "firstAction");
        QCOMPARE(pageBox(w), QStringLiteral("1 de 3"));
        QCOMPARE(footer(w), QStringLiteral("Pagina 1 de 3"));
        QVERIFY(!w.findChild<QAction *>(QStringLiteral("priorAction"))->isEnabled());

        // the page box takes a number and Enter; out of range goes to the last page
        auto *box = w.findChild<QLineEdit *>(QStringLiteral("pageBox"));
        box->setText(QStringLiteral("3"));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(footer(w), QStringLiteral("Pagina 3 de 3"));
        box->setText(QStringLiteral("99"));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(pageBox(w), QStringLiteral("3 de 3"));
    }

    void zoomModesChangeTheScale()
    {
        TPreviewWindow w(numbered(2), db_->connection);
        w.resize(1000, 600); // wider than high: the whole page is smaller than the page width
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.zoomMode(), TPreviewWindow::ZoomMode::PageWidth);
        const double width = w.scale();
        QVERIFY(width > 0);
        // the page (and its border) fits the width of the scroll area's viewport
        auto *view = w.findChild<QWidget *>(QStringLiteral("pageView"));
        QVERIFY(view->width() <= view->parentWidget()->width());

        click(w, "wholePageAction");
        QCOMPARE(w.zoomMode(), TPreviewWindow::ZoomMode::WholePage);
        const double whole = w.scale();
        QVERIFY2(whole < width, qPrintable(QStringLiteral("%1 vs %2").arg(whole).arg(width)));
        QVERIFY(view->height() <= view->parentWidget()->height());

        click(w, "actualSizeAction");
        QCOMPARE(w.zoomMode(), TPreviewWindow::ZoomMode::Fixed);
        QCOMPARE(w.scale(), w.logicalDpiX() / 25.4);

        const double before = w.scale();
        click(w, "zoomInAction");
        QVERIFY(w.scale() > before);
        click(w, "zoomOutAction");
        click(w, "zoomOutAction");
        QVERIFY(w.scale() < before);
        QCOMPARE(view->width(), int(100 * w.scale()) + 24);

        click(w, "pageWidthAction");
        QCOMPARE(w.zoomMode(), TPreviewWindow::ZoomMode::PageWidth);
        QCOMPARE(w.scale(), width);
    }

    void savePdfWritesTheFileChosen()
    {
        TPreviewWindow w(numbered(2), db_->connection);
        w.show();
        auto &dialogs = ui::DialogService::instance();

        // cancelled: nothing written
        click(w, "pdfAction");
        QCOMPARE(dialogs.shown().size(), size_t(1));
        QCOMPARE(dialogs.shown()[0].kind, ui::DialogService::Kind::SaveFile);
        QCOMPARE(dialogs.shown()[0].caption, QStringLiteral("Salvar PDF"));
        QVERIFY(dialogs.shown()[0].text.endsWith(QStringLiteral("Numeros.pdf")));

        const QString path = out_.filePath(QStringLiteral("numeros")); // the extension is added
        dialogs.queueAnswer(path);
        click(w, "pdfAction");
        QCOMPARE(head(path + QStringLiteral(".pdf"), 4), QByteArray("%PDF"));
        QVERIFY(!QFile::exists(path));
    }

    void savePngWritesOneImagePerPage()
    {
        TPreviewWindow w(numbered(2), db_->connection);
        w.show();
        auto &dialogs = ui::DialogService::instance();
        const QString path = out_.filePath(QStringLiteral("numeros.png"));
        dialogs.queueAnswer(path);
        click(w, "pngAction");
        QVERIFY(!dialogs.shown().empty());
        QCOMPARE(dialogs.shown().back().caption, QStringLiteral("Salvar PNG"));
        QVERIFY(dialogs.shown().back().text.endsWith(QStringLiteral("Numeros.png")));
        const int pages = int(numbered(2).renderAll(db_->connection).size());
        QVERIFY(pages >= 1);
        for (int i = 1; i <= pages; ++i) {
            QImage image;
            QVERIFY(image.load(out_.filePath(QStringLiteral("numeros-%1.png").arg(i)), "PNG"));
            QVERIFY(image.width() > 100 && image.height() > 100);
        }
        QVERIFY(!QFile::exists(out_.filePath(QStringLiteral("numeros-%1.png").arg(pages + 1))));
        QVERIFY(!QFile::exists(path));
    }

    void printGoesThroughThePrinterChosen()
    {
        const QString path = out_.filePath(QStringLiteral("impresso.pdf"));
        int asked = 0;
        TPreviewWindow::setPrinterChooser([&](QPrinter &printer, QWidget *) {
            ++asked;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            return true;
        });
        TPreviewWindow w(numbered(3), db_->connection);
        w.show();
        click(w, "printAction");
        QCOMPARE(asked, 1);
        QCOMPARE(head(path, 4), QByteArray("%PDF"));

        // cancelled at the printer choice: nothing printed
        QFile::remove(path);
        TPreviewWindow::setPrinterChooser([&](QPrinter &, QWidget *) {
            ++asked;
            return false;
        });
        QVERIFY(!w.print());
        QCOMPARE(asked, 2);
        QVERIFY(!QFile::exists(path));
    }

    void defaultPreviewOpensTheWindowAndAsksForThePrinterWhenTold()
    {
        int asked = 0;
        TPreviewWindow::setPrinterChooser([&](QPrinter &, QWidget *) {
            ++asked;
            return false;
        });
        setPreviewHandler({});
        showPreview(numbered(2), db_->connection, true);
        QPointer<TPreviewWindow> window;
        for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *p = dynamic_cast<TPreviewWindow *>(w); p && p->isVisible())
                    window = p;
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Numeros"));
        QVERIFY(window->windowState() & Qt::WindowMaximized);
        // from the event loop: the printer first, then the count
        QTRY_COMPARE(asked, 1);
        QTRY_COMPARE(window->pageCount(), std::optional<int>(2));
        QCOMPARE(pageBox(*window), QStringLiteral("1 de 2"));
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window);
    }

    void thousandPagesOpenWithTheFirstPagesOnly()
    {
        TPreviewWindow w(numbered(1000), db_->connection);
        // opened: the first page and the one after it, the count still unknown
        QVERIFY2(w.pagesRendered() <= 2, qPrintable(QString::number(w.pagesRendered())));
        QCOMPARE(w.pageCount(), std::nullopt);
        QCOMPARE(footer(w), QStringLiteral("Pagina 1 de 1000"));
        w.show();
        QCOMPARE(pageBox(w), QStringLiteral("1 de ?"));
        click(w, "nextAction");
        QCOMPARE(footer(w), QStringLiteral("Pagina 2 de 1000"));
        QVERIFY(w.pagesRendered() < 10);

        // the count goes through every page but keeps only those next to the one shown
        QVERIFY(w.countPages());
        QCOMPARE(w.pageCount(), std::optional<int>(1000));
        QCOMPARE(pageBox(w), QStringLiteral("2 de 1000"));
        QVERIFY(w.pagesKept() <= 3);

        auto *box = w.findChild<QLineEdit *>(QStringLiteral("pageBox"));
        box->setText(QStringLiteral("500"));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(footer(w), QStringLiteral("Pagina 500 de 1000"));
        QVERIFY(w.shownPage()->texts().contains(QStringLiteral("Linha 3000")));
        QVERIFY(w.pagesKept() <= 3);
        click(w, "lastAction");
        QCOMPARE(footer(w), QStringLiteral("Pagina 1000 de 1000"));
        QVERIFY(w.pagesKept() <= 3);
    }

    void cancellingTheCountLeavesItUnknown()
    {
        TPreviewWindow w(numbered(200), db_->connection);
        w.show();
        int seen = 0;
        w.setRenderObserver([&](int page) {
            seen = std::max(seen, page + 1);
            if (page == 20)
                w.cancelCount();
        });
        QVERIFY(!w.countPages());
        QCOMPARE(seen, 21); // stopped right there, not at the end
        QCOMPARE(w.pageCount(), std::nullopt);
        QCOMPARE(pageBox(w), QStringLiteral("1 de ?"));
        // still usable, and counted again on request
        w.setRenderObserver({});
        click(w, "nextAction");
        QCOMPARE(footer(w), QStringLiteral("Pagina 2 de 200"));
        click(w, "lastAction");
        QCOMPARE(w.pageCount(), std::optional<int>(200));
        QCOMPARE(footer(w), QStringLiteral("Pagina 200 de 200"));
    }
};

QTEST_MAIN(TestPreview)
#include "test_preview.moc"
