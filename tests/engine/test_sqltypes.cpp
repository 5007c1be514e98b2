// SQL Server value semantics: type texts, conversions, collation, LIKE, date texts.
#include "valueprinting.h"
#include "engine/sqlerror.h"
#include "engine/sqltypes.h"

#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace vantiro::engine;

Q_DECLARE_METATYPE(vantiro::engine::DateFormat)
Q_DECLARE_METATYPE(vantiro::engine::ConvMode)


namespace {

Value txt(const char *s) { return Value::text(s); }
Value blob(std::initializer_list<unsigned char> b) { return Value::blob(std::vector<unsigned char>(b)); }

TypeSpec type(const char *text)
{
    const auto t = TypeSpec::parse(text);
    if (!t)
        qFatal("bad type text in test: %s", text);
    return *t;
}

int sign(int v) { return (v > 0) - (v < 0); }

} // namespace

class SqlTypesTest : public QObject {
    Q_OBJECT

private slots:
    // ---- type texts
    void parseType_data();
    void parseType();
    void parseTypeRejects_data();
    void parseTypeRejects();
    void typeProperties_data();
    void typeProperties();
    void dateFormatNames();

    // ---- conversions
    void convert_data();
    void convert();
    void convertErrors_data();
    void convertErrors();
    void naturalTypes_data();
    void naturalTypes();
    void dominant_data();
    void dominant();

    // ---- text semantics
    void compare_data();
    void compare();
    void collationOrder();
    void collationIsTotalOrder();
    void sameCharacters_data();
    void sameCharacters();
    void caseMapping_data();
    void caseMapping();
    void like_data();
    void like();
    void compiledPatternReuse();
    void codePoints();

    // ---- date texts
    void formatStyles_data();
    void formatStyles();
    void dayNumbers_data();
    void dayNumbers();
    void dayNumbersRoundTrip();
    void readDateTimeValues_data();
    void readDateTimeValues();
    void storedLayouts_data();
    void storedLayouts();

    // ---- numbers as text
    void numbersFromText_data();
    void numbersFromText();
    void isNumeric_data();
    void isNumeric();
    void rounding_data();
    void rounding();
    void textOfValues_data();
    void textOfValues();
};

// ============================================================================ type texts

void SqlTypesTest::parseType_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("precision");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("text");

    auto row = [](const char *in, BaseType b, int len, int p, int s, const char *text) {
        QTest::newRow(in) << in << int(b) << len << p << s << text;
    };
    row("Varchar(30)", BaseType::VarChar, 30, 0, 0, "varchar(30)");
    row("varchar", BaseType::VarChar, 1, 0, 0, "varchar(1)");
    row("char", BaseType::Char, 1, 0, 0, "char(1)");
    row("nvarchar(max)", BaseType::NVarChar, -1, 0, 0, "nvarchar(max)");
    row("NVARCHAR ( 40 )", BaseType::NVarChar, 40, 0, 0, "nvarchar(40)");
    row("character varying(10)", BaseType::VarChar, 10, 0, 0, "varchar(10)");
    row("sysname", BaseType::NVarChar, 128, 0, 0, "nvarchar(128)");
    row("Money", BaseType::Money, 0, 0, 4, "money");
    row("smallmoney", BaseType::SmallMoney, 0, 0, 4, "smallmoney");
    row("decimal(10, 2)", BaseType::Decimal, 0, 10, 2, "decimal(10,2)");
    row("decimal(7)", BaseType::Decimal, 0, 7, 0, "decimal(7,0)");
    row("numeric", BaseType::Numeric, 0, 18, 0, "numeric(18,0)");
    row("dec(38,38)", BaseType::Decimal, 0, 38, 38, "decimal(38,38)");
    row("int", BaseType::Int, 0, 0, 0, "int");
    row("integer", BaseType::Int, 0, 0, 0, "int");
    row("[int]", BaseType::Int, 0, 0, 0, "int");
    row("BigInt", BaseType::BigInt, 0, 0, 0, "bigint");
    row("bit", BaseType::Bit, 0, 0, 0, "bit");
    row("double precision", BaseType::Float, 0, 0, 0, "float");
    row("float(24)", BaseType::Real, 0, 0, 0, "real");
    row("float(53)", BaseType::Float, 0, 0, 0, "float");
    row("DateTime", BaseType::DateTime, 0, 0, 0, "datetime");
    row("datetime2(3)", BaseType::DateTime2, 0, 0, 0, "datetime2");
    row("date", BaseType::Date, 0, 0, 0, "date");
    row("time(7)", BaseType::Time, 0, 0, 0, "time");
    row("varbinary(max)", BaseType::VarBinary, -1, 0, 0, "varbinary(max)");
    row("binary(16)", BaseType::Binary, 16, 0, 0, "binary(16)");
    row("image", BaseType::Image, 0, 0, 0, "image");
    row("ntext", BaseType::NText, 0, 0, 0, "ntext");
    row("uniqueidentifier", BaseType::UniqueIdentifier, 0, 0, 0, "uniqueidentifier");
}

void SqlTypesTest::parseType()
{
    QFETCH(QString, input);
    QFETCH(int, base);
    QFETCH(int, length);
    QFETCH(int, precision);
    QFETCH(int, scale);
    QFETCH(QString, text);

    const auto t = TypeSpec::parse(input.toStdString());
    QVERIFY(t.has_value());
    QCOMPARE(int(t->base), base);
    QCOMPARE(t->length, length);
    QCOMPARE(t->precision, precision);
    QCOMPARE(t->scale, scale);
    QCOMPARE(QString::fromStdString(t->text()), text);
    // the canonical text reads back as the same type
    const auto again = TypeSpec::parse(t->text());
    QVERIFY(again.has_value());
    QVERIFY(*again == *t);
}

void SqlTypesTest::parseTypeRejects_data()
{
    QTest::addColumn<QString>("input");
    for (const char *bad : {"", "foo", "varchar(", "varchar(0)", "varchar(8001)", "nvarchar(4001)", "char(max)",
                            "int(4)", "money(2)", "decimal(39)", "decimal(5,6)", "decimal(0)", "decimal(1,2,3)",
                            "varchar(abc)", "float(54)", "varchar(10) x"})
        QTest::newRow(bad[0] ? bad : "empty") << bad;
}

void SqlTypesTest::parseTypeRejects()
{
    QFETCH(QString, input);
    QVERIFY(!TypeSpec::parse(input.toStdString()).has_value());
}

void SqlTypesTest::typeProperties_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("decl");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<bool>("unicode");

    auto row = [](const char *t, const char *name, TypeCategory c, const char *decl, int bytes, bool unicode) {
        QTest::newRow(t) << t << name << int(c) << decl << bytes << unicode;
    };
    row("bit", "bit", TypeCategory::Integer, "INTEGER", 1, false);
    row("smallint", "smallint", TypeCategory::Integer, "INTEGER", 2, false);
    row("int", "int", TypeCategory::Integer, "INTEGER", 4, false);
    row("bigint", "bigint", TypeCategory::Integer, "INTEGER", 8, false);
    row("money", "money", TypeCategory::Exact, "REAL", 8, false);
    row("decimal(9,2)", "decimal", TypeCategory::Exact, "REAL", 5, false);
    row("decimal(10,2)", "decimal", TypeCategory::Exact, "REAL", 9, false);
    row("numeric(28,0)", "numeric", TypeCategory::Exact, "REAL", 13, false);
    row("decimal(38,0)", "decimal", TypeCategory::Exact, "REAL", 17, false);
    row("float", "float", TypeCategory::Approx, "REAL", 8, false);
    row("real", "real", TypeCategory::Approx, "REAL", 4, false);
    row("varchar(30)", "varchar", TypeCategory::String, "TEXT COLLATE VT_CI", 30, false);
    row("nvarchar(30)", "nvarchar", TypeCategory::String, "TEXT COLLATE VT_CI", 60, true);
    row("nvarchar(max)", "nvarchar", TypeCategory::String, "TEXT COLLATE VT_CI", -1, true);
    row("nchar(2)", "nchar", TypeCategory::String, "TEXT COLLATE VT_CI", 4, true);
    row("ntext", "ntext", TypeCategory::String, "TEXT COLLATE VT_CI", 16, true);
    row("datetime", "datetime", TypeCategory::DateTime, "TEXT", 8, false);
    row("smalldatetime", "smalldatetime", TypeCategory::DateTime, "TEXT", 4, false);
    row("date", "date", TypeCategory::DateTime, "TEXT", 3, false);
    row("varbinary(20)", "varbinary", TypeCategory::Binary, "BLOB", 20, false);
}

void SqlTypesTest::typeProperties()
{
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(int, category);
    QFETCH(QString, decl);
    QFETCH(int, maxBytes);
    QFETCH(bool, unicode);

    const TypeSpec t = ::type(type.toUtf8().constData());
    QCOMPARE(QString::fromStdString(t.name()), name);
    QCOMPARE(int(t.category()), category);
    QCOMPARE(QString::fromStdString(t.sqliteDecl()), decl);
    QCOMPARE(t.maxBytes(), maxBytes);
    QCOMPARE(t.isUnicode(), unicode);
}

void SqlTypesTest::dateFormatNames()
{
    QCOMPARE(parseDateFormat("dmy"), std::optional<DateFormat>(DateFormat::dmy));
    QCOMPARE(parseDateFormat("MDY"), std::optional<DateFormat>(DateFormat::mdy));
    QCOMPARE(parseDateFormat(" ydm "), std::optional<DateFormat>(DateFormat::ydm));
    QVERIFY(!parseDateFormat("dd/mm/yyyy").has_value());
    QVERIFY(!parseDateFormat("").has_value());
}

// ============================================================================ conversions

void SqlTypesTest::convert_data()
{
    QTest::addColumn<Value>("input");
    QTest::addColumn<QString>("source"); // "" = unknown
    QTest::addColumn<QString>("target");
    QTest::addColumn<DateFormat>("format");
    QTest::addColumn<ConvMode>("mode");
    QTest::addColumn<int>("style");
    QTest::addColumn<Value>("expected");

    const auto mdy = DateFormat::mdy, dmy = DateFormat::dmy, ymd = DateFormat::ymd;
    const auto cast = ConvMode::Cast, assign = ConvMode::Assign;
    auto row = [&](const char *name, Value in, const char *src, const char *dst, Value out,
                   DateFormat f = DateFormat::mdy, ConvMode m = ConvMode::Cast, int style = -1) {
        QTest::newRow(name) << in << src << dst << f << m << style << out;
    };

    // NULL stays NULL whatever the target
    row("null to int", Value::null(), "", "int", Value::null());
    row("null to varchar", Value::null(), "", "varchar(10)", Value::null(), mdy, assign);

    // integers
    row("blank padded int", txt(" 12 "), "", "int", Value::integer(12));
    row("leading zeros", txt("0012"), "", "int", Value::integer(12));
    row("negative text", txt("-5"), "", "int", Value::integer(-5));
    row("empty text is 0", txt(""), "", "int", Value::integer(0));
    row("real truncates", Value::real(12.7), "", "int", Value::integer(12));
    row("negative real truncates", Value::real(-12.7), "", "int", Value::integer(-12));
    row("decimal truncates", Value::real(12.99), "decimal(10,2)", "int", Value::integer(12));
    row("money rounds", Value::real(12.5), "money", "int", Value::integer(13));
    row("money rounds down", Value::real(12.4999), "money", "int", Value::integer(12));
    row("tinyint top", Value::integer(255), "", "tinyint", Value::integer(255));
    row("smallint bottom", Value::integer(-32768), "", "smallint", Value::integer(-32768));
    row("int top", Value::integer(2147483647), "", "int", Value::integer(2147483647));
    row("bigint text", txt("9223372036854775807"), "", "bigint", Value::integer(INT64_MAX));
    row("binary to int", blob({0x00, 0x00, 0x01, 0x02}), "", "int", Value::integer(258));
    row("binary -1 to int", blob({0xFF, 0xFF, 0xFF, 0xFF}), "", "int", Value::integer(-1));
    row("datetime to int rounds days", txt("1900-01-02 13:00:00.000"), "datetime", "int", Value::integer(2));

    // bit
    row("bit from 0", Value::integer(0), "", "bit", Value::integer(0));
    row("bit from 1", Value::integer(1), "", "bit", Value::integer(1));
    row("bit from 42", Value::integer(42), "", "bit", Value::integer(1));
    row("bit from -1", Value::integer(-1), "", "bit", Value::integer(1));
    row("bit from 0.0", Value::real(0.0), "", "bit", Value::integer(0));
    row("bit from 0.5", Value::real(0.5), "", "bit", Value::integer(1));
    row("bit from True", txt("True"), "", "bit", Value::integer(1));
    row("bit from FALSE", txt("FALSE"), "", "bit", Value::integer(0));
    row("bit from '1'", txt("1"), "", "bit", Value::integer(1));
    row("bit from ' 0 '", txt(" 0 "), "", "bit", Value::integer(0));

    // money: exact to 4 decimals, half away from zero
    row("money thousands", txt("1,234.56"), "", "money", Value::real(1234.56));
    row("money currency", txt("$12.345"), "", "money", Value::real(12.345));
    row("money rounds text", txt("12.34565"), "", "money", Value::real(12.3457));
    row("money half up", Value::real(2.00005), "", "money", Value::real(2.0001));
    row("money half away negative", Value::real(-2.00005), "", "money", Value::real(-2.0001));
    row("money from int", Value::integer(7), "", "money", Value::real(7.0));
    row("money negative text", txt("-$5.25"), "", "money", Value::real(-5.25));
    row("money empty", txt(""), "", "money", Value::real(0.0));
    row("smallmoney", txt("214748.3647"), "", "smallmoney", Value::real(214748.3647));

    // decimal(p,s)
    row("decimal rounds half up", Value::real(2.675), "", "decimal(10,2)", Value::real(2.68));
    row("decimal text rounds", txt("12.345"), "", "decimal(10,2)", Value::real(12.35));
    row("decimal negative rounds", txt("-12.345"), "", "decimal(10,2)", Value::real(-12.35));
    row("decimal at its limit", txt("999.994"), "", "decimal(5,2)", Value::real(999.99));
    row("decimal from int", Value::integer(12), "", "decimal(5,1)", Value::real(12.0));
    row("decimal scale 0", Value::real(2.5), "", "decimal(5,0)", Value::real(3.0));
    row("decimal from float noise", Value::real(0.1 + 0.2), "", "decimal(10,2)", Value::real(0.3));
    row("numeric default precision", txt("123456789012345678"), "", "numeric", Value::real(123456789012345678.0));

    // float / real
    row("float exponent", txt("1.5e3"), "", "float", Value::real(1500.0));
    row("float blanks", txt(" 2.5 "), "", "float", Value::real(2.5));
    row("float from int", Value::integer(3), "", "float", Value::real(3.0));
    row("real precision", Value::real(0.1), "", "real", Value::real(static_cast<double>(0.1f)));
    row("float from datetime", txt("1900-01-03 12:00:00.000"), "datetime", "float", Value::real(2.5));

    // strings from numbers
    row("int to varchar", Value::integer(42), "", "varchar(10)", txt("42"));
    row("negative int to varchar", Value::integer(-42), "int", "varchar(10)", txt("-42"));
    row("money two decimals", Value::real(1234.5), "money", "varchar(30)", txt("1234.50"));
    row("money rounds to cents", Value::real(1.005), "money", "varchar(30)", txt("1.01"));
    row("money style 1", Value::real(1234567.891), "money", "varchar(30)", txt("1,234,567.89"), mdy, cast, 1);
    row("money style 2", Value::real(1234.5), "money", "varchar(30)", txt("1234.5000"), mdy, cast, 2);
    row("negative money", Value::real(-0.5), "money", "varchar(30)", txt("-0.50"));
    row("decimal keeps scale", Value::real(2.5), "decimal(10,3)", "varchar(20)", txt("2.500"));
    row("decimal scale 0 text", Value::real(12.0), "decimal(10,0)", "varchar(20)", txt("12"));
    row("float short", Value::real(0.1), "", "varchar(30)", txt("0.1"));
    row("float six digits", Value::real(123456.0), "float", "varchar(30)", txt("123456"));
    row("float exponent text", Value::real(1234567.0), "float", "varchar(30)", txt("1.23457e+006"));
    row("float small exponent", Value::real(0.00001), "float", "varchar(30)", txt("1e-005"));
    row("bit to varchar", Value::integer(1), "bit", "varchar(5)", txt("1"));
    row("int too long for varchar is *", Value::integer(12345), "int", "varchar(3)", txt("*"));

    // strings from strings
    row("cast cuts", txt("abcdef"), "", "varchar(3)", txt("abc"));
    row("cast cuts characters not bytes", txt("ação!"), "", "varchar(4)", txt("ação"));
    row("char pads", txt("ab"), "", "char(5)", txt("ab   "));
    row("nchar pads characters", txt("çã"), "", "nchar(3)", txt("çã "));
    row("assign fits", txt("abc"), "", "varchar(3)", txt("abc"), mdy, assign);
    row("assign drops trailing blanks", txt("abc   "), "", "varchar(3)", txt("abc"), mdy, assign);
    row("varchar max", txt("anything at all"), "", "varchar(max)", txt("anything at all"), mdy, assign);
    row("text column", txt("long text"), "", "text", txt("long text"), mdy, assign);

    // strings from dates
    const Value when = txt("2026-12-14 10:30:15.123");
    row("datetime default style", when, "datetime", "varchar(30)", txt("Dec 14 2026 10:30AM"));
    row("datetime style 103", when, "datetime", "varchar(30)", txt("14/12/2026"), mdy, cast, 103);
    row("datetime style 121", when, "datetime", "varchar(30)", txt("2026-12-14 10:30:15.123"), mdy, cast, 121);
    row("style 120 cut to varchar(10)", when, "datetime", "varchar(10)", txt("2026-12-14"), mdy, cast, 120);
    row("date default", txt("2026-12-14"), "date", "varchar(30)", txt("2026-12-14"));
    row("time default", txt("10:30:15.123"), "time", "varchar(30)", txt("10:30:15.1230000"));
    row("datetime2 default", when, "datetime2", "varchar(30)", txt("2026-12-14 10:30:15.1230000"));
    row("unknown source text is varchar", when, "", "varchar(30)", when);

    // binary
    row("varchar to varbinary", txt("abc"), "", "varbinary(10)", blob({'a', 'b', 'c'}));
    row("varbinary to varchar", blob({'a', 'b', 'c'}), "", "varchar(10)", txt("abc"));
    row("varbinary style 1", blob({'a', 'b', 'c'}), "", "varchar(10)", txt("0x616263"), mdy, cast, 1);
    row("varbinary style 2", blob({0x0A, 0xFF}), "", "varchar(10)", txt("0AFF"), mdy, cast, 2);
    row("hex text style 1", txt("0x0A0b"), "", "varbinary(10)", blob({0x0A, 0x0B}), mdy, cast, 1);
    row("int to binary", Value::integer(258), "int", "varbinary(10)", blob({0, 0, 1, 2}));
    row("binary pads", blob({1, 2}), "", "binary(4)", blob({1, 2, 0, 0}));
    row("binary cast cuts", blob({1, 2, 3}), "", "binary(2)", blob({1, 2}));

    // uniqueidentifier
    row("guid upper case", txt("6f9619ff-8b86-d011-b42d-00c04fc964ff"), "", "uniqueidentifier",
        txt("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    row("guid braces", txt("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"), "", "uniqueidentifier",
        txt("6F9619FF-8B86-D011-B42D-00C04FC964FF"));

    // datetimes from strings
    row("dmy date", txt("14/12/2026"), "", "datetime", txt("2026-12-14 00:00:00.000"), dmy);
    row("dmy date time", txt("14/12/2026 10:30:15"), "", "datetime", txt("2026-12-14 10:30:15.000"), dmy);
    row("dmy date time ms", txt("14/12/2026 10:30:15.123"), "", "datetime", txt("2026-12-14 10:30:15.123"), dmy);
    row("dmy dots", txt("14.12.2026"), "", "datetime", txt("2026-12-14 00:00:00.000"), dmy);
    row("mdy date", txt("12/14/2026"), "", "datetime", txt("2026-12-14 00:00:00.000"), mdy);
    row("mdy dashes time", txt("12-14-2026 10:30"), "", "datetime", txt("2026-12-14 10:30:00.000"), mdy);
    row("ymd two digit year", txt("26/12/14"), "", "datetime", txt("2026-12-14 00:00:00.000"), ymd);
    row("two digit year 49", txt("12/14/49"), "", "datetime", txt("2049-12-14 00:00:00.000"), mdy);
    row("two digit year 50", txt("12/14/50"), "", "datetime", txt("1950-12-14 00:00:00.000"), mdy);
    row("iso under dmy", txt("2026-12-14"), "", "datetime", txt("2026-12-14 00:00:00.000"), dmy);
    row("iso minutes", txt("2026-12-14 10:30"), "", "datetime", txt("2026-12-14 10:30:00.000"), dmy);
    row("iso compact", txt("20261214"), "", "datetime", txt("2026-12-14 00:00:00.000"), dmy);
    row("iso compact time", txt("20261214 10:30:00"), "", "datetime", txt("2026-12-14 10:30:00.000"));
    row("iso T", txt("2026-12-14T10:30:00.000"), "", "datetime", txt("2026-12-14 10:30:00.000"), dmy);
    row("month name AM", txt("Dec 14 2026 10:30AM"), "", "datetime", txt("2026-12-14 10:30:00.000"), dmy);
    row("month name PM", txt("Dec 14 2026 10:30PM"), "", "datetime", txt("2026-12-14 22:30:00.000"));
    row("month name 12AM", txt("Dec 14 2026 12:05AM"), "", "datetime", txt("2026-12-14 00:05:00.000"));
    row("day month name", txt("14 December 2026"), "", "datetime", txt("2026-12-14 00:00:00.000"));
    row("month name comma", txt("December 14, 2026"), "", "datetime", txt("2026-12-14 00:00:00.000"));
    row("time alone", txt("10:30"), "", "datetime", txt("1900-01-01 10:30:00.000"));
    row("hour with PM", txt("3PM"), "", "datetime", txt("1900-01-01 15:00:00.000"));
    row("empty is 1900", txt(""), "", "datetime", txt("1900-01-01 00:00:00.000"));
    row("colon milliseconds", txt("2026-12-14 10:30:15:5"), "", "datetime", txt("2026-12-14 10:30:15.007"));
    row("ticks .002 -> .003", txt("2026-12-14 10:30:15.002"), "", "datetime", txt("2026-12-14 10:30:15.003"));
    row("ticks .001 -> .000", txt("2026-12-14 10:30:15.001"), "", "datetime", txt("2026-12-14 10:30:15.000"));
    row("ticks carry to next year", txt("2026-12-31 23:59:59.999"), "", "datetime", txt("2027-01-01 00:00:00.000"));
    row("datetime2 keeps ms", txt("2026-12-14 10:30:15.001"), "", "datetime2", txt("2026-12-14 10:30:15.001"));
    row("leap day", txt("2024-02-29"), "", "datetime", txt("2024-02-29 00:00:00.000"));
    row("smalldatetime down", txt("2026-12-14 10:30:29.998"), "", "smalldatetime", txt("2026-12-14 10:30:00.000"));
    row("smalldatetime up", txt("2026-12-14 10:30:30"), "", "smalldatetime", txt("2026-12-14 10:31:00.000"));
    row("date from datetime", when, "datetime", "date", txt("2026-12-14"));
    row("time from datetime", when, "datetime", "time", txt("10:30:15.123"));
    row("datetime from date", txt("2026-12-14"), "date", "datetime", txt("2026-12-14 00:00:00.000"));
    row("datetime from int days", Value::integer(1), "", "datetime", txt("1900-01-02 00:00:00.000"));
    row("datetime from real days", Value::real(1.5), "", "datetime", txt("1900-01-02 12:00:00.000"));
    row("datetime before 1900", Value::integer(-1), "", "datetime", txt("1899-12-31 00:00:00.000"));
}

void SqlTypesTest::convert()
{
    QFETCH(Value, input);
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(DateFormat, format);
    QFETCH(ConvMode, mode);
    QFETCH(int, style);
    QFETCH(Value, expected);

    const std::optional<TypeSpec> src =
        source.isEmpty() ? std::nullopt : std::optional<TypeSpec>(type(source.toUtf8().constData()));
    ConvContext ctx;
    ctx.dateFormat = format;
    try {
        const Value got =
            convertValue(input, src ? &*src : nullptr, type(target.toUtf8().constData()), ctx, mode, style);
        QCOMPARE(got, expected);
    } catch (const SqlError &e) {
        QFAIL(qPrintable(QStringLiteral("unexpected error %1: %2").arg(e.number()).arg(e.what())));
    }
}

void SqlTypesTest::convertErrors_data()
{
    QTest::addColumn<Value>("input");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<DateFormat>("format");
    QTest::addColumn<ConvMode>("mode");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("message");

    auto row = [](const char *name, Value in, const char *src, const char *dst, int number, const char *message,
                  DateFormat f = DateFormat::mdy, ConvMode m = ConvMode::Cast) {
        QTest::newRow(name) << in << src << dst << f << m << number << message;
    };
    const char *truncated = "String or binary data would be truncated.";
    const char *dateSyntax = "Conversion failed when converting date and/or time from character string.";
    const char *dateRange =
        "The conversion of a varchar data type to a datetime data type resulted in an out-of-range value.";

    row("letters to int", txt("abc"), "", "int", 245,
        "Conversion failed when converting the varchar value 'abc' to data type int.");
    row("fraction text to int", txt("12.5"), "", "int", 245,
        "Conversion failed when converting the varchar value '12.5' to data type int.");
    row("nvarchar source named", txt("x1"), "nvarchar(10)", "smallint", 245,
        "Conversion failed when converting the nvarchar value 'x1' to data type smallint.");
    row("letters to bit", txt("maybe"), "", "bit", 245,
        "Conversion failed when converting the varchar value 'maybe' to data type bit.");
    row("two points to money", txt("12.5.0"), "", "money", 235,
        "Cannot convert a char value to money. The char value has incorrect syntax.");
    row("letters to money", txt("abc"), "", "money", 235,
        "Cannot convert a char value to money. The char value has incorrect syntax.");
    row("letters to decimal", txt("abc"), "", "decimal(10,2)", 8114, "Error converting data type varchar to numeric.");
    row("exponent to decimal", txt("1e5"), "", "decimal(10,2)", 8114, "Error converting data type varchar to numeric.");
    row("letters to float", txt("abc"), "", "float", 8114, "Error converting data type varchar to float.");
    row("tinyint over", Value::integer(256), "", "tinyint", 8115,
        "Arithmetic overflow error converting expression to data type tinyint.");
    row("tinyint negative", Value::integer(-1), "", "tinyint", 8115,
        "Arithmetic overflow error converting expression to data type tinyint.");
    row("smallint over", Value::integer(32768), "", "smallint", 8115,
        "Arithmetic overflow error converting expression to data type smallint.");
    row("int over", Value::integer(2147483648LL), "", "int", 8115,
        "Arithmetic overflow error converting expression to data type int.");
    row("int text over", txt("99999999999"), "", "int", 248,
        "The conversion of the varchar value '99999999999' overflowed an int column.");
    row("real over int", Value::real(3e9), "", "int", 8115,
        "Arithmetic overflow error converting expression to data type int.");
    row("bigint text over", txt("9223372036854775808"), "", "bigint", 8115,
        "Arithmetic overflow error converting expression to data type bigint.");
    row("decimal text over", txt("12345.6"), "", "decimal(5,2)", 8115,
        "Arithmetic overflow error converting varchar to data type numeric.");
    row("decimal float over", Value::real(1000.0), "", "decimal(5,2)", 8115,
        "Arithmetic overflow error converting float to data type numeric.");
    row("decimal rounding over", Value::real(999.995), "", "decimal(5,2)", 8115,
        "Arithmetic overflow error converting float to data type numeric.");
    row("decimal int over", Value::integer(1000), "int", "decimal(3,0)", 8115,
        "Arithmetic overflow error converting int to data type numeric.");
    row("money over", Value::real(1e16), "", "money", 8115,
        "Arithmetic overflow error converting expression to data type money.");
    row("smallmoney over", txt("214748.3648"), "", "smallmoney", 8115,
        "Arithmetic overflow error converting expression to data type smallmoney.");
    row("float too long for varchar", Value::real(1234.5), "float", "varchar(3)", 8115,
        "Arithmetic overflow error converting float to data type varchar.");
    row("assign too long", txt("abcd"), "", "varchar(3)", 8152, truncated, DateFormat::mdy, ConvMode::Assign);
    row("assign char too long", txt("abcd"), "", "char(3)", 8152, truncated, DateFormat::mdy, ConvMode::Assign);
    row("assign inner blank lost", txt("ab d"), "", "varchar(2)", 8152, truncated, DateFormat::mdy, ConvMode::Assign);
    row("assign number too long", Value::integer(12345), "", "varchar(3)", 8152, truncated, DateFormat::mdy,
        ConvMode::Assign);
    row("assign binary too long", blob({1, 2, 3, 4}), "", "binary(3)", 8152, truncated, DateFormat::mdy,
        ConvMode::Assign);
    row("impossible dmy date", txt("31/02/2026"), "", "datetime", 242, dateRange, DateFormat::dmy);
    row("impossible iso date", txt("2026-02-30"), "", "datetime", 242, dateRange, DateFormat::dmy);
    row("month 13", txt("13/12/2026"), "", "datetime", 242, dateRange, DateFormat::mdy);
    row("dmy date read as mdy", txt("14/12/2026"), "", "datetime", 242, dateRange, DateFormat::mdy);
    row("not a 1900 leap day", txt("1900-02-29"), "", "datetime", 242, dateRange);
    row("before 1753", txt("1752-12-31"), "", "datetime", 242, dateRange);
    row("nvarchar to smalldatetime range", txt("2080-01-01"), "nvarchar(20)", "smalldatetime", 242,
        "The conversion of a nvarchar data type to a smalldatetime data type resulted in an out-of-range value.");
    row("impossible date type", txt("31/02/2026"), "", "date", 241, dateSyntax, DateFormat::dmy);
    row("words", txt("hello"), "", "datetime", 241, dateSyntax);
    row("hour 25", txt("25:00"), "", "datetime", 241, dateSyntax);
    row("trailing junk", txt("2026-12-14 10:30 x"), "", "datetime", 241, dateSyntax);
    row("T without time", txt("2026-12-14T"), "", "datetime", 241, dateSyntax);
    row("three digit year", txt("12/14/202"), "", "datetime", 241, dateSyntax);
    row("13PM", txt("13:00PM"), "", "datetime", 241, dateSyntax);
    row("bad guid", txt("xyz"), "", "uniqueidentifier", 8169,
        "Conversion failed when converting from a character string to uniqueidentifier.");
    row("int to date", Value::integer(1), "", "date", 529, "Explicit conversion from data type int to date is not allowed.");
    row("bad hex", txt("0xZZ"), "", "varbinary(4)", 8114, "Error converting data type varchar to varbinary.");
}

void SqlTypesTest::convertErrors()
{
    QFETCH(Value, input);
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(DateFormat, format);
    QFETCH(ConvMode, mode);
    QFETCH(int, number);
    QFETCH(QString, message);

    const std::optional<TypeSpec> src =
        source.isEmpty() ? std::nullopt : std::optional<TypeSpec>(type(source.toUtf8().constData()));
    ConvContext ctx;
    ctx.dateFormat = format;
    // hex styles only matter for the binary rows
    const int style = input.kind() == Value::Kind::Text && input.asText().rfind("0x", 0) == 0 ? 1 : -1;
    try {
        const Value got = convertValue(input, src ? &*src : nullptr, type(target.toUtf8().constData()), ctx, mode, style);
        QFAIL(qPrintable(QStringLiteral("no error; got %1").arg(QString::fromLatin1(QTest::toString(got)))));
    } catch (const SqlError &e) {
        QCOMPARE(QString::fromUtf8(e.what()), message);
        QCOMPARE(e.number(), number);
    }
}

void SqlTypesTest::naturalTypes_data()
{
    QTest::addColumn<Value>("value");
    QTest::addColumn<QString>("type");
    QTest::newRow("small int") << Value::integer(5) << "int";
    QTest::newRow("big int") << Value::integer(5000000000LL) << "bigint";
    QTest::newRow("real") << Value::real(1.5) << "float";
    QTest::newRow("text") << txt("ação") << "varchar(4)";
    QTest::newRow("empty text") << txt("") << "varchar(1)";
    QTest::newRow("blob") << blob({1, 2, 3}) << "varbinary(3)";
}

void SqlTypesTest::naturalTypes()
{
    QFETCH(Value, value);
    QFETCH(QString, type);
    QCOMPARE(QString::fromStdString(naturalType(value).text()), type);
}

void SqlTypesTest::dominant_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("result");
    auto row = [](const char *a, const char *b, const char *r) {
        QTest::newRow(qPrintable(QStringLiteral("%1 + %2").arg(a, b))) << a << b << r;
    };
    row("int", "varchar(10)", "int");
    row("varchar(10)", "int", "int");
    row("bit", "tinyint", "tinyint");
    row("bigint", "int", "bigint");
    row("money", "int", "money");
    row("smallmoney", "money", "money");
    row("money", "decimal(10,2)", "decimal(19,4)");
    row("decimal(5,2)", "int", "decimal(12,2)");
    row("decimal(10,2)", "decimal(8,4)", "decimal(12,4)");
    row("decimal(38,10)", "decimal(38,20)", "decimal(38,20)");
    row("float", "decimal(10,2)", "float");
    row("real", "float", "float");
    row("datetime", "int", "datetime");
    row("varchar(20)", "datetime", "datetime");
    row("date", "datetime", "datetime");
    row("datetime2", "datetime", "datetime2");
    row("nvarchar(10)", "varchar(20)", "nvarchar(20)");
    row("char(5)", "varchar(3)", "varchar(5)");
    row("varchar(max)", "varchar(5)", "varchar(max)");
    row("uniqueidentifier", "varchar(36)", "uniqueidentifier");
    row("varbinary(4)", "binary(8)", "varbinary(8)");
}

void SqlTypesTest::dominant()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, result);
    QCOMPARE(QString::fromStdString(dominantType(type(a.toUtf8().constData()), type(b.toUtf8().constData())).text()),
             result);
}

// ============================================================================ text semantics

void SqlTypesTest::compare_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected"); // sign of compareText(a, b)

    auto row = [](const char *name, const char *a, const char *b, int r) { QTest::newRow(name) << a << b << r; };
    row("same", "abc", "abc", 0);
    row("case ignored", "abc", "ABC", 0);
    row("trailing blanks ignored", "abc ", "ABC", 0);
    row("trailing blanks both", "abc", "abc   ", 0);
    row("leading blank counts", " abc", "abc", -1);
    row("empty equals blanks", "", "   ", 0);
    row("a before á", "a", "á", -1);
    row("á before B", "á", "B", -1);
    row("B before c", "B", "c", -1);
    row("accent sensitive", "e", "é", -1);
    row("accent upper and lower", "É", "é", 0);
    row("portuguese case", "ação", "AÇÃO", 0);
    row("portuguese accents", "ação", "acao", 1);
    row("base letters decide first", "côte", "coter", -1);
    row("accent is the tie break", "cote", "côte", -1);
    row("accent earlier wins tie", "côte", "coté", 1);
    row("ß is ss", "straße", "STRASSE", 0);
    row("combining accent", "é", "e\u0301", 0);
    row("combining vs other accent", "è", "e\u0301", 1);
    row("digits before letters", "9", "a", -1);
    row("punctuation before digits", "-", "0", -1);
    row("shorter prefix first", "abc", "abcd", -1);
    row("latin extended-a", "Łódź", "łÓDŹ", 0);
    row("stroke is an accent", "lodz", "łodz", -1);
    row("greek case", "ΣΟΦΊΑ", "σοφία", 0);
    row("cyrillic case", "ПРИВЕТ", "привет", 0);
    row("ascii then accent", "Zürich", "zurich", 1);
    row("mixed fast and slow paths", "abcé", "ABCF", -1);
}

void SqlTypesTest::compare()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    const std::string sa = a.toStdString(), sb = b.toStdString();
    QCOMPARE(sign(compareText(sa, sb)), expected);
    QCOMPARE(sign(compareText(sb, sa)), -expected);
}

void SqlTypesTest::collationOrder()
{
    std::vector<std::string> words = {"c", "ab", "B", "ä", "á", "Á", "a", "à", "b", "ç", "C"};
    std::stable_sort(words.begin(), words.end(),
                     [](const std::string &x, const std::string &y) { return compareText(x, y) < 0; });
    // Equal strings keep their input order under stable_sort.
    const std::vector<std::string> expected = {"a", "á", "Á", "à", "ä", "ab", "B", "b", "c", "C", "ç"};
    QCOMPARE(words, expected);
}

void SqlTypesTest::collationIsTotalOrder()
{
    const std::vector<std::string> words = {
        "", "a", "A", "á", "ab", "abc", "abc ", "Abd", "açao", "ação", "acao", "AÇÃO", "b", "B", "ß", "ss", "st",
        "e\u0301", "é", "è", "ë", "z", "Ž", "zz", "1", "10", "9", "-", "a-b", "ab-", "Ω", "ω", "Я", "中", "ﬁ",
    };
    for (const auto &a : words) {
        QCOMPARE(compareText(a, a), 0);
        for (const auto &b : words) {
            const int ab = sign(compareText(a, b));
            QVERIFY2(ab == -sign(compareText(b, a)), (a + " vs " + b).c_str());
            for (const auto &c : words) {
                const int bc = sign(compareText(b, c));
                if (ab <= 0 && bc <= 0) {
                    const int ac = sign(compareText(a, c));
                    QVERIFY2(ac <= 0 && (ac == 0) == (ab == 0 && bc == 0), (a + " <= " + b + " <= " + c).c_str());
                }
            }
        }
    }
}

void SqlTypesTest::sameCharacters_data()
{
    QTest::addColumn<uint>("a");
    QTest::addColumn<uint>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("a A") << uint('a') << uint('A') << true;
    QTest::newRow("a b") << uint('a') << uint('b') << false;
    QTest::newRow("é É") << 0xE9u << 0xC9u << true;
    QTest::newRow("e é") << uint('e') << 0xE9u << false;
    QTest::newRow("ç Ç") << 0xE7u << 0xC7u << true;
    QTest::newRow("ã a") << 0xE3u << uint('a') << false;
    QTest::newRow("ő Ő") << 0x151u << 0x150u << true;
    QTest::newRow("σ Σ") << 0x3C3u << 0x3A3u << true;
}

void SqlTypesTest::sameCharacters()
{
    QFETCH(uint, a);
    QFETCH(uint, b);
    QFETCH(bool, same);
    QCOMPARE(sameChar(a, b), same);
    QCOMPARE(sameChar(b, a), same);
}

void SqlTypesTest::caseMapping_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("lower");
    QTest::newRow("ascii") << "Hello, World 1" << "HELLO, WORLD 1" << "hello, world 1";
    QTest::newRow("portuguese") << "ação" << "AÇÃO" << "ação";
    QTest::newRow("portuguese upper") << "CORAÇÃO É ÚNICO" << "CORAÇÃO É ÚNICO" << "coração é único";
    QTest::newRow("latin extended-a") << "łódź" << "ŁÓDŹ" << "łódź";
    QTest::newRow("y diaeresis") << "ÿ" << "Ÿ" << "ÿ";
    QTest::newRow("sharp s stays") << "straße" << "STRAßE" << "straße";
    QTest::newRow("greek") << "Ωμέγα" << "ΩΜΈΓΑ" << "ωμέγα";
    QTest::newRow("empty") << "" << "" << "";
}

void SqlTypesTest::caseMapping()
{
    QFETCH(QString, input);
    QFETCH(QString, upper);
    QFETCH(QString, lower);
    QCOMPARE(QString::fromStdString(toUpper(input.toStdString())), upper);
    QCOMPARE(QString::fromStdString(toLower(input.toStdString())), lower);
}

void SqlTypesTest::like_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("escape"); // "" = none
    QTest::addColumn<bool>("matches");

    auto row = [](const char *name, const char *v, const char *p, bool m, const char *e = "") {
        QTest::newRow(name) << QString::fromUtf8(v) << QString::fromUtf8(p) << QString::fromUtf8(e) << m;
    };
    row("prefix", "abc", "a%", true);
    row("suffix", "abc", "%c", true);
    row("suffix miss", "abd", "%c", false);
    row("middle", "mississippi", "%iss%ipp%", true);
    row("one char", "abc", "a_c", true);
    row("one char too few", "abc", "a_", false);
    row("one char needs one", "", "_", false);
    row("percent matches empty", "", "%", true);
    row("repeated percent", "abc", "%%%", true);
    row("backtracking", "abcabc", "%b_a%", true);
    row("case ignored", "Abc", "a%", true);
    row("case ignored accented", "CAFÉ", "café", true);
    row("accent sensitive", "café", "cafe", false);
    row("accent sensitive reverse", "cafe", "café", false);
    row("accent one char", "é", "_", true);
    row("portuguese prefix", "ação", "AÇ%", true);
    row("portuguese cedilla", "açao", "ac%", false);
    row("range", "bcd", "[a-c]%", true);
    row("range upper case", "Bcd", "[a-c]%", true);
    row("range miss", "dcb", "[a-c]%", false);
    row("range accented inside", "á", "[a-c]", true);
    row("list", "b", "[abc]", true);
    row("list miss", "d", "[abc]", false);
    row("negated", "xyz", "[^x]%", false);
    row("negated hit", "ayz", "[^x]%", true);
    row("negated range", "5", "[^a-z]", true);
    row("bracketed percent", "50%", "50[%]", true);
    row("bracketed percent miss", "500", "50[%]", false);
    row("bracketed bracket", "[x]", "[[]x]", true);
    row("unclosed bracket is literal", "a[b", "a[b", true);
    row("dash at end of set", "-", "[a-]", true);
    row("escape percent", "50%", "50!%", true, "!");
    row("escape percent miss", "500", "50!%", false, "!");
    row("escape underscore", "a_b", "a!_b", true, "!");
    row("escape underscore miss", "axb", "a!_b", false, "!");
    row("escape itself", "a!b", "a!!b", true, "!");
    row("escape inside set", "a%", "a[!%]", true, "!");
    row("trailing blanks of value", "abc  ", "abc", true);
    row("trailing blanks of accented value", "ação  ", "AÇÃO", true);
    row("trailing blanks kept when asked", "ação  ", "ação _", true);
    row("trailing blanks of pattern", "abc", "abc ", false);
    row("blank in the middle", "a c", "a_c", true);
}

void SqlTypesTest::like()
{
    QFETCH(QString, value);
    QFETCH(QString, pattern);
    QFETCH(QString, escape);
    QFETCH(bool, matches);
    std::optional<char32_t> esc;
    if (!escape.isEmpty())
        esc = escape.toUcs4().at(0);
    QCOMPARE(likeMatch(value.toStdString(), pattern.toStdString(), esc), matches);
}

void SqlTypesTest::compiledPatternReuse()
{
    const LikePattern p("[a-c]_%Z");
    QVERIFY(p.matches("ab..z"));
    QVERIFY(p.matches("Cxz"));
    QVERIFY(!p.matches("dxz"));
    QVERIFY(!p.matches("ab"));
    QVERIFY(p.matches("ábz")); // á sorts between a and b
}

void SqlTypesTest::codePoints()
{
    const std::string s = "aç€😀";
    const std::u32string cps = toCodePoints(s);
    QCOMPARE(cps, std::u32string(U"aç€😀"));
    QCOMPARE(fromCodePoints(cps), s);
    // a broken sequence reads as U+FFFD instead of being dropped
    QCOMPARE(toCodePoints("a\xC3"), std::u32string(U"a\uFFFD"));
}

// ============================================================================ date texts

void SqlTypesTest::formatStyles_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("expected");

    const char *d = "2026-12-14 10:30:15.123";
    auto row = [](const char *stored, int style, const char *expected) {
        QTest::newRow(qPrintable(QStringLiteral("%1 style %2").arg(stored).arg(style))) << stored << style << expected;
    };
    row(d, -1, "Dec 14 2026 10:30AM");
    row(d, 0, "Dec 14 2026 10:30AM");
    row(d, 100, "Dec 14 2026 10:30AM");
    row("2026-01-05 13:05:00.000", 100, "Jan  5 2026  1:05PM");
    row("2026-01-05 00:00:00.000", 100, "Jan  5 2026 12:00AM");
    row("2026-01-05 12:00:00.000", 100, "Jan  5 2026 12:00PM");
    row(d, 1, "12/14/26");
    row(d, 101, "12/14/2026");
    row(d, 102, "2026.12.14");
    row(d, 3, "14/12/26");
    row(d, 103, "14/12/2026");
    row(d, 104, "14.12.2026");
    row(d, 105, "14-12-2026");
    row(d, 106, "14 Dec 2026");
    row(d, 107, "Dec 14, 2026");
    row(d, 108, "10:30:15");
    row(d, 109, "Dec 14 2026 10:30:15:123AM");
    row(d, 110, "12-14-2026");
    row(d, 111, "2026/12/14");
    row(d, 112, "20261214");
    row(d, 113, "14 Dec 2026 10:30:15:123");
    row(d, 114, "10:30:15:123");
    row(d, 120, "2026-12-14 10:30:15");
    row(d, 121, "2026-12-14 10:30:15.123");
    row(d, 23, "2026-12-14");
    row(d, 126, "2026-12-14T10:30:15.123");
    row("2026-12-14 10:30:15.000", 126, "2026-12-14T10:30:15");
    row("2026-12-14", 103, "14/12/2026");
    row("2026-12-14", 120, "2026-12-14 00:00:00");
}

void SqlTypesTest::formatStyles()
{
    QFETCH(QString, stored);
    QFETCH(int, style);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(formatDateTime(stored.toStdString(), style)), expected);
}

void SqlTypesTest::dayNumbers_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<qlonglong>("number");
    QTest::newRow("epoch") << 1900 << 1 << 1 << 0LL;
    QTest::newRow("1900 is not leap") << 1900 << 3 << 1 << 59LL;
    QTest::newRow("2000-01-01") << 2000 << 1 << 1 << 36524LL;
    QTest::newRow("datetime minimum") << 1753 << 1 << 1 << -53690LL;
    QTest::newRow("day before epoch") << 1899 << 12 << 31 << -1LL;
    QTest::newRow("2026-12-14") << 2026 << 12 << 14 << 46368LL;
}

void SqlTypesTest::dayNumbers()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(qlonglong, number);
    QCOMPARE(static_cast<qlonglong>(dayNumber(year, month, day)), number);
    const DateTimeParts p = fromDayNumber(number);
    QCOMPARE(p.year, year);
    QCOMPARE(p.month, month);
    QCOMPARE(p.day, day);
}

void SqlTypesTest::dayNumbersRoundTrip()
{
    // Every day from 0001-01-01 to 9999-12-31 follows the one before it in the calendar.
    DateTimeParts prev = fromDayNumber(dayNumber(1, 1, 1));
    QCOMPARE(prev.year, 1);
    for (int64_t n = dayNumber(1, 1, 1) + 1; n <= dayNumber(9999, 12, 31); ++n) {
        const DateTimeParts p = fromDayNumber(n);
        const bool nextDay = p.year == prev.year && p.month == prev.month && p.day == prev.day + 1;
        const bool nextMonth = p.year == prev.year && p.month == prev.month + 1 && p.day == 1
                            && prev.day == daysInMonth(prev.year, prev.month);
        const bool nextYear = p.year == prev.year + 1 && p.month == 1 && p.day == 1 && prev.month == 12
                           && prev.day == 31;
        if (!(nextDay || nextMonth || nextYear))
            QFAIL(qPrintable(QStringLiteral("day %1 is %2-%3-%4").arg(n).arg(p.year).arg(p.month).arg(p.day)));
        if (dayNumber(p.year, p.month, p.day) != n)
            QFAIL(qPrintable(QStringLiteral("day %1 does not map back").arg(n)));
        prev = p;
    }
    QCOMPARE(daysInMonth(2024, 2), 29);
    QCOMPARE(daysInMonth(2100, 2), 28);
    QCOMPARE(daysInMonth(2000, 2), 29);
    QCOMPARE(daysInMonth(2026, 4), 30);
}

void SqlTypesTest::readDateTimeValues_data()
{
    QTest::addColumn<Value>("value");
    QTest::addColumn<DateFormat>("format");
    QTest::addColumn<QString>("stored");
    QTest::newRow("stored") << txt("2026-12-14 10:30:15.123") << DateFormat::mdy << "2026-12-14 10:30:15.123";
    QTest::newRow("stored date") << txt("2026-12-14") << DateFormat::mdy << "2026-12-14 00:00:00.000";
    QTest::newRow("stored time") << txt("10:30:15.123") << DateFormat::mdy << "1900-01-01 10:30:15.123";
    QTest::newRow("dmy text") << txt("14/12/2026 10:30") << DateFormat::dmy << "2026-12-14 10:30:00.000";
    QTest::newRow("mdy text") << txt("12/14/2026") << DateFormat::mdy << "2026-12-14 00:00:00.000";
    QTest::newRow("days") << Value::integer(46368) << DateFormat::mdy << "2026-12-14 00:00:00.000";
    QTest::newRow("days and a quarter") << Value::real(0.25) << DateFormat::mdy << "1900-01-01 06:00:00.000";
    QTest::newRow("year 1 for date columns") << txt("0001-01-01") << DateFormat::mdy << "0001-01-01 00:00:00.000";
}

void SqlTypesTest::readDateTimeValues()
{
    QFETCH(Value, value);
    QFETCH(DateFormat, format);
    QFETCH(QString, stored);
    ConvContext ctx;
    ctx.dateFormat = format;
    QCOMPARE(QString::fromStdString(storeDateTime(readDateTime(value, ctx))), stored);
}

void SqlTypesTest::storedLayouts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("form");
    QTest::newRow("datetime") << "2026-12-14 10:30:15.123" << true << int(DateTimeForm::DateTime);
    QTest::newRow("date") << "2026-12-14" << true << int(DateTimeForm::Date);
    QTest::newRow("time") << "10:30:15.123" << true << int(DateTimeForm::Time);
    QTest::newRow("no milliseconds") << "2026-12-14 10:30:15" << false << 0;
    QTest::newRow("T separator") << "2026-12-14T10:30:15.123" << false << 0;
    QTest::newRow("impossible day") << "2026-02-30" << false << 0;
    QTest::newRow("hour 24") << "24:00:00.000" << false << 0;
    QTest::newRow("dmy") << "14/12/2026" << false << 0;
}

void SqlTypesTest::storedLayouts()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, form);
    DateTimeForm got = DateTimeForm::DateTime;
    const auto p = parseStoredDateTime(text.toStdString(), &got);
    QCOMPARE(p.has_value(), valid);
    if (valid) {
        QCOMPARE(int(got), form);
        // stored texts read back to the same text in their own layout
        QCOMPARE(QString::fromStdString(storeDateTime(*p, got)), text);
    }
}

// ============================================================================ numbers as text

void SqlTypesTest::numbersFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Value>("expected"); // NULL = not a number
    QTest::newRow("int") << " 12 " << Value::integer(12);
    QTest::newRow("negative") << "-7" << Value::integer(-7);
    QTest::newRow("plus") << "+7" << Value::integer(7);
    QTest::newRow("decimal") << "1.5" << Value::real(1.5);
    QTest::newRow("leading point") << ".5" << Value::real(0.5);
    QTest::newRow("exponent") << "1e3" << Value::real(1000.0);
    QTest::newRow("beyond bigint") << "99999999999999999999" << Value::real(1e20);
    QTest::newRow("letters") << "abc" << Value::null();
    QTest::newRow("empty") << "" << Value::null();
    QTest::newRow("two points") << "12.5.0" << Value::null();
    QTest::newRow("money sign") << "$5" << Value::null();
    QTest::newRow("sign alone") << "-" << Value::null();
}

void SqlTypesTest::numbersFromText()
{
    QFETCH(QString, text);
    QFETCH(Value, expected);
    const auto got = parseNumber(text.toStdString());
    QCOMPARE(got.value_or(Value::null()), expected);
}

void SqlTypesTest::isNumeric_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("numeric");
    QTest::newRow("int") << "42" << true;
    QTest::newRow("blanks") << " 42 " << true;
    QTest::newRow("decimal") << "12.5" << true;
    QTest::newRow("money") << "$1,000.50" << true;
    QTest::newRow("exponent") << "1e5" << true;
    QTest::newRow("negative") << "-3" << true;
    QTest::newRow("two points") << "12.5.0" << false;
    QTest::newRow("letters") << "abc" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank") << "  " << false;
}

void SqlTypesTest::isNumeric()
{
    QFETCH(QString, text);
    QFETCH(bool, numeric);
    QCOMPARE(isNumericText(text.toStdString()), numeric);
}

void SqlTypesTest::rounding_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("places");
    QTest::addColumn<bool>("truncate");
    QTest::addColumn<double>("expected");
    QTest::newRow("2.675 -> 2.68") << 2.675 << 2 << false << 2.68;
    QTest::newRow("-2.675 -> -2.68") << -2.675 << 2 << false << -2.68;
    QTest::newRow("1.005 -> 1.01") << 1.005 << 2 << false << 1.01;
    QTest::newRow("0.5 -> 1") << 0.5 << 0 << false << 1.0;
    QTest::newRow("-0.5 -> -1") << -0.5 << 0 << false << -1.0;
    QTest::newRow("9.99 -> 10") << 9.99 << 1 << false << 10.0;
    QTest::newRow("tens") << 748.58 << -1 << false << 750.0;
    QTest::newRow("hundreds") << 748.58 << -2 << false << 700.0;
    QTest::newRow("beyond the digits") << 748.58 << -4 << false << 0.0;
    QTest::newRow("carry a new digit") << 5000.0 << -4 << false << 10000.0;
    QTest::newRow("truncate") << 1.2399 << 2 << true << 1.23;
    QTest::newRow("truncate negative") << -1.2399 << 2 << true << -1.23;
    QTest::newRow("truncate tens") << 759.0 << -1 << true << 750.0;
    QTest::newRow("more places than digits") << 1.5 << 4 << false << 1.5;
    QTest::newRow("tiny") << 0.000123456 << 5 << false << 0.00012;
}

void SqlTypesTest::rounding()
{
    QFETCH(double, x);
    QFETCH(int, places);
    QFETCH(bool, truncate);
    QFETCH(double, expected);
    QCOMPARE(roundDecimal(x, places, truncate), expected);
}

void SqlTypesTest::textOfValues_data()
{
    QTest::addColumn<Value>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("int") << Value::integer(-42) << "-42";
    QTest::newRow("whole real") << Value::real(12.0) << "12";
    QTest::newRow("real") << Value::real(12.5) << "12.5";
    QTest::newRow("float noise hidden") << Value::real(0.1 + 0.2) << "0.3";
    QTest::newRow("text") << txt("ação") << "ação";
    QTest::newRow("blob bytes") << blob({'h', 'i'}) << "hi";
    QTest::newRow("null") << Value::null() << "";
}

void SqlTypesTest::textOfValues()
{
    QFETCH(Value, value);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(valueText(value)), text);
}

QTEST_GUILESS_MAIN(SqlTypesTest)
#include "test_sqltypes.moc"
