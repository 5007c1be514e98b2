// Texts keep to their rectangles (clip, ellipsis, shrink, wrap), fields a data set does not have
// are named, and the shipped receipt repeats its delivery on every page.
#include "reportfixture.h"

#include "reports/layout.h"

#include <QImage>
#include <QPainter>

using namespace vantiro;
using namespace vantiro::reports;
using namespace vantiro::reports::test;

namespace {

const QString kLongo = QStringLiteral("MARIA APARECIDA DOS SANTOS OLIVEIRA DE ALBUQUERQUE E SILVA");

QByteArray oneText(const QString &fit, qreal width, qreal height = 7)
{
    return QStringLiteral(R"({"format": "vantiro-report", "version": 1, "name": "Texto",
        "page": {"width": 100, "height": 60, "margins": {"left": 10, "top": 10, "right": 10, "bottom": 10}},
        "parameters": [{"name": "Valor", "type": "text"}],
        "bands": [{"type": "title", "height": 30, "elements": [
           {"type": "text", "x": 0, "y": 0, "width": %1, "height": %2, "text": "[@Valor]",
            "font": {"family": "DejaVu Sans", "size": 10}, "fit": "%3"}]}]})")
        .arg(width)
        .arg(height)
        .arg(fit)
        .toUtf8();
}

// Dark pixels of the page drawn at 10 px/mm outside `rect` (mm).
int inkOutside(const Page &page, const QRectF &rect)
{
    QImage image(int(page.size.width() * 10), int(page.size.height() * 10), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.scale(10, 10);
    paintPage(p, page);
    p.end();
    const QRect inside = QRectF(rect.x() * 10, rect.y() * 10, rect.width() * 10, rect.height() * 10).toAlignedRect();
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!inside.contains(x, y) && qGray(image.pixel(x, y)) < 128)
                ++ink;
    return ink;
}

} // namespace

class TextFitTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ReportDatabase> db_;

private slots:
    void init() { db_ = std::make_unique<ReportDatabase>(); }
    void cleanup() { db_.reset(); }

    void longValuesStayInside_data()
    {
        QTest::addColumn<QString>("fit");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<bool>("whole");     // the whole value is kept
        QTest::addColumn<bool>("smaller");   // the font was made smaller
        QTest::addColumn<bool>("ellipsis");  // ends with "…"
        QTest::newRow("clip cuts at the edge") << "clip" << 7.0 << true << false << false;
        QTest::newRow("ellipsis ends the value") << "ellipsis" << 7.0 << false << false << true;
        QTest::newRow("shrink keeps it whole when it can") << "shrink" << 7.0 << true << true << false;
        QTest::newRow("wrap breaks it into lines") << "wrap" << 20.0 << true << false << false;
    }
    void longValuesStayInside()
    {
        QFETCH(QString, fit);
        QFETCH(qreal, height);
        QFETCH(bool, whole);
        QFETCH(bool, smaller);
        QFETCH(bool, ellipsis);
        Report r = Report::load(oneText(fit, 55, height));
        r.setParameter(QStringLiteral("Valor"), fit == QLatin1String("shrink") ? kLongo.left(40) : kLongo);
        const auto pages = r.renderAll(db_->connection);
        QCOMPARE(int(pages.size()), 1);
        const PageItem &item = pages[0].items.at(0);
        QCOMPARE(item.rect, QRectF(10, 10, 55, height));
        QCOMPARE(item.text == (fit == QLatin1String("shrink") ? kLongo.left(40) : kLongo), whole);
        QCOMPARE(item.font.pointSizeF() < 10, smaller);
        QCOMPARE(item.text.endsWith(QChar(0x2026)), ellipsis);
        if (ellipsis)
            QVERIFY(kLongo.startsWith(item.text.chopped(1)));
        QCOMPARE(inkOutside(pages[0], item.rect), 0);
        QVERIFY(inkOutside(pages[0], QRectF(0, 0, 0, 0)) > 0); // something was drawn
    }

    // A value too long even at the smallest size ends in an ellipsis rather than bleeding.
    void shrinkGivesUpWithAnEllipsis()
    {
        Report r = Report::load(oneText(QStringLiteral("shrink"), 20));
        r.setParameter(QStringLiteral("Valor"), kLongo);
        const auto pages = r.renderAll(db_->connection);
        const PageItem &item = pages[0].items.at(0);
        QCOMPARE(item.font.pointSizeF(), 5.0);
        QVERIFY(item.text.endsWith(QChar(0x2026)));
        QCOMPARE(inkOutside(pages[0], item.rect), 0);
    }

    void fitReadsAndWritesBack()
    {
        for (const QString &fit : {QStringLiteral("wrap"), QStringLiteral("shrink"), QStringLiteral("ellipsis")}) {
            const Layout l = Layout::parse(oneText(fit, 50), QStringLiteral("Texto"));
            QVERIFY(Layout::parse(l.toJson(), QStringLiteral("Texto")).toJson().contains(QStringLiteral("\"fit\": \"%1\"").arg(fit).toUtf8()));
        }
        QVERIFY(!Layout::parse(oneText(QStringLiteral("clip"), 50), QStringLiteral("Texto")).toJson().contains("\"fit\""));
        QVERIFY_THROWS_EXCEPTION(ReportError, Layout::parse(oneText(QStringLiteral("cortar"), 50), QStringLiteral("Texto")));
    }

    void unknownFieldIsNamed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("a misspelt field of the row") << "[Clientee]"
            << "Relatório \"Campos\": o campo \"Clientee\" não existe em nenhum conjunto de dados";
        QTest::newRow("a field of a named data set") << "[entregas.Nome]"
            << "Relatório \"Campos\": o campo \"Nome\" não existe no conjunto de dados \"entregas\"";
        QTest::newRow("a sum over a missing field") << "[Sum(entregas.Total)|money]"
            << "Relatório \"Campos\": o campo \"Total\" não existe no conjunto de dados \"entregas\"";
        QTest::newRow("a data set that is not there") << "[Count(pacotes)]"
            << "Relatório \"Campos\": [Count(pacotes)] usa o conjunto de dados desconhecido \"pacotes\"";
    }
    void unknownFieldIsNamed()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        const QByteArray layout = QStringLiteral(R"({"format": "vantiro-report", "version": 1, "name": "Campos",
            "dataSets": [{"name": "entregas", "sql": "SELECT Ordem, Cliente FROM Vantiro"}],
            "bands": [{"type": "detail", "dataSet": "entregas", "height": 7, "elements": [
               {"type": "text", "x": 0, "y": 0, "width": 80, "height": 7, "text": "[Cliente] %1"}]}]})")
                                      .arg(text)
                                      .toUtf8();
        Report r = Report::load(layout);
        try {
            r.renderAll(db_->connection); // no rows: the columns alone tell
            QFAIL("rendered");
        } catch (const ReportError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), message);
        }
        // The right names render.
        Report ok = Report::load(QString::fromUtf8(layout).replace(text, QStringLiteral("[entregas.Ordem]")).toUtf8());
        QCOMPARE(int(ok.renderAll(db_->connection).size()), 1);
    }

    // A long receipt: number, customer and the column headings on every page, the title first.
    void receiptRepeatsItsDeliveryOnEveryPage()
    {
        exec(db_->connection, QStringLiteral("Insert Into Vantiro_ValoresEncomendas (Descricao, Valor) Values ('CAIXA', 12.5)"));
        exec(db_->connection, QStringLiteral("Insert Into Vantiro (Cliente, Fone, Ordem_FormaPagamento) Values ('%1', '51', -1)").arg(kLongo.left(40)));
        for (int i = 1; i <= 70; ++i)
            exec(db_->connection, QStringLiteral("Insert Into Vantiro_Etiquetas (Ordem_Vantiro, Etiqueta, Valor, Ordem_TipoEncomendas) "
                                                 "Values (1, '%1', 12.5, 1)").arg(1234567890123456789LL + i));
        Report r = Report::load(shipped(QStringLiteral("Comprovante de Entrega")), QStringLiteral("Comprovante de Entrega"));
        r.setParameter(QStringLiteral("Ordem_Registro"), 1);
        const auto pages = r.renderAll(db_->connection);
        QVERIFY(pages.size() >= 2);
        for (size_t i = 0; i < pages.size(); ++i) {
            const QStringList texts = pages[i].texts();
            QCOMPARE(texts.first() == QStringLiteral("Comprovante de Entrega"), i == 0);
            QVERIFY2(texts.contains(QStringLiteral("Entrega Nº 1")), qPrintable(texts.join('|')));
            QVERIFY(texts.contains(QStringLiteral("Cliente: ") + kLongo.left(40)));
            for (const QString &heading : {QStringLiteral("Etiqueta"), QStringLiteral("Tipo"), QStringLiteral("Valor")})
                QVERIFY(texts.contains(heading));
            for (const PageItem &item : pages[i].items)
                if (item.kind == PageItem::Kind::Text)
                    QVERIFY2(!item.text.endsWith(QChar(0x2026)), qPrintable(item.text)); // nothing cut short
        }
        QStringList labels;
        for (const Page &p : pages)
            for (const QString &t : p.texts())
                if (t.startsWith(QLatin1String("123456789012345")))
                    labels << t;
        QCOMPARE(labels.size(), 70);
        QVERIFY(pages.back().texts().contains(QStringLiteral("Total: R$ 875,00")));
        QVERIFY(pages.back().texts().contains(QStringLiteral("Pagamento: Receber na Rota")));
    }
};

QTEST_MAIN(TextFitTest)
#include "test_textfit.moc"
