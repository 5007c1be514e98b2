// Reports printed from the main window's report list ask for the parameters their print routine
// does not set, in one dialog driven here with the mouse and the keyboard: "Entregas do Dia" asks
// for its day (today by default) and the day typed reaches its query; Cancelar prints nothing; a
// missing integer is refused with a message and asked again.
#include "mainwindowfixture.h"

#include "reports/parameterdialog.h"
#include "reports/printing.h"
#include "ui/panelbutton.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

using namespace vantiro;
using namespace vantiro::app;
using app::test::MainWindowFixture;
using reports::TParameterDialog;

class TestParametrosRelatorio : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindowFixture> f;
    QList<QStringList> previewed; // the texts of each report that reached the preview

    TFrmPrincipal &start()
    {
        f->writeConfig();
        TFrmPrincipal &w = f->start();
        w.show();
        f->takeBoxes();
        return w;
    }
    // Opens the report list and clicks the entry `name`; `answer` runs on the dialog it opens.
    bool clickReport(TFrmPrincipal &w, const QString &name, const std::function<void(TParameterDialog &)> &answer)
    {
        QTest::mouseClick(w.Image5, Qt::LeftButton);
        QListWidget *list = w.LBoxListaRelatorios;
        const QList<QListWidgetItem *> found = list->findItems(name, Qt::MatchExactly);
        if (found.size() != 1)
            return false;
        bool asked = false;
        QTimer::singleShot(0, this, [&] {
            if (auto *d = dynamic_cast<TParameterDialog *>(QApplication::activeModalWidget())) {
                asked = true;
                answer(*d);
            }
        });
        list->scrollToItem(found.first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
        return asked;
    }
    static void typeDate(QDateEdit *edit, const QString &date)
    {
        // Day, month and year typed into their parts, each chosen as a click on it would.
        edit->setFocus();
        const QStringList parts = date.split(QLatin1Char('/'));
        const QDateTimeEdit::Section sections[] = {QDateTimeEdit::DaySection, QDateTimeEdit::MonthSection,
                                                   QDateTimeEdit::YearSection};
        for (int i = 0; i < 3 && i < parts.size(); ++i) {
            edit->setSelectedSection(sections[i]);
            QTest::keyClicks(edit, parts[i]);
        }
    }

private slots:
    void init()
    {
        f = std::make_unique<MainWindowFixture>();
        previewed.clear();
        reports::setPreviewHandler([this](const reports::Report &r, data::Connection &c, bool) {
            QStringList texts;
            for (const reports::Page &page : r.renderAll(c))
                texts << page.texts();
            previewed << texts;
        });
    }
    void cleanup()
    {
        reports::setPreviewHandler({});
        f.reset();
    }

    void dayAskedAndSentToTheQuery()
    {
        TFrmPrincipal &w = start();
        f->exec(QStringLiteral("Insert Into Vantiro_FormasPagamento (Descricao) Values ('PIX')"));
        f->exec(QStringLiteral("Set DateFormat dmy; Insert Into Vantiro (Data, Cliente, Fone, Ordem_FormaPagamento) "
                               "Values ('05/03/2026 10:00', 'CLIENTE DE MARCO', '1', 1)"));
        f->exec(QStringLiteral("Insert Into Vantiro (Cliente, Fone, Ordem_FormaPagamento) Values ('CLIENTE DE HOJE', '2', -1)"));
        f->exec(QStringLiteral("Insert Into Vantiro_Etiquetas (Ordem_Vantiro, Etiqueta, Valor, Ordem_TipoEncomendas) "
                               "Values (1, 'A1', 12.5, 1), (2, 'B1', 30, 1)"));

        // The dialog asks for "Dia", today by default; 05/03/2026 typed and OK pressed.
        QDate shown;
        QStringList labels;
        QVERIFY(clickReport(w, QStringLiteral("Entregas do Dia"), [&](TParameterDialog &d) {
            auto *dia = qobject_cast<QDateEdit *>(d.campo(QStringLiteral("Dia")));
            if (!dia)
                return;
            shown = dia->date();
            for (QLabel *l : d.findChildren<QLabel *>())
                labels << l->text();
            typeDate(dia, QStringLiteral("05/03/2026"));
            QTest::mouseClick(d.BtnOk, Qt::LeftButton);
        }));
        QCOMPARE(shown, QDate::currentDate());
        QVERIFY2(labels.contains(QStringLiteral("Dia:")) && labels.contains(QStringLiteral("Entregas do Dia")),
                 qPrintable(labels.join(QLatin1Char('|'))));
        QCOMPARE(previewed.size(), 1);
        QVERIFY2(previewed[0].contains(QStringLiteral("Entregas do Dia 05/03/2026")), qPrintable(previewed[0].join('|')));
        QVERIFY(previewed[0].contains(QStringLiteral("CLIENTE DE MARCO")));
        QVERIFY(!previewed[0].contains(QStringLiteral("CLIENTE DE HOJE")));
        QVERIFY(previewed[0].contains(QStringLiteral("Total do dia: R$ 12,50")));
        QVERIFY(f->takeBoxes().isEmpty());
        QVERIFY(!w.PnlImpressao->isVisible());

        // Today's report, the default left as it is; the route delivery shows as to collect.
        QVERIFY(clickReport(w, QStringLiteral("Entregas do Dia"),
                            [&](TParameterDialog &d) { QTest::mouseClick(d.BtnOk, Qt::LeftButton); }));
        QCOMPARE(previewed.size(), 2);
        QVERIFY(previewed[1].contains(QStringLiteral("CLIENTE DE HOJE")));
        QVERIFY(!previewed[1].contains(QStringLiteral("CLIENTE DE MARCO")));

        // Cancelar prints nothing and says nothing.
        QVERIFY(clickReport(w, QStringLiteral("Fechamento do Dia"),
                            [&](TParameterDialog &d) { QTest::mouseClick(d.BtnCancelar, Qt::LeftButton); }));
        QCOMPARE(previewed.size(), 2);
        QVERIFY(f->takeBoxes().isEmpty());
    }

    void missingIntegerIsAskedAgain()
    {
        TFrmPrincipal &w = start();
        const QByteArray layout =
            "{\"format\":\"vantiro-report\",\"version\":2,\"name\":\"Quantos\",\"parameters\":["
            "{\"name\":\"Quantos\",\"type\":\"integer\"},{\"name\":\"Titulo\",\"type\":\"text\",\"default\":\"Lista\"}],"
            "\"dataSets\":[{\"name\":\"n\",\"sequence\":{\"from\":\"1\",\"count\":\"@Quantos\"}}],"
            "\"bands\":[{\"type\":\"title\",\"height\":10,\"elements\":[{\"type\":\"text\",\"x\":0,\"y\":0,\"width\":50,"
            "\"height\":5,\"text\":\"[@Titulo]\"}]},{\"type\":\"detail\",\"dataSet\":\"n\",\"height\":5,\"elements\":["
            "{\"type\":\"text\",\"x\":0,\"y\":0,\"width\":50,\"height\":5,\"text\":\"N [Numero]\"}]}]}";
        {
            data::Query q(&f->look());
            q.setSql(QStringLiteral("Insert Into rb_item (folder_id, item_name, item_type, modified, template) "
                                    "Select folder_id, 'Quantos', 1, GetDate(), @Template From rb_folder "
                                    "Where parent_id = 0 and folder_name = 'App_VantiroRel'"));
            q.bindValue(QStringLiteral("Template"), layout);
            q.execSql();
        }
        int tries = 0;
        QString titulo;
        QVERIFY(clickReport(w, QStringLiteral("Quantos"), [&](TParameterDialog &d) {
            auto *quantos = qobject_cast<QLineEdit *>(d.campo(QStringLiteral("Quantos")));
            auto *tit = qobject_cast<QLineEdit *>(d.campo(QStringLiteral("Titulo")));
            if (!quantos || !tit)
                return;
            titulo = tit->text();
            // OK with the integer empty: refused, the dialog stays.
            QTest::mouseClick(d.BtnOk, Qt::LeftButton);
            tries += d.isVisible() ? 1 : 0;
            quantos->setFocus();
            QTest::keyClicks(quantos, QStringLiteral("x3"));     // the letter is not taken
            QTest::keyClick(quantos, Qt::Key_Return);            // OK is the default button
        }));
        QCOMPARE(titulo, QStringLiteral("Lista"));
        QCOMPARE(tries, 1);
        QCOMPARE(f->takeBoxes(), QStringList{QStringLiteral("error: Informe um valor válido para Quantos !")});
        QCOMPARE(previewed.size(), 1);
        QCOMPARE(previewed[0], (QStringList{"Lista", "N 1", "N 2", "N 3"}));
    }
};

QTEST_MAIN(TestParametrosRelatorio)
#include "test_parametrosrelatorio.moc"
