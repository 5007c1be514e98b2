// The runtime functions, collation and aggregates, run through a real SQLite connection.
#include "valueprinting.h"
#include "engine/runtime.h"
#include "engine/sqlerror.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QtTest>

#include <thread>

using namespace vantiro::engine;



namespace {

Value txt(const char *s) { return Value::text(s); }
Value num(int64_t i) { return Value::integer(i); }
Value real(double d) { return Value::real(d); }

// Outcome of running one statement: its rows' first column, or the error.
struct Outcome {
    bool ok = true;
    std::vector<Value> column;
    std::string message;
    int number = 0;
};

Value columnValue(sqlite3_stmt *st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: return Value::integer(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT: return Value::real(sqlite3_column_double(st, i));
    case SQLITE_TEXT:
        return Value::text(std::string(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                                       static_cast<size_t>(sqlite3_column_bytes(st, i))));
    case SQLITE_BLOB: {
        const auto *p = static_cast<const unsigned char *>(sqlite3_column_blob(st, i));
        return Value::blob(std::vector<unsigned char>(p, p + sqlite3_column_bytes(st, i)));
    }
    default: return Value::null();
    }
}

} // namespace

class RuntimeTest : public QObject {
    Q_OBJECT

private:
    sqlite3 *db_ = nullptr;
    RuntimeContext rt_;

    Outcome run(const std::string &sql)
    {
        Outcome out;
        resetRuntimeError();
        sqlite3_stmt *st = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                out.column.push_back(columnValue(st, 0));
        }
        if (rc != SQLITE_DONE) {
            out.ok = false;
            out.message = sqlite3_errmsg(db_);
            out.number = lastRuntimeErrorNumber();
        }
        sqlite3_finalize(st);
        return out;
    }

    void exec(const std::string &sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const QString message = QString::fromUtf8(error);
            sqlite3_free(error);
            QFAIL(qPrintable(message));
        }
    }

    // Runs each row of a (sql, expected) table.
    void checkScalar()
    {
        QFETCH(QString, sql);
        QFETCH(Value, expected);
        const Outcome r = run(sql.toStdString());
        QVERIFY2(r.ok, r.message.c_str());
        QCOMPARE(r.column.size(), size_t(1));
        QCOMPARE(r.column[0], expected);
    }

    static void scalarColumns()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<Value>("expected");
    }

    static void row(const char *sql, const Value &expected) { QTest::newRow(sql) << QString::fromUtf8(sql) << expected; }

private slots:
    void init()
    {
        rt_ = RuntimeContext{};
        QCOMPARE(sqlite3_open(":memory:", &db_), SQLITE_OK);
        registerRuntime(db_, &rt_);
    }

    void cleanup()
    {
        sqlite3_close(db_);
        db_ = nullptr;
    }

    // ------------------------------------------------------------------ collation, case, LIKE

    void collation_data()
    {
        scalarColumns();
        row("SELECT 'abc ' = 'ABC' COLLATE VT_CI", num(1));
        row("SELECT 'abc' = 'abd' COLLATE VT_CI", num(0));
        row("SELECT 'é' = 'e' COLLATE VT_CI", num(0));
        row("SELECT 'AÇÃO' = 'ação' COLLATE VT_CI", num(1));
        row("SELECT 'á' < 'B' COLLATE VT_CI", num(1));
        row("SELECT 'a' < 'á' COLLATE VT_CI", num(1));
        row("SELECT 'Zebra' > 'apple' COLLATE VT_CI", num(1));
        row("SELECT 'abc' = 'ABC'", num(0)); // without the collation SQLite compares bytes
    }
    void collation() { checkScalar(); }

    void collationInTables()
    {
        exec("CREATE TABLE c(name TEXT COLLATE VT_CI)");
        exec("INSERT INTO c VALUES ('c'), ('B'), ('á'), ('a'), ('ç'), ('Ab')");
        const Outcome ordered = run("SELECT group_concat(name, ',') FROM (SELECT name FROM c ORDER BY name)");
        QVERIFY2(ordered.ok, ordered.message.c_str());
        QCOMPARE(ordered.column.at(0), txt("a,á,Ab,B,c,ç"));

        exec("INSERT INTO c VALUES ('A'), ('a  ')");
        const Outcome groups = run("SELECT count(*) FROM (SELECT name FROM c GROUP BY name)");
        QCOMPARE(groups.column.at(0), num(6)); // 'a', 'A' and 'a  ' are one group

        exec("CREATE TABLE u(code TEXT COLLATE VT_CI PRIMARY KEY)");
        exec("INSERT INTO u VALUES ('abc'), ('abç')");
        const Outcome duplicate = run("INSERT INTO u VALUES ('ABC ')");
        QVERIFY(!duplicate.ok);
        QVERIFY2(QString::fromStdString(duplicate.message).contains("UNIQUE"), duplicate.message.c_str());
        const Outcome found = run("SELECT code FROM u WHERE code = 'ABÇ'");
        QCOMPARE(found.column, std::vector<Value>{txt("abç")});
    }

    void caseFunctions_data()
    {
        scalarColumns();
        row("SELECT upper('ação')", txt("AÇÃO"));
        row("SELECT lower('AÇÃO É ÚNICO')", txt("ação é único"));
        row("SELECT upper('abc')", txt("ABC"));
        row("SELECT upper('łódź')", txt("ŁÓDŹ"));
        row("SELECT upper(NULL)", Value::null());
        row("SELECT lower(12)", txt("12"));
    }
    void caseFunctions() { checkScalar(); }

    void likeOperator_data()
    {
        scalarColumns();
        row("SELECT 'abc' LIKE 'a%'", num(1));
        row("SELECT 'ABC' LIKE 'a%'", num(1));
        row("SELECT 'abc' LIKE 'a_c'", num(1));
        row("SELECT 'abc' LIKE 'a_'", num(0));
        row("SELECT 'bcd' LIKE '[a-c]%'", num(1));
        row("SELECT 'dcb' LIKE '[a-c]%'", num(0));
        row("SELECT 'xyz' LIKE '[^x]%'", num(0));
        row("SELECT 'ayz' LIKE '[^x]%'", num(1));
        row("SELECT 'café' LIKE 'cafe'", num(0));
        row("SELECT 'CAFÉ' LIKE 'café'", num(1));
        row("SELECT 'ação' LIKE '%ÇÃ%'", num(1));
        row("SELECT '50%' LIKE '50!%' ESCAPE '!'", num(1));
        row("SELECT '500' LIKE '50!%' ESCAPE '!'", num(0));
        row("SELECT 'a_b' LIKE 'a\\_b' ESCAPE '\\'", num(1));
        row("SELECT 'axb' NOT LIKE 'a\\_b' ESCAPE '\\'", num(1));
        row("SELECT NULL LIKE 'a%'", Value::null());
        row("SELECT 'a' LIKE NULL", Value::null());
        row("SELECT 'abc' LIKE 'a%' ESCAPE NULL", Value::null());
    }
    void likeOperator() { checkScalar(); }

    void likeOverRows()
    {
        // The pattern is compiled once per statement and reused for every row.
        exec("CREATE TABLE p(name TEXT)");
        exec("INSERT INTO p VALUES ('Ana'), ('ANDRÉ'), ('bruno'), ('Ângela'), ('andre')");
        const Outcome r = run("SELECT name FROM p WHERE name LIKE 'an%' ORDER BY rowid");
        QVERIFY2(r.ok, r.message.c_str());
        QCOMPARE(r.column, (std::vector<Value>{txt("Ana"), txt("ANDRÉ"), txt("andre")}));
        const Outcome escaped = run("SELECT count(*) FROM p WHERE name LIKE '%é' ESCAPE '#'");
        QCOMPARE(escaped.column.at(0), num(1));
    }

    // ------------------------------------------------------------------ SUM and AVG

    void sumOfTenDimes()
    {
        exec("CREATE TABLE m(x REAL)");
        for (int i = 0; i < 10; ++i)
            exec("INSERT INTO m VALUES (0.10)");
        const Outcome r = run("SELECT sum(x) FROM m");
        QVERIFY2(r.ok, r.message.c_str());
        QCOMPARE(r.column.at(0), real(1.0));
        QCOMPARE(run("SELECT avg(x) FROM m").column.at(0), real(0.1));
    }

    void aggregates_data()
    {
        QTest::addColumn<QString>("values"); // rows for t(x), as an SQL VALUES list
        QTest::addColumn<QString>("aggregate");
        QTest::addColumn<Value>("expected");
        auto row = [](const char *name, const char *values, const char *agg, const Value &v) {
            QTest::newRow(name) << values << agg << v;
        };
        row("integer sum stays integer", "(1),(2),(4)", "sum(x)", num(7));
        row("integer avg cuts", "(1),(2),(4)", "avg(x)", num(2));
        row("negative integer avg cuts toward zero", "(-1),(-2),(-4)", "avg(x)", num(-2));
        row("nulls ignored", "(1),(NULL),(2)", "sum(x)", num(3));
        row("nulls not counted in avg", "(2),(NULL),(4)", "avg(x)", num(3));
        row("all null sum", "(NULL),(NULL)", "sum(x)", Value::null());
        row("all null avg", "(NULL)", "avg(x)", Value::null());
        row("amounts add exactly", "(0.1),(0.2)", "sum(x)", real(0.3));
        row("amounts with integers", "(1),(0.1),(0.2)", "sum(x)", real(1.3));
        row("amount avg", "(0.1),(0.2)", "avg(x)", real(0.15));
        row("decimal avg", "(1.0),(2.0),(2.0)", "avg(x)", real(5.0 / 3.0));
        row("negative amounts", "(-0.1),(-0.2),(0.05)", "sum(x)", real(-0.25));
        row("inexact reals", "(0.5),(1.0/3)", "sum(x)", real(0.5 + 1.0 / 3));
        row("numeric text", "('1.5'),('2')", "sum(x)", real(3.5));
        row("distinct", "(0.1),(0.1),(0.2)", "sum(DISTINCT x)", real(0.3));
        row("big integers", "(9223372036854775806),(1)", "sum(x)", num(INT64_MAX));
    }

    void aggregates()
    {
        QFETCH(QString, values);
        QFETCH(QString, aggregate);
        QFETCH(Value, expected);
        exec("CREATE TABLE t(x)");
        exec("INSERT INTO t VALUES " + values.toStdString());
        const Outcome r = run("SELECT " + aggregate.toStdString() + " FROM t");
        QVERIFY2(r.ok, r.message.c_str());
        QCOMPARE(r.column.at(0), expected);
    }

    void aggregatesOverNoRows()
    {
        exec("CREATE TABLE e(x REAL)");
        QCOMPARE(run("SELECT sum(x) FROM e").column.at(0), Value::null());
        QCOMPARE(run("SELECT avg(x) FROM e").column.at(0), Value::null());
    }

    void aggregatesPerGroup()
    {
        exec("CREATE TABLE g(k TEXT, x REAL)");
        exec("INSERT INTO g VALUES ('a', 0.1), ('b', 0.7), ('a', 0.2), ('b', 0.1)");
        const Outcome r = run("SELECT sum(x) FROM g GROUP BY k ORDER BY k");
        QVERIFY2(r.ok, r.message.c_str());
        QCOMPARE(r.column, (std::vector<Value>{real(0.3), real(0.8)}));
    }

    void movingWindowSum()
    {
        // The frame slides: values leave the sum through the inverse step.
        exec("CREATE TABLE w(id INTEGER, x REAL)");
        exec("INSERT INTO w VALUES (1, 0.1), (2, 0.2), (3, 0.3), (4, NULL), (5, 0.4)");
        const Outcome sums =
            run("SELECT sum(x) OVER (ORDER BY id ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) FROM w ORDER BY id");
        QVERIFY2(sums.ok, sums.message.c_str());
        QCOMPARE(sums.column, (std::vector<Value>{real(0.1), real(0.3), real(0.5), real(0.3), real(0.4)}));
        const Outcome avgs =
            run("SELECT avg(x) OVER (ORDER BY id ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) FROM w ORDER BY id");
        QCOMPARE(avgs.column, (std::vector<Value>{real(0.1), real(0.15), real(0.25), real(0.3), real(0.4)}));
        const Outcome running = run("SELECT sum(id) OVER (ORDER BY id) FROM w ORDER BY id");
        QCOMPARE(running.column, (std::vector<Value>{num(1), num(3), num(6), num(10), num(15)}));
    }

    void windowSumAfterLargeAmountLeaves()
    {
        // A big amount enters and leaves the frame; the cents left behind must still be exact,
        // which a floating accumulator (even long double) gets wrong.
        exec("CREATE TABLE big(id INTEGER, x REAL)");
        exec("INSERT INTO big VALUES (1, 100000000000.0), (2, 0.1), (3, 0.2), (4, 0.3)");
        const Outcome sums =
            run("SELECT sum(x) OVER (ORDER BY id ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) FROM big ORDER BY id");
        QVERIFY2(sums.ok, sums.message.c_str());
        QCOMPARE(sums.column, (std::vector<Value>{real(100000000000.0), real(100000000000.1), real(0.3), real(0.5)}));
        const Outcome avgs =
            run("SELECT avg(x) OVER (ORDER BY id ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) FROM big ORDER BY id");
        QCOMPARE(avgs.column, (std::vector<Value>{real(100000000000.0), real(50000000000.05), real(0.15), real(0.25)}));
    }

    // ------------------------------------------------------------------ conversions and '+'

    void casts_data()
    {
        scalarColumns();
        row("SELECT vt_cast(' 12 ', '', 'int', -1)", num(12));
        row("SELECT vt_cast('0012', 'varchar(10)', 'int', -1)", num(12));
        row("SELECT vt_cast(12.7, '', 'int', -1)", num(12));
        row("SELECT vt_cast('12.5', '', 'money', -1)", real(12.5));
        row("SELECT vt_cast(2.675, 'float', 'decimal(10,2)', -1)", real(2.68));
        row("SELECT vt_cast(1234.5, 'money', 'varchar(30)', -1)", txt("1234.50"));
        row("SELECT vt_cast('2026-12-14 10:30:00.000', 'datetime', 'varchar(30)', 103)", txt("14/12/2026"));
        row("SELECT vt_cast('2026-12-14 10:30:00.000', 'datetime', 'varchar(10)', 120)", txt("2026-12-14"));
        row("SELECT vt_cast('2026-12-14 10:30:00.000', 'datetime', 'varchar(30)', NULL)", txt("Dec 14 2026 10:30AM"));
        row("SELECT vt_cast('abcdef', '', 'varchar(3)', -1)", txt("abc"));
        row("SELECT vt_cast('True', '', 'bit', -1)", num(1));
        row("SELECT vt_cast(NULL, '', 'int', -1)", Value::null());
        row("SELECT vt_cast('abc', '', 'varbinary(10)', -1)", Value::blob({'a', 'b', 'c'}));
        row("SELECT vt_cast(X'616263', '', 'varchar(10)', -1)", txt("abc"));
        row("SELECT vt_assign('ab', 'varchar(10)', 'char(4)', 'Code')", txt("ab  "));
        row("SELECT vt_assign('abc   ', '', 'varchar(3)', 'Code')", txt("abc"));
        row("SELECT vt_assign(5, 'int', 'money', 'Price')", real(5.0));
    }
    void casts() { checkScalar(); }

    void castsOverRows()
    {
        // Type arguments are constants: parsed once, then reused row after row.
        exec("CREATE TABLE r(v TEXT)");
        exec("INSERT INTO r VALUES ('1'), (' 2 '), ('003'), (NULL)");
        const Outcome r = run("SELECT vt_cast(v, 'varchar(10)', 'smallint', -1) FROM r ORDER BY rowid");
        QVERIFY2(r.ok, r.message.c_str());
        QCOMPARE(r.column, (std::vector<Value>{num(1), num(2), num(3), Value::null()}));
    }

    void dateFormatFromContext()
    {
        rt_.conv.dateFormat = DateFormat::dmy;
        QCOMPARE(run("SELECT vt_cast('14/12/2026', '', 'datetime', -1)").column.at(0), txt("2026-12-14 00:00:00.000"));
        QCOMPARE(run("SELECT vt_datepart('month', '01/02/2026')").column.at(0), num(2));
        rt_.conv.dateFormat = DateFormat::mdy; // SET DATEFORMAT between statements takes effect
        QCOMPARE(run("SELECT vt_cast('12/14/2026', '', 'datetime', -1)").column.at(0), txt("2026-12-14 00:00:00.000"));
        QCOMPARE(run("SELECT vt_datepart('month', '01/02/2026')").column.at(0), num(1));
        const Outcome wrong = run("SELECT vt_cast('14/12/2026', '', 'datetime', -1)");
        QVERIFY(!wrong.ok);
        QCOMPARE(wrong.number, 242);
    }

    void addOperator_data()
    {
        scalarColumns();
        row("SELECT vt_add('a', 'b')", txt("ab"));
        row("SELECT vt_add('', 'b')", txt("b"));
        row("SELECT vt_add(1, 2)", num(3));
        row("SELECT vt_add(0.1, 0.2)", real(0.3));
        row("SELECT vt_add(1.1, 2.2)", real(3.3));
        row("SELECT vt_add(-0.1, 0.3)", real(0.2));
        row("SELECT vt_add(1, 0.5)", real(1.5));
        row("SELECT vt_add(0.1, 1.0/3)", real(0.1 + 1.0 / 3));
        row("SELECT vt_add('1', 2)", num(3));
        row("SELECT vt_add(2, ' 3 ')", num(5));
        row("SELECT vt_add('1.5', 1)", real(2.5));
        row("SELECT vt_add('1e2', 1)", real(101.0));
        row("SELECT vt_add(NULL, 1)", Value::null());
        row("SELECT vt_add('a', NULL)", Value::null());
        row("SELECT vt_add('2026-12-14 10:00:00.000', 1)", txt("2026-12-15 10:00:00.000"));
        row("SELECT vt_add(2, '2026-12-31 10:00:00.000')", txt("2027-01-02 10:00:00.000"));
        row("SELECT vt_add('2026-12-14 10:00:00.000', 0.5)", txt("2026-12-14 22:00:00.000"));
        row("SELECT vt_add('2026-12-14 10:00:00.000', -14)", txt("2026-11-30 10:00:00.000"));
        row("SELECT vt_add('2026-12-14', 'x')", txt("2026-12-14x"));
        row("SELECT vt_add(X'01', X'02')", Value::blob({1, 2}));
    }
    void addOperator() { checkScalar(); }

    // ------------------------------------------------------------------ dates

    void dateFunctions_data()
    {
        scalarColumns();
        row("SELECT vt_datediff('day', '2026-12-14 23:59', '2026-12-15 00:01')", num(1));
        row("SELECT vt_datediff('dd', '2026-12-15', '2026-12-14')", num(-1));
        row("SELECT vt_datediff('year', '2026-12-31', '2027-01-01')", num(1));
        row("SELECT vt_datediff('yy', '2026-01-01', '2026-12-31')", num(0));
        row("SELECT vt_datediff('quarter', '2026-03-31', '2026-04-01')", num(1));
        row("SELECT vt_datediff('month', '2026-01-31', '2026-02-01')", num(1));
        row("SELECT vt_datediff('mm', '2025-11-15', '2026-02-14')", num(3));
        row("SELECT vt_datediff('week', '2026-12-12', '2026-12-13')", num(1));
        row("SELECT vt_datediff('wk', '2026-12-13', '2026-12-19')", num(0));
        row("SELECT vt_datediff('hour', '2026-12-14 10:59', '2026-12-14 11:00')", num(1));
        row("SELECT vt_datediff('minute', '2026-12-14 10:00:59', '2026-12-14 10:01:00')", num(1));
        row("SELECT vt_datediff('second', '2026-12-14 10:00:00.999', '2026-12-14 10:00:01.000')", num(1));
        row("SELECT vt_datediff('ms', '2026-12-14 10:00:00.000', '2026-12-14 10:00:01.250')", num(1250));
        row("SELECT vt_datediff('day', 0, 1)", num(1));
        row("SELECT vt_datediff('day', NULL, '2026-01-01')", Value::null());
        row("SELECT vt_dateadd('month', 1, '2026-01-31')", txt("2026-02-28"));
        row("SELECT vt_dateadd('m', 1, '2024-01-31 10:00:00.000')", txt("2024-02-29 10:00:00.000"));
        row("SELECT vt_dateadd('month', -13, '2026-03-31')", txt("2025-02-28"));
        row("SELECT vt_dateadd('year', -1, '2024-02-29')", txt("2023-02-28"));
        row("SELECT vt_dateadd('quarter', 1, '2026-11-30')", txt("2027-02-28"));
        row("SELECT vt_dateadd('day', 1, '2026-12-31 23:00:00.000')", txt("2027-01-01 23:00:00.000"));
        row("SELECT vt_dateadd('week', 2, '2026-12-14')", txt("2026-12-28"));
        row("SELECT vt_dateadd('hour', 25, '2026-12-14 00:00:00.000')", txt("2026-12-15 01:00:00.000"));
        row("SELECT vt_dateadd('minute', -1, '2026-01-01 00:00:00.000')", txt("2025-12-31 23:59:00.000"));
        row("SELECT vt_dateadd('ms', 1500, '2026-01-01 00:00:00.000')", txt("2026-01-01 00:00:01.500"));
        row("SELECT vt_dateadd('hour', 2, '23:30:00.000')", txt("01:30:00.000"));
        row("SELECT vt_dateadd('day', 1, '12/14/2026')", txt("2026-12-15 00:00:00.000"));
        row("SELECT vt_dateadd('day', 2.9, '2026-12-14')", txt("2026-12-16"));
        row("SELECT vt_dateadd('day', NULL, '2026-12-14')", Value::null());
        row("SELECT vt_datepart('weekday', '2026-12-13')", num(1));
        row("SELECT vt_datepart('dw', '2026-12-14')", num(2));
        row("SELECT vt_datepart('weekday', '2026-12-19 23:59:59.997')", num(7));
        row("SELECT vt_datepart('dayofyear', '2026-12-31')", num(365));
        row("SELECT vt_datepart('dy', '2024-12-31')", num(366));
        row("SELECT vt_datepart('week', '2026-01-01')", num(1));
        row("SELECT vt_datepart('week', '2026-01-04')", num(2));
        row("SELECT vt_datepart('wk', '2026-12-14')", num(51));
        row("SELECT vt_datepart('iso_week', '2027-01-01')", num(53));
        row("SELECT vt_datepart('isowk', '2026-12-14')", num(51));
        row("SELECT vt_datepart('quarter', '2026-08-15')", num(3));
        row("SELECT vt_datepart('year', '2026-08-15')", num(2026));
        row("SELECT vt_datepart('MONTH', '2026-08-15')", num(8));
        row("SELECT vt_datepart('d', '2026-08-15')", num(15));
        row("SELECT vt_datepart('hh', '2026-12-14 10:30:15.123')", num(10));
        row("SELECT vt_datepart('mi', '2026-12-14 10:30:15.123')", num(30));
        row("SELECT vt_datepart('ss', '2026-12-14 10:30:15.123')", num(15));
        row("SELECT vt_datepart('ms', '2026-12-14 10:30:15.123')", num(123));
        row("SELECT vt_datename('month', '2026-12-14')", txt("December"));
        row("SELECT vt_datename('weekday', '2026-12-14')", txt("Monday"));
        row("SELECT vt_datename('year', '2026-12-14')", txt("2026"));
        row("SELECT vt_isdate('2026-12-14')", num(1));
        row("SELECT vt_isdate('Dec 14 2026 10:30AM')", num(1));
        row("SELECT vt_isdate('2026-02-30')", num(0));
        row("SELECT vt_isdate('1700-01-01')", num(0));
        row("SELECT vt_isdate('abc')", num(0));
        row("SELECT vt_isdate('')", num(0));
        row("SELECT vt_isdate(NULL)", num(0));
        row("SELECT vt_isdate(20261214)", num(1));
    }
    void dateFunctions() { checkScalar(); }

    void getDate()
    {
        rt_.now = [] { return std::string("2026-12-14 10:30:00.000"); };
        QCOMPARE(run("SELECT vt_getdate()").column.at(0), txt("2026-12-14 10:30:00.000"));
        QCOMPARE(run("SELECT vt_datediff('day', '2026-12-01', vt_getdate())").column.at(0), num(13));

        rt_.now = nullptr; // the local clock
        const Outcome r = run("SELECT vt_getdate()");
        QVERIFY2(r.ok, r.message.c_str());
        QCOMPARE(r.column.at(0).kind(), Value::Kind::Text);
        const std::string text = r.column.at(0).asText();
        DateTimeForm form;
        QVERIFY2(parseStoredDateTime(text, &form).has_value(), text.c_str());
        QCOMPARE(form, DateTimeForm::DateTime);
        const QDateTime clock = QDateTime::fromString(QString::fromStdString(text), "yyyy-MM-dd HH:mm:ss.zzz");
        QVERIFY(qAbs(clock.secsTo(QDateTime::currentDateTime())) < 24 * 3600);
    }

    // ------------------------------------------------------------------ strings

    void stringFunctions_data()
    {
        scalarColumns();
        row("SELECT vt_len('abc  ')", num(3));
        row("SELECT vt_len('  abc')", num(5));
        row("SELECT vt_len('ação')", num(4));
        row("SELECT vt_len('ação  ')", num(4));
        row("SELECT vt_len('   ')", num(0));
        row("SELECT vt_len('')", num(0));
        row("SELECT vt_len(12345)", num(5));
        row("SELECT vt_len(NULL)", Value::null());
        row("SELECT vt_charindex('b', 'abc')", num(2));
        row("SELECT vt_charindex('B', 'abc')", num(2));
        row("SELECT vt_charindex('x', 'abc')", num(0));
        row("SELECT vt_charindex('a', 'abca', 2)", num(4));
        row("SELECT vt_charindex('a', 'abca', 0)", num(1));
        row("SELECT vt_charindex('a', 'abc', 9)", num(0));
        row("SELECT vt_charindex('', 'abc')", num(0));
        row("SELECT vt_charindex('ÇÃ', 'ação')", num(2));
        row("SELECT vt_charindex('c', 'ação')", num(0));
        row("SELECT vt_charindex(NULL, 'abc')", Value::null());
        row("SELECT vt_replace('Hello World', 'WORLD', 'There')", txt("Hello There"));
        row("SELECT vt_replace('aaa', 'a', 'bb')", txt("bbbbbb"));
        row("SELECT vt_replace('abc', '', 'x')", txt("abc"));
        row("SELECT vt_replace('São Paulo', 'SÃO', 'Santo')", txt("Santo Paulo"));
        row("SELECT vt_replace('Sao Paulo', 'São', 'X')", txt("Sao Paulo"));
        row("SELECT vt_replace('abc', NULL, 'x')", Value::null());
        row("SELECT vt_substring('abcdef', 2, 3)", txt("bcd"));
        row("SELECT vt_substring('abc', 0, 2)", txt("a"));
        row("SELECT vt_substring('abc', -1, 3)", txt("a"));
        row("SELECT vt_substring('abc', 5, 2)", txt(""));
        row("SELECT vt_substring('abc', 2, 100)", txt("bc"));
        row("SELECT vt_substring('ação', 2, 2)", txt("çã"));
        row("SELECT vt_substring(X'010203', 2, 5)", Value::blob({2, 3}));
        row("SELECT vt_left('ação', 2)", txt("aç"));
        row("SELECT vt_left('abc', 10)", txt("abc"));
        row("SELECT vt_right('ação', 2)", txt("ão"));
        row("SELECT vt_right('abc', 0)", txt(""));
        row("SELECT vt_replicate('ab', 3)", txt("ababab"));
        row("SELECT vt_replicate('ab', 0)", txt(""));
        row("SELECT vt_replicate('ab', -1)", Value::null());
        row("SELECT vt_space(3)", txt("   "));
        row("SELECT vt_reverse('ação')", txt("oãça"));
        row("SELECT vt_concat('a', NULL, 1, 2.5)", txt("a12.5"));
        row("SELECT vt_concat(NULL, NULL)", txt(""));
    }
    void stringFunctions() { checkScalar(); }

    // ------------------------------------------------------------------ numbers

    void numberFunctions_data()
    {
        scalarColumns();
        row("SELECT vt_round(748.58, -1)", real(750.0));
        row("SELECT vt_round(748.58, 1)", real(748.6));
        row("SELECT vt_round(748.58, -4)", real(0.0));
        row("SELECT vt_round(2.675, 2)", real(2.68));
        row("SELECT vt_round(-2.675, 2)", real(-2.68));
        row("SELECT vt_round(1.2399, 2, 1)", real(1.23));
        row("SELECT vt_round(155, -1)", num(160));
        row("SELECT vt_round(155, -2)", num(200));
        row("SELECT vt_round(-155, -1)", num(-160));
        row("SELECT vt_round(155, -1, 1)", num(150));
        row("SELECT vt_round(5, 2)", num(5));
        row("SELECT vt_round('1.25', 1)", real(1.3));
        row("SELECT vt_round(NULL, 1)", Value::null());
        row("SELECT vt_ceiling(1.2)", real(2.0));
        row("SELECT vt_ceiling(-1.2)", real(-1.0));
        row("SELECT vt_ceiling(3.0)", real(3.0));
        row("SELECT vt_ceiling(5)", num(5));
        row("SELECT vt_floor(-1.2)", real(-2.0));
        row("SELECT vt_floor(1.9)", real(1.0));
        row("SELECT vt_floor('2.5')", real(2.0));
        row("SELECT vt_floor(NULL)", Value::null());
        row("SELECT vt_isnumeric('12.5')", num(1));
        row("SELECT vt_isnumeric('$1,000')", num(1));
        row("SELECT vt_isnumeric('1e5')", num(1));
        row("SELECT vt_isnumeric('abc')", num(0));
        row("SELECT vt_isnumeric('')", num(0));
        row("SELECT vt_isnumeric(42)", num(1));
        row("SELECT vt_isnumeric(NULL)", num(0));
    }
    void numberFunctions() { checkScalar(); }

    // ------------------------------------------------------------------ errors

    void errors_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("message");
        auto row = [](const char *sql, int number, const char *message) {
            QTest::newRow(sql) << QString::fromUtf8(sql) << number << QString::fromUtf8(message);
        };
        row("SELECT vt_cast('abc', '', 'int', -1)", 245,
            "Conversion failed when converting the varchar value 'abc' to data type int.");
        row("SELECT vt_cast('12.5', '', 'int', -1)", 245,
            "Conversion failed when converting the varchar value '12.5' to data type int.");
        row("SELECT vt_cast('12.5.0', '', 'money', -1)", 235,
            "Cannot convert a char value to money. The char value has incorrect syntax.");
        row("SELECT vt_cast(300, '', 'tinyint', -1)", 8115,
            "Arithmetic overflow error converting expression to data type tinyint.");
        row("SELECT vt_cast('31/02/2026', '', 'datetime', -1)", 242,
            "The conversion of a varchar data type to a datetime data type resulted in an out-of-range value.");
        row("SELECT vt_cast('soon', '', 'datetime', -1)", 241,
            "Conversion failed when converting date and/or time from character string.");
        row("SELECT vt_cast(1, '', 'nosuchtype', -1)", 243, "Type nosuchtype is not a defined system type.");
        row("SELECT vt_assign('abcd', '', 'varchar(3)', 'Code')", 8152, "String or binary data would be truncated.");
        row("SELECT vt_add('a', 1)", 245, "Conversion failed when converting the varchar value 'a' to data type int.");
        row("SELECT vt_add(1.5, 'a')", 8114, "Error converting data type varchar to float.");
        row("SELECT vt_add(9223372036854775807, 1)", 8115,
            "Arithmetic overflow error converting expression to data type bigint.");
        row("SELECT vt_add(X'01', 1)", 402, "The data types varbinary and int are incompatible in the add operator.");
        row("SELECT vt_error('Custom failure', 50001)", 50001, "Custom failure");
        row("SELECT vt_substring('abc', 1, -1)", 537, "Invalid length parameter passed to the substring function.");
        row("SELECT vt_left('abc', -1)", 536, "Invalid length parameter passed to the left function.");
        row("SELECT vt_right('abc', -1)", 536, "Invalid length parameter passed to the right function.");
        row("SELECT vt_dateadd('fortnight', 1, '2026-01-01')", 155, "'fortnight' is not a recognized dateadd option.");
        row("SELECT vt_datepart('x', '2026-01-01')", 155, "'x' is not a recognized datepart option.");
        row("SELECT vt_dateadd('hour', 1, '2026-01-01')", 9810,
            "The datepart hour is not supported by date function dateadd for data type date.");
        row("SELECT vt_dateadd('year', 8000, '2026-01-01 00:00:00.000')", 517,
            "Adding a value to a 'datetime' column caused an overflow.");
        row("SELECT vt_datediff('ms', '1900-01-01', '2026-01-01')", 535,
            "The datediff function resulted in an overflow. The number of dateparts separating two date/time "
            "instances is too large. Try to use datediff with a less precise datepart.");
        row("SELECT vt_datediff('day', 'not a date', '2026-01-01')", 241,
            "Conversion failed when converting date and/or time from character string.");
        row("SELECT vt_round('abc', 1)", 8114, "Error converting data type varchar to float.");
        row("SELECT 'a' LIKE 'a' ESCAPE 'ab'", 506, "The invalid escape character \"ab\" was specified in a LIKE predicate.");
        row("SELECT sum(x) FROM (SELECT 9223372036854775807 AS x UNION ALL SELECT 1)", 8115,
            "Arithmetic overflow error converting expression to data type bigint.");
        row("SELECT sum(x) FROM (SELECT 'abc' AS x)", 8117, "Operand data type varchar is invalid for sum operator.");
        row("SELECT avg(x) FROM (SELECT X'01' AS x)", 8117, "Operand data type varbinary is invalid for avg operator.");
    }

    void errors()
    {
        QFETCH(QString, sql);
        QFETCH(int, number);
        QFETCH(QString, message);
        const Outcome r = run(sql.toStdString());
        QVERIFY2(!r.ok, "the statement succeeded");
        QCOMPARE(QString::fromStdString(r.message), message);
        QCOMPARE(r.number, number);
    }

    void errorNumberLifetime()
    {
        QVERIFY(!run("SELECT vt_cast('abc', '', 'int', -1)").ok);
        QCOMPARE(lastRuntimeErrorNumber(), 245);
        // a later successful statement leaves the number until it is reset
        QCOMPARE(sqlite3_exec(db_, "SELECT vt_cast('1', '', 'int', -1)", nullptr, nullptr, nullptr), SQLITE_OK);
        QCOMPARE(lastRuntimeErrorNumber(), 245);
        resetRuntimeError();
        QCOMPARE(lastRuntimeErrorNumber(), 0);
        // the number belongs to the thread that raised the error
        QVERIFY(!run("SELECT vt_error('x', 50002)").ok);
        int seenElsewhere = -1;
        std::thread([&] { seenElsewhere = lastRuntimeErrorNumber(); }).join();
        QCOMPARE(seenElsewhere, 0);
        QCOMPARE(lastRuntimeErrorNumber(), 50002);
    }
};

QTEST_GUILESS_MAIN(RuntimeTest)
#include "test_runtime.moc"
