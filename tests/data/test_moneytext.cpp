// Money text both ways, for the three patterns of the delivery screens, and the text of a money
// value in the registers' value edit.
#include "data/valuetext.h"

#include <QtTest>

using namespace vantiro::data;

Q_DECLARE_METATYPE(vantiro::data::MoneyPattern)

class MoneyTextTest : public QObject {
    Q_OBJECT

private slots:
    void format_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<MoneyPattern>("pattern");
        QTest::addColumn<QString>("text");
        const struct { double v; const char *withZero, *bare, *currencyBare; } table[] = {
            {1234.5, "R$ 1.234,50", "1.234,50", "R$ 1.234,50"},
            {12.5, "R$ 12,50", "12,50", "R$ 12,50"},
            {0.5, "R$ 0,50", ",50", "R$ ,50"},
            {0, "R$ 0,00", ",00", "R$ ,00"},
            {1234567.891, "R$ 1.234.567,89", "1.234.567,89", "R$ 1.234.567,89"},
            {0.125, "R$ 0,13", ",13", "R$ ,13"},
        };
        for (const auto &r : table) {
            const QByteArray n = QByteArray::number(r.v);
            QTest::newRow(n + " with zero") << r.v << MoneyPattern::WithZero << QString::fromUtf8(r.withZero);
            QTest::newRow(n + " bare") << r.v << MoneyPattern::Bare << QString::fromUtf8(r.bare);
            QTest::newRow(n + " currency bare") << r.v << MoneyPattern::CurrencyBare << QString::fromUtf8(r.currencyBare);
        }
    }

    void format()
    {
        QFETCH(double, value);
        QFETCH(MoneyPattern, pattern);
        QFETCH(QString, text);
        QCOMPARE(formatMoney(value, pattern), text);
        // and back: every pattern reads to the value, to the cent
        QCOMPARE(std::llround(readMoney(text) * 100), std::llround(value * 100));
    }

    void literals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("literal");
        QTest::newRow("thousands") << "1.234,50" << "1234.50";
        QTest::newRow("no units") << ",50" << ".50";
        QTest::newRow("two commas stay for the server to refuse") << "12,5,0" << "12.5.0";
    }

    void literals()
    {
        QFETCH(QString, text);
        QFETCH(QString, literal);
        QCOMPARE(moneyLiteral(text), literal);
    }

    // The value edit's text of a stored money value: decimal comma, no thousands separator,
    // no exponent, no trailing zeros.
    void editText_data()
    {
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<QString>("texto");
        QTest::newRow("half") << QVariant(12.5) << QStringLiteral("12,5");
        QTest::newRow("whole") << QVariant(10.0) << QStringLiteral("10");
        QTest::newRow("cents") << QVariant(0.05) << QStringLiteral("0,05");
        QTest::newRow("four decimals") << QVariant(1.2345) << QStringLiteral("1,2345");
        QTest::newRow("millions") << QVariant(1234567.5) << QStringLiteral("1234567,5");
        QTest::newRow("zero") << QVariant(0.0) << QStringLiteral("0");
        QTest::newRow("null") << QVariant(QMetaType(QMetaType::Double)) << QString();
    }
    void editText()
    {
        QFETCH(QVariant, valor);
        QFETCH(QString, texto);
        QCOMPARE(moneyEditText(valor), texto);
        // and back: what the edit shows is what the server receives, with a point
        if (!texto.isEmpty())
            QCOMPARE(moneyLiteral(texto).toDouble(), valor.toDouble());
    }

    // What the value edit sends for what was typed.
    void typedValue_data()
    {
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("enviado");
        QTest::newRow("comma") << QStringLiteral("12,5") << QStringLiteral("12.5");
        QTest::newRow("thousands") << QStringLiteral("1.234,50") << QStringLiteral("1234.50");
        QTest::newRow("two commas") << QStringLiteral("1,2,3") << QStringLiteral("1.2.3");
        QTest::newRow("empty") << QString() << QString();
    }
    void typedValue()
    {
        QFETCH(QString, digitado);
        QFETCH(QString, enviado);
        QCOMPARE(moneyLiteral(digitado), enviado);
    }

    void unreadable()
    {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, readMoney(QStringLiteral("R$ abc")));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, readMoney(QStringLiteral("12,5,0")));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, readMoney(QString()));
    }
};

QTEST_GUILESS_MAIN(MoneyTextTest)
#include "test_moneytext.moc"
