// The value texts of the data layer: the grid text and its per-column form, which give the very
// same text for every kind of value in every locale; and the literals of generated INSERT statements.
#include "data/valuetext.h"

#include <QDate>
#include <QDateTime>
#include <QTest>
#include <QTime>

#include <limits>

using namespace vantiro::data;

Q_DECLARE_METATYPE(QLocale)

class ValueTextTest : public QObject {
    Q_OBJECT

private slots:
    // The per-column form of the exports gives, for every kind of value and in every locale, the
    // very text of the grids.
    void sameTextAsTheGrids_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QVariant>("value");

        const QList<QPair<const char *, QLocale>> locales = {
            {"pt-BR", QLocale(QLocale::Portuguese, QLocale::Brazil)},
            {"en-US", QLocale(QLocale::English, QLocale::UnitedStates)},
            {"de-DE", QLocale(QLocale::German, QLocale::Germany)},
            {"ar-EG", QLocale(QLocale::Arabic, QLocale::Egypt)}, // digits of its own
            {"C", QLocale::c()},
        };
        const QList<std::pair<const char *, QVariant>> values = {
            {"NULL int", QVariant(QMetaType::fromType<qlonglong>())},
            {"NULL datetime", QVariant(QMetaType::fromType<QDateTime>())},
            {"negative big int", QVariant(qlonglong(-9007199254740993LL))},
            {"thousands without separator", QVariant(qlonglong(1234567))},
            {"money with cents", QVariant(1234.75)},
            {"negative fraction", QVariant(-0.000125)},
            {"whole double", QVariant(3.0)},
            {"negative zero", QVariant(-0.0)},
            {"shortest digits of a third", QVariant(1.0 / 3.0)},
            {"large double", QVariant(123456789012345.67)},
            {"very large double", QVariant(1e22)},
            {"tiny double", QVariant(5e-324)},
            {"smallest int", QVariant(qlonglong(std::numeric_limits<qlonglong>::min()))},
            {"true", QVariant(true)},
            {"false", QVariant(false)},
            {"datetime at midnight shows the date", QVariant(QDateTime(QDate(2026, 12, 14), QTime(0, 0)))},
            {"datetime with time", QVariant(QDateTime(QDate(2026, 3, 1), QTime(10, 30, 5, 120)))},
            {"early year keeps four digits", QVariant(QDateTime(QDate(753, 1, 2), QTime(1, 2, 3)))},
            {"date", QVariant(QDate(1999, 1, 9))},
            {"time", QVariant(QTime(7, 8, 9))},
            {"binary", QVariant(QByteArray("\x00\xab\x10", 3))},
            {"text", QVariant(QStringLiteral("ação;\"x\""))},
            {"empty text", QVariant(QString(""))},
        };
        for (const auto &[lname, locale] : locales)
            for (const auto &[vname, value] : values)
                QTest::addRow("%s, %s", lname, vname) << locale << value;
    }

    void sameTextAsTheGrids()
    {
        QFETCH(QLocale, locale);
        QFETCH(QVariant, value);
        const ColumnText format(locale);
        QCOMPARE(format.text(value), gridText(value, locale));
        QString appended = QStringLiteral("<");
        format.append(value, appended);
        QCOMPARE(appended, QStringLiteral("<") + gridText(value, locale));
    }

    // The Brazilian forms themselves, so that both routines cannot drift together.
    void brazilianForms_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("decimal comma, no group separator") << QVariant(1234.75) << QStringLiteral("1234,75");
        QTest::newRow("date day first") << QVariant(QDateTime(QDate(2026, 3, 1), QTime(10, 30, 5))) << QStringLiteral("01/03/2026 10:30:05");
        QTest::newRow("midnight is the date alone") << QVariant(QDateTime(QDate(2026, 12, 14), QTime(0, 0))) << QStringLiteral("14/12/2026");
        QTest::newRow("NULL is empty") << QVariant(QMetaType::fromType<double>()) << QString();
    }

    void brazilianForms()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(ColumnText(QLocale(QLocale::Portuguese, QLocale::Brazil)).text(value), text);
    }

    // INSERT literals read back by the server whatever its language and date settings.
    void insertLiterals_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("last");
        QTest::addColumn<QString>("literal");
        QTest::newRow("quote doubled") << QVariant(QStringLiteral("D'Ávila")) << "varchar" << false << "'D''Ávila'";
        QTest::newRow("true in the middle") << QVariant(true) << "bit" << false << "'True'";
        QTest::newRow("false in the middle") << QVariant(false) << "bit" << false << "'False'";
        QTest::newRow("true last") << QVariant(true) << "bit" << true << "1";
        QTest::newRow("false last") << QVariant(false) << "bit" << true << "0";
        QTest::newRow("text True last stays text") << QVariant(QStringLiteral("True")) << "varchar" << true << "'True'";
        QTest::newRow("NULL") << QVariant(QMetaType::fromType<QString>()) << "varchar" << false << "NULL";
        QTest::newRow("decimal point") << QVariant(1234.5678) << "money" << false << "'1234.5678'";
        QTest::newRow("integer") << QVariant(qlonglong(-7)) << "int" << false << "'-7'";
        QTest::newRow("datetime") << QVariant(QDateTime(QDate(2026, 3, 1), QTime(10, 30, 5, 120))) << "datetime" << false
                                  << "'2026-03-01T10:30:05.120'";
        QTest::newRow("date") << QVariant(QDate(2026, 12, 14)) << "date" << false << "'20261214'";
        QTest::newRow("binary") << QVariant(QByteArray("\x01\xAB", 2)) << "varbinary" << false << "0x01AB";
    }

    void insertLiterals()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, type);
        QFETCH(bool, last);
        QFETCH(QString, literal);
        FieldInfo field;
        field.typeName = type;
        QCOMPARE(insertLiteral(value, field, last), literal);
    }

};

QTEST_GUILESS_MAIN(ValueTextTest)
#include "test_valuetext.moc"
