// Keys and focus across the application: the frame around the focused control (also in a
// splitter, which must not take the frame for a pane), the first Down in a list with nothing
// chosen, and a click into a date edit selecting its part.
#include "ui/teclado.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QVBoxLayout>

using namespace vantiro;

class TestTeclado : public QObject {
    Q_OBJECT

    static QApplication &app() { return *qobject_cast<QApplication *>(QCoreApplication::instance()); }

private slots:
    void initTestCase()
    {
        ui::usarTeclado(app());
        ui::usarTeclado(app()); // a second call changes nothing
    }

    // The frame follows the focus from control to control, in a splitter too, and leaves with it.
    void frameFollowsTheFocus()
    {
        QWidget janela;
        auto *layout = new QVBoxLayout(&janela);
        auto *botao = new QPushButton(QStringLiteral("Botão"), &janela);
        auto *divisor = new QSplitter(&janela);
        auto *esquerda = new QListWidget(divisor);
        auto *direita = new QLineEdit(divisor);
        layout->addWidget(botao);
        layout->addWidget(divisor);
        janela.resize(400, 300);
        janela.show();
        janela.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&janela));

        QTest::mouseClick(botao, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), botao);
        QWidget *moldura = ui::molduraDoFoco();
        QVERIFY(moldura);
        QCOMPARE(moldura->parentWidget(), &janela);
        QCOMPARE(moldura->geometry(), botao->geometry().adjusted(-2, -2, 2, 2));
        QVERIFY(moldura->testAttribute(Qt::WA_TransparentForMouseEvents));

        QTest::mouseClick(esquerda->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(QApplication::focusWidget(), esquerda);
        QCOMPARE(divisor->count(), 2); // not a third pane
        moldura = ui::molduraDoFoco();
        QVERIFY(moldura);
        QCOMPARE(moldura->parentWidget(), &janela);
        QCOMPARE(moldura->geometry(), QRect(esquerda->mapTo(&janela, QPoint(0, 0)), esquerda->size()).adjusted(-2, -2, 2, 2));

        // Moved with its control when the splitter's handle moves.
        divisor->setSizes({250, 150});
        QCOMPARE(ui::molduraDoFoco()->geometry(),
                 QRect(esquerda->mapTo(&janela, QPoint(0, 0)), esquerda->size()).adjusted(-2, -2, 2, 2));

        QTest::keyClick(esquerda, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), direita);
        QCOMPARE(divisor->count(), 2);
        QCOMPARE(ui::molduraDoFoco()->geometry(), QRect(direita->mapTo(&janela, QPoint(0, 0)), direita->size()).adjusted(-2, -2, 2, 2));

        direita->clearFocus(); // no control holds the focus: no frame
        QVERIFY(!ui::molduraDoFoco());
    }

    // The first item that can be chosen: hidden and disabled items are passed over; with an
    // item chosen, Down goes on as usual; a list with nothing in it ignores the key.
    void firstDownChoosesTheFirstChoosableItem()
    {
        QListWidget lista;
        for (const char *t : {"oculto", "desabilitado", "primeiro", "segundo"})
            lista.addItem(QString::fromLatin1(t));
        lista.setRowHidden(0, true);
        lista.item(1)->setFlags(lista.item(1)->flags() & ~Qt::ItemIsEnabled);
        ui::primeiroItemNaSeta(&lista);
        ui::primeiroItemNaSeta(&lista); // once is enough; twice changes nothing
        lista.show();
        QVERIFY(QTest::qWaitForWindowExposed(&lista));
        lista.setCurrentRow(3, QItemSelectionModel::NoUpdate); // current as after taking the focus, not chosen
        QVERIFY(lista.selectedItems().isEmpty());
        QTest::keyClick(&lista, Qt::Key_Down);
        QCOMPARE(lista.selectedItems().size(), 1);
        QCOMPARE(lista.selectedItems().first()->text(), QStringLiteral("primeiro"));
        QTest::keyClick(&lista, Qt::Key_Down);
        QCOMPARE(lista.selectedItems().first()->text(), QStringLiteral("segundo"));

        QListWidget vazia;
        ui::primeiroItemNaSeta(&vazia);
        vazia.show();
        QTest::keyClick(&vazia, Qt::Key_Down);
        QVERIFY(vazia.selectedItems().isEmpty());
    }

    // A click on a part of a date selects it; the digits typed replace it. A read-only date
    // keeps its value.
    void clickIntoADateSelectsThePart_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("editable") << false << QDate(2026, 8, 14);
        QTest::newRow("read-only") << true << QDate(2026, 3, 14);
    }
    void clickIntoADateSelectsThePart()
    {
        QFETCH(bool, readOnly);
        QFETCH(QDate, expected);
        QDateEdit data(QDate(2026, 3, 14));
        data.setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        data.setReadOnly(readOnly);
        data.resize(160, 28);
        data.show();
        data.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&data));
        auto *linha = data.findChild<QLineEdit *>();
        QVERIFY(linha);
        const QFontMetrics fm(linha->font());
        const int x = 2 + fm.horizontalAdvance(QStringLiteral("14/")) + fm.horizontalAdvance(QStringLiteral("03")) / 2;
        QTest::mouseClick(linha, Qt::LeftButton, {}, QPoint(x, linha->height() / 2));
        if (!readOnly)
            QCOMPARE(linha->selectedText(), QStringLiteral("03"));
        QTest::keyClicks(&data, QStringLiteral("08"));
        QCOMPARE(data.date(), expected);
    }
};

QTEST_MAIN(TestTeclado)
#include "test_teclado.moc"
