// Text export of a result: fixed-width and delimited lines, the delimiter question, the width
// box, the file on disk (UTF-8, CR LF), the system-open request and the message; large results
// walked in chunks, cancelled, or closed under the export.
#include "console/resultexports.h"
#include "console/resultwalker.h"
#include "console/textexport.h"
#include "resultfixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

using namespace vantiro;
using namespace vantiro::console;
using vantiro::console::test::ResultFixture;
using Kind = ui::DialogService::Kind;

class TestTextExport : public QObject {
    Q_OBJECT

    std::unique_ptr<ResultFixture> f_;
    QCheckBox fixa_;
    QLineEdit largura_;

    AbaExportacao aba(const QString &arquivo = QStringLiteral("Arquivo1.txt"))
    {
        AbaExportacao a;
        a.model = f_->model.get();
        a.larguraFixa = &fixa_;
        a.largura = &largura_;
        a.arquivoTexto = arquivo;
        return a;
    }

    void createItems()
    {
        f_->exec(QStringLiteral(
            "CREATE TABLE Item (Id int, Nome varchar(20), Preco money, Quando datetime, Ativo bit);"
            "INSERT INTO Item VALUES (1, 'ação', 2.5, '2026-03-01T10:30:05', 1);"
            "INSERT INTO Item VALUES (2, NULL, NULL, NULL, 0);"
            "INSERT INTO Item VALUES (3, 'x', 1234.75, '2026-12-14', NULL)"));
    }

private slots:
    void init()
    {
        f_ = std::make_unique<ResultFixture>();
        fixa_.setChecked(false);
        largura_.clear();
    }
    void cleanup() { f_.reset(); }

    void lines_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QString>("line");
        QTest::newRow("width 10 pads a 3-character text with 7 spaces")
            << QStringList{"abc", "d"} << true << 10 << QString() << QStringLiteral("abc       d         ");
        QTest::newRow("a longer text stays whole and shifts the line")
            << QStringList{"abcdefghijkl", "d"} << true << 10 << QString() << QStringLiteral("abcdefghijkld         ");
        QTest::newRow("width 0 runs the values together")
            << QStringList{"1", "", "x"} << true << 0 << QString() << QStringLiteral("1x");
        QTest::newRow("delimiter | with a NULL in the middle")
            << QStringList{"1", "", "x"} << false << 0 << QStringLiteral("|") << QStringLiteral("1||x");
        QTest::newRow("two-character delimiter leaves none after the last value")
            << QStringList{"1", "", "x"} << false << 0 << QStringLiteral("#@") << QStringLiteral("1#@#@x");
        QTest::newRow("accented text counts characters")
            << QStringList{"ção"} << true << 5 << QString() << QStringLiteral("ção  ");
    }

    void lines()
    {
        QFETCH(QStringList, texts);
        QFETCH(bool, fixed);
        QFETCH(int, width);
        QFETCH(QString, delimiter);
        QFETCH(QString, line);
        TTextExport::Opcoes o;
        o.larguraFixa = fixed;
        o.largura = width;
        o.delimitador = delimiter;
        QCOMPARE(TTextExport::linha(texts, o), line);
    }

    // Delimited export: the question, the file's bytes, the opened path and the message.
    void delimitedFile()
    {
        createItems();
        f_->open(QStringLiteral("SELECT Id, Nome, Preco, Quando, Ativo FROM Item ORDER BY Id"));
        ui::DialogService::instance().queueAnswer(QStringLiteral("|"));
        QVERIFY(ExportarDBGrid(aba(), f_->folder()));

        const QString path = f_->folder() + QStringLiteral("Arquivo1.txt");
        QCOMPARE(f_->bytes(path), QStringLiteral("1|ação|2,5|01/03/2026 10:30:05|True\r\n"
                                                 "2||||False\r\n"
                                                 "3|x|1234,75|14/12/2026|\r\n").toUtf8());
        QCOMPARE(f_->opened, QStringList{path});
        const auto shown = f_->shown();
        QCOMPARE(shown.size(), size_t(2));
        QCOMPARE(shown[0].kind, Kind::TextInput);
        QCOMPARE(shown[0].caption, QStringLiteral("Atenção!"));
        QVERIFY(shown[0].text.contains(QStringLiteral("Digite um delimitador")));
        QCOMPARE(shown[1].text, QStringLiteral("Arquivos Gerado em => ") + QDir::toNativeSeparators(path));
    }

    // Cancelling the question gives ";"; the file of the other tab of the pair is replaced.
    void cancelledQuestionUsesSemicolon()
    {
        createItems();
        f_->open(QStringLiteral("SELECT Id, Nome FROM Item WHERE Id <> 2 ORDER BY Id"));
        const QString path = f_->folder() + QStringLiteral("Arquivo2.txt");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older, longer export of the other tab\r\n\r\n\r\n");
        old.close();
        QVERIFY(ExportarDBGrid(aba(QStringLiteral("Arquivo2.txt")), f_->folder()));
        QCOMPARE(f_->bytes(path), QByteArray("1;ação\r\n3;x\r\n"));
    }

    // Fixed width with an empty box: "0" goes into the box and the values run together.
    void fixedWidthFile()
    {
        createItems();
        f_->open(QStringLiteral("SELECT Id, Nome FROM Item ORDER BY Id DESC"));
        fixa_.setChecked(true);
        QVERIFY(ExportarDBGrid(aba(), f_->folder()));
        QCOMPARE(largura_.text(), QStringLiteral("0"));
        QCOMPARE(f_->bytes(f_->folder() + QStringLiteral("Arquivo1.txt")), QByteArray("3x\r\n2\r\n1ação\r\n"));
        QCOMPARE(f_->shown().front().kind, Kind::Plain); // no question asked

        largura_.setText(QStringLiteral("4"));
        QVERIFY(ExportarDBGrid(aba(), f_->folder()));
        QCOMPARE(f_->bytes(f_->folder() + QStringLiteral("Arquivo1.txt")),
                 QStringLiteral("3   x   \r\n2       \r\n1   ação\r\n").toUtf8());
    }

    // The sort shown in the grid is the order of the file.
    void sortedOrder()
    {
        createItems();
        data::ResultModel &m = f_->open(QStringLiteral("SELECT Id FROM Item"));
        m.sort(0, Qt::DescendingOrder);
        ui::DialogService::instance().queueAnswer(QStringLiteral(","));
        QVERIFY(ExportarDBGrid(aba(), f_->folder()));
        QCOMPARE(f_->bytes(f_->folder() + QStringLiteral("Arquivo1.txt")), QByteArray("3\r\n2\r\n1\r\n"));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("width");
        QTest::addColumn<bool>("missingFolder");
        QTest::addColumn<QString>("message");
        QTest::newRow("no rows: nothing asked, nothing written")
            << QStringLiteral("SELECT Id FROM Item WHERE Id > 10") << QString() << false << QString();
        QTest::newRow("width not a whole number")
            << QStringLiteral("SELECT Id FROM Item") << QStringLiteral("1a") << false
            << QStringLiteral("'1a' não é um valor inteiro válido.");
        QTest::newRow("export folder missing")
            << QStringLiteral("SELECT Id FROM Item") << QStringLiteral("3") << true << QStringLiteral("*");
    }

    void refusals()
    {
        QFETCH(QString, sql);
        QFETCH(QString, width);
        QFETCH(bool, missingFolder);
        QFETCH(QString, message);
        createItems();
        f_->open(sql);
        fixa_.setChecked(!width.isEmpty());
        largura_.setText(width);
        const QString folder = missingFolder ? f_->folder() + QStringLiteral("nao-existe/") : f_->folder();
        QVERIFY(!ExportarDBGrid(aba(), folder));
        QVERIFY(!QFile::exists(folder + QStringLiteral("Arquivo1.txt")));
        QVERIFY(f_->opened.isEmpty());
        const auto shown = f_->shown();
        if (message.isEmpty()) {
            QVERIFY(shown.empty());
        } else {
            QCOMPARE(shown.size(), size_t(1));
            QCOMPARE(shown[0].kind, Kind::Error);
            if (message != QLatin1String("*"))
                QCOMPARE(shown[0].text, message);
            else
                QVERIFY(!shown[0].text.isEmpty());
        }
    }

    // A large result is read in blocks, with the event queue looked at between them; an export
    // of the same result asked for meanwhile is refused.
    void largeResultInChunks()
    {
        f_->exec(QStringLiteral("CREATE TABLE Digito (d int); INSERT INTO Digito VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)"));
        data::ResultModel &m = f_->open(QStringLiteral(
            "SELECT a.d + 10 * b.d + 100 * c.d + 1000 * e.d AS N FROM Digito a CROSS JOIN Digito b "
            "CROSS JOIN Digito c CROSS JOIN Digito e"));
        QVERIFY(m.canFetchMore());
        TResultWalker walker(m, nullptr, QStringLiteral("teste"));
        int chunks = 0;
        bool secondRefused = false;
        walker.setChunkHook([&] {
            if (chunks++ == 0)
                secondRefused = !ExportarDBGrid(aba(), f_->folder()) && f_->shown().empty();
        });
        TTextExport::Opcoes o;
        QStringList lines;
        QCOMPARE(TTextExport::gerar(walker, o, {}, lines), TResultWalker::Outcome::Done);
        QCOMPARE(lines.size(), 10000);
        QCOMPARE(lines.at(9999), QStringLiteral("9999"));
        QVERIFY(chunks >= 10000 / TResultWalker::ChunkRows);
        QVERIFY(secondRefused);
        QVERIFY(!QFile::exists(f_->folder() + QStringLiteral("Arquivo1.txt")));
    }

    // Cancelled, or the result replaced by a new run while its rows are still being read: the
    // walk stops and never reads the new result.
    void cancelOrReplace_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("cancel") << false;
        QTest::newRow("new run of the tab") << true;
    }

    void cancelOrReplace()
    {
        QFETCH(bool, replace);
        f_->exec(QStringLiteral("CREATE TABLE Digito (d int); INSERT INTO Digito VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)"));
        data::ResultModel &m = f_->open(QStringLiteral(
            "SELECT a.d + 10 * b.d + 100 * c.d + 1000 * e.d AS N FROM Digito a CROSS JOIN Digito b "
            "CROSS JOIN Digito c CROSS JOIN Digito e"));
        TResultWalker walker(m, nullptr, QStringLiteral("teste"));
        data::Query other(f_->connection.get());
        walker.setChunkHook([&] {
            if (replace) {
                other.setSql(QStringLiteral("SELECT 'novo' AS Texto"));
                other.open();
                m.setQuery(&other);
            } else {
                walker.cancel();
            }
        });
        QStringList lines;
        const auto outcome = TTextExport::gerar(walker, TTextExport::Opcoes(), {}, lines);
        QCOMPARE(outcome, replace ? TResultWalker::Outcome::Replaced : TResultWalker::Outcome::Cancelled);
        QVERIFY(lines.isEmpty());
        if (replace)
            QCOMPARE(m.rowCount(), 1); // the model shows the new result, untouched by the walk
    }
};

QTEST_MAIN(TestTextExport)
#include "test_textexport.moc"
