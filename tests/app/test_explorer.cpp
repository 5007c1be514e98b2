// The report explorer opened by Ctrl+R on a provisioned instance: its window, the shipped folders
// and layouts, new folders and renames (names with quotes stored intact), the recycle bin (remove,
// restore, empty) as the main window's report list sees it, and opening a layout to preview.
#include "mainwindowfixture.h"

#include "reports/explorerwindow.h"
#include "reports/printing.h"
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

class TestExplorer : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindowFixture> f;
    QStringList previewed;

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
    int folderId(const QString &name)
    {
        return bound(QStringLiteral("Select Min(folder_id) From rb_folder Where folder_name = @Nome"),
                     QStringLiteral("Nome"), name)
            .toInt();
    }
    int itemId(const QString &name)
    {
        return bound(QStringLiteral("Select Min(item_id) From rb_item Where item_name = @Nome"), QStringLiteral("Nome"),
                     name)
            .toInt();
    }
    static QStringList folderNames(const TExplorerWindow &e)
    {
        QStringList names;
        for (QTreeWidgetItemIterator it(e.TreePastas); *it; ++it)
            names << (*it)->text(0);
        return names;
    }
    static QStringList itemNames(const TExplorerWindow &e)
    {
        QStringList names;
        for (int i = 0; i < e.ListItens->topLevelItemCount(); ++i)
            names << e.ListItens->topLevelItem(i)->text(0);
        return names;
    }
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
        previewed.clear();
        reports::setPreviewHandler(
            [this](const reports::Report &r, data::Connection &, bool) { previewed << r.name(); });
    }
    void cleanup()
    {
        delete TExplorerWindow::aberta();
        reports::setPreviewHandler({});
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

    static void clickAction(QToolBar *bar, QAction *action)
    {
        QWidget *button = bar->widgetForAction(action);
        QVERIFY(button);
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void chooseFolder(TExplorerWindow &e, const QString &name)
    {
        const auto found = e.TreePastas->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        QVERIFY(!found.isEmpty());
        e.TreePastas->scrollToItem(found.first());
        QTest::mouseClick(e.TreePastas->viewport(), Qt::LeftButton, {}, e.TreePastas->visualItemRect(found.first()).center());
        QCOMPARE(e.TreePastas->currentItem(), found.first());
    }
    static void chooseItem(TExplorerWindow &e, const QString &name)
    {
        const auto found = e.ListItens->findItems(name, Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        QTest::mouseClick(e.ListItens->viewport(), Qt::LeftButton, {}, e.ListItens->visualItemRect(found.first()).center());
        QCOMPARE(e.ListItens->currentItem(), found.first());
    }

    // The application's two folders cannot be renamed or deleted: receipts, labels and the report
    // list are looked up by their names.
    void systemFoldersAreKept_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("rename");
        QTest::addColumn<QString>("message");
        QTest::newRow("rename App_Vantiro") << "App_Vantiro" << true
                                            << "plain: A pasta 'App_Vantiro' é usada pelo sistema e não pode ser renomeada.";
        QTest::newRow("delete App_Vantiro") << "App_Vantiro" << false
                                            << "plain: A pasta 'App_Vantiro' é usada pelo sistema e não pode ser excluída.";
        QTest::newRow("rename App_VantiroRel") << "App_VantiroRel" << true
                                               << "plain: A pasta 'App_VantiroRel' é usada pelo sistema e não pode ser renomeada.";
        QTest::newRow("delete App_VantiroRel") << "App_VantiroRel" << false
                                               << "plain: A pasta 'App_VantiroRel' é usada pelo sistema e não pode ser excluída.";
    }
    void systemFoldersAreKept()
    {
        QFETCH(QString, folder);
        QFETCH(bool, rename);
        QFETCH(QString, message);
        TFrmPrincipal &w = startProvisioned();
        TExplorerWindow &e = openExplorer(w);
        const int id = folderId(folder);
        chooseFolder(e, folder);
        ui::DialogService::instance().queueAnswer(QStringLiteral("Outra"));
        ui::DialogService::instance().queueAnswer(QStringLiteral("Yes"));
        clickAction(e.BarraFerramentas, rename ? e.ActRenomearPasta : e.ActExcluirPasta);
        QCOMPARE(f->takeBoxes(), QStringList{message});
        QCOMPARE(folderId(folder), id);
        QCOMPARE(f->count(QStringLiteral("rb_folder")), 2);
    }

    // A repeated folder name is refused in Portuguese before the server is asked.
    void repeatedFolderNameIsRefused()
    {
        TFrmPrincipal &w = startProvisioned();
        TExplorerWindow &e = openExplorer(w);
        chooseFolder(e, QStringLiteral("App_VantiroRel"));
        ui::DialogService::instance().queueAnswer(QStringLiteral("Mensais"));
        clickAction(e.BarraFerramentas, e.ActNovaPasta);
        chooseFolder(e, QStringLiteral("App_VantiroRel"));
        ui::DialogService::instance().queueAnswer(QStringLiteral("Mensais"));
        clickAction(e.BarraFerramentas, e.ActNovaPasta);
        QCOMPARE(f->takeBoxes(), (QStringList{QStringLiteral("input: Nome da pasta:"), QStringLiteral("input: Nome da pasta:"),
                                              QStringLiteral("plain: Já existe uma pasta 'Mensais' neste lugar.")}));
        QCOMPARE(f->count(QStringLiteral("rb_folder")), 3);
        // Renaming another folder to a taken name is refused the same way.
        ui::DialogService::instance().queueAnswer(QStringLiteral("Anuais"));
        clickAction(e.BarraFerramentas, e.ActNovaPasta);
        chooseFolder(e, QStringLiteral("Anuais"));
        ui::DialogService::instance().queueAnswer(QStringLiteral("Mensais"));
        clickAction(e.BarraFerramentas, e.ActRenomearPasta);
        QCOMPARE(f->takeBoxes().last(), QStringLiteral("plain: Já existe uma pasta 'Mensais' neste lugar."));
        QVERIFY(folderId(QStringLiteral("Anuais")) > 0);
    }

    // Restore offers the folders in a list, with the folder the layout's kind belongs to chosen.
    void restoreOffersTheFolders_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("layout");
        QTest::newRow("the receipt") << "App_Vantiro" << "Comprovante de Entrega";
        QTest::newRow("the label sheet") << "App_Vantiro" << "Etiqueta";
        QTest::newRow("a report of the list") << "App_VantiroRel" << "Entregas a Receber na Rota";
    }
    void restoreOffersTheFolders()
    {
        QFETCH(QString, folder);
        QFETCH(QString, layout);
        TFrmPrincipal &w = startProvisioned();
        TExplorerWindow &e = openExplorer(w);
        const int id = itemId(layout);
        chooseFolder(e, folder);
        chooseItem(e, layout);
        ui::DialogService::instance().queueAnswer(QStringLiteral("Yes"));
        clickAction(e.BarraRelatorios, e.ActExcluirItem);
        QCOMPARE(f->scalar(QStringLiteral("Select folder_id From rb_item Where item_id = %1").arg(id)).toInt(),
                 int(TExplorerWindow::kLixeira));
        f->takeBoxes();

        chooseFolder(e, QStringLiteral("Lixeira"));
        chooseItem(e, layout);
        clickAction(e.BarraRelatorios, e.ActRestaurarItem); // cancelled
        const auto &shown = ui::DialogService::instance().shown();
        QVERIFY(!shown.empty());
        const ui::DialogService::Shown box = shown.back();
        QCOMPARE(box.kind, ui::DialogService::Kind::Choice);
        QCOMPARE(box.options, (QStringList{QStringLiteral("App_Vantiro"), QStringLiteral("App_VantiroRel")}));
        QCOMPARE(box.options.value(box.preset), folder);

        chooseItem(e, layout);
        ui::DialogService::instance().queueAnswer(folder);
        clickAction(e.BarraRelatorios, e.ActRestaurarItem);
        QCOMPARE(f->scalar(QStringLiteral("Select folder_id From rb_item Where item_id = %1").arg(id)).toInt(), folderId(folder));
        QVERIFY(f->scalar(QStringLiteral("Select deleted From rb_item Where item_id = %1").arg(id)).isNull());
    }

    void openingAnItemPreviewsIt()
    {
        TFrmPrincipal &w = startProvisioned();
        TExplorerWindow &e = openExplorer(w);
        QVERIFY(e.selecionarPasta(folderId(QStringLiteral("App_VantiroRel"))));
        QVERIFY(e.selecionarItem(QStringLiteral("Entregas a Receber na Rota")));
        e.AbrirItemClick();
        QCOMPARE(previewed, QStringList{QStringLiteral("Entregas a Receber na Rota")});
        QVERIFY(f->takeBoxes().isEmpty());

        // A damaged layout: an error naming it, no preview.
        {
            data::Query q(&f->look());
            q.setSql(QStringLiteral("Update rb_item Set template = @T Where item_name = 'Entregas do Dia'"));
            q.bindValue(QStringLiteral("T"), QByteArray("\x01\x02 damaged"));
            VT_TRY(q.execSql());
        }
        QVERIFY(e.selecionarItem(QStringLiteral("Entregas do Dia")));
        e.AbrirItemClick();
        QCOMPARE(previewed.size(), 1);
        const QStringList boxes = f->takeBoxes();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith(QStringLiteral("error:")), qPrintable(boxes.first()));
        QVERIFY2(boxes.first().contains(QStringLiteral("Entregas do Dia")), qPrintable(boxes.first()));
    }
};

QTEST_MAIN(TestExplorer)
#include "test_explorer.moc"
