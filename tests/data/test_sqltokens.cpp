// SqlTokenizer: the pieces of T-SQL text, with the awkward corners of quotes, comments and names.
#include "data/sqltokens.h"

#include <QTest>

using vantiro::data::SqlToken;
using vantiro::data::SqlTokenizer;
using vantiro::data::SqlTokenKind;

namespace {

QString kindName(SqlTokenKind kind)
{
    switch (kind) {
    case SqlTokenKind::Whitespace: return QStringLiteral("_");
    case SqlTokenKind::Comment: return QStringLiteral("C");
    case SqlTokenKind::Word: return QStringLiteral("W");
    case SqlTokenKind::QuotedName: return QStringLiteral("Q");
    case SqlTokenKind::String: return QStringLiteral("S");
    case SqlTokenKind::Number: return QStringLiteral("N");
    case SqlTokenKind::Variable: return QStringLiteral("V");
    case SqlTokenKind::Punct: return QStringLiteral("P");
    case SqlTokenKind::BatchSeparator: return QStringLiteral("GO");
    }
    return QStringLiteral("?");
}

// "W:SELECT N:1" for the tokens that are not whitespace; "!" after a token the text ends inside.
QString described(const QString &sql, const std::vector<SqlToken> &tokens)
{
    QStringList parts;
    for (const SqlToken &t : tokens) {
        if (t.kind == SqlTokenKind::Whitespace)
            continue;
        parts << kindName(t.kind) + QLatin1Char(':') + t.text(sql).toString() + (t.closed ? QString() : QStringLiteral("!"));
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestSqlTokens : public QObject {
    Q_OBJECT

private slots:
    void tokens_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("tokens");

        QTest::newRow("words, punctuation, numbers")
            << "SELECT a,b FROM t WHERE x>=10" << "W:SELECT W:a P:, W:b W:FROM W:t W:WHERE W:x P:> P:= N:10";
        QTest::newRow("doubled quote in a string") << "x = 'it''s'" << "W:x P:= S:'it''s'";
        QTest::newRow("empty string and lone doubled quote") << "'' ''''" << "S:'' S:''''";
        QTest::newRow("unicode string") << "N'x' n'ção'" << "S:N'x' S:n'ção'";
        QTest::newRow("N after a word is no prefix") << "SIGN'x'" << "W:SIGN S:'x'";
        QTest::newRow("bracketed name with doubled bracket") << "[a]]b].[c d]" << "Q:[a]]b] P:. Q:[c d]";
        QTest::newRow("double-quoted name") << "\"a\"\"b\" \"x y\"" << "Q:\"a\"\"b\" Q:\"x y\"";
        QTest::newRow("quotes inside other quotes") << "'[x]' [it's] \"a'b\"" << "S:'[x]' Q:[it's] Q:\"a'b\"";
        QTest::newRow("variables and functions") << "@p @@ROWCOUNT @" << "V:@p V:@@ROWCOUNT V:@";
        QTest::newRow("an @ inside a name belongs to it") << "a@b" << "W:a@b";
        QTest::newRow("temporary tables") << "#temp ##global #t$1" << "W:#temp W:##global W:#t$1";
        QTest::newRow("numbers") << "1 1.5 .5 12. 1.5e3 2E-4 1e+10 0x0AFF" << "N:1 N:1.5 N:.5 N:12. N:1.5e3 N:2E-4 N:1e+10 N:0x0AFF";
        QTest::newRow("a number ends where its digits end") << "1abc 0xZZ 1e 1e+ 1.2.3"
                                                           << "N:1 W:abc N:0x W:ZZ N:1 W:e N:1 W:e P:+ N:1.2 N:.3";
        QTest::newRow("money") << "$12.50 $.5 $ 1" << "N:$12.50 N:$.5 P:$ N:1";
        QTest::newRow("operators of two characters are two punctuation tokens")
            << "a::b x<>y z+=1" << "W:a P:: P:: W:b W:x P:< P:> W:y W:z P:+ P:= N:1";
        QTest::newRow("characters beyond ASCII belong to names") << "a€b ºx" << "W:a€b W:ºx";
        QTest::newRow("a minus after a number is an operator") << "1-2 x.y" << "N:1 P:- N:2 W:x P:. W:y";
        QTest::newRow("line comment to the end of the line") << "a -- b 'c\nd" << "W:a C:-- b 'c W:d";
        QTest::newRow("nested block comment") << "a /* b /* c */ d */ e" << "W:a C:/* b /* c */ d */ W:e";
        QTest::newRow("comment marks inside a string") << "'/* -- */' x" << "S:'/* -- */' W:x";
        QTest::newRow("unterminated string") << "SELECT 'abc" << "W:SELECT S:'abc!";
        QTest::newRow("string ends on a doubled quote") << "'abc''" << "S:'abc''!";
        QTest::newRow("unterminated nested comment") << "x /* a /* b */" << "W:x C:/* a /* b */!";
        QTest::newRow("unterminated bracket") << "FROM [Minha" << "W:FROM Q:[Minha!";
        QTest::newRow("GO alone on its line") << "SELECT 1\nGO\nSELECT 2" << "W:SELECT N:1 GO:GO W:SELECT N:2";
        QTest::newRow("go in lower case, blanks and a remark")
            << "a\n  go  -- next\r\nb" << "W:a GO:go C:-- next W:b";
        QTest::newRow("GO not alone") << "a GO\nGO b\nGOTO x\nGO;" << "W:a W:GO W:GO W:b W:GOTO W:x W:GO P:;";
        QTest::newRow("GO at the very start and end") << "GO\nx\nGO" << "GO:GO W:x GO:GO";
        QTest::newRow("non-ASCII names") << "SELECT Descrição, Ação FROM Entregas_é" << "W:SELECT W:Descrição P:, W:Ação W:FROM W:Entregas_é";
        QTest::newRow("characters of no token") << "a ? ` b" << "W:a P:? P:` W:b";
    }

    void tokens()
    {
        QFETCH(QString, sql);
        QFETCH(QString, tokens);
        const std::vector<SqlToken> all = SqlTokenizer::tokenize(sql);
        QCOMPARE(described(sql, all), tokens);

        // Nothing is dropped: the tokens follow one another over the whole text.
        qsizetype at = 0;
        for (const SqlToken &t : all) {
            QCOMPARE(t.offset, at);
            QVERIFY(t.length > 0);
            at = t.end();
        }
        QCOMPARE(at, sql.size());
    }

    void significantDropsBlanksAndComments()
    {
        const QString sql = QStringLiteral(" a /* x */ -- y\n b ");
        const std::vector<SqlToken> tokens = SqlTokenizer::significant(sql);
        QCOMPARE(described(sql, tokens), QStringLiteral("W:a W:b"));
        QCOMPARE(tokens[1].offset, sql.indexOf(QLatin1Char('b')));
    }

    // One line at a time, as an editor reads it: a string or a block comment goes on to the next
    // line through the state, however deep the comment.
    void resumesAcrossLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines"); // tokens of each line
        QTest::addColumn<QList<int>>("states");  // the mode after each line (0 normal, 1 comment, 2 string)

        QTest::newRow("nested comment over three lines")
            << "a /* one /* two\nstill */ in\nout */ b"
            << QStringList{"W:a C:/* one /* two!", "C:still */ in!", "C:out */ W:b"} << QList<int>{1, 1, 0};
        QTest::newRow("string over lines with a doubled quote")
            << "x = 'it''s\nnot '' over\nyet' y"
            << QStringList{"W:x P:= S:'it''s!", "S:not '' over!", "S:yet' W:y"} << QList<int>{2, 2, 0};
        QTest::newRow("empty line inside a comment") << "/*\n\n*/ z"
                                                     << QStringList{"C:/*!", "", "C:*/ W:z"} << QList<int>{1, 1, 0};
        QTest::newRow("bracket does not carry over") << "[a\nb]"
                                                     << QStringList{"Q:[a!", "W:b P:]"} << QList<int>{0, 0};
    }

    void resumesAcrossLines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QFETCH(QList<int>, states);
        const QStringList pieces = text.split(QLatin1Char('\n'));
        QCOMPARE(pieces.size(), lines.size());
        SqlTokenizer::State state;
        for (qsizetype k = 0; k < pieces.size(); ++k) {
            SqlTokenizer tokenizer(pieces[k], state);
            std::vector<SqlToken> tokens;
            SqlToken t;
            while (tokenizer.next(t))
                tokens.push_back(t);
            QCOMPARE(described(pieces[k], tokens), lines[k]);
            state = tokenizer.state();
            QCOMPARE(int(state.mode), states[k]);
        }
    }

    void commentDepthIsKept()
    {
        SqlTokenizer first(u"/* /* /*");
        SqlToken t;
        while (first.next(t)) {
        }
        QCOMPARE(first.state(), (SqlTokenizer::State{SqlTokenizer::State::InComment, 3}));

        // two of the three close here: still inside, one deep
        SqlTokenizer second(u"*/ */ x", first.state());
        QVERIFY(second.next(t));
        QCOMPARE(t.kind, SqlTokenKind::Comment);
        QVERIFY(!t.closed);
        QCOMPARE(second.state(), (SqlTokenizer::State{SqlTokenizer::State::InComment, 1}));
    }

    void unquotedName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("plain");
        QTest::newRow("bare") << "Clientes" << "Clientes";
        QTest::newRow("brackets") << "[Minha Tabela]" << "Minha Tabela";
        QTest::newRow("doubled bracket") << "[a]]b]" << "a]b";
        QTest::newRow("double quotes") << "\"x\"\"y\"" << "x\"y";
        QTest::newRow("unclosed") << "[abc" << "abc";
        QTest::newRow("empty") << "" << "";
    }

    void unquotedName()
    {
        QFETCH(QString, name);
        QFETCH(QString, plain);
        QCOMPARE(SqlTokenizer::unquotedName(name), plain);
    }
};

QTEST_MAIN(TestSqlTokens)
#include "test_sqltokens.moc"
