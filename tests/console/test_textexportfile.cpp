// The text export written straight to its file holds the bytes of the lines made one by one, and a
// walk that ends early leaves the file as it was.
#include "console/resultwalker.h"
#include "console/textexport.h"
#include "resultfixture.h"

#include <QTest>

using namespace vantiro;
using namespace vantiro::console;
using vantiro::console::test::ResultFixture;

class TestTextExportFile : public QObject {
    Q_OBJECT

private slots:
    // The file written as the rows are walked has the bytes of the lines made one by one and
    // saved with gravarLinhas, for fixed widths and delimiters, over more rows than one block.
    void streamedFileEqualsTheLines_data()
    {
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("delimiter");
        QTest::newRow("delimited ;") << false << 0 << QStringLiteral(";");
        QTest::newRow("two-character delimiter") << false << 0 << QStringLiteral("|#");
        QTest::newRow("fixed width 12, longer texts whole") << true << 12 << QString();
        QTest::newRow("fixed width 0") << true << 0 << QString();
    }

    void streamedFileEqualsTheLines()
    {
        QFETCH(bool, fixed);
        QFETCH(int, width);
        QFETCH(QString, delimiter);
        ResultFixture f;
        f.exec(QStringLiteral("CREATE TABLE D (d int); INSERT INTO D VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9);"
                              "CREATE TABLE Item (Id int, Nome varchar(40), Valor money, Quando datetime, Ativo bit);"
                              "INSERT INTO Item SELECT a.d + 10 * b.d + 100 * c.d + 1000 * e.d, "
                              "CASE WHEN a.d = 3 THEN NULL ELSE 'Cliente ação ' + CAST(b.d * 37 AS varchar(9)) END, "
                              "(a.d - 5) * 12.25, DATEADD(minute, 7 * c.d * a.d, '2026-01-01'), a.d % 2 "
                              "FROM D a, D b, D c, D e"));
        data::ResultModel &model = f.open(QStringLiteral("SELECT Id, Nome, Valor, Quando, Ativo FROM Item ORDER BY Id"));
        TTextExport::Opcoes o;
        o.larguraFixa = fixed;
        o.largura = width;
        o.delimitador = delimiter;
        const QList<int> columns{4, 0, 1, 3, 2};

        QStringList lines;
        {
            TResultWalker walker(model, nullptr, QStringLiteral("t"));
            QCOMPARE(TTextExport::gerar(walker, o, columns, lines), TResultWalker::Outcome::Done);
        }
        QCOMPARE(lines.size(), 10000);
        const QString byLines = f.folder() + QStringLiteral("lines.txt");
        gravarLinhas(byLines, lines);
        const QString streamed = f.folder() + QStringLiteral("streamed.txt");
        {
            TResultWalker walker(model, nullptr, QStringLiteral("t"));
            QCOMPARE(TTextExport::gravar(walker, o, columns, streamed), TResultWalker::Outcome::Done);
        }
        QCOMPARE(ResultFixture::bytes(streamed), ResultFixture::bytes(byLines));
    }

    // A walk that ends early leaves the file as it was.
    void cancelledWalkKeepsTheOldFile()
    {
        ResultFixture f;
        f.exec(QStringLiteral("CREATE TABLE D (d int); INSERT INTO D VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9);"
                              "CREATE TABLE N (n int); INSERT INTO N SELECT a.d + 10 * b.d + 100 * c.d + 1000 * e.d FROM D a, D b, D c, D e"));
        data::ResultModel &model = f.open(QStringLiteral("SELECT n FROM N"));
        const QString path = f.folder() + QStringLiteral("Arquivo1.txt");
        gravarLinhas(path, {QStringLiteral("old")});
        TResultWalker walker(model, nullptr, QStringLiteral("t"));
        QCOMPARE(walker.fetchAll(), TResultWalker::Outcome::Done);
        walker.setChunkHook([&] { walker.cancel(); });
        QCOMPARE(TTextExport::gravar(walker, TTextExport::Opcoes(), {}, path), TResultWalker::Outcome::Cancelled);
        QCOMPARE(ResultFixture::bytes(path), QByteArray("old\r\n"));
    }
};

QTEST_MAIN(TestTextExportFile)
#include "test_textexportfile.moc"
