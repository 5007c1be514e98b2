// The dialog service in scripted mode and the panel used as a button.
#include "data/notifier.h"
#include "ui/dialogservice.h"
#include "ui/panelbutton.h"

#include <QSignalSpy>
#include <QTest>

using namespace vantiro;
using ui::DialogService;
using ui::PanelButton;

Q_DECLARE_METATYPE(DialogService::Kind)

class TestWidgets : public QObject {
    Q_OBJECT

    DialogService &service = DialogService::instance();

private slots:
    void init()
    {
        service.setScripted(true);
        data::setNotifier(&service);
    }
    void cleanup()
    {
        data::setNotifier(nullptr);
        service.setScripted(false);
    }

    void boxesAreRecorded_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<DialogService::Kind>("kind");
        QTest::addColumn<QString>("caption");

        QTest::newRow("plain") << 0 << DialogService::Kind::Plain << QStringLiteral("Vantiro");
        QTest::newRow("error") << 1 << DialogService::Kind::Error << QStringLiteral("Erro");
        QTest::newRow("information") << 2 << DialogService::Kind::Information << QStringLiteral("Informação");
        QTest::newRow("confirmation") << 3 << DialogService::Kind::Confirmation << QStringLiteral("Confirmação");
    }

    void boxesAreRecorded()
    {
        QFETCH(int, which);
        QFETCH(DialogService::Kind, kind);
        QFETCH(QString, caption);

        // Through the data layer's notifier, as the routines below the windows reach it.
        const QString text = QStringLiteral("Erro ao conectar: 'x' não existe");
        data::Notifier &n = data::notifier();
        switch (which) {
        case 0: n.plain(text); break;
        case 1: n.error(text); break;
        case 2: n.information(text); break;
        case 3: n.confirmation(text); break;
        }
        QCOMPARE(service.shown().size(), size_t(1));
        QCOMPARE(service.shown()[0].kind, kind);
        QCOMPARE(service.shown()[0].caption, caption);
        QCOMPARE(service.shown()[0].text, text);
    }

    void questionsTakeQueuedAnswers_data()
    {
        QTest::addColumn<QStringList>("queued");
        QTest::addColumn<QList<bool>>("answers");

        QTest::newRow("yes then no") << QStringList{QStringLiteral("Yes"), QStringLiteral("No")} << QList<bool>{true, false};
        QTest::newRow("nothing queued counts as No") << QStringList{} << QList<bool>{false, false};
        QTest::newRow("queue runs out") << QStringList{QStringLiteral("Yes")} << QList<bool>{true, false};
        QTest::newRow("any other answer is No") << QStringList{QStringLiteral("Talvez")} << QList<bool>{false};
    }

    void questionsTakeQueuedAnswers()
    {
        QFETCH(QStringList, queued);
        QFETCH(QList<bool>, answers);

        for (const QString &a : queued)
            service.queueAnswer(a);
        for (int i = 0; i < answers.size(); ++i)
            QCOMPARE(service.question(QStringLiteral("Confirmar a exclusão?"), QStringLiteral("Atenção!")), answers[i]);
        QCOMPARE(service.shown().size(), size_t(answers.size()));
        for (const DialogService::Shown &s : service.shown()) {
            QCOMPARE(s.kind, DialogService::Kind::Question);
            QCOMPARE(s.caption, QStringLiteral("Atenção!"));
            QCOMPARE(s.text, QStringLiteral("Confirmar a exclusão?"));
        }
    }

    void inputsAndFiles()
    {
        service.queueAnswer(QStringLiteral("Tabela_Nova"));
        QCOMPARE(service.textInput(QStringLiteral("Renomear"), QStringLiteral("Novo nome")), std::optional<QString>(QStringLiteral("Tabela_Nova")));
        QCOMPARE(service.textInput(QStringLiteral("Renomear"), QStringLiteral("Novo nome")), std::optional<QString>());

        service.queueAnswer(QStringLiteral("/dados/base.mdf"));
        QCOMPARE(service.openFile(QStringLiteral("Anexar"), QStringLiteral("/dados"), QStringLiteral("*.mdf")),
                 QStringLiteral("/dados/base.mdf"));
        QCOMPARE(service.openFile(QStringLiteral("Anexar"), QStringLiteral("/dados"), QStringLiteral("*.mdf")), QString());

        QCOMPARE(service.shown().size(), size_t(4));
        QCOMPARE(service.shown()[0].kind, DialogService::Kind::TextInput);
        QCOMPARE(service.shown()[0].caption, QStringLiteral("Renomear"));
        QCOMPARE(service.shown()[2].kind, DialogService::Kind::OpenFile);
    }

    void newScriptForgetsTheOldOne()
    {
        service.queueAnswer(QStringLiteral("Yes"));
        service.plain(QStringLiteral("antes"));
        service.setScripted(true);
        QVERIFY(service.shown().empty());
        QCOMPARE(service.question(QStringLiteral("?"), QStringLiteral("Atenção!")), false);
    }

    void panelButtonClicks_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QPoint>("release"); // where the button is let go; the press is in the middle
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("clicks");

        QTest::newRow("left click") << Qt::LeftButton << QPoint(40, 12) << true << 1;
        QTest::newRow("released outside") << Qt::LeftButton << QPoint(120, 12) << true << 0;
        QTest::newRow("right button") << Qt::RightButton << QPoint(40, 12) << true << 0;
        QTest::newRow("disabled") << Qt::LeftButton << QPoint(40, 12) << false << 0;
    }

    void panelButtonClicks()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(QPoint, release);
        QFETCH(bool, enabled);
        QFETCH(int, clicks);

        PanelButton b(QStringLiteral("Conectar"));
        b.resize(78, 25);
        b.setEnabled(enabled);
        QSignalSpy spy(&b, &PanelButton::clicked);
        QTest::mousePress(&b, button, {}, QPoint(40, 12));
        QTest::mouseRelease(&b, button, {}, release);
        QCOMPARE(spy.count(), clicks);
        QCOMPARE(b.cursor().shape(), Qt::PointingHandCursor);
    }

    void panelButtonColour()
    {
        PanelButton b(QStringLiteral("Conectar"));
        QVERIFY(!b.color().isValid());
        QVERIFY(!b.autoFillBackground());
        b.setColor(QColor(17, 174, 0));
        QCOMPARE(b.color(), QColor(17, 174, 0));
        QVERIFY(b.autoFillBackground());
        QCOMPARE(b.palette().color(QPalette::Window), QColor(17, 174, 0));
        b.setCaptionFont(QStringLiteral("Tahoma"), 11, true, Qt::white);
        QCOMPARE(b.font().pixelSize(), 11);
        QVERIFY(b.font().bold());
        QCOMPARE(b.palette().color(QPalette::WindowText), QColor(Qt::white));
        QCOMPARE(b.palette().color(QPalette::Window), QColor(17, 174, 0)); // the caption colour keeps the background
    }
};

QTEST_MAIN(TestWidgets)
#include "test_widgets.moc"
