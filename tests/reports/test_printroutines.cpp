// The print routines on a provisioned instance, without the main window: what the connect sequence
// files for the reports (folders once, shipped layouts once and never again after a deletion), the
// report folders' statement with quotes in a name, and the label range taken from the stored
// counter with its checks.
#include "provisionedfixture.h"

#include "reports/printing.h"
#include "reports/shipped.h"

#include <limits>
#include <stdexcept>

using namespace vantiro;
using namespace vantiro::reports::test;

class TestPrintRoutines : public QObject {
    Q_OBJECT

    std::unique_ptr<ProvisionedFixture> f;
    QStringList previewed;

    int storedCounter() { return f->scalar(QStringLiteral("Select UltimaEtiqueta From Vantiro_Parametros_Gerais")).toInt(); }
    void setCounter(qint64 value)
    {
        f->exec(QStringLiteral("Update Vantiro_Parametros_Gerais Set UltimaEtiqueta = %1").arg(value));
    }

private slots:
    void init()
    {
        f = std::make_unique<ProvisionedFixture>();
        f->exec(QStringLiteral("Insert Into Vantiro_Parametros_Gerais (UltimaEtiqueta) Values (0)"));
        previewed.clear();
        reports::setPreviewHandler([this](const reports::Report &r, data::Connection &c, bool) {
            for (const reports::Page &page : r.renderAll(c))
                previewed << page.texts();
        });
    }
    void cleanup()
    {
        reports::setPreviewHandler({});
        f.reset();
    }

    void foldersAndShippedLayoutsFiledOnce()
    {
        data::TGerais gerais(f->connection());
        data::TTableManager tabelas(f->connection());
        reports::prepararPastasRelatorios(gerais, tabelas, f->connection()); // a second connect
        QCOMPARE(data::test::column(f->look(), QStringLiteral("Select folder_name From rb_folder Where parent_id = 0 "
                                                              "Order By folder_name")),
                 (QVariantList{QStringLiteral("App_Vantiro"), QStringLiteral("App_VantiroRel")}));
        QCOMPARE(f->count(QStringLiteral("rb_item")), int(reports::shippedLayouts().size()));
        for (const reports::ShippedLayout &l : reports::shippedLayouts())
            QCOMPARE(f->scalar(QStringLiteral("Select Count(*) From rb_folder, rb_item Where rb_item.folder_id = "
                                              "rb_folder.folder_id and folder_name = @Pasta and item_name = @Nome"),
                               {{QStringLiteral("Pasta"), l.folder}, {QStringLiteral("Nome"), l.name}})
                         .toInt(),
                     1);

        // A shipped layout the technician deleted is not filed again.
        f->exec(QStringLiteral("Delete From rb_item Where item_name = 'Etiqueta'"));
        reports::prepararPastasRelatorios(gerais, tabelas, f->connection());
        QCOMPARE(f->count(QStringLiteral("rb_item")), int(reports::shippedLayouts().size()) - 1);
    }

    void folderNameWithQuotes()
    {
        data::TGerais gerais(f->connection());
        const QString nome = QStringLiteral("Pasta d'Ana'); Drop Table rb_item; --");
        const int pai = folderId(f->look(), QStringLiteral("App_VantiroRel"));
        for (int i = 0; i < 2; ++i)
            reports::Criar_Pasta_RB(gerais, f->connection(), QString::number(pai), nome);
        QCOMPARE(f->scalar(QStringLiteral("Select Count(*) From rb_folder Where folder_name = @Nome And parent_id = @Pai"),
                           {{QStringLiteral("Nome"), nome}, {QStringLiteral("Pai"), pai}})
                     .toInt(),
                 1);
        QVERIFY(f->count(QStringLiteral("rb_item")) > 0);
    }

    void labelRangeFromTheCounter_data()
    {
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<QString>("typed"); // the counter the clerk typed and did not store; empty: none
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<int>("first");     // first number printed; 0: nothing is printed
        QTest::addColumn<qint64>("storedAfter");
        QTest::addColumn<QString>("failure"); // the error's kind, empty when it prints
        QTest::newRow("stored counter") << qint64(100) << QString() << QStringLiteral("3") << 101 << qint64(103) << QString();
        QTest::newRow("typed counter") << qint64(100) << QStringLiteral("7") << QStringLiteral("2") << 8 << qint64(9)
                                       << QString();
        QTest::newRow("quantity not a number") << qint64(100) << QString() << QStringLiteral("dez") << 0 << qint64(100)
                                               << QStringLiteral("invalid");
        QTest::newRow("negative quantity") << qint64(100) << QString() << QStringLiteral("-1") << 0 << qint64(100)
                                           << QStringLiteral("invalid");
        QTest::newRow("typed counter past the largest")
            << qint64(100) << QString::number(std::numeric_limits<int>::max()) << QStringLiteral("1") << 0 << qint64(100)
            << QStringLiteral("overflow");
        QTest::newRow("stored counter past the largest")
            << qint64(std::numeric_limits<int>::max() - 1) << QString() << QStringLiteral("2") << 0
            << qint64(std::numeric_limits<int>::max() - 1) << QStringLiteral("overflow");
    }
    void labelRangeFromTheCounter()
    {
        QFETCH(qint64, stored);
        QFETCH(QString, typed);
        QFETCH(QString, quantity);
        QFETCH(int, first);
        QFETCH(qint64, storedAfter);
        QFETCH(QString, failure);
        setCounter(stored);
        QString kind;
        try {
            const reports::FaixaEtiquetas faixa = reports::imprimirFolhaEtiquetas(f->connection(), typed, quantity);
            QCOMPARE(faixa.ultima + 1, first);
            QCOMPARE(faixa.total, quantity.toInt());
        } catch (const std::invalid_argument &) {
            kind = QStringLiteral("invalid");
        } catch (const std::overflow_error &) {
            kind = QStringLiteral("overflow");
        }
        QCOMPARE(kind, failure);
        QCOMPARE(qint64(storedCounter()), storedAfter);
        QStringList numbers;
        for (int n = first; first > 0 && n < first + quantity.toInt(); ++n)
            numbers << QString::number(n);
        QCOMPARE(previewed, numbers); // the shipped sheet shows the numbers of the range
        QVERIFY(f->takeBoxes().isEmpty());
    }
};

QTEST_MAIN(TestPrintRoutines)
#include "test_printroutines.moc"
