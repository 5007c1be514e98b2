// Conversions between the embedded engine's stored values and Qt values.
#include "data/dberror.h"
#include "data/embeddedsession.h"
#include "data/embeddedvalues.h"

#include <QDate>
#include <QDateTime>
#include <QPointF>
#include <QTest>
#include <QTime>

#include <vector>

using namespace vantiro::data;
using vantiro::engine::TypeSpec;
using vantiro::engine::Value;

// Lets a Value travel in a test table column, which addColumn<Value> and QFETCH need. The macro
// specializes a template of Qt's global namespace, so it stands outside every namespace and ahead
// of the first use.
Q_DECLARE_METATYPE(vantiro::engine::Value)

namespace {

// Turns a row's type text into the TypeSpec the conversions take. A text that does not parse ends
// the whole run through qFatal, so a typing mistake in a table cannot pass for a failed
// conversion, and the dereference below it is reached only with a parsed type.
TypeSpec type(const char *text)
{
    const auto t = TypeSpec::parse(text);
    if (!t)
        qFatal("unknown type %s", text);
    return *t;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills a
// table first, then the slot of the same name runs once for each row, so column names and types
// must match between addColumn and QFETCH.
class TestEmbeddedValues : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a column type, the value as the engine stores it and the variant expected.
    // The type decides the result as much as the value does: a stored integer 1 is qlonglong 1
    // under int but true under bit.
    void toVariant_data()
    {
        QTest::addColumn<QString>("typeText");
        QTest::addColumn<Value>("stored");
        QTest::addColumn<QVariant>("expected");

        QTest::newRow("int") << "int" << Value::integer(-7) << QVariant(qlonglong(-7));
        QTest::newRow("bigint") << "bigint" << Value::integer(1LL << 40) << QVariant(qlonglong(1LL << 40));
        // 255 is the top of tinyint, which has no sign; read as a signed byte it would come out as
        // -1.
        QTest::newRow("tinyint") << "tinyint" << Value::integer(255) << QVariant(qlonglong(255));
        QTest::newRow("bit 1") << "bit" << Value::integer(1) << QVariant(true);
        QTest::newRow("bit 0") << "bit" << Value::integer(0) << QVariant(false);
        // Money is rounded to four decimals, so 1.23456789 gives 1.2346, while the float row below
        // keeps every digit of the same number.
        QTest::newRow("money rounded") << "money" << Value::real(1.23456789) << QVariant(1.2346);
        // In binary floating point 0.1 + 0.2 is 0.30000000000000004; rounding to four decimals
        // brings it back to the double written as 0.3.
        QTest::newRow("money sum error") << "money" << Value::real(0.1 + 0.2) << QVariant(0.3);
        QTest::newRow("decimal scale 2") << "decimal(10,2)" << Value::real(2.675000001) << QVariant(2.68);
        // The scale comes from the type text. With scale 0 the half goes up, 2.5 to 3.0, where
        // rounding halves to the even digit would give 2.0.
        QTest::newRow("decimal scale 0") << "decimal(10,0)" << Value::real(2.5) << QVariant(3.0);
        QTest::newRow("float untouched") << "float" << Value::real(1.23456789) << QVariant(1.23456789);
        QTest::newRow("varchar") << "varchar(10)" << Value::text("Olá") << QVariant(QStringLiteral("Olá"));
        QTest::newRow("char keeps blanks") << "char(5)" << Value::text("ab   ") << QVariant(QStringLiteral("ab   "));
        QTest::newRow("datetime") << "datetime" << Value::text("2026-12-14 10:30:05.123")
                                  << QVariant(QDateTime(QDate(2026, 12, 14), QTime(10, 30, 5, 123)));
        // QTime holds milliseconds, so of the seven digits .1234567 only .123 survives.
        QTest::newRow("datetime2 seven digits") << "datetime2" << Value::text("2026-12-14 10:30:05.1234567")
                                                << QVariant(QDateTime(QDate(2026, 12, 14), QTime(10, 30, 5, 123)));
        QTest::newRow("smalldatetime") << "smalldatetime" << Value::text("2026-12-14 10:30:00")
                                       << QVariant(QDateTime(QDate(2026, 12, 14), QTime(10, 30)));
        QTest::newRow("date") << "date" << Value::text("2024-02-29") << QVariant(QDate(2024, 2, 29));
        QTest::newRow("time") << "time" << Value::text("23:59:59.999") << QVariant(QTime(23, 59, 59, 999));
        // The length 3 is spelled out because the data starts with a zero byte; built from the
        // bare literal, the QByteArray would stop there and be empty.
        QTest::newRow("varbinary") << "varbinary(4)" << Value::blob({0x00, 0xff, 0x10})
                                   << QVariant(QByteArray("\x00\xff\x10", 3));
        // A NULL keeps the Qt type of its column: the variant is null but still typed, not the
        // invalid QVariant(). The rows from here on fix that type for each kind of column.
        QTest::newRow("null int") << "int" << Value::null() << QVariant(QMetaType::fromType<qlonglong>());
        QTest::newRow("null bit") << "bit" << Value::null() << QVariant(QMetaType::fromType<bool>());
        QTest::newRow("null money") << "money" << Value::null() << QVariant(QMetaType::fromType<double>());
        QTest::newRow("null varchar") << "varchar(3)" << Value::null() << QVariant(QMetaType::fromType<QString>());
        QTest::newRow("null datetime") << "datetime" << Value::null() << QVariant(QMetaType::fromType<QDateTime>());
        QTest::newRow("null date") << "date" << Value::null() << QVariant(QMetaType::fromType<QDate>());
        QTest::newRow("null time") << "time" << Value::null() << QVariant(QMetaType::fromType<QTime>());
        QTest::newRow("null binary") << "varbinary(3)" << Value::null() << QVariant(QMetaType::fromType<QByteArray>());
    }

    void toVariant()
    {
        QFETCH(QString, typeText);
        QFETCH(Value, stored);
        QFETCH(QVariant, expected);
        const QVariant got = embedded::toVariant(stored, type(qPrintable(typeText)));
        // Type and nullness are compared apart from the value, so a null of the wrong type fails
        // here even though the value comparison is skipped for nulls.
        QCOMPARE(got.typeId(), expected.typeId());
        QCOMPARE(got.isNull(), expected.isNull());
        if (!expected.isNull())
            QCOMPARE(got, expected);
        // QDateTime equality compares moments in time, so on a machine set to UTC a UTC value
        // would equal the local one expected. The time spec is therefore checked by itself.
        if (got.typeId() == QMetaType::QDateTime && !got.isNull())
            QCOMPARE(got.toDateTime().timeSpec(), Qt::LocalTime);
    }

    // A row read over the row before: every value assigned over every other one (each column type
    // with its reused forms, NULL, empty text, text that is not ASCII, out-of-range times) ends up
    // as toVariant gives it, and a copy taken before keeps the value it had.
    void assignedOverTheValueBefore()
    {
        struct Stored {
            const char *type;
            Value value;
        };
        // The malformed times (24:00, minute 61, a letter in the hour) are here to be compared
        // with what toVariant makes of them. This test fixes that both functions agree, not what
        // such a text should read as.
        const std::vector<Stored> values = {
            {"varchar(20)", Value::text("CLIENTE 12")},
            {"varchar(20)", Value::text("CLIENTE 123456789012")},
            {"varchar(20)", Value::text("Olá")},
            {"varchar(20)", Value::text("")},
            {"varchar(20)", Value::null()},
            {"int", Value::integer(42)},
            {"int", Value::null()},
            {"datetime", Value::text("2026-12-14 10:30:05.123")},
            {"datetime", Value::text("2026-12-14 23:59:59.999")},
            {"datetime", Value::text("2026-12-15 00:00:00.000")},
            {"datetime", Value::text("2026-12-15")},
            {"datetime", Value::text("2026-12-15 24:00:00.000")},
            {"datetime", Value::text("2026-12-15 10:61:00.000")},
            {"datetime", Value::text("2026-12-15 1x:00:00.000")},
            {"datetime2", Value::text("2026-12-15 10:30:05.1234567")},
            {"datetime", Value::null()},
            {"money", Value::real(2.5)},
        };
        int compared = 0;
        for (const Stored &before : values) {
            for (const Stored &next : values) {
                // Both expected values come from separate toVariant calls made before the cell
                // exists, so they do not depend on anything assignVariant does to the cell.
                const QVariant expectedBefore = embedded::toVariant(before.value, type(before.type));
                const QVariant expected = embedded::toVariant(next.value, type(next.type));
                QVariant cell;
                embedded::assignVariant(cell, before.value, type(before.type));
                // Copying a QVariant or QString can share its data with the original. Holding a
                // copy across the next assignment shows whether assignVariant, when it reuses the
                // cell's storage, leaves other holders' data alone.
                const QVariant held = cell;
                const QString heldText = held.typeId() == QMetaType::QString ? held.toString() : QString();
                embedded::assignVariant(cell, next.value, type(next.type));
                const QByteArray where = QByteArray(before.type) + " then " + next.type;
                QVERIFY2(cell.typeId() == expected.typeId(), where.constData());
                QVERIFY2(cell.isNull() == expected.isNull(), where.constData());
                if (!expected.isNull())
                    QVERIFY2(cell == expected, where.constData());
                // The copy is checked after the cell has taken its new value; checked earlier, it
                // could not show a change made through shared storage.
                QVERIFY2(held.isNull() == expectedBefore.isNull(), where.constData());
                if (!expectedBefore.isNull())
                    QVERIFY2(held == expectedBefore, where.constData());
                if (held.typeId() == QMetaType::QString)
                    QCOMPARE(held.toString(), heldText);
                ++compared;
            }
        }
        // 17 values, each over every one including itself, make 289 pairs.
        QCOMPARE(compared, int(values.size() * values.size()));
    }

    void toEngineValue_data()
    {
        QTest::addColumn<QVariant>("qt");
        QTest::addColumn<Value>("expected");

        QTest::newRow("string") << QVariant(QStringLiteral("São ' %_")) << Value::text("São ' %_");
        // In Qt 6 a QVariant holding a null QString is itself not null, and it has to become empty
        // text. Only the invalid and typed null variants, and an invalid datetime, become NULL in
        // this table.
        QTest::newRow("empty string is not NULL") << QVariant(QString()) << Value::text("");
        QTest::newRow("int") << QVariant(42) << Value::integer(42);
        // 4000000000 is above the signed 32-bit limit of 2147483647; passed through an int it
        // would turn into -294967296.
        QTest::newRow("uint") << QVariant(4000000000u) << Value::integer(4000000000LL);
        QTest::newRow("qlonglong") << QVariant(qlonglong(-9000000000LL)) << Value::integer(-9000000000LL);
        QTest::newRow("double") << QVariant(2.5) << Value::real(2.5);
        QTest::newRow("true") << QVariant(true) << Value::integer(1);
        QTest::newRow("false") << QVariant(false) << Value::integer(0);
        // Every part is padded to a fixed width: 9:05:07 and 30 ms become 09:05:07.030. Without
        // the padding, 30 ms would read as .30, which is 300 ms.
        QTest::newRow("datetime") << QVariant(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7, 30)))
                                  << Value::text("2026-12-14 09:05:07.030");
        QTest::newRow("date") << QVariant(QDate(2026, 3, 9)) << Value::text("2026-03-09");
        QTest::newRow("time") << QVariant(QTime(7, 8, 9, 10)) << Value::text("07:08:09.010");
        QTest::newRow("bytes") << QVariant(QByteArray("\x01\x00\xfe", 3)) << Value::blob({0x01, 0x00, 0xfe});
        QTest::newRow("invalid") << QVariant() << Value::null();
        QTest::newRow("typed null") << QVariant(QMetaType::fromType<int>()) << Value::null();
        // The variant itself is not null in Qt 6, only the date inside it is invalid, so the
        // conversion has to look at the date to arrive at NULL.
        QTest::newRow("invalid datetime") << QVariant(QDateTime()) << Value::null();
    }

    void toEngineValue()
    {
        QFETCH(QVariant, qt);
        QFETCH(Value, expected);
        const Value got = embedded::toEngineValue(qt);
        // The kinds are compared first, as ints, so a mismatch prints two numbers; the equality
        // check after it can only report that it was false.
        QCOMPARE(int(got.kind()), int(expected.kind()));
        QVERIFY(got == expected);
    }

    void unsupportedParameterType()
    {
        // QPointF stands for a type with no stored form. The conversion has to raise DbError, not
        // pass on a NULL or a text in its place.
        QVERIFY_THROWS_EXCEPTION(DbError, embedded::toEngineValue(QVariant::fromValue(QPointF(1, 2))));
    }

    void parameterNamesDropTheAt()
    {
        // One name comes with the @ and one without, and both must end up bare. The order of the
        // list is kept, which the checks by index rely on.
        const auto params = embedded::toEngineParams({{QStringLiteral("@Nome"), QStringLiteral("a")},
                                                      {QStringLiteral("Valor"), 1}});
        QCOMPARE(params.size(), size_t(2));
        QCOMPARE(params[0].first, std::string("Nome"));
        QCOMPARE(params[1].first, std::string("Valor"));
        QVERIFY(params[1].second == Value::integer(1));
    }

    void useStatementQuotesTheName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("statement");
        QTest::newRow("plain") << "Loja" << "USE [Loja]";
        // Inside brackets a closing bracket is written twice, so a]b becomes [a]]b]; left single,
        // it would end the name after the a.
        QTest::newRow("bracket") << "a]b" << "USE [a]]b]";
        // The doubled bracket keeps the semicolon and all that follows inside the quoted name, so
        // the text is still one USE statement.
        QTest::newRow("injection") << "x]; DROP DATABASE y; --" << "USE [x]]; DROP DATABASE y; --]";
    }

    void useStatementQuotesTheName()
    {
        QFETCH(QString, name);
        QFETCH(QString, statement);
        QCOMPARE(EmbeddedSession::useStatement(name), statement);
    }
};

// Runs the slots under a QCoreApplication, with no display needed. The class is declared in a
// .cpp, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestEmbeddedValues)
#include "test_embeddedvalues.moc"
