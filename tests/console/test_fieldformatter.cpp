// The per-column formatter of the exports gives, for every kind of value and in every locale, the
// very text the grids' value-text routine gives; and the text export written straight to its file
// holds the bytes of the lines made one by one.
#include "console/fieldformatter.h"
#include "console/resulttext.h"
#include "console/resultwalker.h"
#include "console/textexport.h"
#include "resultfixture.h"

#include <QDate>
#include <QDateTime>
#include <QTest>
#include <QTime>

#include <limits>

using namespace vantiro;
using namespace vantiro::console;
using vantiro::console::test::ResultFixture;

Q_DECLARE_METATYPE(QLocale)

namespace {

data::FieldInfo field(const QString &type)
{
    data::FieldInfo f;
    f.name = QStringLiteral("C");
    f.typeName = type;
    return f;
}

} // namespace

class TestFieldFormatter : public QObject {
    Q_OBJECT

private slots:
    void sameTextAsTheGrids_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariant>("value");

        const QList<QPair<const char *, QLocale>> locales = {
            {"pt-BR", QLocale(QLocale::Portuguese, QLocale::Brazil)},
            {"en-US", QLocale(QLocale::English, QLocale::UnitedStates)},
            {"de-DE", QLocale(QLocale::German, QLocale::Germany)},
            {"ar-EG", QLocale(QLocale::Arabic, QLocale::Egypt)}, // digits of its own
            {"C", QLocale::c()},
        };
        const QList<std::tuple<const char *, QString, QVariant>> values = {
            {"NULL int", QStringLiteral("int"), QVariant(QMetaType::fromType<qlonglong>())},
            {"NULL datetime", QStringLiteral("datetime"), QVariant(QMetaType::fromType<QDateTime>())},
            {"negative big int", QStringLiteral("bigint"), QVariant(qlonglong(-9007199254740993LL))},
            {"thousands without separator", QStringLiteral("int"), QVariant(qlonglong(1234567))},
            {"money with cents", QStringLiteral("money"), QVariant(1234.75)},
            {"negative fraction", QStringLiteral("float"), QVariant(-0.000125)},
            {"whole double", QStringLiteral("float"), QVariant(3.0)},
            {"negative zero", QStringLiteral("float"), QVariant(-0.0)},
            {"shortest digits of a third", QStringLiteral("float"), QVariant(1.0 / 3.0)},
            {"large double", QStringLiteral("float"), QVariant(123456789012345.67)},
            {"very large double", QStringLiteral("float"), QVariant(1e22)},
            {"tiny double", QStringLiteral("float"), QVariant(5e-324)},
            {"smallest int", QStringLiteral("bigint"), QVariant(qlonglong(std::numeric_limits<qlonglong>::min()))},
            {"true", QStringLiteral("bit"), QVariant(true)},
            {"false", QStringLiteral("bit"), QVariant(false)},
            {"datetime at midnight shows the date", QStringLiteral("datetime"),
             QVariant(QDateTime(QDate(2026, 12, 14), QTime(0, 0)))},
            {"datetime with time", QStringLiteral("datetime"), QVariant(QDateTime(QDate(2026, 3, 1), QTime(10, 30, 5, 120)))},
            {"early year keeps four digits", QStringLiteral("datetime"), QVariant(QDateTime(QDate(753, 1, 2), QTime(1, 2, 3)))},
            {"date", QStringLiteral("date"), QVariant(QDate(1999, 1, 9))},
            {"time", QStringLiteral("time"), QVariant(QTime(7, 8, 9))},
            {"binary", QStringLiteral("varbinary"), QVariant(QByteArray("\x00\xab\x10", 3))},
            {"text", QStringLiteral("varchar"), QVariant(QStringLiteral("ação;\"x\""))},
            {"empty text", QStringLiteral("varchar"), QVariant(QString(""))},
        };
        for (const auto &[lname, locale] : locales)
            for (const auto &[vname, type, value] : values)
                QTest::addRow("%s, %s", lname, vname) << locale << type << value;
    }

    void sameTextAsTheGrids()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, type);
        QFETCH(QVariant, value);
        const data::FieldInfo f = field(type);
        const TFormatoCampo format(f, locale);
        QCOMPARE(format.texto(value), textoDoCampo(value, f, locale));
        QString appended = QStringLiteral("<");
        format.acrescentar(value, appended);
        QCOMPARE(appended, QStringLiteral("<") + textoDoCampo(value, f, locale));
    }

    // The Brazilian forms themselves, so that both routines cannot drift together.
    void brazilianForms_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("decimal comma, no group separator") << QVariant(1234.75) << QStringLiteral("1234,75");
        QTest::newRow("date day first") << QVariant(QDateTime(QDate(2026, 3, 1), QTime(10, 30, 5))) << QStringLiteral("01/03/2026 10:30:05");
        QTest::newRow("midnight is the date alone") << QVariant(QDateTime(QDate(2026, 12, 14), QTime(0, 0))) << QStringLiteral("14/12/2026");
        QTest::newRow("NULL is empty") << QVariant(QMetaType::fromType<double>()) << QString();
    }

    void brazilianForms()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(TFormatoCampo(field(QStringLiteral("x")), QLocale(QLocale::Portuguese, QLocale::Brazil)).texto(value), text);
    }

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

QTEST_MAIN(TestFieldFormatter)
#include "test_fieldformatter.moc"
