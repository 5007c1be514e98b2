// The report explorer on a provisioned instance: the application's two folders kept, repeated folder
// names refused, restoring from the recycle bin into a folder chosen from a list, and opening a
// layout to preview (a damaged one named in an error).
#include "provisionedfixture.h"

#include "reports/explorerwindow.h"
#include "reports/printing.h"

#include <QAction>
#include <QToolBar>
#include <QTreeWidget>

using namespace vantiro;
using namespace vantiro::reports::test;
using reports::TExplorerWindow;

class TestExplorer : public QObject {
    Q_OBJECT

    std::unique_ptr<ProvisionedFixture> f;
    QStringList previewed;

private slots:
    void init()
    {
        f = std::make_unique<ProvisionedFixture>();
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
        TExplorerWindow &e = f->openExplorer();
        const int id = folderId(f->look(), folder);
        chooseFolder(e, folder);
        ui::DialogService::instance().queueAnswer(QStringLiteral("Outra"));
        ui::DialogService::instance().queueAnswer(QStringLiteral("Yes"));
        clickAction(e.BarraFerramentas, rename ? e.ActRenomearPasta : e.ActExcluirPasta);
        QCOMPARE(f->takeBoxes(), QStringList{message});
        QCOMPARE(folderId(f->look(), folder), id);
        QCOMPARE(f->count(QStringLiteral("rb_folder")), 2);
    }

    // A repeated folder name is refused in Portuguese before the server is asked.
    void repeatedFolderNameIsRefused()
    {
        TExplorerWindow &e = f->openExplorer();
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
        QVERIFY(folderId(f->look(), QStringLiteral("Anuais")) > 0);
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
        TExplorerWindow &e = f->openExplorer();
        const int id = itemId(f->look(), layout);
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
        QCOMPARE(f->scalar(QStringLiteral("Select folder_id From rb_item Where item_id = %1").arg(id)).toInt(), folderId(f->look(), folder));
        QVERIFY(f->scalar(QStringLiteral("Select deleted From rb_item Where item_id = %1").arg(id)).isNull());
    }

    void openingAnItemPreviewsIt()
    {
        TExplorerWindow &e = f->openExplorer();
        QVERIFY(e.selecionarPasta(folderId(f->look(), QStringLiteral("App_VantiroRel"))));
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
