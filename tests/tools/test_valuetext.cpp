// vantiro-sql's text for the values a SQL Server sends through the data layer: the same invariant
// form as for the embedded engine's values.
#include "tools/valuetext.h"

#include <QDate>
#include <QDateTime>
#include <QTest>
#include <QTime>

using vantiro::data::FieldInfo;
using vantiro::tools::formatVariant;

class TestValueText : public QObject {
    Q_OBJECT

private slots:
    void values_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("money") << "money" << 4 << QVariant(1.5) << "1.5000";
        QTest::newRow("negative zero money") << "money" << 4 << QVariant(-0.0) << "0.0000";
        QTest::newRow("decimal keeps its scale") << "decimal" << 2 << QVariant(1234.5) << "1234.50";
        QTest::newRow("numeric without decimals") << "numeric" << 0 << QVariant(42.0) << "42";
        QTest::newRow("float shortest") << "float" << 0 << QVariant(0.1) << "0.1";
        QTest::newRow("int") << "int" << 0 << QVariant(qlonglong(-7)) << "-7";
        QTest::newRow("bigint") << "bigint" << 0 << QVariant(qlonglong(5000000000LL)) << "5000000000";
        QTest::newRow("bit") << "bit" << 0 << QVariant(true) << "1";
        QTest::newRow("datetime") << "datetime" << 0 << QVariant(QDateTime(QDate(2026, 12, 14), QTime(10, 30, 0, 0)))
                                  << "2026-12-14 10:30:00.000";
        QTest::newRow("smalldatetime") << "smalldatetime" << 0
                                       << QVariant(QDateTime(QDate(2026, 12, 14), QTime(10, 30, 0, 0))) << "2026-12-14 10:30:00";
        QTest::newRow("date") << "date" << 0 << QVariant(QDate(2026, 1, 2)) << "2026-01-02";
        QTest::newRow("time") << "time" << 0 << QVariant(QTime(8, 7, 6, 543)) << "08:07:06.543";
        QTest::newRow("varbinary") << "varbinary" << 0 << QVariant(QByteArray("\x0A\xFF", 2)) << "0x0AFF";
        QTest::newRow("nvarchar") << "nvarchar" << 0 << QVariant(QStringLiteral("JOSÉ D'ÁVILA")) << "JOSÉ D'ÁVILA";
    }

    void values()
    {
        QFETCH(QString, type);
        QFETCH(int, scale);
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        FieldInfo f;
        f.typeName = type;
        f.scale = scale;
        QCOMPARE(QString::fromStdString(formatVariant(value, f)), expected);
    }
};

QTEST_GUILESS_MAIN(TestValueText)
#include "test_valuetext.moc"
