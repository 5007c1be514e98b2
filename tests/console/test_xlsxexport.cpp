// Spreadsheet export: the workbook is read back with openpyxl (python3) to check what a
// spreadsheet program finds in it: names in row 1, rows from row 2, numbers, money and dates as
// numbers and dates, text as text, empty cells for NULL, columns fitted to their contents.
#include "console/resultexports.h"
#include "resultfixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QDir>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

using namespace vantiro;
using namespace vantiro::console;
using vantiro::console::test::ResultFixture;

namespace {

// Every cell of the first sheet as [value, python type name], and the widths of columns A to F.
const char *const kReader = R"PY(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
rows = []
for row in ws.iter_rows():
    rows.append([[None if c.value is None else str(c.value), type(c.value).__name__, c.number_format] for c in row])
widths = [ws.column_dimensions[l].width for l in "ABCDEF"]
print(json.dumps({"rows": rows, "widths": widths, "sheets": len(wb.worksheets)}))
)PY";

QJsonObject readBack(const QString &path)
{
    // Debian's interpreter carries the python3-openpyxl package; another python3 may come first
    // in PATH.
    const QString interpreter = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                  : QStringLiteral("python3");
    QProcess python;
    python.start(interpreter, {QStringLiteral("-c"), QString::fromUtf8(kReader), path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning("%s", python.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

} // namespace

class TestXlsxExport : public QObject {
    Q_OBJECT

    std::unique_ptr<ResultFixture> f_;

    AbaExportacao aba()
    {
        AbaExportacao a;
        a.model = f_->model.get();
        a.arquivoPlanilha = QStringLiteral("Planilha2.xlsx");
        return a;
    }

private slots:
    void init() { f_ = std::make_unique<ResultFixture>(); }
    void cleanup() { f_.reset(); }

    void workbookReadBack()
    {
        f_->exec(QStringLiteral(
            "CREATE TABLE Item (Id int, Nome varchar(60), Preco money, Quando datetime, Ativo bit, Codigo varchar(5));"
            "INSERT INTO Item VALUES (1, 'Encomenda com um nome bem comprido para a coluna', 2.5, '2026-03-01T10:30:05', 1, '007');"
            "INSERT INTO Item VALUES (2, NULL, NULL, NULL, 0, NULL);"
            "INSERT INTO Item VALUES (3, 'x', 1234.75, '2026-12-14', NULL, '1')"));
        f_->open(QStringLiteral("SELECT Id, Nome, Preco, Quando, Ativo, Codigo FROM Item ORDER BY Id"));
        QVERIFY(ExportarPlanilha(aba(), f_->folder()));
        const QString path = f_->folder() + QStringLiteral("Planilha2.xlsx");
        QCOMPARE(f_->opened, QStringList{path});
        QCOMPARE(f_->shown().size(), size_t(1));
        QCOMPARE(f_->shown().front().text, QStringLiteral("Arquivos Gerado em => ") + QDir::toNativeSeparators(path));

        const QJsonObject book = readBack(path);
        QVERIFY(!book.isEmpty());
        const QJsonArray rows = book.value(QStringLiteral("rows")).toArray();
        QCOMPARE(rows.size(), 4);
        auto cell = [&](int r, int c) { return rows.at(r).toArray().at(c).toArray(); };
        const QStringList header = {"Id", "Nome", "Preco", "Quando", "Ativo", "Codigo"};
        for (int c = 0; c < header.size(); ++c)
            QCOMPARE(cell(0, c).at(0).toString(), header[c]);

        QCOMPARE(cell(1, 0).at(1).toString(), QStringLiteral("int"));
        QCOMPARE(cell(1, 0).at(0).toString(), QStringLiteral("1"));
        QCOMPARE(cell(1, 2).at(1).toString(), QStringLiteral("float"));
        QCOMPARE(cell(1, 2).at(0).toString(), QStringLiteral("2.5"));
        QCOMPARE(cell(1, 3).at(1).toString(), QStringLiteral("datetime"));
        QCOMPARE(cell(1, 3).at(0).toString(), QStringLiteral("2026-03-01 10:30:05"));
        QCOMPARE(cell(1, 4).at(1).toString(), QStringLiteral("bool"));
        QCOMPARE(cell(1, 4).at(0).toString(), QStringLiteral("True"));
        QCOMPARE(cell(1, 5).at(1).toString(), QStringLiteral("str"));
        QCOMPARE(cell(1, 5).at(0).toString(), QStringLiteral("007")); // a code stays text
        for (int c = 1; c < 6; ++c) {
            if (c != 4)
                QCOMPARE(cell(2, c).at(1).toString(), QStringLiteral("NoneType"));
        }
        QCOMPARE(cell(3, 2).at(0).toString(), QStringLiteral("1234.75"));
        QCOMPARE(cell(3, 3).at(0).toString(), QStringLiteral("2026-12-14 00:00:00"));

        const QJsonArray widths = book.value(QStringLiteral("widths")).toArray();
        const double idWidth = widths.at(0).toDouble();
        const double nameWidth = widths.at(1).toDouble();
        QVERIFY2(nameWidth > 45, qPrintable(QString::number(nameWidth)));
        QVERIFY2(idWidth < 10, qPrintable(QString::number(idWidth)));
        QVERIFY(widths.at(3).toDouble() >= 19); // a date and time fits
        QVERIFY(!QFile::exists(path + QStringLiteral(".part")));
    }

    // No rows: nothing written or opened. A folder that is missing: the error is shown.
    void refusals()
    {
        f_->exec(QStringLiteral("CREATE TABLE Item (Id int); INSERT INTO Item VALUES (1)"));
        f_->open(QStringLiteral("SELECT Id FROM Item WHERE Id = 0"));
        QVERIFY(!ExportarPlanilha(aba(), f_->folder()));
        QVERIFY(f_->shown().empty());

        f_->open(QStringLiteral("SELECT Id FROM Item"));
        QVERIFY(!ExportarPlanilha(aba(), f_->folder() + QStringLiteral("falta/")));
        QCOMPARE(f_->shown().size(), size_t(1));
        QCOMPARE(f_->shown()[0].kind, ui::DialogService::Kind::Error);
        QVERIFY(f_->opened.isEmpty());
        QVERIFY(!QFile::exists(f_->folder() + QStringLiteral("Planilha2.xlsx")));
    }
};

QTEST_MAIN(TestXlsxExport)
#include "test_xlsxexport.moc"
