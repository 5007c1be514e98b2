// SQL Server's answers to the T-SQL a technician types: long operator chains, the database's
// collation on computed text, the functions and clauses of everyday scripts, and the rules where
// SQLite would answer otherwise. Each row: a script (batches separated by "GO" lines) and the text
// SQL Server gives for it (see conformance.h for the text form).
#include "conformance.h"
#include "scriptrows.h"

#include "engine/session.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace vantiro::engine;

namespace {

// Builds long operator chains: repeatJoin("1", " + ", 3) gives "1 + 1 + 1". The operator carries
// its own blanks, an empty one simply repeats the term, and n = 0 gives an empty string. n must
// not be negative, because the cast for reserve would turn it into a huge size.
std::string repeatJoin(const std::string &term, const std::string &op, int n)
{
    std::string s;
    s.reserve((term.size() + op.size()) * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) s += (i ? op : std::string()) + term;
    return s;
}

} // namespace

// Qt Test pairs each slot with the _data slot of the same name and runs the body once per row.
// Every body is runRows(), so every table must declare the same two text columns, script and
// expected. In the expected text "|" parts columns, a line break parts rows, ";" parts result
// sets, "--" parts batches, and a leading "!" introduces an error message.
class TsqlRulesTest : public QObject {
    Q_OBJECT

private:
    // A new database with a small table of mixed-case names: t(id int, name varchar(20), code varchar(12)).
    ScriptRows rows_{conformance::runScript,
                     "CREATE DATABASE Rules\nGO\nUSE Rules\nGO\n"
                     "CREATE TABLE t (id int NOT NULL PRIMARY KEY, name varchar(20) NULL, code varchar(12) NULL)\nGO\n"
                     "INSERT INTO t VALUES (1, 'Ana', '0012'), (2, 'ana ', '7'), (3, 'BETO', NULL), (4, 'beto', '12'),"
                     " (5, 'Caio', '99999999999')",
                     [] { return std::string("2026-12-14 10:30:00.123"); }};

    // Kept out of the private slots section so that Qt Test does not run it as a test of its own,
    // without any row.
    void runRows() { rows_.runRow(); }

private slots:
    // Runs once before the first test; when it fails, Qt Test runs none of the tables.
    void initTestCase() { QVERIFY(rows_.valid()); }
    // Qt Test calls this after every row, so no session lives on into the next one. Rows change t
    // and create objects under repeated names, so they must not depend on what an earlier row did.
    void cleanup() { rows_.session.reset(); }

    void operatorChains_data();
    void operatorChains() { runRows(); }
    void collation_data();
    void collation() { runRows(); }
    void functions_data();
    void functions() { runRows(); }
    void topClauses_data();
    void topClauses() { runRows(); }
    void answers_data();
    void answers() { runRows(); }
    void statements_data();
    void statements() { runRows(); }
    void valuesTables_data();
    void valuesTables() { runRows(); }
    void functionTypes_data();
    void functionTypes() { runRows(); }
};

// Long flat chains must be answered although a parser that nests one level per operator would run
// out of depth, while text that really nests too deeply, or whose grouping cannot be changed, must
// give SQL Server's own error.
void TsqlRulesTest::operatorChains_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    // Takes std::string because most scripts here are assembled at run time.
    auto row = [](const char *name, const std::string &script, const std::string &expected) {
        QTest::newRow(name) << QString::fromStdString(script) << QString::fromStdString(expected);
    };
    row("4000 additions of an int", "SELECT " + repeatJoin("1", " + ", 4000), "4000");
    // Each repeat of "+ 2 - 1" nets 1, so 1500 repeats on top of 100 give 1600. Regrouping the
    // chain without minding the signs would change the sum.
    row("additions and subtractions alternate",
        "SELECT 100 " + repeatJoin("+ 2 - 1", " ", 1500), std::to_string(100 + 1500));
    row("a column added 3000 times", "SELECT " + repeatJoin("id", " + ", 3000) + " FROM t WHERE id = 2", "6000");
    // The 5999 leading terms match no row and only the last one matches id 3, so a chain that lost
    // its tail would count 0.
    row("6000 ORs over a column", "SELECT count(*) FROM t WHERE " + repeatJoin("id = 9", " OR ", 5999) + " OR id = 3", "1");
    row("10000 ANDs", "SELECT count(*) FROM t WHERE " + repeatJoin("id > 0", " AND ", 10000), "5");
    // The chain of 10000 terms above is answered and this one of 30000 is refused, so the accepted
    // length has to stay between the two.
    row("a condition of more terms than can be planned", "SELECT count(*) FROM t WHERE " + repeatJoin("1 = 1", " AND ", 30000),
        "!The query processor ran out of internal resources and could not produce a query plan. This is a rare event and "
        "only expected for extremely complex queries or queries that reference a very large number of tables or "
        "partitions. Please simplify the query. If you believe you have received this message in error, contact "
        "Customer Support Services for more information.");
    // 'Ana' has 3 characters and no trailing blank, which LEN would leave out, so 2000 copies
    // measure 6000. That also stays under the 8000 characters a varchar can hold.
    row("text joined 2000 times", "SELECT len(" + repeatJoin("name", " + ", 2000) + ") FROM t WHERE id = 1", "6000");
    // 0.10 has no exact binary form, so adding it as floating point could drift; a thousand terms
    // must come to exactly 100.
    row("decimal terms keep their sum exact", "SELECT " + repeatJoin("0.10", " + ", 1000), "100.0000");
    // The 7 stands last, so the answer shows that the chain was evaluated through to its final
    // factor.
    row("multiplications", "SELECT " + repeatJoin("1", " * ", 3000) + " * 7", "7");
    row("a chain that changes type left to right stays ordered",
        "SELECT 'n' + CAST(1 + 2 AS varchar(5)) + 'x'", "n3x");
    // The blank in "- -5" matters: two adjacent minus signs would start a comment in T-SQL. Three
    // nested signs leave -2 negative.
    row("minus of a negative number", "SELECT 1, -(-81), - -5, -(-(-2))", "1|81|5|-2");
    row("nesting past the limit is error 191",
        "SELECT " + std::string(500, '(') + "1" + std::string(500, ')'),
        "!Some part of your SQL statement is nested too deeply. Rewrite the query or break it up into smaller queries.");
    // With an empty operator, repeatJoin writes 150 opening "abs(" in a row, and the 150 closing
    // parentheses match them. Far fewer levels than in the row above must already give the same
    // error.
    row("nested function calls past SQLite's depth are error 191",
        "SELECT " + repeatJoin("abs(", "", 150) + "1" + std::string(150, ')'),
        "!Some part of your SQL statement is nested too deeply. Rewrite the query or break it up into smaller queries.");
    // Unlike a chain of +, this one cannot be regrouped to make it shallower: from the left, 7 % 7
    // is 0 and stays 0, but grouped from the right, 7 % (7 % 7) divides by zero. It therefore ends
    // in the nesting error, although 4000 additions are answered.
    row("a long chain whose grouping matters is error 191",
        "SELECT " + repeatJoin("7", " % ", 3000),
        "!Some part of your SQL statement is nested too deeply. Rewrite the query or break it up into smaller queries.");
    // max(1) contains no column either, yet the aggregate error must win over the one about
    // missing columns in the next row.
    row("an aggregate in GROUP BY", "SELECT max(1) AS v, count(*) FROM t GROUP BY max(1)",
        "!Cannot use an aggregate or a subquery in an expression used for the group by list of a GROUP BY clause.");
    row("GROUP BY a constant", "SELECT -1 AS v, count(*) FROM t GROUP BY -1",
        "!Each GROUP BY expression must contain at least one column that is not an outer reference.");
    // Each grouping expression is judged by itself, so the valid id does not make up for the
    // constant 'x'.
    row("GROUP BY a constant text beside a column", "SELECT count(*) FROM t GROUP BY id, 'x'",
        "!Each GROUP BY expression must contain at least one column that is not an outer reference.");
    row("an aggregate in WHERE", "SELECT id FROM t WHERE max(id) > 1",
        "!An aggregate may not appear in the WHERE clause unless it is in a subquery contained in a HAVING clause or a select list, and the column being aggregated is an outer reference.");
    // Equal values cancel in pairs, so only an odd count leaves the value: 41 fives give 5 and
    // 3001 twos give 2. In between, 6 ^ 3 is 110 xor 011 in binary, which is 101, or 5.
    row("exclusive or chains", "SELECT " + repeatJoin("5", " ^ ", 41) + ", 6 ^ 3, " + repeatJoin("id", " ^ ", 3001) + " FROM t WHERE id = 2",
        "5|5|2");
    // 200 signs are an even number, so the 3 stays positive. The blanks between them keep any two
    // from starting a comment.
    row("a long unary run", "SELECT " + repeatJoin("-", " ", 200) + " 3", "3");
    // a predicate's answer is not a value: chained predicates are refused where they stand, however
    // many follow
    row("comparisons chained after IN", "SELECT 1 WHERE " + repeatJoin("1 IN (1, 1)", " < ", 3000),
        "!Incorrect syntax near '<'.");
    // The term starts with its own blank, so the operator is empty. The error names the second IS,
    // where the chain first goes wrong, and the 20000 repeats must not turn it into a nesting
    // error.
    row("IS NULL after IS NULL", "SELECT 1 WHERE 1" + repeatJoin(" IS NULL", "", 20000), "!Incorrect syntax near the keyword 'IS'.");
    row("BETWEEN after BETWEEN", "SELECT 1 WHERE 1" + repeatJoin(" BETWEEN 0 AND 2", "", 20000),
        "!Incorrect syntax near the keyword 'BETWEEN'.");
    row("LIKE after a comparison", "SELECT 1 WHERE 'a' = 'a' LIKE 'a'", "!Incorrect syntax near the keyword 'LIKE'.");
    // The word reported is NOT, the first one of the second predicate, and not the IN after it.
    row("NOT IN after IN", "SELECT 1 WHERE 1 IN (1) NOT IN (2)", "!Incorrect syntax near the keyword 'NOT'.");
    // An operator is reported as near '=' without the word keyword, unlike LIKE and NOT above.
    row("comparison after comparison", "SELECT 1 WHERE 1 = 1 = 1", "!Incorrect syntax near '='.");
    // The counterpart to the refusals above: predicates joined by AND stay valid, and the AND
    // inside BETWEEN must not be taken for a joining one. Ids 1 and 2 pass, since LIKE 'a%' also
    // matches 'Ana'.
    row("one predicate each side of AND", "SELECT count(*) FROM t WHERE id IN (1, 2) AND name LIKE 'a%' AND id BETWEEN 0 AND 9 "
        "AND name IS NOT NULL AND id <> 5", "2");
}

// The collation ignores case and trailing blanks, so 'Ana' equals 'ana ' and 'BETO' equals 'beto',
// which leaves three distinct names in t. SQLite compares an expression such as name + '' byte by
// byte unless told otherwise, so these rows cover each place where two texts are compared, grouped
// or sorted.
void TsqlRulesTest::collation_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    QTest::newRow("UNION of literals differing in case") << "select 'a' union select 'A'\nselect 'b' union all select 'B'"
                                                         << "A\n;\nb\nB";
    QTest::newRow("UNION of literals differing in trailing blanks")
        << "select count(*) from (select 'x' v union select 'x  ' union select 'X') u" << "1";
    // ltrim(name) is 'Ana', which equals 'ANA' under the collation, so EXCEPT removes it and no
    // row is left.
    QTest::newRow("EXCEPT of computed text") << "select ltrim(name) from t where id = 1 except select 'ANA'" << "";
    // The two sides match as equal although they differ in case, and the spelling returned is that
    // of the left side.
    QTest::newRow("INTERSECT of computed text")
        << "select upper(name) + '' from t where id = 3 intersect select lower(name) from t where id = 4" << "BETO";
    QTest::newRow("DISTINCT over a computed text") << "select count(*) from (select distinct name + '' as n from t) d"
                                                   << "3";
    QTest::newRow("GROUP BY ISNULL") << "select count(*) from (select isnull(name, '') n from t group by isnull(name, '')) g"
                                     << "3";
    QTest::newRow("GROUP BY LTRIM, counting each group")
        << "select min(id), count(*) from t group by ltrim(name) order by 1" << "1|2\n3|2\n5|1";
    // In byte order lower case sorts after upper case, so 'ana ' would come first in a descending
    // sort; under the collation it comes last.
    QTest::newRow("ORDER BY a computed text ignores case")
        << "select name from t where id in (2, 3, 5) order by name + '' desc, id" << "Caio\nBETO\nana ";
    // Byte order would swap the two answers, because 'B' sorts before 'a' there.
    QTest::newRow("MIN and MAX of computed text")
        << "select min(name + ''), max(ltrim(name)) from t where id in (2, 3)" << "ana |BETO";
    // 'b' and 'B' tie for the maximum, and the row fixes which spelling is returned: the one that
    // came first.
    QTest::newRow("MAX of literals") << "select max(v) from (select 'b' v union all select 'B' union all select 'a') x"
                                     << "b";
    QTest::newRow("window partition of computed text")
        << "select id, count(*) over (partition by upper(name) + '') from t order by id" << "1|2\n2|2\n3|2\n4|2\n5|1";
    QTest::newRow("IN list over computed text") << "select id from t where ltrim(name) in ('ANA') order by id" << "1\n2";
    QTest::newRow("CASE over computed text") << "select case name + '' when 'beto' then 'y' else 'n' end from t where id = 3"
                                             << "y";
    QTest::newRow("comparison of two computed texts") << "select count(*) from t where name + '' = upper(name)" << "5";
    QTest::newRow("COUNT DISTINCT of computed text") << "select count(distinct rtrim(name)) from t" << "3";
    // NULLIF finds 'Ana' equal to 'ANA' and gives NULL, which ISNULL then turns into 'gone'.
    QTest::newRow("NULLIF of computed text") << "select isnull(nullif(ltrim(name), 'ANA'), 'gone') from t where id = 1"
                                             << "gone";
}

// Rows that call getdate() depend on the fixed instant handed to rows_, 2026-12-14 10:30:00.123;
// changing it changes their expected text.
void TsqlRulesTest::functions_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    // The index 1.9 is cut to 1, not rounded to 2, so it picks 'x'. An index of 0, one past the
    // last value and a NULL one all give NULL rather than an error.
    QTest::newRow("CHOOSE by position, none past the end, a fraction cut, NULL index")
        << "select choose(2, 'a', 'b', 'c'), choose(4, 'a', 'b'), choose(1.9, 'x', 'y'), choose(null, 1, 2), choose(0, 1)"
        << "b|NULL|x|NULL|NULL";
    QTest::newRow("CHOOSE over a column") << "select choose(id, 'um', 'dois') from t where id <= 3 order by id"
                                          << "um\ndois\nNULL";
    QTest::newRow("CHOOSE needs a value") << "select choose(1)" << "!The choose function requires 2 to 254 argument(s).";
    // Positions count from 1: the three characters from position 2, "bcd", give way to "XY".
    QTest::newRow("STUFF replaces inside") << "select stuff('abcdef', 2, 3, 'XY')" << "aXYef";
    QTest::newRow("STUFF deletes to the end") << "select stuff('abc', 2, 10, '')" << "a";
    // Position 4 is just behind the last character, so STUFF cannot be used to append, even when
    // it deletes nothing.
    QTest::newRow("STUFF with start past the end is NULL") << "select stuff('abc', 4, 0, 'x')" << "NULL";
    QTest::newRow("STUFF with start 0 is NULL") << "select stuff('abc', 0, 1, 'x')" << "NULL";
    QTest::newRow("EOMONTH of a date") << "select convert(varchar(10), eomonth('2024-02-10'), 120)" << "2024-02-29";
    // December 2026 plus two months is February 2027, whose last day is 28; style 103 writes the
    // day first.
    QTest::newRow("EOMONTH with months") << "select convert(varchar(10), eomonth('2026-12-14', 2), 103)" << "28/02/2027";
    QTest::newRow("EOMONTH backwards over a year") << "select convert(varchar(10), eomonth(getdate(), -12), 120)"
                                                    << "2025-12-31";
    QTest::newRow("FORMAT of a date, dd/MM/yyyy") << "select format(getdate(), 'dd/MM/yyyy')" << "14/12/2026";
    QTest::newRow("FORMAT of a date and time") << "select format(cast('2026-03-05 08:04:09' as datetime), 'yyyy-MM-dd HH:mm:ss')"
                                               << "2026-03-05 08:04:09";
    QTest::newRow("FORMAT with month name") << "select format(getdate(), 'dd MMM yyyy'), format(getdate(), 'MMMM', 'pt-BR')"
                                            << "14 Dec 2026|dezembro";
    // Lower-case mm means minutes here, whereas MM in the rows above means the month.
    QTest::newRow("FORMAT with 12-hour clock") << "select format(getdate(), 'hh:mm tt')" << "10:30 AM";
    QTest::newRow("FORMAT short date by culture") << "select format(getdate(), 'd'), format(getdate(), 'd', 'pt-BR')"
                                                  << "12/14/2026|14/12/2026";
    QTest::newRow("FORMAT N2") << "select format(1234567.891, 'N2'), format(1234567.891, 'N2', 'pt-BR')"
                               << "1,234,567.89|1.234.567,89";
    QTest::newRow("FORMAT custom number") << "select format(5, '000'), format(3.14159, '0.00'), format(1234.5, '#,##0.00')"
                                          << "005|3.14|1,234.50";
    // P multiplies by 100 before it writes the sign, so 0.256 becomes 25.6%.
    QTest::newRow("FORMAT currency and percent") << "select format(12.5, 'C'), format(0.256, 'P1')" << "$12.50|25.6%";
    QTest::newRow("FORMAT D5 of an int") << "select format(42, 'D5')" << "00042";
    QTest::newRow("FORMAT of NULL") << "select format(cast(null as int), 'N2')" << "NULL";
    QTest::newRow("FORMAT of text is refused") << "select format('abc', 'N2')"
                                              << "!Argument data type varchar is invalid for argument 1 of format function.";
    // T-SQL allows ORDER BY inside a derived table only together with TOP, hence the top 10 over
    // three rows. The trailing blank of 'ana ' survives in the joined text.
    QTest::newRow("STRING_AGG in arrival order of a sorted source")
        << "select string_agg(name, ', ') from (select top 10 name from t where id < 4 order by id) x" << "Ana, ana , BETO";
    QTest::newRow("STRING_AGG WITHIN GROUP descending")
        << "select string_agg(id, '-') within group (order by id desc) from t" << "5-4-3-2-1";
    // Within a group the names are equal under the collation, so the second key, id desc, decides
    // the order: 2 before 1 and 4 before 3.
    QTest::newRow("STRING_AGG WITHIN GROUP per group, text key ignores case")
        << "select upper(name), string_agg(cast(id as varchar(5)), ',') within group (order by name, id desc)"
           " from t group by upper(name) order by 1"
        << "ANA|2,1\nBETO|4,3\nCAIO|5";
    // Row 3 has a NULL code, which adds neither text nor separator, so the first answer is a bare
    // 0012. With nothing but NULLs the result is NULL, not an empty text.
    QTest::newRow("STRING_AGG skips NULL and gives NULL for none")
        << "select string_agg(code, '+') within group (order by id) from t where id in (1, 3)\n"
           "select string_agg(code, '+') from t where id = 3"
        << "0012\n;\nNULL";
}

void TsqlRulesTest::topClauses_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    // Half of five rows is 2.5, which rounds up to 3.
    QTest::newRow("TOP PERCENT rounds up") << "select top (50) percent id from t order by id" << "1\n2\n3";
    QTest::newRow("TOP 100 PERCENT") << "select count(*) from (select top 100 percent id from t) x" << "5";
    QTest::newRow("TOP 0 PERCENT") << "select top 0 percent id from t" << "";
    // The key is equal for ids 1 and 2, so the tie brings in a second row. The outer query sorts
    // by id because the order among tied rows is not fixed.
    QTest::newRow("TOP WITH TIES takes the ties of the last row")
        << "select id from (select top 1 with ties id from t order by upper(name)) x order by id" << "1\n2";
    // Descending, 'CAIO' takes the first place and one 'BETO' the second; the other 'BETO' ties
    // with it, so three rows come back for TOP 2.
    QTest::newRow("TOP WITH TIES by a select alias")
        << "select id from (select top (2) with ties id, upper(name) u from t order by u desc) x order by id"
        << "3\n4\n5";
    QTest::newRow("TOP WITH TIES by ordinal")
        << "select count(*) from (select top 2 with ties ltrim(name) n, id from t order by 1) x" << "2";
    QTest::newRow("TOP WITH TIES with no tie at the edge")
        << "select id from (select top 3 with ties id from t order by id desc) x order by id" << "3\n4\n5";
    QTest::newRow("TOP WITH TIES without ORDER BY")
        << "select top 1 with ties id from t"
        << "!The TOP N WITH TIES clause is not allowed without a corresponding ORDER BY clause.";
}

// SQLite computes integers in 64 bits and would simply return 2147483648 for the first row, so the
// range of the T-SQL type has to be checked on each result.
void TsqlRulesTest::answers_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    QTest::newRow("int overflow of a sum") << "select 2147483647 + 1"
                                           << "!Arithmetic overflow error converting expression to data type int.";
    QTest::newRow("int overflow of a product") << "select id * 2147483647 from t where id = 2"
                                               << "!Arithmetic overflow error converting expression to data type int.";
    // The only int division that overflows: the quotient 2147483648 is one past the largest int.
    QTest::newRow("int overflow of a division") << "select cast(-2147483648 as int) / -1"
                                                            << "!Arithmetic overflow error converting expression to data type int.";
    QTest::newRow("bigint keeps the sum") << "select 2147483647 + cast(1 as bigint), 2147483648 + 1" << "2147483648|2147483649";
    // SQLite turns an integer sum that leaves 64 bits into a floating-point number, where T-SQL
    // reports an error.
    QTest::newRow("bigint overflow") << "select cast(9223372036854775807 as bigint) + 1"
                                     << "!Arithmetic overflow error converting expression to data type bigint.";
    // 200 + 100 is 300, past the tinyint maximum of 255. This message names the value, unlike
    // those for int and bigint.
    QTest::newRow("tinyint overflow") << "select cast(200 as tinyint) + cast(100 as tinyint)"
                                      << "!Arithmetic overflow error for data type tinyint, value = 300.";
    // Both sums touch the edge of the range without leaving it, so the overflow check must accept
    // the largest and the smallest int.
    QTest::newRow("int arithmetic inside range") << "select 2147483647 - 1 + 1, -2147483647 - 1" << "2147483647|-2147483648";
    QTest::newRow("ISNULL takes the first argument's length")
        << "declare @s varchar(2) = null\nselect isnull(@s, 'abcdef')" << "ab";
    // The first argument decides the type: 7.9 is cut to the int 7, while 1.5 becomes text because
    // code is varchar.
    QTest::newRow("ISNULL takes the first argument's type")
        << "select isnull(cast(null as int), 7.9), isnull(code, 1.5) from t where id = 3" << "7|1.5";
    // The average of 1, 2 and 2 is 1.666..., kept to six decimals and cut, not rounded to
    // 1.666667. Converting to varchar makes all six digits visible.
    QTest::newRow("AVG of decimal column")
        << "create table d (v decimal(10, 2))\ninsert d values (1), (2), (2)\n"
           "select convert(varchar(40), avg(v)) from d"
        << "1.666666";
}

void TsqlRulesTest::statements_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    // Ids 1 and 2 of t arrive as 11 and 12 with their names; key 2 is changed to 'y' and key 3 is
    // deleted, so only key 1 still shows the default 'x'.
    QTest::newRow("table variable: declare, insert, update, delete, read")
        << "declare @v table (k int primary key, s varchar(10) default 'x')\n"
           "insert into @v (k) values (1), (2), (3)\n"
           "insert @v select id + 10, name from t where id < 3\n"
           "update @v set s = 'y' where k = 2\n"
           "delete from @v where k = 3\n"
           "select k, s from @v order by k"
        << "1|x\n2|y\n11|Ana\n12|ana ";
    QTest::newRow("table variable joined with an alias")
        << "declare @v table (k int)\ninsert @v values (2), (4)\n"
           "select t.name from t join @v v on v.k = t.id order by t.id"
        << "ana \nbeto";
    // The second batch may declare the same name again and finds it empty; within one batch that
    // is the error in the next row.
    QTest::newRow("table variable ends with its batch")
        << "declare @v table (k int)\ninsert @v values (1)\nselect count(*) from @v\nGO\n"
           "declare @v table (k int)\nselect count(*) from @v"
        << "1\n--\n0";
    QTest::newRow("table variable declared twice")
        << "declare @v table (k int)\ndeclare @v table (k int)"
        << "!The variable name '@v' has already been declared. Variable names must be unique within a query batch or stored procedure.";
    QTest::newRow("WITH ... INSERT ... SELECT")
        << "create table n (v int)\n"
           "with c as (select id * 10 as v from t where id <= 2) insert into n (v) select v from c\n"
           "select v from n order by v"
        << "10\n20";
    QTest::newRow("recursive CTE whose anchor names its column with AS")
        << "with n as (select 1 as x union all select x + 1 from n where x < 4) select x from n"
        << "1\n2\n3\n4";
    // int ranks above varchar, so each code is converted to a number before the comparison. Row 5
    // holds 99999999999, which fails the query although it could not have matched.
    QTest::newRow("varchar = int reads every stored text: 248 for one past int")
        << "select id from t where code = 12"
        << "!The conversion of the varchar value '99999999999' overflowed an int column.";
    // With the overflowing text deleted, '0012' and '12' both convert to 12, so ids 1 and 4 match;
    // comparing as text would miss '0012'.
    QTest::newRow("varchar = int without overflowing texts finds 0012")
        << "delete from t where id = 5\nselect id from t where code = 12 order by id"
        << "1\n4";
    // A batch that returns no rows, such as CREATE VIEW, leaves an empty line before the "--". The
    // final 0 shows that the table t is not listed as a view.
    QTest::newRow("INFORMATION_SCHEMA.VIEWS lists views only")
        << "create view vt as select id, name from t where id > 2\nGO\n"
           "select TABLE_NAME, VIEW_DEFINITION, CHECK_OPTION from INFORMATION_SCHEMA.VIEWS\n"
           "select count(*) from information_schema.views where table_name = 't'"
        << "\n--\nvt|CREATE VIEW vt AS select id, name from t where id > 2|NONE\n;\n0";
    // Changes through the view reach only rows it shows, those with id 3 or more: the update skips
    // id 1 and the delete skips id 2, so Ana and 'ana ' remain unchanged.
    QTest::newRow("INSERT, UPDATE and DELETE through a single-table view")
        << "create view vb as select id, name from t where id >= 3\nGO\n"
           "insert into vb values (6, 'Dora')\n"
           "update vb set name = 'x' where id in (1, 3)\n"
           "delete vb where id in (2, 4)\n"
           "select id, name from t order by id"
        << "\n--\n1|Ana\n2|ana \n3|x\n5|Caio\n6|Dora";
    // Both filters apply together, id > 1 from v1 and id < 5 from v2, so an update without WHERE
    // changes ids 2, 3 and 4 only.
    QTest::newRow("a view over a view narrows the rows")
        << "create view v1 as select * from t where id > 1\nGO\ncreate view v2 as select id, code from v1 where id < 5\nGO\n"
           "update v2 set code = 'z'\nselect id from t where code = 'z' order by id"
        << "\n--\n\n--\n2\n3\n4";
    QTest::newRow("a view with a computed column is refused")
        << "create view vc as select id, upper(name) u from t\nGO\nupdate vc set u = 'a'"
        << "\n--\n!Update or insert of view or function 'vc' failed because it contains a derived or constant field.";
    QTest::newRow("INSERT DEFAULT VALUES takes the defaults")
        << "create table dv (k int identity(1,1), a varchar(5) default 'ab', b int default 7, c int)\n"
           "insert into dv default values\ninsert dv default values\nselect k, a, b, c from dv"
        << "1|ab|7|NULL\n2|ab|7|NULL";
}

void TsqlRulesTest::valuesTables_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    auto row = [](const char *name, const std::string &script, const std::string &expected) {
        QTest::newRow(name) << QString::fromStdString(script) << QString::fromStdString(expected);
    };
    // Becomes "(1), (2), ..., (1000)", one single-column row per number.
    std::string thousand;
    for (int i = 1; i <= 1000; ++i) thousand += (i > 1 ? ", (" : "(") + std::to_string(i) + ")";
    // Quoted multiples of 7 from '0' to '34993'; the values of id * 7 in t, 7 to 35, are all among
    // them.
    std::string longList;
    for (int i = 0; i < 5000; ++i) longList += (i ? ", '" : "'") + std::to_string(i * 7) + "'";
    // One decimal among the ints makes the whole column decimal, so 1 and 2 are also shown with
    // decimals.
    row("columns take the dominant type of their rows",
        "select x, y from (values (1, 'a'), (2, 'bb'), (3.5, NULL)) as v(x, y) order by x", "1.0000|a\n2.0000|bb\n3.5000|NULL");
    // The sum of 1 to 1000 is 1000 * 1001 / 2 = 500500.
    row("a thousand rows", "select count(*), sum(x) from (values " + thousand + ") v(x)", "1000|500500");
    // With @n = 5 the rows hold 2 and 10; the filter drops 10, and 2 joins to 'ana '.
    row("joined, filtered and fed by variables",
        "declare @n int = 5\nselect v.a, t.name from (values (@n - 3, N'x'), (@n * 2, null)) v(a, b) "
        "join t on t.id = v.a where v.a < 10",
        "2|ana ");
    row("text columns follow the database's collation",
        "select y, count(*) from (values (1, 'A'), (2, 'a'), (3, 'a  ')) v(x, y) group by y", "A|3");
    // int ranks above varchar, so the column is int and 'x' has to be converted, which fails.
    row("a value of another family is converted", "select * from (values (1), ('x')) v(a)",
        "!Conversion failed when converting the varchar value 'x' to data type int.");
    row("rows of different widths", "select * from (values (1), (2, 3)) v(a)",
        "!The number of columns for each row in a table value constructor must be the same.");
    row("no column names", "select * from (values (1), (2)) v",
        "!No column name was specified for column 1 of 'v'.");
    row("more columns than names", "select * from (values (1, 2)) v(a)",
        "!'v' has more columns than were specified in the column list.");
    // The source is a SELECT instead of VALUES: the check on the column list covers any derived
    // table.
    row("fewer columns than names", "select * from (select 1 a) v(a, b)",
        "!'v' has fewer columns than were specified in the column list.");
    // The texts must be compared as numbers with an int expression, and a list of 5000 entries
    // must not run into the nesting limit.
    row("an IN list of 5000 texts compared with an int column",
        "select id from t where id * 7 in (" + longList + ") order by id", "1\n2\n3\n4\n5");
}

// Supplies main() without a GUI application. Q_OBJECT in a .cpp file needs the .moc include below,
// which has to follow the class. The table defined after it is still found, because Qt Test looks
// slots up through the meta-object.
QTEST_GUILESS_MAIN(TsqlRulesTest)
#include "test_tsql_rules.moc"

// The type of a built-in function's result, one call of each family, as the column SELECT INTO
// makes of it: DATA_TYPE|CHARACTER_MAXIMUM_LENGTH|NUMERIC_PRECISION|NUMERIC_SCALE|DATETIME_PRECISION.
void TsqlRulesTest::functionTypes_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    // Arguments shape many of these types: UPPER keeps the 12 of code, CHOOSE takes the longer of
    // 12 and 20, IIF widens int to bigint, and a single N'a' turns REPLACE into nvarchar with 4000
    // characters instead of 8000.
    const struct {
        const char *call;
        const char *type;
    } calls[] = {
        // strings
        {"LEN(name)", "int|NULL|10|0|NULL"},
        {"DATALENGTH(name)", "int|NULL|10|0|NULL"},
        {"UPPER(code)", "varchar|12|NULL|NULL|NULL"},
        {"SUBSTRING(name, 1, 2)", "varchar|20|NULL|NULL|NULL"},
        {"REPLACE(name, 'a', 'b')", "varchar|8000|NULL|NULL|NULL"},
        {"REPLACE(name, N'a', 'b')", "nvarchar|4000|NULL|NULL|NULL"},
        // dates
        {"GETDATE()", "datetime|NULL|NULL|NULL|3"},
        {"SYSDATETIME()", "datetime2|NULL|NULL|NULL|7"},
        {"SYSUTCDATETIME()", "datetime2|NULL|NULL|NULL|7"},
        {"EOMONTH('2026-12-14')", "date|NULL|NULL|NULL|0"},
        {"YEAR('2026-12-14')", "int|NULL|10|0|NULL"},
        // mathematics
        {"ABS(id)", "int|NULL|10|0|NULL"},
        {"ROUND(CAST(1.25 AS decimal(10,2)), 1)", "decimal|NULL|10|2|NULL"},
        {"POWER(id, 2)", "int|NULL|10|0|NULL"},
        {"ISNUMERIC(code)", "int|NULL|10|0|NULL"},
        {"CHOOSE(2, code, name)", "varchar|20|NULL|NULL|NULL"},
        {"IIF(id > 1, id, CAST(2 AS bigint))", "bigint|NULL|19|0|NULL"},
        {"SQRT(id)", "float|NULL|53|NULL|NULL"},
        {"CAST(id AS real)", "real|NULL|24|NULL|NULL"},
        {"CAST(id AS money)", "money|NULL|19|4|NULL"},
        // aggregates
        {"AVG(CAST(id AS decimal(10,2)))", "decimal|NULL|38|6|NULL"},
        {"SUM(id)", "int|NULL|10|0|NULL"},
        {"SUM(CAST(id AS decimal(10,2)))", "decimal|NULL|38|2|NULL"},
        {"COUNT_BIG(*)", "bigint|NULL|19|0|NULL"},
        {"MAX(name)", "varchar|20|NULL|NULL|NULL"},
        // window functions
        {"ROW_NUMBER() OVER (ORDER BY id)", "bigint|NULL|19|0|NULL"},
        // system functions
        {"NEWID()", "uniqueidentifier|NULL|NULL|NULL|NULL"},
        {"ISNULL(code, 'none')", "varchar|12|NULL|NULL|NULL"},
        {"DB_NAME()", "nvarchar|128|NULL|NULL|NULL"},
    };
    // Runs in the same batch as the SELECT INTO, which returns no rows itself. The new table r has
    // the single column c, so the expected text is one line.
    const std::string describe = "\nSELECT DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION, NUMERIC_SCALE,"
                                 " DATETIME_PRECISION FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = 'r'";
    // Each row is named after its call and creates r anew, so it needs a database in which r does
    // not exist yet.
    for (const auto &c : calls)
        ScriptRows::row(c.call, std::string("SELECT ") + c.call + " AS c INTO r FROM t WHERE id = 1" + describe, c.type);
}
