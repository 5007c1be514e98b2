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
    ed.addParameter({QStringLiteral("Minimo"), QStringLiteral("integer"), {}, false});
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
        ed.addParameter({QStringLiteral("Total"), QStringLiteral("integer"), {}, false});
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
             [](LayoutEditor &e) { e.addParameter({QStringLiteral("1 a"), QStringLiteral("text"), {}, false}); }, "inválido"},
            {"parameter of the same name",
             [](LayoutEditor &e) { e.addParameter({QStringLiteral("minimo"), QStringLiteral("text"), {}, false}); }, "repetido"},
            {"unknown placeholder",
             [](LayoutEditor &e) {
                 Element x = e.element(2, 0);
                 x.text = QStringLiteral("[Soma(x)]");
                 e.setElement(2, 0, x);
             },
             "expressão inválida [Soma(x)] em bands[2].elements[0]: função desconhecida Soma"},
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

    // Every kind of edit is undone back to the layout before it and redone to the one after it.
    void undoAndRedoEveryEdit_data()
    {
        QTest::addColumn<std::function<void(LayoutEditor &)>>("edit");
        using F = std::function<void(LayoutEditor &)>;
        QTest::newRow("page") << F([](LayoutEditor &e) { e.setPage(QSizeF(100, 150), true, QMarginsF(5, 5, 5, 5)); });
        QTest::newRow("name") << F([](LayoutEditor &e) { e.setName(QStringLiteral("Outro")); });
        QTest::newRow("band added") << F([](LayoutEditor &e) { e.addBand(Band::Type::Summary); });
        QTest::newRow("band removed") << F([](LayoutEditor &e) { e.removeBand(0); });
        QTest::newRow("band height") << F([](LayoutEditor &e) { e.setBandHeight(1, 33); });
        QTest::newRow("element added") << F([](LayoutEditor &e) { e.addElement(1, textElement("x", QRectF(1, 1, 10, 5))); });
        QTest::newRow("element moved") << F([](LayoutEditor &e) { e.moveElement(0, 0, QPointF(30, 2)); });
        QTest::newRow("element resized") << F([](LayoutEditor &e) { e.resizeElement(0, 0, QRectF(0, 0, 80, 9)); });
        QTest::newRow("element removed") << F([](LayoutEditor &e) { e.removeElement(0, 0); });
        QTest::newRow("element changed") << F([](LayoutEditor &e) {
            Element x = e.element(0, 0);
            x.text = QStringLiteral("mudado");
            e.setElement(0, 0, x);
        });
        QTest::newRow("data set added") << F([](LayoutEditor &e) {
            DataSet d;
            d.name = QStringLiteral("mais");
            d.sql = QStringLiteral("SELECT 1");
            e.addDataSet(d);
        });
        QTest::newRow("data set renamed with its bands") << F([](LayoutEditor &e) {
            DataSet d = e.layout().dataSets[0];
            d.name = QStringLiteral("novo");
            e.setDataSet(0, d);
        });
        QTest::newRow("parameter added") << F([](LayoutEditor &e) { e.addParameter({QStringLiteral("P"), QStringLiteral("text"), {}, false}); });
        QTest::newRow("several aligned") << F([](LayoutEditor &e) {
            e.alignElements({{0, 0}, {0, 1}}, Alignment::Right);
        });
    }
    void undoAndRedoEveryEdit()
    {
        QFETCH(std::function<void(LayoutEditor &)>, edit);
        LayoutEditor ed;
        DataSet d;
        d.name = QStringLiteral("entregas");
        d.sql = QStringLiteral("SELECT Ordem FROM Vantiro");
        ed.addDataSet(d);
        ed.addBand(Band::Type::Detail, QStringLiteral("entregas"));
        ed.addElement(0, textElement(QStringLiteral("a"), QRectF(2, 2, 20, 5)));
        ed.addElement(0, textElement(QStringLiteral("b"), QRectF(40, 6, 30, 5)));
        ed.markSaved();
        const QByteArray before = ed.bytes();
        edit(ed);
        const QByteArray after = ed.bytes();
        QVERIFY(after != before);
        QVERIFY(ed.undo());
        QCOMPARE(ed.bytes(), before);
        QVERIFY(ed.canRedo());
        QVERIFY(ed.redo());
        QCOMPARE(ed.bytes(), after);
        QVERIFY(!ed.canRedo());
        // A new edit after an undo drops the redo.
        QVERIFY(ed.undo());
        ed.setName(QStringLiteral("depois"));
        QVERIFY(!ed.canRedo());
    }

    void groupedEditsUndoAsOneAndLoadForgets()
    {
        LayoutEditor ed;
        ed.addElement(1, textElement(QStringLiteral("a"), QRectF(2, 2, 20, 5)));
        const QByteArray start = ed.bytes();
        ed.beginGroup();
        for (int i = 1; i <= 10; ++i)
            ed.moveElement(1, 0, QPointF(2 + i, 2));
        ed.setBandHeight(1, 30);
        ed.endGroup();
        QVERIFY(ed.undo());
        QCOMPARE(ed.bytes(), start);
        ed.load(start);
        QVERIFY(!ed.canUndo() && !ed.canRedo());
        // Refused edits leave nothing to undo.
        QVERIFY_THROWS_EXCEPTION(ReportError, ed.setBandHeight(1, 5000));
        QVERIFY(!ed.canUndo());
    }

    void copyAndPasteElements()
    {
        LayoutEditor from;
        from.addParameter({QStringLiteral("Cliente"), QStringLiteral("text"), {}, false});
        from.addElement(1, textElement(QStringLiteral("Olá [@Cliente]"), QRectF(150, 12, 40, 6)));
        from.addElement(1, textElement(QStringLiteral("fixo"), QRectF(5, 1, 20, 5)));
        const QByteArray snippet = from.copyElements({{1, 0}, {1, 1}});

        // Into the same layout's 10 mm page footer: kept inside it, one undo step.
        const QList<ElementRef> added = from.pasteElements(2, snippet);
        QCOMPARE(added, (QList<ElementRef>{{2, 0}, {2, 1}}));
        QCOMPARE(from.element(2, 0).rect, QRectF(150, 4, 40, 6));
        QCOMPARE(from.element(2, 1).text, QStringLiteral("fixo"));
        QVERIFY(from.undo());
        QVERIFY(from.layout().bands[2].elements.empty());

        // Another layout without the parameter refuses it and stays as it was; with it, takes it.
        LayoutEditor to;
        const QByteArray before = to.bytes();
        try {
            to.pasteElements(1, snippet);
            QFAIL("pasted");
        } catch (const ReportError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("parâmetro não declarado")), e.what());
        }
        QCOMPARE(to.bytes(), before);
        to.addParameter({QStringLiteral("cliente"), QStringLiteral("text"), {}, false});
        QCOMPARE(to.pasteElements(0, snippet).size(), 2);
        // Foreign bytes are refused.
        QVERIFY_THROWS_EXCEPTION(ReportError, to.pasteElements(0, "texto qualquer"));
    }

    void alignments_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<QList<QRectF>>("expected");
        // a (10,2 20x5), b (40,8 30x4), c (25,5 10x10): edges to the outermost, centres and sizes to a.
        QTest::newRow("left") << int(Alignment::Left) << QList<QRectF>{{10, 2, 20, 5}, {10, 8, 30, 4}, {10, 5, 10, 10}};
        QTest::newRow("right") << int(Alignment::Right) << QList<QRectF>{{50, 2, 20, 5}, {40, 8, 30, 4}, {60, 5, 10, 10}};
        QTest::newRow("top") << int(Alignment::Top) << QList<QRectF>{{10, 2, 20, 5}, {40, 2, 30, 4}, {25, 2, 10, 10}};
        QTest::newRow("bottom") << int(Alignment::Bottom) << QList<QRectF>{{10, 10, 20, 5}, {40, 11, 30, 4}, {25, 5, 10, 10}};
        QTest::newRow("centre across") << int(Alignment::CenterHorizontal) << QList<QRectF>{{10, 2, 20, 5}, {5, 8, 30, 4}, {15, 5, 10, 10}};
        QTest::newRow("centre down") << int(Alignment::CenterVertical) << QList<QRectF>{{10, 2, 20, 5}, {40, 2.5, 30, 4}, {25, 0, 10, 10}};
        QTest::newRow("same width") << int(Alignment::SameWidth) << QList<QRectF>{{10, 2, 20, 5}, {40, 8, 20, 4}, {25, 5, 20, 10}};
        QTest::newRow("same height") << int(Alignment::SameHeight) << QList<QRectF>{{10, 2, 20, 5}, {40, 8, 30, 5}, {25, 5, 10, 5}};
    }
    void alignments()
    {
        QFETCH(int, how);
        QFETCH(QList<QRectF>, expected);
        LayoutEditor ed;
        ed.addElement(1, textElement(QStringLiteral("a"), QRectF(10, 2, 20, 5)));
        ed.addElement(1, textElement(QStringLiteral("b"), QRectF(40, 8, 30, 4)));
        ed.addElement(1, textElement(QStringLiteral("c"), QRectF(25, 5, 10, 10)));
        ed.alignElements({{1, 0}, {1, 1}, {1, 2}}, Alignment(how));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(ed.element(1, i).rect, expected[i]);
        QVERIFY(ed.undo());
        QCOMPARE(ed.element(1, 1).rect, QRectF(40, 8, 30, 4));
    }

    void groupBandsGoAroundTheDetail()
    {
        LayoutEditor ed = fullEditor();
        const auto types = [&] {
            QStringList out;
            for (const Band &b : ed.layout().bands)
                out << bandTypeName(b.type) + (b.groupField.isEmpty() ? QString() : QLatin1Char(':') + b.groupField);
            return out.join(QLatin1Char(' '));
        };
        const int h = ed.addBand(Band::Type::GroupHeader, QStringLiteral("Cliente"));
        QCOMPARE(ed.layout().bands[h].type, Band::Type::GroupHeader);
        ed.addBand(Band::Type::GroupFooter, QStringLiteral("Cliente"));
        ed.addBand(Band::Type::GroupHeader, QStringLiteral("Ordem"));
        ed.addBand(Band::Type::GroupFooter, QStringLiteral("Ordem"));
        QVERIFY2(types().contains(QLatin1String("groupHeader:Cliente groupHeader:Ordem detail subDetail groupFooter:Ordem groupFooter:Cliente")),
                 qPrintable(types()));
        QCOMPARE(bandCaption(ed.layout().bands[h]), QStringLiteral("Cabeçalho do grupo: Cliente"));
    }

    // A group's field and options: a header's new field goes to its own footer only (nested
    // groups keep theirs); options belong to headers; a field left blank, a field another group
    // of the detail has and a band that is no group are refused, changing nothing.
    void groupFieldAndOptions()
    {
        LayoutEditor ed = fullEditor();
        const int fora = ed.addBand(Band::Type::GroupHeader, QStringLiteral("Cliente"));
        ed.addBand(Band::Type::GroupFooter, QStringLiteral("Cliente"));
        ed.addBand(Band::Type::GroupHeader, QStringLiteral("Ordem"));
        ed.addBand(Band::Type::GroupFooter, QStringLiteral("Ordem"));
        const auto campos = [&] {
            QStringList out;
            for (const Band &b : ed.layout().bands)
                if (!b.groupField.isEmpty())
                    out << b.groupField + (b.newPage ? QStringLiteral("+pagina") : QString())
                               + (b.keepTogether ? QStringLiteral("+junto") : QString());
            return out.join(QLatin1Char(' '));
        };
        QCOMPARE(campos(), QStringLiteral("Cliente Ordem Ordem Cliente"));
        ed.setBandGroup(fora, QStringLiteral(" Fone "), false, true);
        QCOMPARE(campos(), QStringLiteral("Fone+pagina Ordem Ordem Fone"));
        ed.setBandGroup(fora + 1, QStringLiteral("Data"), true, false);
        QCOMPARE(campos(), QStringLiteral("Fone+pagina Data+junto Data Fone"));
        // A footer takes its field only.
        int rodape = -1;
        for (int i = 0; i < int(ed.layout().bands.size()); ++i)
            if (ed.layout().bands[i].type == Band::Type::GroupFooter && rodape < 0)
                rodape = i;
        QVERIFY(ed.undo());
        QCOMPARE(campos(), QStringLiteral("Fone+pagina Ordem Ordem Fone"));

        const QByteArray antes = ed.bytes();
        for (const auto &[banda, campo] : QList<QPair<int, QString>>{{fora, QStringLiteral("  ")},
                                                                       {fora, QStringLiteral("Ordem")},
                                                                       {0, QStringLiteral("Cliente")},
                                                                       {rodape, QStringLiteral("Outro")}}) {
            try {
                ed.setBandGroup(banda, campo, false, false);
                QFAIL(qPrintable(QStringLiteral("accepted: band %1, \"%2\"").arg(banda).arg(campo)));
            } catch (const ReportError &) {
            }
            QCOMPARE(ed.bytes(), antes);
        }
    }
};

QTEST_MAIN(TestLayoutEditor)
#include "test_layouteditor.moc"
