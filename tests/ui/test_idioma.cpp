// Portuguese whatever the machine's locale: the test runs under LANG=C and LC_ALL=C.
#include "ui/idioma.h"

#include <QApplication>
#include <QDate>
#include <QDialogButtonBox>
#include <QFontInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

class IdiomaTest : public QObject {
    Q_OBJECT

    vantiro::ui::Idioma idioma_;

private slots:
    void initTestCase()
    {
        QCOMPARE(QLocale::system().name(), QStringLiteral("C"));
        idioma_ = vantiro::ui::usarPortugues(*qApp);
        QVERIFY2(idioma_.traducaoCarregada, "qtbase_pt_BR.qm not found: scripts/setup.sh installs qt6-translations-l10n");
        QVERIFY2(idioma_.tahomaRegistrada, "no Tahoma-metric font: scripts/setup.sh installs fonts-wine");
    }

    void numbersAndDates_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");
        const QLocale l;
        QTest::newRow("decimal comma") << l.toString(10.5) << QStringLiteral("10,5");
        QTest::newRow("thousands with a dot") << l.toString(1234567) << QStringLiteral("1.234.567");
        QTest::newRow("short date, day first") << l.toString(QDate(2026, 3, 1), QLocale::ShortFormat) << QStringLiteral("01/03/2026");
        QTest::newRow("month name") << l.monthName(3) << QStringLiteral("março");
        QTest::newRow("day name") << l.dayName(1) << QStringLiteral("segunda-feira");
    }
    void numbersAndDates()
    {
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        QCOMPARE(shown, expected);
    }

    void buttonsOfQtsOwnDialogs_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Yes") << int(QMessageBox::Yes) << QStringLiteral("&Sim");
        QTest::newRow("No") << int(QMessageBox::No) << QStringLiteral("&Não");
        QTest::newRow("Cancel") << int(QMessageBox::Cancel) << QStringLiteral("Cancelar");
        QTest::newRow("Save") << int(QMessageBox::Save) << QStringLiteral("Salvar");
    }
    void buttonsOfQtsOwnDialogs()
    {
        QFETCH(int, button);
        QFETCH(QString, caption);
        QMessageBox box(QMessageBox::Question, QStringLiteral("Atenção!"), QStringLiteral("Confirmar a ação?"),
                        QMessageBox::StandardButtons(button));
        QAbstractButton *b = box.button(QMessageBox::StandardButton(button));
        QVERIFY(b);
        QCOMPARE(b->text(), caption);
    }

    void tahomaMetrics()
    {
        QFont f(QStringLiteral("Tahoma"));
        f.setPixelSize(11);
        QCOMPARE(QFontInfo(f).family(), QStringLiteral("Tahoma"));
        f.setBold(true);
        QVERIFY(QFontInfo(f).bold());
    }
};

int main(int argc, char **argv)
{
    qputenv("LANG", "C");
    qputenv("LC_ALL", "C");
    QApplication app(argc, argv);
    IdiomaTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_idioma.moc"
