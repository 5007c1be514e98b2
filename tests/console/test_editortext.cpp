// What the command editors work out on the text alone: the encodings of `.sql` files read and
// written, find and replace positions, and what Ctrl+Space completes at the caret.
#include "console/sqlcompletion.h"
#include "console/sqlfile.h"
#include "console/textsearch.h"

#include <QTest>

using namespace vantiro::console;

class TestEditorText : public QObject {
    Q_OBJECT
private slots:
    void decoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("crlf");
        QTest::addColumn<QString>("encoding");
        const QString acao = QStringLiteral("SELECT 'ação'\nFROM T");
        QTest::newRow("UTF-8 without mark") << acao.toUtf8() << acao << false << "UTF-8";
        QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF") + acao.toUtf8() << acao << false << "UTF-8";
        QByteArray le("\xFF\xFE");
        for (QChar c : acao)
            le += char(c.unicode() & 0xFF), le += char(c.unicode() >> 8);
        QTest::newRow("UTF-16 LE with mark") << le << acao << false << "UTF-16LE";
        QByteArray be("\xFE\xFF");
        for (QChar c : acao)
            be += char(c.unicode() >> 8), be += char(c.unicode() & 0xFF);
        QTest::newRow("UTF-16 BE with mark") << be << acao << false << "UTF-16BE";
        QTest::newRow("Latin-1: bytes that are not UTF-8")
            << QByteArray("SELECT 'a\xE7\xE3o'\r\nFROM T") << acao << true << "ISO-8859-1";
        QTest::newRow("CR LF lines become one line break") << QByteArray("a\r\nb\r\n") << QStringLiteral("a\nb\n") << true << "UTF-8";
        QTest::newRow("empty file") << QByteArray() << QString() << false << "UTF-8";
    }
    void decoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(bool, crlf);
        QFETCH(QString, encoding);
        const TextoSql lido = decodificarSql(bytes);
        QCOMPARE(lido.texto, text);
        QCOMPARE(lido.crlf, crlf);
        QCOMPARE(lido.codificacao, encoding);
    }

    // Written in UTF-8 without a mark; a file read with CR LF is written back with CR LF.
    void encoding()
    {
        const QString texto = QStringLiteral("SELECT 'ação'\nFROM T\n");
        QCOMPARE(codificarSql(texto, false), texto.toUtf8());
        QCOMPARE(codificarSql(texto, true), QStringLiteral("SELECT 'ação'\r\nFROM T\r\n").toUtf8());
        QCOMPARE(decodificarSql(codificarSql(texto, true)).texto, texto);
    }

    void finding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<int>("found");
        QTest::addColumn<bool>("wrapped");
        const QString t = QStringLiteral("Nome, nome, NOME");
        QTest::newRow("forwards from the start") << t << "nome" << 0 << false << false << 0 << false;
        QTest::newRow("forwards after the first") << t << "nome" << 4 << false << false << 6 << false;
        QTest::newRow("forwards past the last wraps") << t << "nome" << 13 << false << false << 0 << true;
        QTest::newRow("matching case skips the others") << t << "nome" << 0 << false << true << 6 << false;
        QTest::newRow("backwards: the one ending before") << t << "nome" << 12 << true << false << 6 << false;
        QTest::newRow("backwards before the first wraps") << t << "nome" << 0 << true << false << 12 << true;
        QTest::newRow("backwards matching case") << t << "NOME" << 12 << true << true << 12 << true;
        QTest::newRow("not there") << t << "cpf" << 0 << false << false << -1 << false;
        QTest::newRow("nothing to look for") << t << "" << 0 << false << false << -1 << false;
    }
    void finding()
    {
        QFETCH(QString, text);
        QFETCH(QString, wanted);
        QFETCH(int, from);
        QFETCH(bool, backwards);
        QFETCH(bool, matchCase);
        QFETCH(int, found);
        QFETCH(bool, wrapped);
        const Achado a = localizarTexto(text, wanted, from, backwards, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
        QCOMPARE(a.inicio, found);
        QCOMPARE(a.deuVolta, wrapped);
    }

    void everyOccurrence()
    {
        QCOMPARE(todasAsOcorrencias(QStringLiteral("aaaa"), QStringLiteral("aa"), Qt::CaseSensitive), (QList<int>{0, 2}));
        QCOMPARE(todasAsOcorrencias(QStringLiteral("Aa aA"), QStringLiteral("aa"), Qt::CaseInsensitive), (QList<int>{0, 3}));
        QCOMPARE(todasAsOcorrencias(QStringLiteral("Aa aA"), QStringLiteral("aa"), Qt::CaseSensitive), QList<int>{});
    }

    // '|' marks the caret.
    void wordAtTheCaret_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("qualifier");
        QTest::newRow("a word") << "SELECT No|" << "No" << "";
        QTest::newRow("nothing typed yet") << "SELECT |" << "" << "";
        QTest::newRow("after an alias and a dot") << "SELECT c.|" << "" << "c";
        QTest::newRow("alias, dot and a beginning") << "SELECT c.Sa| FROM x" << "Sa" << "c";
        QTest::newRow("a bracketed name being typed") << "FROM [Minha Ta|" << "[Minha Ta" << "";
        QTest::newRow("after a bracketed table") << "SELECT [Minha Tabela].Co|" << "Co" << "Minha Tabela";
        QTest::newRow("database..table has no qualifier") << "FROM Loja..Cli|" << "Cli" << "";
        QTest::newRow("on the second line") << "SELECT *\nFROM t WHERE t.|" << "" << "t";
    }
    void wordAtTheCaret()
    {
        QFETCH(QString, text);
        QFETCH(QString, prefix);
        QFETCH(QString, qualifier);
        const int caret = int(text.indexOf(QLatin1Char('|')));
        const PontoDeCompletar p = pontoDeCompletar(text.remove(QLatin1Char('|')), caret);
        QCOMPARE(p.prefixo, prefix);
        QCOMPARE(p.qualificador, qualifier);
        QCOMPARE(p.inicio, caret - int(prefix.size()));
    }

    // Which table of the catalogue a qualifier stands for; '|' marks the caret.
    void tableOfTheQualifier_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("qualifier");
        QTest::addColumn<QString>("table");
        QTest::newRow("alias") << "SELECT c.| FROM Clientes c" << "c" << "Clientes";
        QTest::newRow("alias after AS, other case") << "SELECT C.| FROM clientes AS c" << "C" << "Clientes";
        QTest::newRow("the table's own name") << "SELECT Clientes.| FROM Clientes" << "Clientes" << "Clientes";
        QTest::newRow("database..table with alias") << "SELECT x.| FROM Loja..Clientes x" << "x" << "Clientes";
        QTest::newRow("alias of a JOIN") << "SELECT p.| FROM Clientes c INNER JOIN vendas.Pedidos p ON p.Id = c.Ordem"
                                        << "p" << "vendas.Pedidos";
        QTest::newRow("second table of a FROM list") << "SELECT b.| FROM Clientes a, [Minha Tabela] b" << "b" << "[Minha Tabela]";
        QTest::newRow("a keyword is no alias") << "SELECT Clientes.| FROM Clientes WHERE 1 = 1" << "Clientes" << "Clientes";
        QTest::newRow("UPDATE target") << "UPDATE Clientes SET Clientes.| = 1" << "Clientes" << "Clientes";
        QTest::newRow("nearest statement's alias wins") << "SELECT a.Id FROM vendas.Pedidos a\nSELECT a.| FROM Clientes a"
                                                       << "a" << "Clientes";
        QTest::newRow("a table of the database not in the text") << "SELECT Clientes.|" << "Clientes" << "Clientes";
        QTest::newRow("unclosed quote before the caret") << "SELECT 'abc, c.| FROM Clientes c" << "c" << "Clientes";
        QTest::newRow("unknown") << "SELECT z.| FROM Clientes c" << "z" << "";
        QTest::newRow("a schema that does not hold it") << "SELECT p.| FROM outro.Pedidos p" << "p" << "";
    }
    void tableOfTheQualifier()
    {
        QFETCH(QString, text);
        QFETCH(QString, qualifier);
        QFETCH(QString, table);
        const QStringList catalogo{QStringLiteral("Clientes"), QStringLiteral("[Minha Tabela]"), QStringLiteral("vendas.Pedidos")};
        const int caret = int(text.indexOf(QLatin1Char('|')));
        text.remove(QLatin1Char('|'));
        QCOMPARE(tabelaDoQualificador(qualifier, tabelasDoTexto(text, caret), catalogo, caret), table);
    }

    void namesThatFit()
    {
        const QStringList nomes{QStringLiteral("Nome"), QStringLiteral("[Minha Tabela]"), QStringLiteral("nome"),
                                QStringLiteral("Numero"), QStringLiteral("Minimo")};
        QCOMPARE(nomesQueComecamCom(nomes, QStringLiteral("no")), (QStringList{QStringLiteral("Nome")}));
        QCOMPARE(nomesQueComecamCom(nomes, QStringLiteral("Min")),
                 (QStringList{QStringLiteral("[Minha Tabela]"), QStringLiteral("Minimo")}));
        QCOMPARE(nomesQueComecamCom(nomes, QStringLiteral("[Minha")), (QStringList{QStringLiteral("[Minha Tabela]")}));
        QCOMPARE(nomesQueComecamCom(nomes, QString()).size(), 4);
    }
};

QTEST_GUILESS_MAIN(TestEditorText)
#include "test_editortext.moc"
