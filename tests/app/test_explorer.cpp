// The report explorer opened by Ctrl+R on a provisioned instance: its window, the shipped folders
// and layouts, new folders and renames (names with quotes stored intact) and the recycle bin
// (remove, restore, empty) as the main window's report list sees them. The explorer's own rules
// are tested in tests/reports/test_explorer.cpp.
#include "mainwindowfixture.h"
#include "reports/provisionedfixture.h" // tests/reports

#include "reports/explorerwindow.h"
#include "ui/panelbutton.h"

#include <QAction>
#include <QListWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace vantiro;
using namespace vantiro::app;
using app::test::MainWindowFixture;
using reports::TExplorerWindow;
using reports::test::folderNames;
using reports::test::itemNames;

class TestExplorer : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindowFixture> f;

    TExplorerWindow &openExplorer(TFrmPrincipal &w)
    {
        [&] { QVERIFY(w.FormKeyDown(Qt::Key_R, Qt::ControlModifier)); }();
        TExplorerWindow *e = TExplorerWindow::aberta();
        if (!e)
            qFatal("explorer not open");
        return *e;
    }
    TFrmPrincipal &startProvisioned()
    {
        f->writeConfig();
        TFrmPrincipal &w = f->start();
        f->takeBoxes();
        return w;
    }
    QVariant bound(const QString &sql, const QString &name, const QVariant &value)
    {
        data::Query q(&f->look());
        q.setSql(sql);
        q.bindValue(name, value);
        q.open();
        return q.isEof() ? QVariant() : q.value(0);
    }
    int folderId(const QString &name) { return reports::test::folderId(f->look(), name); }
    int itemId(const QString &name) { return reports::test::itemId(f->look(), name); }
    // What the main window's report list shows after "Image5" refills it.
    static QStringList reportList(TFrmPrincipal &w)
    {
        QTest::mouseClick(w.Image5, Qt::LeftButton);
        QStringList names;
        for (int i = 0; i < w.LBoxListaRelatorios->count(); ++i)
            names << w.LBoxListaRelatorios->item(i)->text();
        return names;
    }

private slots:
    void init()
    {
        f = std::make_unique<MainWindowFixture>();
    }
    void cleanup()
    {
        delete TExplorerWindow::aberta();
        f.reset();
    }

    void ctrlROpensTheExplorerOnTheShippedLayouts()
    {
        TFrmPrincipal &w = startProvisioned();
        QVERIFY(!TExplorerWindow::aberta());
        TExplorerWindow &e = openExplorer(w);
        QVERIFY(f->takeBoxes().isEmpty());
        QVERIFY(e.isVisible());
        QCOMPARE(e.windowTitle(), QStringLiteral("Quenor - Editor de Relatórios"));
        QCOMPARE(e.size(), QSize(600, 400));

        const QStringList folders = folderNames(e);
        QVERIFY2(folders.contains(QStringLiteral("App_Vantiro")), qPrintable(folders.join(',')));
        QVERIFY(folders.contains(QStringLiteral("App_VantiroRel")));
        QCOMPARE(folders.last(), QStringLiteral("Lixeira"));

        QVERIFY(e.selecionarPasta(folderId(QStringLiteral("App_Vantiro"))));
        QCOMPARE(itemNames(e), QStringList({QStringLiteral("Comprovante de Entrega"), QStringLiteral("Etiqueta")}));
        QVERIFY(e.selecionarPasta(folderId(QStringLiteral("App_VantiroRel"))));
        QCOMPARE(itemNames(e),
                 QStringList({QStringLiteral("Entregas a Receber na Rota"), QStringLiteral("Entregas do Dia"),
                              QStringLiteral("Fechamento do Dia")}));
        QVERIFY(e.selecionarPasta(TExplorerWindow::kLixeira));
        QVERIFY(itemNames(e).isEmpty());

        // A second Ctrl+R brings the same window back.
        QCOMPARE(&openExplorer(w), &e);
    }

    void newFolderAndRenamesKeepQuotes()
    {
        TFrmPrincipal &w = startProvisioned();
        TExplorerWindow &e = openExplorer(w);
        const int rel = folderId(QStringLiteral("App_VantiroRel"));
        QVERIFY(e.selecionarPasta(rel));

        // Cancelled input: nothing is inserted.
        const int folders = f->count(QStringLiteral("rb_folder"));
        e.NovaPastaClick();
        QCOMPARE(f->count(QStringLiteral("rb_folder")), folders);

        const QString nova = QStringLiteral("Pasta d'Ana'); Drop Table rb_item; --");
        ui::DialogService::instance().queueAnswer(nova);
        e.NovaPastaClick();
        QCOMPARE(f->count(QStringLiteral("rb_folder")), folders + 1);
        const int novaId = folderId(nova);
        QVERIFY(novaId > 0);
        QCOMPARE(bound(QStringLiteral("Select parent_id From rb_folder Where folder_id = @Id"), QStringLiteral("Id"),
                       novaId)
                     .toInt(),
                 rel);
        QVERIFY(f->count(QStringLiteral("rb_item")) > 0);
        QVERIFY(folderNames(e).contains(nova));
        QCOMPARE(e.TreePastas->findItems(nova, Qt::MatchExactly | Qt::MatchRecursive).value(0)->parent()->text(0),
                 QStringLiteral("App_VantiroRel"));

        // Rename the new folder.
        QVERIFY(e.selecionarPasta(novaId));
        const QString renomeada = QStringLiteral("O'Brien \"x\"");
        ui::DialogService::instance().queueAnswer(renomeada);
        e.RenomearPastaClick();
        QCOMPARE(bound(QStringLiteral("Select folder_name From rb_folder Where folder_id = @Id"), QStringLiteral("Id"),
                       novaId)
                     .toString(),
                 renomeada);
        QVERIFY(folderNames(e).contains(renomeada));
        QVERIFY(!folderNames(e).contains(nova));

        // Rename a layout: the main window's report list shows the new name.
        QVERIFY(e.selecionarPasta(rel));
        const int dia = itemId(QStringLiteral("Entregas do Dia"));
        QVERIFY(e.selecionarItem(QStringLiteral("Entregas do Dia")));
        const QString relNome = QStringLiteral("Entregas d'hoje");
        ui::DialogService::instance().queueAnswer(relNome);
        e.RenomearItemClick();
        QCOMPARE(bound(QStringLiteral("Select item_name From rb_item Where item_id = @Id"), QStringLiteral("Id"), dia)
                     .toString(),
                 relNome);
        QVERIFY(itemNames(e).contains(relNome));
        const QStringList lista = reportList(w);
        QVERIFY2(lista.contains(relNome), qPrintable(lista.join(',')));
        QVERIFY(!lista.contains(QStringLiteral("Entregas do Dia")));
        QVERIFY(f->takeBoxes().filter(QStringLiteral("error")).isEmpty());
    }

    void recycleBinRemovesRestoresAndEmpties()
    {
        TFrmPrincipal &w = startProvisioned();
        TExplorerWindow &e = openExplorer(w);
        const int rel = folderId(QStringLiteral("App_VantiroRel"));
        const QString nome = QStringLiteral("Entregas do Dia");
        const int dia = itemId(nome);
        QVERIFY(dia > 0);
        const auto pasta = [&] {
            return f->scalar(QStringLiteral("Select folder_id From rb_item Where item_id = %1").arg(dia));
        };
        const auto apagado = [&] {
            return f->scalar(QStringLiteral("Select deleted From rb_item Where item_id = %1").arg(dia));
        };
        QVERIFY(reportList(w).contains(nome));

        // Answered No: stays.
        QVERIFY(e.selecionarPasta(rel));
        QVERIFY(e.selecionarItem(nome));
        ui::DialogService::instance().queueAnswer(QStringLiteral("No"));
        e.ExcluirItemClick();
        QCOMPARE(pasta().toInt(), rel);
        QVERIFY(apagado().isNull());

        // Answered Yes: into the bin.
        QVERIFY(e.selecionarItem(nome));
        ui::DialogService::instance().queueAnswer(QStringLiteral("Yes"));
        e.ExcluirItemClick();
        QCOMPARE(pasta().toInt(), TExplorerWindow::kLixeira);
        QVERIFY(!apagado().isNull());
        QVERIFY(!itemNames(e).contains(nome));
        QVERIFY(!reportList(w).contains(nome));
        QVERIFY(reportList(w).contains(QStringLiteral("Entregas a Receber na Rota")));
        QVERIFY(e.selecionarPasta(TExplorerWindow::kLixeira));
        QCOMPARE(itemNames(e), QStringList{nome});

        // Restore offers the existing folders; cancelled, the layout stays in the bin.
        f->takeBoxes();
        QVERIFY(e.selecionarItem(nome));
        e.RestaurarItemClick();
        QCOMPARE(pasta().toInt(), TExplorerWindow::kLixeira);
        QCOMPARE(f->takeBoxes(), QStringList{QStringLiteral("choice: Restaurar para a pasta:")});

        // Restore to App_VantiroRel: listed again.
        QVERIFY(e.selecionarItem(nome));
        ui::DialogService::instance().queueAnswer(QStringLiteral("App_VantiroRel"));
        e.RestaurarItemClick();
        QCOMPARE(pasta().toInt(), rel);
        QVERIFY(apagado().isNull());
        QVERIFY(itemNames(e).isEmpty());
        QVERIFY(reportList(w).contains(nome));

        // Into the bin again, then empty it: No keeps the row, Yes deletes only the bin's rows.
        QVERIFY(e.selecionarPasta(rel));
        QVERIFY(e.selecionarItem(nome));
        ui::DialogService::instance().queueAnswer(QStringLiteral("Yes"));
        e.ExcluirItemClick();
        const int total = f->count(QStringLiteral("rb_item"));
        QVERIFY(e.selecionarPasta(TExplorerWindow::kLixeira));
        ui::DialogService::instance().queueAnswer(QStringLiteral("No"));
        e.EsvaziarLixeiraClick();
        QCOMPARE(f->count(QStringLiteral("rb_item")), total);
        ui::DialogService::instance().queueAnswer(QStringLiteral("Yes"));
        e.EsvaziarLixeiraClick();
        QCOMPARE(f->count(QStringLiteral("rb_item")), total - 1);
        QVERIFY(pasta().isNull());
        QVERIFY(itemNames(e).isEmpty());
        QVERIFY(!reportList(w).contains(nome));
        QVERIFY(reportList(w).contains(QStringLiteral("Entregas a Receber na Rota")));
    }
};

QTEST_MAIN(TestExplorer)
#include "test_explorer.moc"
