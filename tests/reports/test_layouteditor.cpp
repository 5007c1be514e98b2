// The designer's edit operations on the layout model, without widgets: the layout writer read back
// by the strict reader, element moves and resizes kept inside their band, band, data set and
// parameter changes the reader refuses (leaving the layout as it was), and placeholder formats.
#include "reportfixture.h"

#include "reports/layout.h"
#include "reports/layouteditor.h"

#include <QBuffer>
#include <QPainter>

#include <functional>

using namespace vantiro;
using namespace vantiro::reports;
using namespace vantiro::reports::test;

namespace {

Element textElement(const QString &text, QRectF rect)
{
    Element e;
    e.type = Element::Type::Text;
    e.text = text;
    e.rect = rect;
    return e;
}

// A layout with a data set, a parameter and one band of each kind, the detail in between.
LayoutEditor fullEditor()
{
    LayoutEditor ed; // page header (0), title (1), page footer (2)
    DataSet entregas;
    entregas.name = QStringLiteral("entregas");
    entregas.sql = QStringLiteral("SELECT Ordem, Cliente FROM Vantiro WHERE Ordem > @Minimo");
    ed.addParameter({QStringLiteral("Minimo"), QStringLiteral("integer")});
    ed.addDataSet(entregas);
    DataSet etiquetas;
    etiquetas.name = QStringLiteral("etiquetas");
    etiquetas.sql = QStringLiteral("SELECT Ordem_Vantiro, Etiqueta FROM Vantiro_Etiquetas");
    etiquetas.connection = QStringLiteral("UniConnection1");
    ed.addDataSet(etiquetas);
    ed.addBand(Band::Type::Summary, QString(), 10);                         // before the footer
    ed.addBand(Band::Type::Detail, QStringLiteral("entregas"), 20);         // before the summary
    ed.addBand(Band::Type::SubDetail, QStringLiteral("etiquetas"), 8);      // right after the detail
    ed.setBandLink(3, QStringLiteral("Ordem"), QStringLiteral("Ordem_Vantiro"));
    ed.addElement(1, textElement(QStringLiteral("Entregas acima de [@Minimo]"), QRectF(0, 0, 120, 8)));
    ed.addElement(2, textElement(QStringLiteral("[Cliente]"), QRectF(10, 5, 50, 6)));
    Element line;
    line.type = Element::Type::Line;
    line.rect = QRectF(0, 19, 100, 0);
    ed.addElement(2, line);
    ed.markSaved();
    return ed;
}

QByteArray pngBytes()
{
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QStringList bandTypes(const Layout &l)
{
    QStringList out;
    for (const auto &b : l.bands)
        out << bandTypeName(b.type);
    return out;
}

} // namespace

class TestLayoutEditor : public QObject {
    Q_OBJECT

private slots:
    void writerIsReadBackUnchanged()
    {
        // Every shipped layout, a fresh one and one with an image and a sequence.
        QList<QPair<QString, QByteArray>> layouts;
        for (const auto &s : shippedLayouts())
            layouts.append({s.name, s.bytes});
        layouts.append({QStringLiteral("novo"), LayoutEditor().bytes()});
        LayoutEditor ed = fullEditor();
        Element image;
        image.type = Element::Type::Image;
        image.rect = QRectF(1, 1, 20, 10);
        image.png = pngBytes();
        image.image.loadFromData(image.png, "PNG");
        ed.addElement(0, image);
        ed.addParameter({QStringLiteral("Total"), QStringLiteral("integer")});
        DataSet numeros;
        numeros.name = QStringLiteral("numeros");
        numeros.field = QStringLiteral("N");
        numeros.from = Layout::parse(R"({"format":"vantiro-report","version":1,"parameters":[{"name":"Total","type":"integer"}],
            "dataSets":[{"name":"s","sequence":{"from":"-3 + @Total - 1","count":"@Total"}}],"bands":[]})", QString())
                           .dataSets[0].from;
        numeros.count.terms = {{1, 5, QString()}};
        ed.addDataSet(numeros);
        ed.setPage(QSizeF(210, 297), true, QMarginsF(5, 6, 7, 8));
        layouts.append({QStringLiteral("completo"), ed.bytes()});

        for (const auto &[name, bytes] : layouts) {
            const Layout first = Layout::parse(bytes, name);
            const QByteArray written = first.toJson();
            const Layout second = Layout::parse(written, name);
            QVERIFY2(second.toJson() == written, qPrintable(name));
            QCOMPARE(bandTypes(second), bandTypes(first));
            QCOMPARE(second.pageSize, first.pageSize);
            QCOMPARE(second.landscape, first.landscape);
            QCOMPARE(second.dataSets.size(), first.dataSets.size());
            for (size_t i = 0; i < first.dataSets.size(); ++i) {
                QCOMPARE(second.dataSets[i].sql, first.dataSets[i].sql);
                QCOMPARE(second.dataSets[i].connection, first.dataSets[i].connection);
                QCOMPARE(exprText(second.dataSets[i].from), exprText(first.dataSets[i].from));
                QCOMPARE(exprText(second.dataSets[i].count), exprText(first.dataSets[i].count));
            }
            for (size_t b = 0; b < first.bands.size(); ++b) {
                QCOMPARE(second.bands[b].elements.size(), first.bands[b].elements.size());
                for (size_t e = 0; e < first.bands[b].elements.size(); ++e) {
                    const Element &x = first.bands[b].elements[e];
                    const Element &y = second.bands[b].elements[e];
                    QCOMPARE(y.rect, x.rect);
                    QCOMPARE(y.text, x.text);
                    QCOMPARE(y.alignment, x.alignment);
                    QCOMPARE(y.bold, x.bold);
                    QCOMPARE(y.png, x.png);
                }
            }
        }
        const Layout complete = Layout::parse(layouts.last().second, QString());
        QVERIFY(complete.landscape);
        QCOMPARE(complete.pageSize, QSizeF(297, 210));
        QCOMPARE(exprText(complete.dataSet(QStringLiteral("numeros"))->from), QStringLiteral("-3 + @Total - 1"));
        QCOMPARE(complete.bands[0].elements.back().image.size(), QSize(8, 4));
        QCOMPARE(complete.dataSet(QStringLiteral("etiquetas"))->connection, QStringLiteral("UniConnection1"));
        QCOMPARE(complete.dataSet(QStringLiteral("entregas"))->connection, QString());
    }

    void dataSetConnectionIsWrittenOnlyWhenNamed_data()
    {
        QTest::addColumn<QByteArray>("dataSet");
        QTest::addColumn<QString>("connection");
        QTest::addColumn<bool>("written");
        QTest::newRow("none") << QByteArray(R"({"name":"a","sql":"SELECT 1 AS A"})") << QString() << false;
        QTest::newRow("empty") << QByteArray(R"({"name":"a","sql":"SELECT 1 AS A","connection":""})") << QString() << false;
        QTest::newRow("named") << QByteArray(R"({"name":"a","sql":"SELECT 1 AS A","connection":"UniConnection1"})")
                               << QStringLiteral("UniConnection1") << true;
    }
    void dataSetConnectionIsWrittenOnlyWhenNamed()
    {
        QFETCH(QByteArray, dataSet);
        QFETCH(QString, connection);
        QFETCH(bool, written);
        const Layout l = Layout::parse(R"({"format":"vantiro-report","version":1,"dataSets":[)" + dataSet + R"(],"bands":[]})",
                                       QStringLiteral("x"));
        QCOMPARE(l.dataSets.at(0).connection, connection);
        const QByteArray json = l.toJson();
        QCOMPARE(json.contains("\"connection\""), written);
        QCOMPARE(Layout::parse(json, QStringLiteral("x")).toJson(), json);
        QCOMPARE(Layout::parse(json, QStringLiteral("x")).dataSets.at(0).connection, connection);
    }

    void newLayoutHasItsBandsInPrintingOrder()
    {
        LayoutEditor ed = fullEditor();
        QCOMPARE(bandTypes(ed.layout()), QStringList({QStringLiteral("pageHeader"), QStringLiteral("title"),
                                                      QStringLiteral("detail"), QStringLiteral("subDetail"),
                                                      QStringLiteral("summary"), QStringLiteral("pageFooter")}));
        QCOMPARE(ed.layout().bands[3].masterField, QStringLiteral("Ordem"));
        QVERIFY(!ed.modified());
        // The detail's second data set follows as a second detail after the first one's sub-detail.
        DataSet mais;
        mais.name = ed.freeDataSetName(QStringLiteral("entregas"));
        QCOMPARE(mais.name, QStringLiteral("entregas2"));
        mais.sql = QStringLiteral("SELECT 1 AS Um");
        ed.addDataSet(mais);
        QCOMPARE(ed.addBand(Band::Type::Detail, mais.name), 4);
        QVERIFY(ed.modified());
    }

    // Moves and resizes on the detail band (197.3 mm wide, 20 mm high) of a 50 by 6 text at
    // (10, 5), and of a line: the result is kept inside the band.
    void movesAndResizesStayInTheBand()
    {
        struct Case {
            const char *name;
            int element; // 0: the text, 1: the line (0, 19) to (100, 19)
            bool resize;
            QRectF given; // resize: the rectangle; move: only the top-left corner counts
            QRectF expected;
        };
        const qreal w = 210 - 2 * 6.35;
        const Case cases[] = {
            {"move inside", 0, false, QRectF(20, 2, 0, 0), QRectF(20, 2, 50, 6)},
            {"move past the right edge", 0, false, QRectF(500, 2, 0, 0), QRectF(w - 50, 2, 50, 6)},
            {"move above and left", 0, false, QRectF(-4, -9, 0, 0), QRectF(0, 0, 50, 6)},
            {"move below the band", 0, false, QRectF(3, 40, 0, 0), QRectF(3, 14, 50, 6)},
            {"resize inside", 0, true, QRectF(1, 1, 30, 10), QRectF(1, 1, 30, 10)},
            {"resize below the minimum", 0, true, QRectF(5, 5, 0.2, 0), QRectF(5, 5, 1, 1)},
            {"resize taller than the band", 0, true, QRectF(5, 5, 30, 50), QRectF(5, 0, 30, 20)},
            {"resize wider than the band", 0, true, QRectF(5, 5, 900, 5), QRectF(0, 5, w, 5)},
            {"negative size is normalised", 0, true, QRectF(40, 10, -20, -5), QRectF(20, 5, 20, 5)},
            {"a line stays flat", 1, true, QRectF(10, 3, 60, 0), QRectF(10, 3, 60, 0)},
            {"a line keeps its direction", 1, true, QRectF(70, 3, -30, 4), QRectF(70, 3, -30, 4)},
            {"a line pushed out comes back", 1, true, QRectF(190, 25, 30, 0), QRectF(w - 30, 20, 30, 0)},
            {"moving a line keeps its length", 1, false, QRectF(150, 5, 0, 0), QRectF(w - 100, 5, 100, 0)},
        };
        for (const Case &c : cases) {
            LayoutEditor ed = fullEditor();
            if (c.resize)
                ed.resizeElement(2, c.element, c.given);
            else
                ed.moveElement(2, c.element, c.given.topLeft());
            const QRectF got = ed.element(2, c.element).rect;
            const auto near = [](qreal a, qreal b) { return std::abs(a - b) < 1e-6; };
            QVERIFY2(near(got.x(), c.expected.x()) && near(got.y(), c.expected.y()) &&
                         near(got.width(), c.expected.width()) && near(got.height(), c.expected.height()),
                     qPrintable(QStringLiteral("%1: got %2,%3 %4x%5").arg(QLatin1String(c.name)).arg(got.x()).arg(got.y())
                                    .arg(got.width()).arg(got.height())));
            QVERIFY2(ed.modified(), c.name);
            // What the designer changed is what is stored.
            const Layout back = Layout::parse(ed.bytes(), QString());
            QCOMPARE(back.bands[2].elements[c.element].rect, got);
        }
    }

    void addAndDeleteElements()
    {
        LayoutEditor ed = fullEditor();
        // Added outside the band: moved in.
        const int i = ed.addElement(4, textElement(QStringLiteral("Total: [Count(entregas)]"), QRectF(300, 30, 40, 5)));
        QCOMPARE(i, 0);
        QCOMPARE(ed.element(4, 0).rect, QRectF(210 - 2 * 6.35 - 40, 5, 40, 5));
        ed.removeElement(2, 0);
        QCOMPARE(ed.layout().bands[2].elements.size(), size_t(1));
        QCOMPARE(ed.layout().bands[2].elements[0].type, Element::Type::Line);
        QVERIFY_THROWS_EXCEPTION(ReportError, ed.removeElement(2, 5));
        QVERIFY_THROWS_EXCEPTION(ReportError, ed.moveElement(9, 0, QPointF()));
    }

    // Each refused operation leaves the layout and its modified flag as they were.
    void refusedChangesLeaveTheLayoutAlone()
    {
        struct Case {
            const char *name;
            std::function<void(LayoutEditor &)> change;
            const char *message; // part of the refusal
        };
        const Case cases[] = {
            {"band height zero", [](LayoutEditor &e) { e.setBandHeight(2, 0); }, "height"},
            {"band taller than the page", [](LayoutEditor &e) { e.setBandHeight(2, 290); }, "height"},
            {"bands that do not fit", [](LayoutEditor &e) { e.setBandHeight(0, 270); }, "não cabem"},
            {"second title", [](LayoutEditor &e) { e.addBand(Band::Type::Title); }, "já tem"},
            {"detail without data set", [](LayoutEditor &e) { e.addBand(Band::Type::Detail); }, "desconhecido"},
            {"detail on an unknown data set",
             [](LayoutEditor &e) { e.setBandDataSet(2, QStringLiteral("nenhum")); }, "desconhecido"},
            {"columns beyond fifty", [](LayoutEditor &e) { e.setBandColumns(2, 51, 0); }, "columns"},
            {"columns on a title", [](LayoutEditor &e) { e.setBandColumns(1, 2, 0); }, "colunas"},
            {"removing a printed data set", [](LayoutEditor &e) { e.removeDataSet(0); }, "impresso"},
            {"data set renamed to one taken",
             [](LayoutEditor &e) {
                 DataSet d = e.layout().dataSets[1];
                 d.name = QStringLiteral("ENTREGAS");
                 e.setDataSet(1, d);
             },
             "repetido"},
            {"empty query",
             [](LayoutEditor &e) {
                 DataSet d = e.layout().dataSets[0];
                 d.sql = QStringLiteral("  ");
                 e.setDataSet(0, d);
             },
             "consulta vazia"},
            {"removing a parameter in use", [](LayoutEditor &e) { e.removeParameter(0); }, "não declarado"},
            {"parameter name that is no identifier",
             [](LayoutEditor &e) { e.addParameter({QStringLiteral("1 a"), QStringLiteral("text")}); }, "inválido"},
            {"parameter of the same name",
             [](LayoutEditor &e) { e.addParameter({QStringLiteral("minimo"), QStringLiteral("text")}); }, "repetido"},
            {"unknown placeholder",
             [](LayoutEditor &e) {
                 Element x = e.element(2, 0);
                 x.text = QStringLiteral("[Soma(x)]");
                 e.setElement(2, 0, x);
             },
             "marcador"},
            {"placeholder of an undeclared parameter",
             [](LayoutEditor &e) {
                 Element x = e.element(2, 0);
                 x.text = QStringLiteral("[@Outro]");
                 e.setElement(2, 0, x);
             },
             "não declarado"},
            {"margins that leave no room",
             [](LayoutEditor &e) { e.setPage(QSizeF(210, 297), false, QMarginsF(110, 5, 110, 5)); }, "margens"},
        };
        for (const Case &c : cases) {
            LayoutEditor ed = fullEditor();
            const QByteArray before = ed.bytes();
            try {
                c.change(ed);
                QFAIL(qPrintable(QStringLiteral("%1: accepted").arg(QLatin1String(c.name))));
            } catch (const ReportError &e) {
                QVERIFY2(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.message)),
                         qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.name), QString::fromUtf8(e.what()))));
            }
            QVERIFY2(ed.bytes() == before, c.name);
            QVERIFY2(!ed.modified(), c.name);
        }
    }

    void acceptedBandAndDataSetChanges()
    {
        LayoutEditor ed = fullEditor();
        ed.setBandHeight(2, 25);
        QCOMPARE(ed.layout().bands[2].height, 25.0);
        ed.setBandColumns(2, 3, 0);
        QCOMPARE(ed.bandWidth(2), (210 - 2 * 6.35) / 3);
        ed.setBandColumns(2, 2, 60);
        QCOMPARE(ed.bandWidth(2), 60.0);
        // A renamed data set is renamed in the band that prints it.
        DataSet d = ed.layout().dataSets[0];
        d.name = QStringLiteral("pedidos");
        ed.setDataSet(0, d);
        QCOMPARE(ed.layout().bands[2].dataSet, QStringLiteral("pedidos"));
        // Removing the band frees the data set.
        ed.removeBand(3);
        ed.removeDataSet(1);
        QCOMPARE(ed.layout().dataSets.size(), size_t(1));
        // Turning the page: the printable width follows.
        ed.setPage(QSizeF(210, 297), true, QMarginsF(10, 10, 10, 10));
        QCOMPARE(ed.printableSize(), QSizeF(277, 190));
        QCOMPARE(ed.layout().pageSize, QSizeF(297, 210));
    }

    void placeholderFormats_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("formatAfter");
        QTest::newRow("one field") << "Valor: [Valor]" << "money" << "Valor: [Valor|money]" << "money";
        QTest::newRow("replaces a format") << "[Data|datetime]" << "date" << "[Data|date]" << "date";
        QTest::newRow("every placeholder") << "[a] e [b.c|number]" << "number" << "[a|number] e [b.c|number]"
                                           << "number";
        QTest::newRow("cleared") << "[Valor|money] fim" << "" << "[Valor] fim" << "";
        QTest::newRow("plain text") << "sem campos" << "money" << "sem campos" << "";
        QTest::newRow("parameter") << "[@Ordem]" << "number" << "[@Ordem|number]" << "number";
    }
    void placeholderFormats()
    {
        QFETCH(QString, text);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QFETCH(QString, formatAfter);
        QCOMPARE(withFormat(text, format), expected);
        QCOMPARE(formatOf(expected), formatAfter);
        QCOMPARE(formatOf(QStringLiteral("[a|money] [b|date]")), QString());
    }
};

QTEST_MAIN(TestLayoutEditor)
#include "test_layouteditor.moc"
