// The kind of value a column holds, from SQL Server's type name, and the Qt type its values come as.
#include "data/fieldinfo.h"

#include <QDate>
#include <QDateTime>
#include <QTest>
#include <QTime>

using vantiro::data::FieldInfo;
using Category = FieldInfo::Category;

// Makes the enum usable as a table column for addColumn<Category> and QFETCH. The macro has to
// stand at global scope, before the test class uses it.
Q_DECLARE_METATYPE(FieldInfo::Category)

class TestFieldInfo : public QObject {
    Q_OBJECT

private slots:
    // Rows differ only in the type name; the other columns are what FieldInfo has to derive from
    // it.
    void categories_data()
    {
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<Category>("category");
        QTest::addColumn<QMetaType>("metaType");
        QTest::addColumn<bool>("exact");
        const QMetaType real = QMetaType::fromType<double>();
        QTest::newRow("bit") << "bit" << Category::Boolean << QMetaType::fromType<bool>() << false;
        QTest::newRow("tinyint") << "tinyint" << Category::Integer << QMetaType::fromType<qlonglong>() << false;
        QTest::newRow("bigint") << "bigint" << Category::Integer << QMetaType::fromType<qlonglong>() << false;
        QTest::newRow("money") << "money" << Category::Money << real << true;
        // Type names are matched without regard to case, as this row and Numeric show.
        QTest::newRow("smallmoney upper case") << "SMALLMONEY" << Category::Money << real << true;
        QTest::newRow("decimal") << "decimal" << Category::Decimal << real << true;
        QTest::newRow("numeric") << "Numeric" << Category::Decimal << real << true;
        // Float and real share the double type with money and decimal but are not exact, so the Qt
        // type alone cannot tell the two groups apart.
        QTest::newRow("float") << "float" << Category::Float << real << false;
        QTest::newRow("real") << "real" << Category::Float << real << false;
        QTest::newRow("smalldatetime") << "smalldatetime" << Category::DateTime << QMetaType::fromType<QDateTime>() << false;
        QTest::newRow("datetime2") << "datetime2" << Category::DateTime << QMetaType::fromType<QDateTime>() << false;
        QTest::newRow("date") << "date" << Category::Date << QMetaType::fromType<QDate>() << false;
        QTest::newRow("time") << "time" << Category::Time << QMetaType::fromType<QTime>() << false;
        QTest::newRow("varbinary") << "varbinary" << Category::Binary << QMetaType::fromType<QByteArray>() << false;
        QTest::newRow("rowversion") << "rowversion" << Category::Binary << QMetaType::fromType<QByteArray>() << false;
        QTest::newRow("nvarchar") << "nvarchar" << Category::Text << QMetaType::fromType<QString>() << false;
        // A uniqueidentifier has no category of its own and is handed over as a string.
        QTest::newRow("uniqueidentifier is text") << "uniqueidentifier" << Category::Text << QMetaType::fromType<QString>() << false;
        // With an empty type name the category falls back to Text, so a field without type
        // information still has a usable Qt type.
        QTest::newRow("no type name") << "" << Category::Text << QMetaType::fromType<QString>() << false;
    }

    void categories()
    {
        QFETCH(QString, typeName);
        QFETCH(Category, category);
        QFETCH(QMetaType, metaType);
        QFETCH(bool, exact);
        FieldInfo f;
        // Only the type name is set; all four answers must follow from it with the other members
        // left at their defaults.
        f.typeName = typeName;
        QCOMPARE(f.category(), category);
        QCOMPARE(f.metaType(), metaType);
        QCOMPARE(f.isExactNumber(), exact);
        // Numeric is worked out from the expected Qt type, not from a column of its own: qlonglong
        // and double count, while bit, which comes as bool, does not.
        QCOMPARE(f.isNumeric(), metaType.id() == QMetaType::LongLong || metaType.id() == QMetaType::Double);
    }
};

// No display is needed, as the class under test is exercised through plain values alone.
QTEST_GUILESS_MAIN(TestFieldInfo)
#include "test_fieldinfo.moc"
