// The console's texts and rules that need no window: word deletion, attach file names and
// statements, listed table names, filters, the SELECT builder, copied fragments, the splitter rule
// and the T-SQL colours.
#include "console/adminsql.h"
#include "console/consolecatalog.h"
#include "console/schemasql.h"
#include "console/tsqlhighlighter.h"
#include "console/wordedit.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

using namespace vantiro::console;

// These tests call the console's rule functions directly and compare the texts, names and numbers
// they return, with no window and no database. Most rules are run from data tables whose rows sit
// on the edges of the rule, while the others compare a few full results in place. The last tests
// attach TSqlHighlighter to a document and read back the colours it gave to single columns. Tests
// of word deletion and listed names build on each other: the plain function is checked first, then
// its use in an editor or the way back.
class TestConsoleLogic : public QObject {
    Q_OBJECT
private slots:
    void wordDeletion_data();
    void wordDeletion();
    void wordDeletionInEditorKeepsTheRightPart();
    void attachFileParts_data();
    void attachFileParts();
    void administrationStatements();
    void listedNames_data();
    void listedNames();
    void listedNamesSplitBack();
    void tableFilter_data();
    void tableFilter();
    void filterModeCycles();
    void fieldFilter();
    void selectBuilder();
    void copiedFragments_data();
    void copiedFragments();
    void columnSearch();
    void splitterRule_data();
    void splitterRule();
    void highlighterColours();
    void highlighterQuotedNames_data();
    void highlighterQuotedNames();
};

// Deletion first skips the separators left of the caret and then removes word characters up to the
// next separator. Only unaccented letters and digits count as word characters.
void TestConsoleLogic::wordDeletion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expectedCaret");
    QTest::newRow("after a.b only b goes") << "select a.b" << 10 << "select a." << 9;
    // The three spaces and the word go in one step: "abc   " with the caret at 6 becomes empty.
    QTest::newRow("three letters and three spaces") << "abc   " << 6 << "" << 0;
    QTest::newRow("at the start nothing") << "abc" << 0 << "abc" << 0;
    // The seven letters of the last word go and the underscore stops the deletion, so 13 minus 7
    // leaves the caret at 6.
    QTest::newRow("underscore separates") << "Ordem_Vantiro" << 13 << "Ordem_" << 6;
    // The "o" is removed, then "ã" counts as a separator and ends the word after one character.
    QTest::newRow("accented letter separates") << "ação" << 4 << "açã" << 3;
    QTest::newRow("only separators to the start") << "  ;; " << 5 << "" << 0;
    // Text to the right of the caret is untouched. "dois" goes from between two spaces, so both
    // remain and the caret stands at 3.
    QTest::newRow("caret in the middle") << "um dois tres" << 7 << "um  tres" << 3;
    QTest::newRow("digits are word characters") << "x = 123" << 7 << "x = " << 4;
}

void TestConsoleLogic::wordDeletion()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QString, expected);
    QFETCH(int, expectedCaret);
    const TextoComCursor r = apagarPalavraAnterior(text, caret);
    QCOMPARE(r.texto, expected);
    QCOMPARE(r.cursor, expectedCaret);
}

// Applies the same rule inside a text of two lines: the line break right of the caret and the
// second line must survive.
void TestConsoleLogic::wordDeletionInEditorKeepsTheRightPart()
{
    QPlainTextEdit editor;
    editor.setPlainText(QStringLiteral("Select Nome\nFrom Vantiro"));
    QTextCursor c = editor.textCursor();
    c.setPosition(11); // end of the first line
    editor.setTextCursor(c);
    CtrlBackspace2(&editor);
    QCOMPARE(editor.toPlainText(), QStringLiteral("Select \nFrom Vantiro"));
    // "Nome" began at position 7, and the caret has to stand there afterwards instead of jumping
    // to the start or end of the changed text.
    QCOMPARE(editor.textCursor().position(), 7);
}

// The folder keeps its closing separator, of either kind, so a file name can be added to it
// directly. The base name ends at the first dot, not the last.
void TestConsoleLogic::attachFileParts_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("base");
    QTest::newRow("several dots") << "D:\\Dados\\Loja.2019.MDF" << "D:\\Dados\\" << "Loja";
    QTest::newRow("unix path") << "/srv/dados/Loja.mdf" << "/srv/dados/" << "Loja";
    QTest::newRow("no extension") << "/srv/Loja" << "/srv/" << "Loja";
}

void TestConsoleLogic::attachFileParts()
{
    QFETCH(QString, file);
    QFETCH(QString, path);
    QFETCH(QString, base);
    const ArquivoBase b = partesDoArquivo(file);
    QCOMPARE(b.caminho, path);
    QCOMPARE(b.nome, base);
}

// The statements are compared character by character, spaces included, so any change in their
// layout has to be made here as well.
void TestConsoleLogic::administrationStatements()
{
    QCOMPARE(sqlAnexarBase(partesDoArquivo(QStringLiteral("D:\\Dados\\Loja.2019.MDF"))),
             QStringLiteral("  USE master ;   CREATE DATABASE Loja  ON (FILENAME = 'D:\\Dados\\Loja.mdf'),   "
                            "(FILENAME = 'D:\\Dados\\Loja_Log.ldf')   FOR ATTACH; "));
    // A quote in a folder name stays inside the literal.
    QCOMPARE(sqlAnexarBase({QStringLiteral("/d'x/"), QStringLiteral("L")}),
             QStringLiteral("  USE master ;   CREATE DATABASE L  ON (FILENAME = '/d''x/L.mdf'),   "
                            "(FILENAME = '/d''x/L_Log.ldf')   FOR ATTACH; "));
    // The database name is used twice, as an identifier in ALTER DATABASE and as a text literal
    // for sp_detach_db. Each place needs its own quoting, which the name with an apostrophe tests
    // below.
    QCOMPARE(sqlDesanexarBase(QStringLiteral("Loja")),
             QStringLiteral(" USE master ;  ALTER DATABASE Loja SET SINGLE_USER WITH ROLLBACK IMMEDIATE  EXEC "
                            "sp_detach_db @dbname = N'Loja'"));
    QCOMPARE(sqlApagarBase(QStringLiteral("Loja")), QStringLiteral("  USE master ;   DROP DATABASE Loja"));
    QCOMPARE(sqlColocarOffLine(QStringLiteral("Loja")), QStringLiteral("ALTER DATABASE Loja SET OFFLINE;"));
    // names that need it go in brackets, and as literals where the statement takes text
    QCOMPARE(sqlDesanexarBase(QStringLiteral("D'AVILA")),
             QStringLiteral(" USE master ;  ALTER DATABASE [D'AVILA] SET SINGLE_USER WITH ROLLBACK IMMEDIATE  EXEC "
                            "sp_detach_db @dbname = N'D''AVILA'"));
    QCOMPARE(sqlApagarBase(QStringLiteral("Minha Base")), QStringLiteral("  USE master ;   DROP DATABASE [Minha Base]"));
    // The closing bracket inside the name is doubled, so everything up to the last bracket stays
    // one single name and the DROP within it is never a statement.
    QCOMPARE(sqlApagarBase(QStringLiteral("x]; DROP DATABASE y --")),
             QStringLiteral("  USE master ;   DROP DATABASE [x]]; DROP DATABASE y --]"));
    QCOMPARE(sqlColocarOffLine(QStringLiteral("Minha Base")), QStringLiteral("ALTER DATABASE [Minha Base] SET OFFLINE;"));
    QCOMPARE(sqlAnexarBase({QStringLiteral("/dados/"), QStringLiteral("D'AVILA")}),
             QStringLiteral("  USE master ;   CREATE DATABASE [D'AVILA]  ON (FILENAME = '/dados/D''AVILA.mdf'),   "
                            "(FILENAME = '/dados/D''AVILA_Log.ldf')   FOR ATTACH; "));
}

// A name is listed as short as T-SQL allows: brackets appear only where they are needed, and the
// schema only when it is not dbo.
void TestConsoleLogic::listedNames_data()
{
    QTest::addColumn<QString>("schema");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("listed");
    QTest::newRow("plain dbo") << "dbo" << "Vantiro" << "Vantiro";
    QTest::newRow("space") << "dbo" << "Minha Tabela" << "[Minha Tabela]";
    QTest::newRow("hyphen") << "dbo" << "a-b" << "[a-b]";
    QTest::newRow("digit first") << "dbo" << "1a" << "[1a]";
    QTest::newRow("reserved word") << "dbo" << "Order" << "[Order]";
    // A closing bracket is doubled inside the brackets, so "a]b" becomes "[a]]b]". Undoing this is
    // the task of separarNomeListado().
    QTest::newRow("bracket inside") << "dbo" << "a]b" << "[a]]b]";
    QTest::newRow("other schema") << "vendas" << "Pedidos" << "vendas.Pedidos";
    // Schema and name are bracketed separately, with the dot outside. Brackets around the whole
    // would make it one name.
    QTest::newRow("other schema needing brackets") << "minha area" << "x y" << "[minha area].[x y]";
    QTest::newRow("accents are letters") << "dbo" << "Ação" << "Ação";
}

void TestConsoleLogic::listedNames()
{
    QFETCH(QString, schema);
    QFETCH(QString, name);
    QFETCH(QString, listed);
    QCOMPARE(nomeListado(schema, name), listed);
}

// Splitting must undo listing exactly, including the dbo that the listed form leaves out.
void TestConsoleLogic::listedNamesSplitBack()
{
    // The name "x.y" is listed as "vendas.[x.y]", so the split may not cut at the dot inside the
    // brackets. In "[a]]b]" it must not take the doubled bracket for the end.
    for (const auto &[schema, name] : {std::pair{QStringLiteral("dbo"), QStringLiteral("a]b")},
                                       std::pair{QStringLiteral("vendas"), QStringLiteral("x.y")},
                                       std::pair{QStringLiteral("dbo"), QStringLiteral("Vantiro")}}) {
        const NomeDeTabela t = separarNomeListado(nomeListado(schema, name));
        QCOMPARE(t.esquema, schema);
        QCOMPARE(t.nome, name);
    }
}

// The filters are in capitals and the tables in mixed case, so matching ignores case, while the
// result keeps the spelling and order of the list.
void TestConsoleLogic::tableFilter_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    // The underscore belongs to the filter, so the table "Vantiro" itself, which ends before it,
    // is left out.
    QTest::newRow("Iniciada VANTIRO_")
        << kModoIniciada << "VANTIRO_"
        << QStringList{"Vantiro_Etiquetas", "Vantiro_FormasPagamento", "Vantiro_Parametros_Gerais", "Vantiro_TipoEncomendas"};
    QTest::newRow("Contendo ETIQUETAS") << kModoContendo << "ETIQUETAS" << QStringList{"Vantiro_Etiquetas"};
    QTest::newRow("Exatamente VANTIRO") << kModoExatamente << "VANTIRO" << QStringList{"Vantiro"};
    QTest::newRow("Contendo ATU") << kModoContendo << "ATU" << QStringList{"QN_Atualizacoes_Tabelas"};
    QTest::newRow("nothing matches") << kModoIniciada << "XYZ" << QStringList{};
}

void TestConsoleLogic::tableFilter()
{
    QFETCH(QString, mode);
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    const QStringList tables{"QN_Atualizacoes_Tabelas", "Vantiro", "Vantiro_Etiquetas", "Vantiro_FormasPagamento",
                             "Vantiro_Parametros_Gerais", "Vantiro_TipoEncomendas"};
    QCOMPARE(filtrarTabelas(tables, filter, mode), expected);
}

// The modes go round from Contendo to Exatamente to Iniciada and back, so three steps must return
// to the start.
void TestConsoleLogic::filterModeCycles()
{
    QString mode = kModoContendo;
    QCOMPARE(proximoModo(mode), kModoExatamente);
    for (int i = 0; i < 3; ++i)
        mode = proximoModo(mode);
    QCOMPARE(mode, kModoContendo);
    QCOMPARE(proximoModo(kModoExatamente), kModoIniciada);
}

// Fields are matched anywhere in the name and without regard to case: "QUE" finds "Etiqueta" by
// its middle.
void TestConsoleLogic::fieldFilter()
{
    QCOMPARE(filtrarCampos({"Ordem", "Ordem_Vantiro", "Etiqueta"}, QStringLiteral("ORDEM")),
             (QStringList{"Ordem", "Ordem_Vantiro"}));
    QCOMPARE(filtrarCampos({"Ordem", "Etiqueta"}, QStringLiteral("QUE")), (QStringList{"Etiqueta"}));
}

// With no fields chosen the list becomes a star. The two dots leave out the schema, so the server
// uses the default one.
void TestConsoleLogic::selectBuilder()
{
    QCOMPARE(montarSelect({"Ordem", "Cliente"}, QStringLiteral("QN_Principal"), QStringLiteral("Vantiro")),
             QStringLiteral("Select Ordem, Cliente From QN_Principal..Vantiro"));
    QCOMPARE(montarSelect({}, QStringLiteral("QN_Principal"), QStringLiteral("Vantiro")),
             QStringLiteral("Select * From QN_Principal..Vantiro"));
    // Field and database names arrive raw and are bracketed here if needed. The table name arrives
    // in its listed form and must not be bracketed a second time.
    QCOMPARE(montarSelect({"Nome O'Brien", "Ordem"}, QStringLiteral("Minha Base"), QStringLiteral("[Minha Tabela]")),
             QStringLiteral("Select [Nome O'Brien], Ordem From [Minha Base]..[Minha Tabela]"));
}

// Each item copies a different tail of the same call, beginning with a comma where arguments come
// before it. Only the plain column comes without quotes and closing text.
void TestConsoleLogic::copiedFragments_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("expected");
    QTest::newRow("table column type") << int(Copia::TabelaCampoTipo) << "30"
                                       << ",'Vantiro_FormasPagamento','Descricao','varchar(30)');";
    QTest::newRow("table column") << int(Copia::TabelaCampo) << "30" << ",'Vantiro_FormasPagamento','Descricao');";
    QTest::newRow("column type") << int(Copia::CampoTipo) << "30" << ",'Descricao','varchar(30)');";
    QTest::newRow("column") << int(Copia::Campo) << "30" << "Descricao";
    QTest::newRow("type") << int(Copia::Tipo) << "30" << "varchar(30)');";
    // The size is copied as it comes, so the -1 that stands for MAX is not translated.
    QTest::newRow("type of MAX") << int(Copia::Tipo) << "-1" << "varchar(-1)');";
    // An empty size drops the parentheses as well, giving 'varchar' and not 'varchar()'.
    QTest::newRow("type without size") << int(Copia::CampoTipo) << "" << ",'Descricao','varchar');";
}

void TestConsoleLogic::copiedFragments()
{
    QFETCH(int, item);
    QFETCH(QString, size);
    QFETCH(QString, expected);
    // The item travels through the data table as an int, because the enumeration is not known to
    // Qt's test data there, and is turned back into Copia for the call.
    QCOMPARE(textoCopiado(Copia(item), QStringLiteral("Vantiro_FormasPagamento"), QStringLiteral("Descricao"),
                          QStringLiteral("varchar"), size),
             expected);
}

// The search mode decides only where the percent sign goes: none for an exact match, after the
// text for a beginning, before it for an end and on both sides for a part.
void TestConsoleLogic::columnSearch()
{
    QCOMPARE(padraoDaBusca(kBuscaExatamente, QStringLiteral("ORDEM")), QStringLiteral("ORDEM"));
    QCOMPARE(padraoDaBusca(kBuscaInicia, QStringLiteral("ORDEM_")), QStringLiteral("ORDEM_%"));
    QCOMPARE(padraoDaBusca(kBuscaTermina, QStringLiteral("ID")), QStringLiteral("%ID"));
    QCOMPARE(padraoDaBusca(kBuscaContem, QStringLiteral("DATA")), QStringLiteral("%DATA%"));
    QCOMPARE(selectDaBusca(QStringLiteral("B"), QStringLiteral("T"), QStringLiteral("Nome"), QString()),
             QStringLiteral("Select * From B..T"));
    // The value arrives as a finished SQL literal with its own quotes and is added unchanged.
    // Without a value, as above, the whole Where part is left out.
    QCOMPARE(selectDaBusca(QStringLiteral("B"), QStringLiteral("T"), QStringLiteral("Nome"), QStringLiteral("'Ana'")),
             QStringLiteral("Select * From B..T Where Nome = 'Ana'"));
}

// Both the height and what remains of the width after taking off 377 and the height must be at
// least 50. The rows test each limit on both sides.
void TestConsoleLogic::splitterRule_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("ordinary") << 1366 << 300 << true;
    QTest::newRow("49 is too small") << 1366 << 49 << false;
    QTest::newRow("50 goes") << 1366 << 50 << true;
    // Of 1366, taking off 377 leaves 989. A height of 939 leaves 50 and is accepted, while the 940
    // of the next row leaves 49 and is refused.
    QTest::newRow("leaves 50 of the width") << 1366 << 1366 - 377 - 50 << true;
    QTest::newRow("leaves 49 of the width") << 1366 << 1366 - 377 - 49 << false;
}

void TestConsoleLogic::splitterRule()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, accepted);
    QCOMPARE(podeRedimensionarCampos(width, height, 377), accepted);
}

// Columns are counted from zero within each of the three lines. The block comment starts in the
// second line and ends in the third, so the highlighter has to carry its state across lines.
void TestConsoleLogic::highlighterColours()
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("SELECT Nome, 42 FROM T -- nota\nWHERE x = 'it''s' /* a\nb */ AND y = COUNT(1)"));
    TSqlHighlighter realce(&doc);
    // After construction the highlighter would do its first pass only in the event loop, which
    // does not run here, so the pass is forced.
    realce.rehighlight();
    // The colours lie in the layout of each block and not in the character formats of the
    // document. A column outside all ranges gets an empty format.
    auto formatAt = [&doc](int block, int column) {
        const QTextBlock b = doc.findBlockByNumber(block);
        for (const QTextLayout::FormatRange &r : b.layout()->formats())
            if (column >= r.start && column < r.start + r.length)
                return r.format;
        return QTextCharFormat();
    };
    const QColor keyword = realce.formatoPalavraChave().foreground().color();
    QCOMPARE(formatAt(0, 0).foreground().color(), keyword);                                   // SELECT
    QVERIFY(formatAt(0, 7).foreground().color() != keyword);                                 // Nome
    QCOMPARE(formatAt(0, 13).foreground().color(), realce.formatoNumero().foreground().color()); // 42
    QCOMPARE(formatAt(0, 25).foreground().color(), realce.formatoComentario().foreground().color());
    QCOMPARE(formatAt(1, 12).foreground().color(), realce.formatoTexto().foreground().color()); // inside 'it''s'
    QCOMPARE(formatAt(1, 20).foreground().color(), realce.formatoComentario().foreground().color());
    QCOMPARE(formatAt(2, 0).foreground().color(), realce.formatoComentario().foreground().color()); // comment goes on
    // The comment closes at column 3, so AND at column 5 must be coloured as a keyword again.
    QCOMPARE(formatAt(2, 5).foreground().color(), keyword);                                        // AND after */
    QCOMPARE(formatAt(2, 15).foreground().color(), realce.formatoFuncao().foreground().color());   // COUNT(
}

// Keywords inside quoted names are names: no colour; a keyword right after one is coloured.
void TestConsoleLogic::highlighterQuotedNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("keyword");
    QTest::newRow("bracketed") << "SELECT [from] FROM t" << 8 << false;
    QTest::newRow("after a bracketed name") << "SELECT [from] FROM t" << 14 << true;
    // The doubled bracket at columns 9 and 10 does not close the name, so "select" from column 11
    // still belongs to it. The name ends at 17, and FROM at 19 is coloured again.
    QTest::newRow("bracket doubled inside") << "SELECT [a]]select] FROM t" << 12 << false;
    QTest::newRow("after the doubled bracket") << "SELECT [a]]select] FROM t" << 19 << true;
    QTest::newRow("double-quoted") << "SELECT \"where\" FROM t" << 8 << false;
    // The name after the at sign is part of the variable, so column 8, the "f", gets no keyword
    // colour.
    QTest::newRow("a variable named like a keyword") << "SELECT @from" << 8 << false;
}

void TestConsoleLogic::highlighterQuotedNames()
{
    QFETCH(QString, text);
    QFETCH(int, column);
    QFETCH(bool, keyword);
    QTextDocument doc;
    doc.setPlainText(text);
    TSqlHighlighter realce(&doc);
    realce.rehighlight();
    // The colour starts out invalid and so differs from the keyword colour. A column that no range
    // covers therefore counts as not being a keyword.
    QColor cor;
    for (const QTextLayout::FormatRange &r : doc.firstBlock().layout()->formats())
        if (column >= r.start && column < r.start + r.length)
            cor = r.format.foreground().color();
    QCOMPARE(cor == realce.formatoPalavraChave().foreground().color(), keyword);
}

// QTEST_MAIN creates the application object that the QPlainTextEdit in the word deletion test
// needs, although no window is shown.
QTEST_MAIN(TestConsoleLogic)
#include "test_consolelogic.moc"
