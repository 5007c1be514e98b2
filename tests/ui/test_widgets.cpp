// The dialog service in scripted mode, the panel used as a button, and the window kit: the guard
// the windows run their event handlers in, the message text of an error, the label helper and the
// edit that types in upper case.
#include "data/dberror.h"
#include "data/notifier.h"
#include "ui/dialogservice.h"
#include "ui/forms.h"
#include "ui/panelbutton.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace vantiro;
using ui::DialogService;
using ui::PanelButton;

Q_DECLARE_METATYPE(DialogService::Kind)

namespace {

// A notifier of the test's own: the error texts it was given.
class Recorder : public data::Notifier {
public:
    void plain(const QString &text) override { others << text; }
    void error(const QString &text) override { errors << text; }
    void information(const QString &text) override { others << text; }
    void confirmation(const QString &text) override { others << text; }
    QStringList errors;
    QStringList others;
};

// Types `text` into `w` key by key; letters outside ASCII go as the text of a key event, as a
// keyboard layout that has them sends them.
void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(w, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace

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

    void guardShowsTheMessage_data()
    {
        QTest::addColumn<int>("thrown"); // 0 nothing, 1 std::runtime_error, 2 data::DbError, 3 std::out_of_range
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing thrown") << 0 << QString();
        QTest::newRow("runtime error") << 1 << QStringLiteral("Não conectado ao banco de dados.");
        QTest::newRow("server error keeps its text") << 2 << QStringLiteral("Invalid object name 'Vantiro_X'.");
        QTest::newRow("any standard error") << 3 << QStringLiteral("índice fora do intervalo");
    }
    void guardShowsTheMessage()
    {
        QFETCH(int, thrown);
        QFETCH(QString, message);
        bool ran = false;
        ui::protegido([&] {
            ran = true;
            switch (thrown) {
            case 1: throw std::runtime_error(message.toStdString());
            case 2: throw data::DbError(message, 208, 1);
            case 3: throw std::out_of_range(message.toStdString());
            default: break;
            }
        });
        QVERIFY(ran);
        if (thrown == 0) {
            QVERIFY(service.shown().empty());
            return;
        }
        // Through the data layer's notifier: the dialog service's error box with the message alone.
        QCOMPARE(service.shown().size(), size_t(1));
        QCOMPARE(service.shown()[0].kind, DialogService::Kind::Error);
        QCOMPARE(service.shown()[0].text, message);
    }

    void guardTakesAnotherNotifier()
    {
        Recorder recorder;
        ui::protegido([] { throw data::DbError(QStringLiteral("Lock request time out period exceeded."), 1222); },
                      recorder);
        QCOMPARE(recorder.errors, QStringList{QStringLiteral("Lock request time out period exceeded.")});
        QVERIFY(recorder.others.isEmpty());
        QVERIFY(service.shown().empty()); // nothing went to the installed notifier
    }

    void messageOfAnError()
    {
        const data::DbError db(QStringLiteral("Violation of PRIMARY KEY constraint 'PK_X'. Valor: ção"), 2627);
        QCOMPARE(ui::mensagemDe(db), db.message());
        QCOMPARE(ui::mensagemDe(std::runtime_error("Arquivo não encontrado")), QStringLiteral("Arquivo não encontrado"));
    }

    void labelCarriesNameCaptionFontAndColour()
    {
        QWidget parent;
        QLabel *l = ui::rotulo(&parent, QStringLiteral("LblTotal"), QStringLiteral("Total de Etiquetas"),
                               ui::tahoma(13, true), QColor(0, 0, 160));
        QCOMPARE(l->parent(), &parent);
        QCOMPARE(l->objectName(), QStringLiteral("LblTotal"));
        QCOMPARE(l->text(), QStringLiteral("Total de Etiquetas"));
        QCOMPARE(l->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(l->font().pixelSize(), 13);
        QVERIFY(l->font().bold());
        QCOMPARE(l->palette().color(QPalette::WindowText), QColor(0, 0, 160));
        QCOMPARE(parent.findChild<QLabel *>(QStringLiteral("LblTotal")), l);
    }

    void upperCaseEditTypesCapitals_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("cursor"); // where the typing starts
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("cursorAfter");
        QTest::newRow("into an empty edit") << QString() << 0 << QStringLiteral("joão da silva")
                                            << QStringLiteral("JOÃO DA SILVA") << 13;
        QTest::newRow("in the middle") << QStringLiteral("ANA SOUZA") << 4 << QStringLiteral("maria ")
                                       << QStringLiteral("ANA MARIA SOUZA") << 10;
        QTest::newRow("digits and signs stay") << QString() << 0 << QStringLiteral("rua 7, nº 12-b")
                                               << QStringLiteral("RUA 7, Nº 12-B") << 14;
    }
    void upperCaseEditTypesCapitals()
    {
        QFETCH(QString, before);
        QFETCH(int, cursor);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        QFETCH(int, cursorAfter);
        QLineEdit edit;
        ui::maiusculas(&edit);
        edit.setText(before);
        edit.setCursorPosition(cursor);
        typeText(&edit, typed);
        QCOMPARE(edit.text(), after);
        QCOMPARE(edit.cursorPosition(), cursorAfter);
    }

    void upperCaseEditLeavesProgramTextAlone()
    {
        // Only what is typed is changed; text the program sets stays as set.
        QLineEdit edit;
        ui::maiusculas(&edit);
        edit.setText(QStringLiteral("minúsculas"));
        QCOMPARE(edit.text(), QStringLiteral("minúsculas"));
        QTest::keyClick(&edit, Qt::Key_End);
        typeText(&edit, QStringLiteral("x"));
        QCOMPARE(edit.text(), QStringLiteral("MINÚSCULASX"));
    }
};

QTEST_MAIN(TestWidgets)
#include "test_widgets.moc"
