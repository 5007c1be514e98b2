// The T-SQL lexer and batch parser on tricky input, and how odd but valid names and literals
// come through translation.
#include "conformance.h"

#include "engine/parser.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace vantiro::engine;

Q_DECLARE_METATYPE(vantiro::engine::TokenKind)

class ParserTest : public QObject {
    Q_OBJECT

private slots:
    void tokens_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        auto row = [](const char *name, const char *sql, TokenKind k, const char *text) {
            QTest::newRow(name) << QString::fromUtf8(sql) << static_cast<int>(k) << QString::fromUtf8(text);
        };
        row("doubled quote", "'it''s'", TokenKind::String, "it's");
        row("national string", "N'ação'", TokenKind::NString, "ação");
        row("dashes inside a string", "'a -- b /* c */'", TokenKind::String, "a -- b /* c */");
        row("bracketed name with blank", "[minha tabela]", TokenKind::QuotedIdentifier, "minha tabela");
        row("bracket escaped", "[a]]b]", TokenKind::QuotedIdentifier, "a]b");
        row("double-quoted name", "\"Data\"", TokenKind::QuotedIdentifier, "Data");
        row("comment before", "-- nota\n/* outro /* aninhado */ fim */ x", TokenKind::Identifier, "x");
        row("variable", "@Cliente", TokenKind::Variable, "@Cliente");
        row("system function", "@@ROWCOUNT", TokenKind::Variable, "@@ROWCOUNT");
        row("temp table", "#t_1", TokenKind::Identifier, "#t_1");
        row("binary", "0x0AFF", TokenKind::Binary, "0AFF");
        row("decimal", "12.50", TokenKind::Decimal, "12.50");
        row("leading dot", ".5", TokenKind::Decimal, ".5");
        row("float", "1.5E-3", TokenKind::Float, "1.5E-3");
        row("money", "$12.50", TokenKind::Money, "12.50");
        row("not equal", "!=", TokenKind::Operator, "!=");
    }

    void tokens()
    {
        QFETCH(QString, sql);
        QFETCH(int, kind);
        QFETCH(QString, text);
        auto toks = tokenize(sql.toStdString());
        QVERIFY(toks.size() >= 2);
        QCOMPARE(static_cast<int>(toks[0].kind), kind);
        QCOMPARE(QString::fromStdString(toks[0].text), text);
    }

    // Every token of a text, as "kind:text@line" (kinds by their number in TokenKind).
    void tokenSequences_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("tokens");
        auto k = [](TokenKind kind) { return QString::number(static_cast<int>(kind)); };
        const QString id = k(TokenKind::Identifier), in = k(TokenKind::Integer), de = k(TokenKind::Decimal),
                      fl = k(TokenKind::Float), bi = k(TokenKind::Binary), op = k(TokenKind::Operator),
                      st = k(TokenKind::String), ns = k(TokenKind::NString), mo = k(TokenKind::Money),
                      va = k(TokenKind::Variable), qi = k(TokenKind::QuotedIdentifier);
        QTest::newRow("a number ends where its digits end")
            << "1abc 0xZZ 1e 1.2.3"
            << QStringList{in + ":1@1", id + ":abc@1", bi + ":@1", id + ":ZZ@1", in + ":1@1", id + ":e@1", de + ":1.2@1", de + ":.3@1"}.join(' ');
        QTest::newRow("exponents") << "1.5e3 2E-4 1e+10 1e+"
                                   << QStringList{fl + ":1.5e3@1", fl + ":2E-4@1", fl + ":1e+10@1", in + ":1@1", id + ":e@1", op + ":+@1"}.join(' ');
        QTest::newRow("money and a lone dollar sign is no money") << "$1 $.5 $1.5e2"
                                                                  << QStringList{mo + ":1@1", mo + ":.5@1", mo + ":1.5e2@1"}.join(' ');
        QTest::newRow("operators of two characters") << "a::b x<>y z+=1 !<"
                                                     << QStringList{id + ":a@1", op + ":::@1", id + ":b@1", id + ":x@1", op + ":<>@1", id + ":y@1",
                                                                    id + ":z@1", op + ":+=@1", in + ":1@1", op + ":!<@1"}.join(' ');
        QTest::newRow("names, variables, temporary tables") << "#t ##g @@x @ a@b N'n' n x"
                                                            << QStringList{id + ":#t@1", id + ":##g@1", va + ":@@x@1", va + ":@@1", id + ":a@b@1",
                                                                           ns + ":n@1", id + ":n@1", id + ":x@1"}.join(' ');
        QTest::newRow("lines across comments, strings and names")
            << "a -- x\r\n/* 1\n /* 2 */\n*/ 'p\nq' [r\ns]\r\nt"
            << QStringList{id + ":a@1", st + ":p\nq@4", qi + ":r\ns@5", id + ":t@7"}.join(' ');
    }

    void tokenSequences()
    {
        QFETCH(QString, sql);
        QFETCH(QString, tokens);
        QStringList got;
        const std::string text = sql.toStdString();
        const auto toks = tokenize(text);
        QCOMPARE(toks.back().kind, TokenKind::End);
        for (size_t i = 0; i + 1 < toks.size(); ++i) {
            const Token &t = toks[i];
            got << QString::number(static_cast<int>(t.kind)) + ':' + QString::fromStdString(t.text) + '@' + QString::number(t.line);
            // the token's offset and length cover its spelling in the text
            QVERIFY(t.offset + t.length <= text.size());
            if (t.kind == TokenKind::Identifier || t.kind == TokenKind::Operator || t.kind == TokenKind::Integer)
                QCOMPARE(text.substr(t.offset, t.length), t.text);
        }
        QCOMPARE(got.join(' '), tokens);
    }

    // The message, and the line the unclosed token starts on or the line of the stray character.
    void lexerErrors_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("line");
        QTest::newRow("open quote") << "select 'abc" << "Unclosed quotation mark after the character string 'abc'." << 1;
        QTest::newRow("open bracket") << "select [abc" << "Unclosed bracket after the character string 'abc'." << 1;
        QTest::newRow("open comment") << "select 1 /* /* */" << "Missing end comment mark '*/'." << 1;
        QTest::newRow("open national string after a doubled quote")
            << "select N'it''s" << "Unclosed quotation mark after the character string 'it's'." << 1;
        QTest::newRow("open double-quoted name") << "select \"a" << "Unclosed quotation mark after the character string 'a'." << 1;
        QTest::newRow("character of no token") << "select 1 ? 2" << "Incorrect syntax near '?'." << 1;
        QTest::newRow("dollar sign without digits") << "select $x" << "Incorrect syntax near '$'." << 1;
        QTest::newRow("comment on a later line") << "select 1\n\n/* x\n\n" << "Missing end comment mark '*/'." << 3;
        QTest::newRow("string over lines") << "a\r\n'b\nc\n" << "Unclosed quotation mark after the character string 'b\nc\n'." << 2;
        QTest::newRow("bracket after a comment") << "/*\n*/ [b\n" << "Unclosed bracket after the character string 'b\n'." << 2;
        QTest::newRow("stray character after a remark") << "a\n-- ?\nb ?" << "Incorrect syntax near '?'." << 3;
    }

    void lexerErrors()
    {
        QFETCH(QString, sql);
        QFETCH(QString, message);
        QFETCH(int, line);
        try {
            tokenize(sql.toStdString());
            QFAIL("no error");
        } catch (const SqlError &e) {
            QCOMPARE(QString::fromStdString(e.what()), message);
            QCOMPARE(e.line(), line);
        }
    }

    void statementSplitting_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("count");
        QTest::newRow("no semicolons") << "select 1 select 2 select 3" << 3;
        QTest::newRow("semicolon in a string") << "select 'a;b'; select 2" << 2;
        QTest::newRow("if with insert is one statement")
            << " If not Exists (Select Ordem FROM    QN_Principal..T ) Insert Into QN_Principal..T   (a) Values (0)" << 1;
        QTest::newRow("if else") << "if 1 = 1 select 1 else select 2 select 3" << 2;
        QTest::newRow("insert select") << "insert into t (a) select a from u where a > 1 select 5" << 2;
        QTest::newRow("go lines") << "select 1\nGO\nselect 2\ngo\n" << 2;
        QTest::newRow("begin end") << "begin select 1; select 2 end select 3" << 2;
        QTest::newRow("comments only") << "-- nada\n/* nada */" << 0;
    }

    void statementSplitting()
    {
        QFETCH(QString, sql);
        QFETCH(int, count);
        QCOMPARE(static_cast<int>(parseBatch(sql.toStdString()).size()), count);
    }

    void parseErrors_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        QTest::newRow("keyword") << "select * from where" << "Incorrect syntax near the keyword 'where'.";
        QTest::newRow("end of batch") << "select 1 +" << "Incorrect syntax near '+'.";
        QTest::newRow("stray paren") << "select (1" << "Incorrect syntax near '1'.";
        QTest::newRow("unknown type") << "create table t (a inteiro)" << "Column, parameter, or variable #1: Cannot find data type inteiro.";
        QTest::newRow("unsupported") << "merge into t using u on 1=1" << "The construct 'MERGE' is not supported by the embedded engine.";
    }

    void parseErrors()
    {
        QFETCH(QString, sql);
        QFETCH(QString, message);
        try {
            parseBatch(sql.toStdString());
            QFAIL("no error");
        } catch (const SqlError &e) {
            QCOMPARE(QString::fromStdString(e.what()), message);
        }
    }

    void deepNestingIsRefusedNotCrashed()
    {
        std::string sql = "select " + std::string(5000, '(') + "1" + std::string(5000, ')');
        QVERIFY_THROWS_EXCEPTION(SqlError, parseBatch(sql));
        std::string notChain;
        for (int i = 0; i < 3000; ++i) notChain += "not ";
        QVERIFY_THROWS_EXCEPTION(SqlError, parseBatch("select 1 where " + notChain + "1=1"));
    }

    void translatedNamesAndLiterals_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        QTest::newRow("names with blanks and keywords")
            << "create table [minha tabela] ([a b] int, [order] varchar(5))\nGO\ninsert into [minha tabela] values (1, 'x')\nGO\n"
               "select [a b], [order] from dbo.[minha tabela] where [order] = 'X'"
            << "\n--\n\n--\n1|x";
        QTest::newRow("top in subqueries")
            << "create table t (a int)\nGO\ninsert into t values (1),(2),(3)\nGO\n"
               "select a from t where exists (select top 1 a from t u where u.a > t.a) and a in (select top 2 a from t order by a)"
            << "\n--\n\n--\n1\n2";
        QTest::newRow("quotes and dashes survive")
            << "select 'O''Brien -- não é comentário', N'/* nem isto */'" << "O'Brien -- não é comentário|/* nem isto */";
        QTest::newRow("string alias and equals alias") << "select 1 as 'um', dois = 2, 3 [três]" << "1|2|3";
    }

    void translatedNamesAndLiterals()
    {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        auto inst = Instance::open(dir.path().toStdString());
        Session s(inst);
        QCOMPARE(QString::fromStdString(conformance::runScript(s, script.toStdString())), expected);
    }
};

QTEST_GUILESS_MAIN(ParserTest)
#include "test_parser.moc"
