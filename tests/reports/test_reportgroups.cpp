// Groups, aggregates, expressions and conditional styles rendered from a real embedded database:
// per-group sums that add up to the day's and the report's totals (checked against SQL), page
// totals, a new page per outer group, an IIF with a conditional colour read back from the rendered
// pixels, "Fechamento do Dia" against SQL aggregates of the same day, and pages written as PNG.
#include "reportfixture.h"

#include "data/valuetext.h"
#include "reports/layout.h"
#include "ui/idioma.h"

#include <QDir>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace vantiro;
using namespace vantiro::reports;
using namespace vantiro::reports::test;

namespace {

const QString kForma = QStringLiteral(
    "CASE WHEN v.Ordem_FormaPagamento IS NULL OR v.Ordem_FormaPagamento = -1 THEN 'Receber na Rota' ELSE f.Descricao END");
const QString kJoin = QStringLiteral(
    " FROM Vantiro v LEFT JOIN Vantiro_Etiquetas e ON e.Ordem_Vantiro = v.Ordem "
    "LEFT JOIN Vantiro_FormasPagamento f ON f.Ordem = v.Ordem_FormaPagamento ");

QString text(double x, double y, double w, const QString &t, const QString &extra = QString())
{
    return QStringLiteral("{\"type\":\"text\",\"x\":%1,\"y\":%2,\"width\":%3,\"height\":5,\"text\":\"%4\"%5}")
        .arg(x)
        .arg(y)
        .arg(w)
        .arg(t, extra);
}

// Deliveries by day (outer group, a new page each) and payment method (inner group) on small pages.
QByteArray groupedLayout()
{
    const QString sql = QStringLiteral("SELECT DAY(v.Data) AS Dia, ") + kForma +
                        QStringLiteral(" AS Forma, v.Ordem, SUM(e.Valor) AS Valor") + kJoin +
                        QStringLiteral("GROUP BY v.Ordem, v.Data, v.Ordem_FormaPagamento, f.Descricao "
                                       "ORDER BY DAY(v.Data), 2, v.Ordem");
    const QString bands = QStringList{
        QStringLiteral("{\"type\":\"groupHeader\",\"field\":\"Dia\",\"newPage\":true,\"height\":5,\"elements\":[%1]}")
            .arg(text(0, 0, 80, QStringLiteral("H|[Dia]"))),
        QStringLiteral("{\"type\":\"groupHeader\",\"field\":\"Forma\",\"keepTogether\":true,\"height\":5,\"elements\":[%1]}")
            .arg(text(0, 0, 80, QStringLiteral("G|[Forma]"))),
        QStringLiteral("{\"type\":\"detail\",\"dataSet\":\"e\",\"height\":5,\"elements\":[%1]}")
            .arg(text(0, 0, 80, QStringLiteral("L|[Ordem]|[Valor]"))),
        QStringLiteral("{\"type\":\"groupFooter\",\"field\":\"Forma\",\"height\":5,\"elements\":[%1]}")
            .arg(text(0, 0, 80, QStringLiteral("F|[Dia]|[Forma]|[Count()]|[Sum(Valor)]|[Min(Valor)]|[Max(Valor)]|[Avg(Valor)]"))),
        QStringLiteral("{\"type\":\"groupFooter\",\"field\":\"Dia\",\"height\":5,\"elements\":[%1]}")
            .arg(text(0, 0, 80, QStringLiteral("D|[Dia]|[Count()]|[Sum(Valor)]"))),
        QStringLiteral("{\"type\":\"summary\",\"height\":5,\"elements\":[%1]}")
            .arg(text(0, 0, 80, QStringLiteral("R|[Count()]|[Sum(Valor)]|[Sum(e.Valor, 'report')]|[Sum(e.Valor)]"))),
        QStringLiteral("{\"type\":\"pageFooter\",\"height\":5,\"elements\":[%1]}")
            .arg(text(0, 0, 80, QStringLiteral("P|[Page]|[Sum(Valor)]|[Count(Valor, 'page')]"))),
    }.join(QLatin1Char(','));
    return QStringLiteral("{\"format\":\"vantiro-report\",\"version\":2,\"name\":\"Grupos\","
                          "\"page\":{\"width\":100,\"height\":100,\"margins\":{\"left\":10,\"top\":10,\"right\":10,\"bottom\":10}},"
                          "\"dataSets\":[{\"name\":\"e\",\"sql\":\"%1\"}],\"bands\":[%2]}")
        .arg(sql, bands)
        .toUtf8();
}

QList<QStringList> linesOf(const QStringList &texts, const QString &kind)
{
    QList<QStringList> out;
    for (const QString &t : texts)
        if (t.startsWith(kind + QLatin1Char('|')))
            out << t.split(QLatin1Char('|')).mid(1);
    return out;
}

QString money(double v) { return data::formatMoney(v, data::MoneyPattern::WithZero); }

} // namespace

class TestReportGroups : public QObject {
    Q_OBJECT

    std::unique_ptr<ReportDatabase> db_;

    QVariant scalar(const QString &sql)
    {
        data::Query q(&db_->connection);
        q.setSql(sql);
        q.open();
        return q.isEof() ? QVariant() : q.row().value(0);
    }
    QList<QVariantList> rows(const QString &sql)
    {
        QList<QVariantList> out;
        data::Query q(&db_->connection);
        q.setSql(sql);
        for (q.open(); !q.isEof(); q.next())
            out << q.row();
        return out;
    }
    // Deliveries on 10, 11 and 12 March 2026: methods PIX (1), DINHEIRO (2), CARTÃO (3) and the
    // route (-1), one to three labels each, values that differ from row to row.
    void seed()
    {
        auto &c = db_->connection;
        exec(c, QStringLiteral("INSERT INTO Vantiro_FormasPagamento (Descricao) VALUES ('PIX'), ('DINHEIRO'), ('CARTÃO')"));
        int ordem = 0;
        for (int i = 0; i < 27; ++i) {
            const int day = 10 + i % 3;
            const int forma = i % 4 == 3 ? -1 : 1 + (i / 3) % 3;
            exec(c, QStringLiteral("Set DateFormat dmy; INSERT INTO Vantiro (Data, Cliente, Fone, Ordem_FormaPagamento) "
                                   "VALUES ('%1/03/2026 %2:15', 'CLIENTE %3', '11 9000-%3', %4)")
                        .arg(day)
                        .arg(8 + i % 10, 2, 10, QLatin1Char('0'))
                        .arg(i)
                        .arg(forma));
            ++ordem;
            for (int k = 0; k <= i % 3; ++k)
                exec(c, QStringLiteral("INSERT INTO Vantiro_Etiquetas (Ordem_Vantiro, Etiqueta, Valor, Ordem_TipoEncomendas) "
                                       "VALUES (%1, '%1-%2', %3, 1)")
                            .arg(ordem)
                            .arg(k)
                            .arg(7.25 * (i + 1) + k * 3.5, 0, 'f', 2));
        }
    }

    // The widest values deliveries 1 (of 10 March) and 2 (the receipt's) can hold: a 40-letter
    // name, a long telephone, 25-digit labels, prices past ten thousand.
    void widestValues()
    {
        exec(db_->connection, QStringLiteral("UPDATE Vantiro SET Cliente = 'MARIA APARECIDA DOS SANTOS OLIVEIRA LIMA', "
                                             "Fone = '(11) 98765-4321 RAMAL 12' WHERE Ordem IN (1, 2)"));
        exec(db_->connection, QStringLiteral("UPDATE Vantiro_Etiquetas SET Etiqueta = '123456789012345678901234' + "
                                             "CAST(Ordem % 10 AS VARCHAR(1)), Valor = 12345.67 WHERE Ordem_Vantiro IN (1, 2)"));
    }

    // The parameters each shipped layout is rendered with on the fixture.
    static QMap<QString, QList<QPair<QString, QVariant>>> shippedValues()
    {
        return {
            {QStringLiteral("Comprovante de Entrega"), {{QStringLiteral("Ordem_Registro"), 2}}},
            {QStringLiteral("Etiqueta"), {{QStringLiteral("Ultima_Etiqueta"), 100}, {QStringLiteral("Total_Etiqueta"), 24}}},
            {QStringLiteral("Entregas do Dia"), {{QStringLiteral("Dia"), QDate(2026, 3, 10)}}},
            {QStringLiteral("Fechamento do Dia"), {{QStringLiteral("Dia"), QDate(2026, 3, 10)}}},
        };
    }

private slots:
    void init()
    {
        db_ = std::make_unique<ReportDatabase>();
        seed();
    }
    void cleanup() { db_.reset(); }

    void groupSumsAddUpToTheReportTotal()
    {
        const Report r = Report::load(groupedLayout(), QStringLiteral("Grupos"));
        const std::vector<Page> pages = r.renderAll(db_->connection);
        const QStringList texts = allTexts(pages);

        // Each inner group against SQL's own grouping of the same rows.
        const auto expected = rows(QStringLiteral("SELECT Dia, Forma, COUNT(*), SUM(Valor), MIN(Valor), MAX(Valor) FROM ("
                                                  "SELECT DAY(v.Data) AS Dia, ") +
                                   kForma + QStringLiteral(" AS Forma, v.Ordem, SUM(e.Valor) AS Valor") + kJoin +
                                   QStringLiteral("GROUP BY v.Ordem, v.Data, v.Ordem_FormaPagamento, f.Descricao) t "
                                                  "GROUP BY Dia, Forma ORDER BY Dia, Forma"));
        const QList<QStringList> groups = linesOf(texts, QStringLiteral("F"));
        QCOMPARE(groups.size(), expected.size());
        QCOMPARE(groups.size(), 12); // three days by four methods
        QMap<QString, double> perDay;
        for (int i = 0; i < groups.size(); ++i) {
            const QStringList &g = groups[i];
            const QVariantList &s = expected[i];
            QCOMPARE(g[0], s[0].toString());
            QCOMPARE(g[1], s[1].toString());
            QCOMPARE(g[2].toInt(), s[2].toInt());
            QCOMPARE(g[3].toDouble(), s[3].toDouble());
            QCOMPARE(g[4].toDouble(), s[4].toDouble());
            QCOMPARE(g[5].toDouble(), s[5].toDouble());
            QVERIFY(qAbs(g[6].toDouble() - s[3].toDouble() / s[2].toDouble()) < 1e-9);
            perDay[g[0]] += g[3].toDouble();
        }
        // The day footers: the sum of their groups; the report: the sum of the days and SQL's total.
        const QList<QStringList> days = linesOf(texts, QStringLiteral("D"));
        QCOMPARE(days.size(), 3);
        double ofDays = 0;
        int counted = 0;
        for (const QStringList &d : days) {
            QVERIFY(qAbs(d[2].toDouble() - perDay.value(d[0])) < 1e-9);
            ofDays += d[2].toDouble();
            counted += d[1].toInt();
        }
        const double total = scalar(QStringLiteral("SELECT SUM(Valor) FROM Vantiro_Etiquetas")).toDouble();
        const QList<QStringList> report = linesOf(texts, QStringLiteral("R"));
        QCOMPARE(report.size(), 1);
        QCOMPARE(report[0][0].toInt(), 27);
        QCOMPARE(counted, 27);
        QVERIFY(qAbs(ofDays - total) < 1e-9);
        for (int k = 1; k <= 3; ++k)
            QVERIFY2(qAbs(report[0][k].toDouble() - total) < 1e-9, qPrintable(report[0].join(QLatin1Char('|'))));

        // Page footers: each page's own rows; together the whole report.
        const QList<QStringList> pageTotals = linesOf(texts, QStringLiteral("P"));
        QCOMPARE(pageTotals.size(), int(pages.size()));
        QVERIFY(pages.size() > 3);
        double ofPages = 0;
        int rowsOnPages = 0;
        for (size_t p = 0; p < pages.size(); ++p) {
            ofPages += pageTotals[int(p)][1].toDouble();
            rowsOnPages += pageTotals[int(p)][2].toInt();
            QCOMPARE(pageTotals[int(p)][2].toInt(), int(linesOf(pages[p].texts(), QStringLiteral("L")).size()));
        }
        QVERIFY(qAbs(ofPages - total) < 1e-9);
        QCOMPARE(rowsOnPages, 27);

        // Every day after the first starts a page; a method's header never ends a page.
        for (const Page &p : pages) {
            const QStringList t = p.texts();
            for (int i = 0; i < t.size(); ++i) {
                if (t[i].startsWith(QLatin1String("H|")) && t[i] != QLatin1String("H|10"))
                    QCOMPARE(i, 0);
                if (t[i].startsWith(QLatin1String("G|")))
                    QVERIFY2(i + 1 < t.size() && t[i + 1].startsWith(QLatin1String("L|")), qPrintable(t.join(QLatin1Char(','))));
            }
        }
    }

    // "A RECEBER" in red and bold, "PAGO" in black, and a blue mark only beside the rows to collect:
    // read from the pixels of the rendered page.
    void conditionalColourShowsInThePixels()
    {
        const QString sql = QStringLiteral("SELECT v.Ordem, CASE WHEN v.Ordem_FormaPagamento = -1 THEN 0 ELSE 1 END AS Pago "
                                           "FROM Vantiro v WHERE v.Ordem <= 8 ORDER BY v.Ordem");
        const QString detail =
            text(0, 0, 40, QStringLiteral("[IIF(Pago = 1, \\\"PAGO\\\", \\\"A RECEBER\\\")]"),
                 QStringLiteral(",\"font\":{\"size\":12},\"styles\":[{\"if\":\"Pago = 0\",\"color\":\"#ff0000\",\"bold\":true}]")) +
            QStringLiteral(",{\"type\":\"rect\",\"x\":60,\"y\":1,\"width\":10,\"height\":4,\"filled\":true,"
                           "\"color\":\"#0000ff\",\"visibleIf\":\"not Pago\"}");
        const QByteArray layout = QStringLiteral("{\"format\":\"vantiro-report\",\"version\":2,\"name\":\"Cores\","
                                                 "\"dataSets\":[{\"name\":\"e\",\"sql\":\"%1\"}],"
                                                 "\"bands\":[{\"type\":\"detail\",\"dataSet\":\"e\",\"height\":8,\"elements\":[%2]}]}")
                                      .arg(sql, detail)
                                      .toUtf8();
        const std::vector<Page> pages = Report::load(layout, QStringLiteral("Cores")).renderAll(db_->connection);
        QCOMPARE(pages.size(), size_t(1));
        const Page &page = pages[0];
        QCOMPARE(page.texts(), QStringList({"PAGO", "PAGO", "PAGO", "A RECEBER", "PAGO", "PAGO", "PAGO", "A RECEBER"}));
        constexpr int dpi = 200;
        const QImage image = pageImage(page, dpi);
        const auto px = [&](QPointF mm) { return QPoint(int(mm.x() * dpi / 25.4), int(mm.y() * dpi / 25.4)); };
        int rowsChecked = 0;
        for (const PageItem &item : page.items) {
            if (item.kind != PageItem::Kind::Text)
                continue;
            const bool receber = item.text == QLatin1String("A RECEBER");
            QCOMPARE(item.font.bold(), receber);
            int red = 0, dark = 0;
            const QRect area(px(item.rect.topLeft()), px(item.rect.bottomRight()));
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                        ++red;
                    if (c.red() < 90 && c.green() < 90 && c.blue() < 90)
                        ++dark;
                }
            QVERIFY2(receber ? red > 40 && dark == 0 : dark > 40 && red == 0,
                     qPrintable(QStringLiteral("%1: %2 red, %3 dark").arg(item.text).arg(red).arg(dark)));
            // The mark beside the row: blue when to collect, paper otherwise.
            const QColor mark = image.pixelColor(px(QPointF(item.rect.left() + 65, item.rect.top() + 3)));
            QCOMPARE(mark, receber ? QColor(Qt::blue) : QColor(Qt::white));
            ++rowsChecked;
        }
        QCOMPARE(rowsChecked, 8);
    }

    void fechamentoDoDiaMatchesSql_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::newRow("10/03") << QDate(2026, 3, 10);
        QTest::newRow("12/03") << QDate(2026, 3, 12);
        QTest::newRow("a day without deliveries") << QDate(2026, 3, 20);
    }
    void fechamentoDoDiaMatchesSql()
    {
        QFETCH(QDate, day);
        // One route delivery of the day collected later: it counts under the method it was paid with.
        exec(db_->connection, QStringLiteral("UPDATE Vantiro SET Ordem_FormaPagamento = 2, Data_Hora_Recebimento = GETDATE() "
                                             "WHERE Ordem = 4"));
        Report r = Report::load(shipped(QStringLiteral("Fechamento do Dia")), QStringLiteral("Fechamento do Dia"));
        r.setParameter(QStringLiteral("Dia"), day);
        const QStringList texts = allTexts(r.renderAll(db_->connection));
        QVERIFY(texts.contains(QStringLiteral("Fechamento do Dia ") + day.toString(QStringLiteral("dd/MM/yyyy"))));
        // The rows give the time of day; the day is the title's.
        QVERIFY(texts.filter(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d$"))).isEmpty());

        const QString where = QStringLiteral(" WHERE v.Data >= '%1' AND v.Data < '%2' ")
                                  .arg(day.toString(QStringLiteral("yyyyMMdd")), day.addDays(1).toString(QStringLiteral("yyyyMMdd")));
        const auto perMethod = rows(QStringLiteral("SELECT Forma, COUNT(*), SUM(Valor) FROM (SELECT ") + kForma +
                                    QStringLiteral(" AS Forma, v.Ordem, SUM(e.Valor) AS Valor") + kJoin + where +
                                    QStringLiteral("GROUP BY v.Ordem, v.Ordem_FormaPagamento, f.Descricao) t GROUP BY Forma ORDER BY Forma"));
        // The group footers, in order: "<method>: <n> entrega(s)" and "Total: R$ ...".
        QStringList counts, totals;
        for (const QString &t : texts) {
            if (t.endsWith(QLatin1String(" entrega(s)")) && !t.endsWith(QLatin1String("a receber")))
                counts << t;
            if (t.startsWith(QLatin1String("Total: ")))
                totals << t;
        }
        QCOMPARE(counts.size(), perMethod.size());
        QCOMPARE(totals.size(), perMethod.size());
        double dayTotal = 0;
        int deliveries = 0;
        for (int i = 0; i < perMethod.size(); ++i) {
            QCOMPARE(counts[i], QStringLiteral("%1: %2 entrega(s)").arg(perMethod[i][0].toString()).arg(perMethod[i][1].toInt()));
            QCOMPARE(totals[i], QStringLiteral("Total: ") + money(perMethod[i][2].toDouble()));
            dayTotal += perMethod[i][2].toDouble();
            deliveries += perMethod[i][1].toInt();
        }
        const double sqlTotal = scalar(QStringLiteral("SELECT COALESCE(SUM(e.Valor), 0)") + kJoin + where).toDouble();
        QVERIFY(qAbs(dayTotal - sqlTotal) < 1e-9);
        QVERIFY2(texts.contains(QStringLiteral("Total do dia: ") + money(sqlTotal)), qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY(texts.contains(QStringLiteral("Entregas do dia: %1").arg(deliveries)));

        // The route deliveries of the day still to collect.
        const QString open = where + QStringLiteral("AND v.Ordem_FormaPagamento = -1");
        const int toCollect = scalar(QStringLiteral("SELECT COUNT(*) FROM Vantiro v") + open).toInt();
        if (toCollect == 0) {
            QVERIFY(!texts.contains(QStringLiteral("Entregas na rota ainda a receber")));
        } else {
            QVERIFY(texts.contains(QStringLiteral("Entregas na rota ainda a receber")));
            QVERIFY(texts.contains(QStringLiteral("%1 entrega(s) a receber").arg(toCollect)));
            const double aReceber = scalar(QStringLiteral("SELECT SUM(e.Valor)") + kJoin + open).toDouble();
            QVERIFY(texts.contains(QStringLiteral("A receber: ") + money(aReceber)));
        }
        if (day == QDate(2026, 3, 10)) { // the collected delivery 4 is of this day
            QVERIFY(!perMethod.isEmpty());
            QVERIFY(toCollect > 0);
        }
    }

    // Entregas do Dia takes its day from the parameter; without one it is today.
    void entregasDoDiaTakesItsDay()
    {
        Report r = Report::load(shipped(QStringLiteral("Entregas do Dia")), QStringLiteral("Entregas do Dia"));
        QCOMPARE(r.parameters().value(QStringLiteral("Dia")), QStringLiteral("date"));
        QStringList texts = allTexts(r.renderAll(db_->connection));
        QVERIFY(texts.contains(QStringLiteral("Entregas do Dia ") + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))));
        QVERIFY(texts.contains(QStringLiteral("Entregas: 0")));
        r.setParameter(QStringLiteral("Dia"), QStringLiteral("11/03/2026"));
        texts = allTexts(r.renderAll(db_->connection));
        QVERIFY(texts.contains(QStringLiteral("Entregas do Dia 11/03/2026")));
        QCOMPARE(texts.filter(QRegularExpression(QStringLiteral("^CLIENTE \\d+$"))).size(), 9);
        // "Hora" is the time of day: the report's day is in its title.
        QVERIFY(texts.contains(QStringLiteral("09:15")));
        QVERIFY(texts.filter(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d$"))).isEmpty());
        QVERIFY(texts.contains(QStringLiteral("Entregas: 9")));
    }

    // Every shipped layout on the fixture's deliveries, as PNG pages: at least one page each, with
    // ink on it. With VANTIRO_TEST_OUTPUT set the images stay in that folder to be looked at.
    void shippedLayoutsRenderToPng()
    {
        QTemporaryDir temp;
        const QString folder = qEnvironmentVariableIsSet("VANTIRO_TEST_OUTPUT") ? qEnvironmentVariable("VANTIRO_TEST_OUTPUT")
                                                                               : temp.path();
        const auto values = shippedValues();
        exec(db_->connection, QStringLiteral("UPDATE Vantiro SET Ordem_FormaPagamento = 2 WHERE Ordem = 4"));
        widestValues();
        for (const ShippedLayout &s : shippedLayouts()) {
            Report r = Report::load(s.bytes, s.name);
            for (const auto &[name, value] : values.value(s.name))
                r.setParameter(name, value);
            const QString base = QDir(folder).filePath(QString(s.name).replace(QLatin1Char(' '), QLatin1Char('_')));
            const QStringList files = r.writePngs(db_->connection, base, 100);
            QVERIFY2(!files.isEmpty(), qPrintable(s.name));
            QImage first;
            QVERIFY(first.load(files.first(), "PNG"));
            int ink = 0;
            for (int y = 0; y < first.height(); y += 2)
                for (int x = 0; x < first.width(); x += 2)
                    ink += first.pixelColor(x, y).lightness() < 128 ? 1 : 0;
            QVERIFY2(ink > 100, qPrintable(s.name));
        }
    }

    // The shipped layouts are drawn in the screens' Tahoma-metric font where it is installed (a
    // family the machine lacks falls back to DejaVu Sans), and with the fixture's longest names,
    // labels and totals no text is cut: each fits its element, on one line or, where the element
    // wraps, in its lines.
    void shippedLayoutsTextsWholeInTheirFont()
    {
        const QString expected = ui::registrarFonteTahoma() ? QStringLiteral("Tahoma") : kReportFallbackFont;
        QCOMPARE(QFontInfo(reportFont(QStringLiteral("Fonte Que Nao Existe"))).family(), kReportFallbackFont);
        widestValues();
        const auto values = shippedValues();
        for (const ShippedLayout &s : shippedLayouts()) {
            Report r = Report::load(s.bytes, s.name);
            for (const auto &[name, value] : values.value(s.name))
                r.setParameter(name, value);
            int texts = 0;
            for (const Page &page : r.renderAll(db_->connection))
                for (const PageItem &item : page.items) {
                    if (item.kind != PageItem::Kind::Text || item.text.isEmpty())
                        continue;
                    ++texts;
                    const QString where = QStringLiteral("%1: \"%2\"").arg(s.name, item.text);
                    QCOMPARE(QFontInfo(item.font).family(), expected);
                    // Measured as paintPage draws: the font in hundredths of a millimetre.
                    QFont painted = item.font;
                    painted.setPixelSize(qRound(item.font.pointSizeF() * 25.4 / 72 * 100));
                    const QFontMetricsF fm(painted);
                    const qreal width = item.rect.width() * 100 + 1;
                    const qreal height = item.rect.height() * 100 + 1;
                    if (item.alignment & Qt::TextWordWrap) {
                        const QRectF lines = fm.boundingRect(QRectF(0, 0, item.rect.width() * 100, 1e7), Qt::TextWordWrap, item.text);
                        QVERIFY2(lines.height() <= height, qPrintable(where));
                    } else {
                        QVERIFY2(fm.horizontalAdvance(item.text) <= width, qPrintable(where));
                        QVERIFY2(fm.height() <= height, qPrintable(where));
                    }
                    QVERIFY2(!item.text.endsWith(QChar(0x2026)), qPrintable(where)); // no value ended short
                }
            QVERIFY2(texts > 0, qPrintable(s.name));
        }
    }

    void pagesWrittenAsPng()
    {
        QTemporaryDir dir;
        const Report r = Report::load(groupedLayout(), QStringLiteral("Grupos"));
        const int pages = int(r.renderAll(db_->connection).size());
        const QStringList files = r.writePngs(db_->connection, dir.filePath(QStringLiteral("grupos.png")), 100);
        QCOMPARE(files.size(), pages);
        QCOMPARE(files.first(), dir.filePath(QStringLiteral("grupos-1.png")));
        for (const QString &file : files) {
            QImage image;
            QVERIFY(image.load(file, "PNG"));
            QCOMPARE(image.size(), QSize(394, 394)); // 100 mm at 100 dpi
            QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white));
            bool ink = false;
            for (int y = 40; y < 60 && !ink; ++y) // the first line of text, 10 mm down
                for (int x = 40; x < 200 && !ink; ++x)
                    ink = image.pixelColor(x, y).lightness() < 100;
            QVERIFY2(ink, qPrintable(file));
        }
        // A folder that cannot be written: said so, naming the file.
        try {
            r.writePngs(db_->connection, dir.filePath(QStringLiteral("nao/existe/x")));
            QFAIL("written");
        } catch (const ReportError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QLatin1String("nao/existe/x-1.png")), e.what());
        }
    }
};

QTEST_MAIN(TestReportGroups)
#include "test_reportgroups.moc"
