// Label sheets as a scanner sees them: the sheet is written to a PDF, rasterised at 300 dpi by
// pdftoppm and every code is read back by zbarimg. Also the geometry rules of the barcode element.
#include "reportfixture.h"
#include "reports/layout.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

using namespace vantiro::reports;
using namespace vantiro::reports::test;

namespace {

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("<%1 did not finish>").arg(program);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Every code zbarimg finds on the pages of `pdf` rasterised at `dpi`, sorted as numbers.
QStringList decodePdf(const QString &pdf, int dpi)
{
    const QString prefix = pdf + QStringLiteral("-page");
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                                     QStringLiteral("-png"), pdf, prefix});
    const QFileInfo info(pdf);
    QStringList codes;
    for (const QString &png : QDir(info.absolutePath()).entryList({info.fileName() + QStringLiteral("-page*.png")}))
        codes << run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"),
                                                 info.absolutePath() + QLatin1Char('/') + png})
                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    std::sort(codes.begin(), codes.end(), [](const QString &a, const QString &b) { return a.toLongLong() < b.toLongLong(); });
    return codes;
}

QStringList numbers(qint64 last, int total)
{
    QStringList out;
    for (qint64 n = last + 1; n <= last + total; ++n)
        out << QString::number(n);
    return out;
}

QByteArray oneBarcode(qreal width, const QString &extra)
{
    return QStringLiteral(R"({"format": "vantiro-report", "version": 1, "name": "Teste",
        "parameters": [{"name": "Valor", "type": "text"}],
        "bands": [{"type": "title", "height": 30, "elements": [
           {"type": "barcode", "x": 10, "y": 5, "width": %1, "height": 20, "data": "[@Valor]" %2}]}]})")
        .arg(width)
        .arg(extra)
        .toUtf8();
}

} // namespace

class LabelScanTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        for (const char *tool : {"pdftoppm", "zbarimg"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                     qPrintable(QStringLiteral("%1 is missing: scripts/setup.sh installs it").arg(QString::fromLatin1(tool))));
    }

    void shippedSheetDecodes_data()
    {
        QTest::addColumn<qint64>("last");
        QTest::addColumn<int>("total");
        QTest::newRow("a full sheet from 101") << qint64(100) << 24;
        QTest::newRow("one label") << qint64(0) << 1;
        QTest::newRow("ten-digit numbers over two sheets") << qint64(2147483000) << 30;
        QTest::newRow("odd and even digit counts") << qint64(995) << 10;
    }
    void shippedSheetDecodes()
    {
        QFETCH(qint64, last);
        QFETCH(int, total);
        ReportDatabase db;
        Report r = Report::load(shipped(QStringLiteral("Etiqueta")), QStringLiteral("Etiqueta"));
        r.setParameter(QStringLiteral("Ultima_Etiqueta"), last);
        r.setParameter(QStringLiteral("Total_Etiqueta"), total);
        const QString pdf = db.dir.filePath(QStringLiteral("etiquetas.pdf"));
        r.writePdf(db.connection, pdf);
        QCOMPARE(decodePdf(pdf, 300), numbers(last, total));
    }

    // 24 labels of 70 x 37 mm, three across and eight down, fill the A4 sheet without gaps.
    void shippedSheetFitsTheStock()
    {
        ReportDatabase db;
        const Layout l = Layout::parse(shipped(QStringLiteral("Etiqueta")), QStringLiteral("Etiqueta"));
        QVERIFY(l.description.contains(QStringLiteral("70 x 37 mm")));
        Report r = Report::load(shipped(QStringLiteral("Etiqueta")), QStringLiteral("Etiqueta"));
        r.setParameter(QStringLiteral("Ultima_Etiqueta"), 0);
        r.setParameter(QStringLiteral("Total_Etiqueta"), 25);
        const auto pages = r.renderAll(db.connection);
        QCOMPARE(int(pages.size()), 2);
        QList<QPointF> origins; // the top-left corner of each label, from its barcode element
        for (const auto &item : pages[0].items)
            if (item.kind == PageItem::Kind::Barcode)
                origins << item.rect.topLeft() - QPointF(3, 14);
        QCOMPARE(origins.size(), 24);
        for (int i = 0; i < 24; ++i) {
            QCOMPARE(origins[i].x(), (i % 3) * 70.0);
            QCOMPARE(origins[i].y(), 0.5 + (i / 3) * 37.0);
        }
        QCOMPARE(origins.last().y() + 37.0 + 0.5, 297.0);
    }

    void barsKeepTheQuietZone_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("quietZone");
        QTest::newRow("short number, quiet zone") << QStringLiteral("7") << 60.0 << true;
        QTest::newRow("25 digits, quiet zone") << QStringLiteral("1234567890123456789012345") << 64.0 << true;
        QTest::newRow("no quiet zone asked") << QStringLiteral("123456") << 40.0 << false;
    }
    void barsKeepTheQuietZone()
    {
        QFETCH(QString, data);
        QFETCH(qreal, width);
        QFETCH(bool, quietZone);
        const QRectF area(10, 5, width, 20);
        const Code128Symbol symbol = code128Symbol(data);
        const int quiet = quietZone ? kCode128QuietModules : 0;
        const qreal module = width / (symbol.modules + 2 * quiet);
        const auto bars = layBarcode(data, area, quietZone);
        QCOMPARE(bars.size(), symbol.bars.size());
        const qreal first = bars.front().left();
        const qreal end = bars.back().right();
        QVERIFY(qAbs(first - area.left() - quiet * module) < 1e-9);
        QVERIFY(qAbs(area.right() - end - quiet * module) < 1e-9);
        for (const QRectF &b : bars) {
            QVERIFY(b.width() >= module - 1e-9); // never thinner than a module
            const qreal modules = b.width() / module;
            QVERIFY(qAbs(modules - qRound(modules)) < 1e-6); // whole modules only
        }
    }

    void narrowElementIsRefused_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<bool>("refused");
        // "1234567890" is 90 modules of symbol; with the quiet zones 110
        QTest::newRow("110 modules of 0.25 mm fit 27.5 mm") << 27.5 << QString() << false;
        QTest::newRow("27 mm would need thinner bars") << 27.0 << QString() << true;
        QTest::newRow("without quiet zones 22.5 mm fit") << 22.5 << QStringLiteral(R"(, "quietZone": false)") << false;
        QTest::newRow("without quiet zones 22 mm do not") << 22.0 << QStringLiteral(R"(, "quietZone": false)") << true;
    }
    void narrowElementIsRefused()
    {
        QFETCH(qreal, width);
        QFETCH(QString, extra);
        QFETCH(bool, refused);
        ReportDatabase db;
        QCOMPARE(code128Symbol(QStringLiteral("1234567890")).modules, 90);
        Report r = Report::load(oneBarcode(width, extra));
        r.setParameter(QStringLiteral("Valor"), QStringLiteral("1234567890"));
        try {
            r.renderAll(db.connection);
            QVERIFY(!refused);
        } catch (const ReportError &e) {
            QVERIFY2(refused, e.what());
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("\"1234567890\" precisa de")), e.what());
        }
    }

    // The number printed under the bars, and the code still decodes.
    void humanReadableNumberUnderTheBars()
    {
        ReportDatabase db;
        Report r = Report::load(oneBarcode(80, QStringLiteral(R"(, "humanReadable": true)")));
        r.setParameter(QStringLiteral("Valor"), QStringLiteral("4455667788"));
        const auto pages = r.renderAll(db.connection);
        QCOMPARE(pages.at(0).texts(), QStringList{QStringLiteral("4455667788")});
        qreal barsBottom = 0;
        QRectF caption, element;
        for (const auto &item : pages[0].items) {
            if (item.kind == PageItem::Kind::Rect && item.filled)
                barsBottom = std::max(barsBottom, item.rect.bottom());
            if (item.kind == PageItem::Kind::Text)
                caption = item.rect;
            if (item.kind == PageItem::Kind::Barcode)
                element = item.rect;
        }
        QCOMPARE(element.height(), 20.0);
        QVERIFY(barsBottom <= caption.top() + 1e-9);
        QVERIFY(caption.height() >= 2.5 && caption.height() <= 5);
        QVERIFY(element.contains(caption));
        const QString pdf = db.dir.filePath(QStringLiteral("hrt.pdf"));
        r.writePdf(db.connection, pdf);
        QCOMPARE(decodePdf(pdf, 300), QStringList{QStringLiteral("4455667788")});
    }

    void barcodeKeysReadAndWriteBack()
    {
        const Layout l = Layout::parse(oneBarcode(60, QStringLiteral(R"(, "quietZone": false, "humanReadable": true)")),
                                       QStringLiteral("Teste"));
        const Element &e = l.bands[0].elements[0];
        QVERIFY(!e.quietZone);
        QVERIFY(e.humanReadable);
        const Layout back = Layout::parse(l.toJson(), QStringLiteral("Teste"));
        QVERIFY(!back.bands[0].elements[0].quietZone);
        QVERIFY(back.bands[0].elements[0].humanReadable);
        const Layout plain = Layout::parse(oneBarcode(60, QString()), QStringLiteral("Teste"));
        QVERIFY(plain.bands[0].elements[0].quietZone);
        QVERIFY(!plain.bands[0].elements[0].humanReadable);
        QVERIFY(!plain.toJson().contains("quietZone"));
    }
};

QTEST_MAIN(LabelScanTest)
#include "test_labelscan.moc"
