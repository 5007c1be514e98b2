// The report engine on a real embedded database: the shipped receipt, label sheet and lists,
// pagination with page numbers, parameter and layout errors, and PDF output.
#include "reportfixture.h"

#include "data/systemopen.h"
#include "reports/layout.h"
#include "reports/printing.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace vantiro;
using namespace vantiro::reports;
using namespace vantiro::reports::test;

namespace {

// A small page (100 mm high, 10 mm margins) whose detail prints `count` numbers, ten mm each:
// 80 mm printable less a 10 mm header and a 10 mm footer leaves six rows a page.
QByteArray pagedLayout()
{
    return "{\"format\":\"vantiro-report\",\"version\":1,\"name\":\"Paginado\",\n"
"      \"page\":{\"width\":100,\"height\":100,\"margins\":{\"left\":10,\"top\":10,\"right\":10,\"bottom\":10}},\n"
"      \"parameters\":[{\"name\":\"Quantos\",\"type\":\"integer\"}],\n"
"      \"dataSets\":[{\"name\":\"n\",\"sequence\":{\"field\":\"Numero\",\"from\":\"1\",\"count\":\"@Quantos\"}}],\n"
"      \"bands\":[\n"
"        {\"type\":\"title\",\"height\":10,\"elements\":[{\"type\":\"text\",\"x\":0,\"y\":0,\"width\":80,\"height\":10,\"text\":\"Titulo\"}]},\n"
"        {\"type\":\"pageHeader\",\"height\":10,\"elements\":[{\"type\":\"text\",\"x\":0,\"y\":0,\"width\":80,\"height\":10,\"text\":\"Cabecalho\"}]},\n"
"        {\"type\":\"detail\",\"dataSet\":\"n\",\"height\":10,\"elements\":[{\"type\":\"text\",\"x\":0,\"y\":0,\"width\":80,\"height\":10,\"text\":\"Linha [Numero]\"}]},\n"
"        {\"type\":\"summary\",\"height\":10,\"elements\":[{\"type\":\"text\",\"x\":0,\"y\":0,\"width\":80,\"height\":10,\"text\":\"Total [Count(n)]\"}]},\n"
"        {\"type\":\"pageFooter\",\"height\":10,\"elements\":[{\"type\":\"text\",\"x\":0,\"y\":0,\"width\":80,\"height\":10,\"text\":\"Pagina [Page] de [Pages]\"}]}\n"
"      ]}";
}

QStringList withPrefix(const QStringList &texts, const QString &prefix)
{
    QStringList out;
    for (const auto &t : texts)
        if (t.startsWith(prefix))
            out << t;
    return out;
}

} // namespace

class TestReport : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ReportDatabase> db_;

    void seedDeliveries()
    {
        auto &c = db_->connection;
        exec(c, QStringLiteral("INSERT INTO Vantiro_FormasPagamento (Descricao) VALUES ('PIX')"));
        exec(c, QStringLiteral("INSERT INTO Vantiro_FormasPagamento (Descricao) VALUES ('DINHEIRO')"));
        exec(c, QStringLiteral("INSERT INTO Vantiro_ValoresEncomendas (Descricao, Valor) VALUES ('PEQUENA', 10)"));
        exec(c, QStringLiteral("INSERT INTO Vantiro_ValoresEncomendas (Descricao, Valor) VALUES ('GRANDE', 1234.5)"));
        // 1: paid by PIX at the counter; 2: to be collected on the route; 3: today, cash
        exec(c, QStringLiteral("Set DateFormat dmy; INSERT INTO Vantiro (Data, Cliente, Fone, Ordem_FormaPagamento, Data_Hora_Recebimento) "
                               "VALUES ('05/03/2026 14:30', 'ANA SOUZA', '11 98888-7777', 1, '05/03/2026 14:30')"));
        exec(c, QStringLiteral("Set DateFormat dmy; INSERT INTO Vantiro (Data, Cliente, Fone, Ordem_FormaPagamento) "
                               "VALUES ('06/03/2026 09:05', 'BRUNO LIMA', '21 97777-6666', -1)"));
        exec(c, QStringLiteral("INSERT INTO Vantiro (Cliente, Fone, Ordem_FormaPagamento, Data_Hora_Recebimento) "
                               "VALUES ('CARLA DIAS', '31 96666-5555', 2, GETDATE())"));
        exec(c, QStringLiteral("INSERT INTO Vantiro_Etiquetas (Ordem_Vantiro, Etiqueta, Valor, Ordem_TipoEncomendas) VALUES "
                               "(1, '1001', 10, 1), (1, '1002', 1234.5, 2), (2, '2001', 10, 1), (3, '3001', 1234.5, 2)"));
    }

private slots:
    void init()
    {
        db_ = std::make_unique<ReportDatabase>();
        seedDeliveries();
    }
    void cleanup() { db_.reset(); }

    void shippedLayoutsLoadAndDeclareTheirParameters_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("parameters");
        QTest::newRow("receipt") << "App_Vantiro" << "Comprovante de Entrega" << QStringList{"Ordem_Registro"};
        QTest::newRow("labels") << "App_Vantiro" << "Etiqueta" << QStringList{"Total_Etiqueta", "Ultima_Etiqueta"};
        QTest::newRow("route") << "App_VantiroRel" << "Entregas a Receber na Rota" << QStringList{};
        QTest::newRow("day") << "App_VantiroRel" << "Entregas do Dia" << QStringList{"Dia:date"};
        QTest::newRow("closing") << "App_VantiroRel" << "Fechamento do Dia" << QStringList{"Dia:date"};
    }
    void shippedLayoutsLoadAndDeclareTheirParameters()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QStringList, parameters);
        bool found = false;
        for (const auto &l : shippedLayouts()) {
            if (l.name != name)
                continue;
            found = true;
            QCOMPARE(l.folder, folder);
            const Report r = Report::load(l.bytes, l.name);
            QCOMPARE(r.name(), name);
            // Each "Name" is an integer, "Name:kind" of that kind.
            QStringList names;
            for (const auto &p : parameters)
                names << p.section(QLatin1Char(':'), 0, 0);
            QCOMPARE(r.parameters().keys(), names);
            for (const auto &p : parameters)
                QCOMPARE(r.parameters().value(p.section(QLatin1Char(':'), 0, 0)),
                         p.contains(QLatin1Char(':')) ? p.section(QLatin1Char(':'), 1) : QStringLiteral("integer"));
            QCOMPARE(r.save(), l.bytes);
        }
        QVERIFY(found);
    }

    void receiptShowsTheDelivery_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("paid at the counter")
            << 1
            << QStringList{"Comprovante de Entrega", "Entrega Nº 1", "Data: 05/03/2026 14:30", "Cliente: ANA SOUZA",
                           "Telefone: 11 98888-7777", "1001", "PEQUENA", "R$ 10,00", "1002", "GRANDE", "R$ 1.234,50",
                           "Volumes: 2", "Total: R$ 1.244,50", "Pagamento: PIX", "Página 1 de 1"}
            << QStringList{"2001", "3001", "Pagamento: Receber na Rota"};
        QTest::newRow("on the route")
            << 2
            << QStringList{"Entrega Nº 2", "Data: 06/03/2026 09:05", "Cliente: BRUNO LIMA", "2001", "Volumes: 1",
                           "Total: R$ 10,00", "Pagamento: Receber na Rota"}
            << QStringList{"1001", "1002", "3001", "Pagamento: PIX"};
    }
    void receiptShowsTheDelivery()
    {
        QFETCH(int, number);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absent);
        Report r = Report::load(shipped(QStringLiteral("Comprovante de Entrega")), QStringLiteral("Comprovante de Entrega"));
        r.setParameter(QStringLiteral("ordem_registro"), QString::number(number)); // as text, any letter case
        const auto pages = r.renderAll(db_->connection);
        QCOMPARE(pages.size(), size_t(1));
        QCOMPARE(pages[0].size, QSizeF(210, 297));
        const QStringList texts = pages[0].texts();
        for (const auto &t : expected)
            QVERIFY2(texts.contains(t), qPrintable(t + QStringLiteral(" missing from ") + texts.join(QLatin1Char('|'))));
        for (const auto &t : absent)
            QVERIFY2(!texts.contains(t), qPrintable(t));
    }

    void labelSheetNumbersAndBarcodes_data()
    {
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("pages");
        // three across, eight down: 24 labels a page
        QTest::newRow("100 and 50") << 100 << 50 << 3;
        QTest::newRow("one label") << 0 << 1 << 1;
        QTest::newRow("exactly one page") << 9 << 24 << 1;
        QTest::newRow("one over a page") << 9 << 25 << 2;
        QTest::newRow("none") << 7 << 0 << 1;
    }
    void labelSheetNumbersAndBarcodes()
    {
        QFETCH(int, last);
        QFETCH(int, total);
        QFETCH(int, pages);
        Report r = Report::load(shipped(QStringLiteral("Etiqueta")), QStringLiteral("Etiqueta"));
        r.setParameter(QStringLiteral("Ultima_Etiqueta"), last);
        r.setParameter(QStringLiteral("Total_Etiqueta"), total);
        const auto rendered = r.renderAll(db_->connection);
        QCOMPARE(int(rendered.size()), pages);

        QStringList expected;
        for (int n = last + 1; n <= last + total; ++n)
            expected << QString::number(n);
        QCOMPARE(allTexts(rendered), expected);

        QStringList barcodes;
        QSet<QString> patterns;
        for (const auto &page : rendered) {
            for (size_t i = 0; i < page.items.size(); ++i) {
                const PageItem &item = page.items[i];
                QVERIFY(QRectF(QPointF(0, 0), page.size).contains(item.rect));
                if (item.kind != PageItem::Kind::Barcode)
                    continue;
                barcodes << item.text;
                // its bars follow, inside its rectangle, solid
                QString pattern;
                int bars = 0;
                for (size_t j = i + 1; j < page.items.size() && page.items[j].kind == PageItem::Kind::Rect && page.items[j].filled; ++j, ++bars) {
                    QVERIFY(item.rect.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(page.items[j].rect));
                    pattern += QStringLiteral("%1+%2,").arg(page.items[j].rect.x() - item.rect.x(), 0, 'f', 3).arg(page.items[j].rect.width(), 0, 'f', 3);
                }
                // Code 128: three bars for the start, each symbol and the check, four for the stop
                QVERIFY2(bars >= 13 && (bars - 4) % 3 == 0, qPrintable(QString::number(bars)));
                patterns.insert(pattern);
            }
        }
        QCOMPARE(barcodes, expected);
        QCOMPARE(int(patterns.size()), total); // every number its own bars
    }

    void pagesBreakAndCountThemselves_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("pages");
        // the first page holds five rows below the title, the others six
        QTest::newRow("empty") << 0 << 1;
        QTest::newRow("four rows and the summary") << 4 << 1;
        QTest::newRow("summary alone on the next page") << 5 << 2;
        QTest::newRow("sixth row on the next page") << 6 << 2;
        QTest::newRow("three full pages but the summary's room") << 16 << 3;
        QTest::newRow("three full pages") << 17 << 4;
    }
    void pagesBreakAndCountThemselves()
    {
        QFETCH(int, rows);
        QFETCH(int, pages);
        Report r = Report::load(pagedLayout());
        QCOMPARE(r.name(), QStringLiteral("Paginado"));
        r.setParameter(QStringLiteral("Quantos"), rows);
        const auto rendered = r.renderAll(db_->connection);
        QCOMPARE(int(rendered.size()), pages);
        QStringList lines;
        for (int i = 0; i < pages; ++i) {
            const QStringList texts = rendered[i].texts();
            // The title opens the report: above the page header on the first page.
            QCOMPARE(texts.first(), i == 0 ? QStringLiteral("Titulo") : QStringLiteral("Cabecalho"));
            QCOMPARE(texts.value(i == 0 ? 1 : 0), QStringLiteral("Cabecalho"));
            QCOMPARE(texts.last(), QStringLiteral("Pagina %1 de %2").arg(i + 1).arg(pages));
            QCOMPARE(texts.contains(QStringLiteral("Titulo")), i == 0);
            lines << withPrefix(texts, QStringLiteral("Linha "));
            for (const auto &item : rendered[i].items) {
                if (item.text.startsWith(QLatin1String("Linha")) || item.text.startsWith(QLatin1String("Total"))) {
                    QVERIFY(item.rect.top() >= 20 - 1e-9);     // below the header
                    QVERIFY(item.rect.bottom() <= 80 + 1e-9);  // above the footer
                }
            }
        }
        QStringList expected;
        for (int n = 1; n <= rows; ++n)
            expected << QStringLiteral("Linha %1").arg(n);
        QCOMPARE(lines, expected);
        QCOMPARE(rendered.back().texts().at(rendered.back().texts().size() - 2), QStringLiteral("Total %1").arg(rows));
    }

    void sinkStopsTheRendering()
    {
        Report r = Report::load(pagedLayout());
        r.setParameter(QStringLiteral("Quantos"), 100);
        int seen = 0;
        r.render(db_->connection, [&](const Page &page) {
            ++seen;
            return !page.texts().contains(QStringLiteral("Pagina 2 de 17"));
        });
        QCOMPARE(seen, 2);
    }

    void undeclaredOrInvalidParameterIsRefused_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("receipt has no label counter") << "Comprovante de Entrega" << "Ultima_Etiqueta" << QVariant(100);
        QTest::newRow("label sheet has no delivery") << "Etiqueta" << "Ordem_Registro" << QVariant(1);
        QTest::newRow("list has no delivery parameter") << "Entregas do Dia" << "Ordem_Registro" << QVariant(1);
        QTest::newRow("integer given a word") << "Etiqueta" << "Total_Etiqueta" << QVariant(QStringLiteral("dez"));
        QTest::newRow("integer given nothing") << "Etiqueta" << "Ultima_Etiqueta" << QVariant(QString());
    }
    void undeclaredOrInvalidParameterIsRefused()
    {
        QFETCH(QString, layout);
        QFETCH(QString, parameter);
        QFETCH(QVariant, value);
        Report r = Report::load(shipped(layout), layout);
        try {
            r.setParameter(parameter, value);
            QFAIL("no ReportError");
        } catch (const ReportError &e) {
            const QString message = QString::fromUtf8(e.what());
            QVERIFY2(message.contains(layout) && message.contains(parameter), qPrintable(message));
        }
    }

    void damagedLayoutIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray receipt = shipped(QStringLiteral("Comprovante de Entrega"));
        const QByteArray head = "{\"format\":\"vantiro-report\",\"version\":1,";
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("foreign bytes") << QByteArray("TPF0\x0bTppReport\x09ppReport1\x00\x01", 24);
        QTest::newRow("truncated") << receipt.left(receipt.size() / 2);
        QTest::newRow("a list") << QByteArray("[1,2,3]");
        QTest::newRow("other format") << QByteArray("{\"format\":\"outro\",\"version\":1,\"bands\":[]}");
        QTest::newRow("next version") << QByteArray("{\"format\":\"vantiro-report\",\"version\":3,\"bands\":[]}");
        QTest::newRow("version as text") << QByteArray("{\"format\":\"vantiro-report\",\"version\":\"1\",\"bands\":[]}");
        QTest::newRow("no bands") << head + "}";
        QTest::newRow("unknown key") << head + "\"bands\":[],\"cor\":\"azul\"}";
        QTest::newRow("unknown band") << head + "\"bands\":[{\"type\":\"rodape\",\"height\":5}]}";
        QTest::newRow("band taller than the page") << head + "\"bands\":[{\"type\":\"summary\",\"height\":400}]}";
        QTest::newRow("header and footer fill the page")
            << head + "\"bands\":[{\"type\":\"pageHeader\",\"height\":150},{\"type\":\"pageFooter\",\"height\":130},{\"type\":\"summary\",\"height\":10}]}";
        QTest::newRow("negative band height") << head + "\"bands\":[{\"type\":\"summary\",\"height\":-1}]}";
        QTest::newRow("detail without data set") << head + "\"bands\":[{\"type\":\"detail\",\"height\":5}]}";
        QTest::newRow("detail of an unknown data set") << head + "\"bands\":[{\"type\":\"detail\",\"dataSet\":\"x\",\"height\":5}]}";
        QTest::newRow("sub-detail first")
            << head + "\"dataSets\":[{\"name\":\"a\",\"sql\":\"SELECT 1 AS A\"}],\"bands\":[{\"type\":\"subDetail\",\"dataSet\":\"a\",\"masterField\":\"A\",\"detailField\":\"A\",\"height\":5}]}";
        QTest::newRow("sequence over an undeclared parameter")
            << head + "\"dataSets\":[{\"name\":\"n\",\"sequence\":{\"from\":\"@Inicio\",\"count\":\"3\"}}],\"bands\":[]}";
        QTest::newRow("sequence with a bad expression")
            << head + "\"parameters\":[{\"name\":\"A\",\"type\":\"integer\"}],\"dataSets\":[{\"name\":\"n\",\"sequence\":{\"from\":\"@A * 2\",\"count\":\"3\"}}],\"bands\":[]}";
        QTest::newRow("connection on a sequence")
            << head + "\"dataSets\":[{\"name\":\"n\",\"connection\":\"UniConnection1\",\"sequence\":{\"from\":\"1\",\"count\":\"3\"}}],\"bands\":[]}";
        QTest::newRow("connection that is no text")
            << head + "\"dataSets\":[{\"name\":\"n\",\"sql\":\"SELECT 1\",\"connection\":1}],\"bands\":[]}";
        QTest::newRow("data set with both sql and sequence")
            << head + "\"dataSets\":[{\"name\":\"n\",\"sql\":\"SELECT 1\",\"sequence\":{\"from\":\"1\",\"count\":\"3\"}}],\"bands\":[]}";
        QTest::newRow("parameter of unknown kind") << head + "\"parameters\":[{\"name\":\"A\",\"type\":\"data\"}],\"bands\":[]}";
        QTest::newRow("element of unknown type")
            << head + "\"bands\":[{\"type\":\"summary\",\"height\":5,\"elements\":[{\"type\":\"circulo\",\"x\":0,\"y\":0,\"width\":1,\"height\":1}]}]}";
        QTest::newRow("element without position")
            << head + "\"bands\":[{\"type\":\"summary\",\"height\":5,\"elements\":[{\"type\":\"text\",\"text\":\"a\"}]}]}";
        QTest::newRow("unknown placeholder format")
            << head + "\"bands\":[{\"type\":\"summary\",\"height\":5,\"elements\":[{\"type\":\"text\",\"x\":0,\"y\":0,\"width\":1,\"height\":1,\"text\":\"[Valor|moeda]\"}]}]}";
        QTest::newRow("placeholder of an undeclared parameter")
            << head + "\"bands\":[{\"type\":\"summary\",\"height\":5,\"elements\":[{\"type\":\"text\",\"x\":0,\"y\":0,\"width\":1,\"height\":1,\"text\":\"[@Nada]\"}]}]}";
        QTest::newRow("image that is no PNG")
            << head + "\"bands\":[{\"type\":\"summary\",\"height\":5,\"elements\":[{\"type\":\"image\",\"x\":0,\"y\":0,\"width\":1,\"height\":1,\"png\":\"aGVsbG8=\"}]}]}";
        QTest::newRow("margins wider than the page") << head + "\"page\":{\"margins\":{\"left\":150,\"right\":70}},\"bands\":[]}";
        QTest::newRow("nan in disguise") << head + "\"page\":{\"width\":1e400},\"bands\":[]}";
    }
    void damagedLayoutIsRefused()
    {
        QFETCH(QByteArray, bytes);
        try {
            Report::load(bytes, QStringLiteral("Modelo Quebrado"));
            QFAIL("no ReportError");
        } catch (const ReportError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Relatório \"Modelo Quebrado\": ")), e.what());
        }
    }

    void failingQueryNamesTheLayout_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("missing table") << "SELECT * FROM Tabela_Que_Nao_Existe";
        QTest::newRow("syntax") << "SELEC Cliente FROM Vantiro";
    }
    void failingQueryNamesTheLayout()
    {
        QFETCH(QString, sql);
        const QByteArray bytes = QByteArray("{\"format\":\"vantiro-report\",\"version\":1,\"dataSets\":[{\"name\":\"dados\",\"sql\":\"")
                                 + sql.toUtf8()
                                 + "\"}],\"bands\":[{\"type\":\"detail\",\"dataSet\":\"dados\",\"height\":5}]}";
        const Report r = Report::load(bytes, QStringLiteral("Relatório Falho"));
        try {
            r.renderAll(db_->connection);
            QFAIL("no ReportError");
        } catch (const ReportError &e) {
            const QString message = QString::fromUtf8(e.what());
            QVERIFY2(message.startsWith(QStringLiteral("Relatório \"Relatório Falho\": ")) && message.contains(QStringLiteral("\"dados\"")),
                     qPrintable(message));
        }
    }

    // The default connection is in QN_Principal, the named one in another database of the same
    // instance; each holds a table Origem whose one row says which database it is.
    void dataSetRunsOnTheConnectionItNames_data()
    {
        QTest::addColumn<QString>("names");      // the data set's "connection"; "-": the key left out
        QTest::addColumn<bool>("startsClosed");  // the named connection is closed before the render
        QTest::addColumn<QString>("origin");
        QTest::newRow("registered name") << "Relatorios" << false << "OUTRA";
        QTest::newRow("other letter case") << "RELATORIOS" << false << "OUTRA";
        QTest::newRow("closed, opened on use") << "Relatorios" << true << "OUTRA";
        QTest::newRow("unknown name") << "UniConnection1" << false << "PRINCIPAL";
        QTest::newRow("empty name") << "" << false << "PRINCIPAL";
        QTest::newRow("no name") << "-" << false << "PRINCIPAL";
    }
    void dataSetRunsOnTheConnectionItNames()
    {
        QFETCH(QString, names);
        QFETCH(bool, startsClosed);
        QFETCH(QString, origin);
        auto &c = db_->connection;
        exec(c, QStringLiteral("CREATE DATABASE Outra_Base"));
        exec(c, QStringLiteral("CREATE TABLE Origem (Nome varchar(20))"));
        exec(c, QStringLiteral("INSERT INTO Origem (Nome) VALUES ('PRINCIPAL')"));
        exec(c, QStringLiteral("CREATE TABLE Outra_Base..Origem (Nome varchar(20))"));
        exec(c, QStringLiteral("INSERT INTO Outra_Base..Origem (Nome) VALUES ('OUTRA')"));

        data::Connection named;
        named.setServer(db_->dir.path());
        named.setDatabase(QStringLiteral("Outra_Base"));
        if (!startsClosed)
            named.open();
        registerReportConnection(QStringLiteral("Relatorios"), &named);
        const auto unregister = qScopeGuard([] { unregisterReportConnection(QStringLiteral("Relatorios")); });

        const QByteArray key = names == QLatin1String("-") ? QByteArray()
                                                           : ",\"connection\":\"" + names.toUtf8() + "\"";
        const QByteArray bytes = "{\"format\":\"vantiro-report\",\"version\":1,\"dataSets\":[{\"name\":\"o\","
                                 "\"sql\":\"SELECT Nome FROM Origem\"" + key + "}],\"bands\":[{\"type\":\"detail\","
                                 "\"dataSet\":\"o\",\"height\":5,\"elements\":[{\"type\":\"text\",\"x\":0,\"y\":0,"
                                 "\"width\":50,\"height\":5,\"text\":\"Origem [Nome]\"}]}]}";
        const Report r = Report::load(bytes, QStringLiteral("Origem"));
        QCOMPARE(allTexts(r.renderAll(c)), QStringList{QStringLiteral("Origem ") + origin});
        // A named connection that ran the query stays open; the default one stays where it was.
        QCOMPARE(named.isConnected(), !startsClosed || origin == QLatin1String("OUTRA"));
        QCOMPARE(c.currentDatabase(), QStringLiteral("QN_Principal"));
    }

    void namedConnectionRegistry()
    {
        auto named = std::make_unique<data::Connection>();
        registerReportConnection(QStringLiteral("Relatorios"), named.get());
        QCOMPARE(reportConnection(QStringLiteral("relatorios")), named.get());
        QCOMPARE(&resolveReportConnection(QString(), db_->connection), &db_->connection);
        unregisterReportConnection(QStringLiteral("Relatorios"));
        QVERIFY(!reportConnection(QStringLiteral("Relatorios")));
        QCOMPARE(&resolveReportConnection(QStringLiteral("Relatorios"), db_->connection), &db_->connection);
        // A connection destroyed while registered reads as unknown.
        registerReportConnection(QStringLiteral("Relatorios"), named.get());
        named.reset();
        QVERIFY(!reportConnection(QStringLiteral("Relatorios")));
        unregisterReportConnection(QStringLiteral("Relatorios"));
    }

    void namedConnectionThatCannotOpenNamesTheLayout()
    {
        data::Connection named;
        named.setServer(db_->dir.path());
        named.setDatabase(QStringLiteral("Base_Que_Nao_Existe"));
        registerReportConnection(QStringLiteral("Relatorios"), &named);
        const auto unregister = qScopeGuard([] { unregisterReportConnection(QStringLiteral("Relatorios")); });
        const Report r = Report::load("{\"format\":\"vantiro-report\",\"version\":1,\"dataSets\":[{\"name\":\"o\","
                                      "\"sql\":\"SELECT 1 AS A\",\"connection\":\"Relatorios\"}],\"bands\":[{\"type\":"
                                      "\"detail\",\"dataSet\":\"o\",\"height\":5}]}",
                                      QStringLiteral("Sem Base"));
        try {
            r.renderAll(db_->connection);
            QFAIL("no ReportError");
        } catch (const ReportError &e) {
            const QString message = QString::fromUtf8(e.what());
            QVERIFY2(message.startsWith(QStringLiteral("Relatório \"Sem Base\": ")) && message.contains(QStringLiteral("\"o\"")),
                     qPrintable(message));
        }
        QVERIFY(!named.isConnected());
    }

    void listsShowTheirDeliveries_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("to collect on the route")
            << "Entregas a Receber na Rota"
            << QStringList{"Entregas a Receber na Rota", "BRUNO LIMA", "21 97777-6666", "R$ 10,00", "Entregas: 1", "Total: R$ 10,00"}
            << QStringList{"ANA SOUZA", "CARLA DIAS"};
        QTest::newRow("of the day")
            << "Entregas do Dia"
            << QStringList{"CARLA DIAS", "DINHEIRO", "R$ 1.234,50", "DINHEIRO: 1 entrega(s)", "Entregas: 1", "Total do dia: R$ 1.234,50"}
            << QStringList{"ANA SOUZA", "BRUNO LIMA"};
    }
    void listsShowTheirDeliveries()
    {
        QFETCH(QString, layout);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absent);
        const Report r = Report::load(shipped(layout), layout);
        const QStringList texts = allTexts(r.renderAll(db_->connection));
        for (const auto &t : expected)
            QVERIFY2(texts.contains(t), qPrintable(t + QStringLiteral(" missing from ") + texts.join(QLatin1Char('|'))));
        for (const auto &t : absent)
            QVERIFY2(!texts.contains(t), qPrintable(t));
    }

    // A handler takes the report; the PDF preview writes a file that the system opens.
    void previewGoesToTheHandlerOrToAPdf()
    {
        Report r = Report::load(shipped(QStringLiteral("Etiqueta")), QStringLiteral("Etiqueta"));
        r.setParameter(QStringLiteral("Ultima_Etiqueta"), 10);
        r.setParameter(QStringLiteral("Total_Etiqueta"), 2);

        QString handled;
        bool dialog = false;
        setPreviewHandler([&](const Report &report, data::Connection &connection, bool printDialog) {
            handled = allTexts(report.renderAll(connection)).join(QLatin1Char(','));
            dialog = printDialog;
        });
        showPreview(r, db_->connection, true);
        setPreviewHandler({});
        QCOMPARE(handled, QStringLiteral("11,12"));
        QVERIFY(dialog);

        QString opened;
        data::setOpenWithSystemHook([&](const QString &path, bool) { opened = path; });
        previewAsPdf(r, db_->connection);
        data::setOpenWithSystemHook({});
        QVERIFY2(opened.endsWith(QLatin1String(".pdf")), qPrintable(opened));
        QFile f(opened);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.read(5) == "%PDF-");
        f.close();
        QFile::remove(opened);
    }

    void writePdfWritesEveryPage_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("pages");
        QTest::newRow("one page") << 5 << 1;
        QTest::newRow("three pages") << 50 << 3;
    }
    void writePdfWritesEveryPage()
    {
        QFETCH(int, total);
        QFETCH(int, pages);
        Report r = Report::load(shipped(QStringLiteral("Etiqueta")), QStringLiteral("Etiqueta"));
        r.setParameter(QStringLiteral("Ultima_Etiqueta"), 100);
        r.setParameter(QStringLiteral("Total_Etiqueta"), total);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("etiquetas.pdf"));
        r.writePdf(db_->connection, path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray pdf = f.readAll();
        QVERIFY(pdf.startsWith("%PDF-"));
        static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
        QCOMPARE(int(QString::fromLatin1(pdf).count(page)), pages);
    }
};

QTEST_MAIN(TestReport)
#include "test_report.moc"
