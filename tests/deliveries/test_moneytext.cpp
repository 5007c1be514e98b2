// Money text both ways, for the three patterns of the delivery screens.
#include "deliveries/moneytext.h"

#include <QtTest>

using namespace vantiro::deliveries;

Q_DECLARE_METATYPE(vantiro::deliveries::MoneyPattern)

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

    void unreadable()
    {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, readMoney(QStringLiteral("R$ abc")));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, readMoney(QStringLiteral("12,5,0")));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, readMoney(QString()));
    }
};

QTEST_GUILESS_MAIN(MoneyTextTest)
#include "test_moneytext.moc"
