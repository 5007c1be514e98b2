// The command editors' own tools, through keys and clicks: "Abrir" / "Salvar" of `.sql` files
// with the file dialogs answered, the find and replace bar (Ctrl+F, Ctrl+H) and completion of
// table and column names (Ctrl+Space).
#include "console/barralocalizar.h"
#include "console/editorarquivo.h"
#include "console/sqlcompleter.h"
#include "consolefixture.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QTabBar>
#include <QToolButton>
#include <QTabWidget>

using namespace vantiro;
using namespace vantiro::console;
using namespace vantiro::console::test;

class TestEditorTools : public QObject {
    Q_OBJECT

    static void prepare(ConsoleFixture &f)
    {
        VT_TRY(f.exec(QStringLiteral("CREATE DATABASE Loja")));
        VT_TRY(f.exec(QStringLiteral(
            "USE Loja CREATE TABLE Clientes (Ordem int identity(1,1) not null, Nome varchar(40), Saldo money) "
            "CREATE TABLE [Minha Tabela] ([Valor Total] money) USE master")));
        VT_TRY(f.exec(QStringLiteral("CREATE DATABASE Banco2")));
        VT_TRY(f.exec(QStringLiteral("USE Banco2 CREATE TABLE Contratos (Numero int) USE master")));
        f.open();
        chooseByClick(f, QStringLiteral("Loja"));
        f.takeBoxes();
    }

    // Opens the database panel and clicks the database's entry.
    static void chooseByClick(ConsoleFixture &f, const QString &database)
    {
        TFrmComandoBanco &w = f.window();
        if (!w.PnlBases->isVisible())
            QTest::mouseClick(w.PnlBaseSelecionada, Qt::LeftButton);
        const QList<QListWidgetItem *> found = w.LBoxBases->findItems(database, Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        QTest::mouseClick(w.LBoxBases->viewport(), Qt::LeftButton, {}, w.LBoxBases->visualItemRect(found.first()).center());
        QCOMPARE(w.selectedDatabase(), database);
    }

    static TCommandTab *showTab(ConsoleFixture &f, int numero)
    {
        QTabBar *bar = f.window().PgCtrlComandos->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(numero - 1).center());
        TCommandTab *tab = f.window().commandTab(numero);
        [&] { QCOMPARE(f.window().activeCommandTab(), tab); }();
        tab->editor()->setFocus();
        return tab;
    }

    // Puts `text` in the editor with the caret where '|' is, by keys.
    static void typeWithCaret(QPlainTextEdit *editor, QString text)
    {
        const int caret = int(text.indexOf(QLatin1Char('|')));
        text.remove(QLatin1Char('|'));
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, text);
        for (int i = int(text.size()); i > caret; --i)
            QTest::keyClick(editor, Qt::Key_Left);
    }

    static QByteArray bytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void write(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    static QStringList kinds()
    {
        QStringList k;
        for (const DialogService::Shown &s : DialogService::instance().shown())
            k << (s.kind == DialogService::Kind::OpenFile   ? QStringLiteral("open")
                  : s.kind == DialogService::Kind::SaveFile ? QStringLiteral("save")
                  : s.kind == DialogService::Kind::Question ? QStringLiteral("question")
                                                            : QStringLiteral("box"));
        return k;
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    // "Salvar" asks for a file the first time (".sql" added), then writes to it; the label names
    // the file and marks a change not yet saved.
    void saveAsksOnceThenWrites()
    {
        ConsoleFixture f;
        prepare(f);
        TCommandTab *tab = showTab(f, 2);
        QTest::keyClicks(tab->editor(), QStringLiteral("SELECT 'acao'"));
        DialogService::instance().queueAnswer(f.folder() + QStringLiteral("/consulta"));
        QTest::mouseClick(tab->saveButton(), Qt::LeftButton);
        const QString arquivo = f.folder() + QStringLiteral("/consulta.sql");
        QCOMPARE(bytes(arquivo), QByteArray("SELECT 'acao'"));
        QCOMPARE(kinds(), QStringList{QStringLiteral("save")});
        QCOMPARE(DialogService::instance().shown().front().caption, TEditorArquivo::TituloSalvar);
        QCOMPARE(tab->fileLabel()->text(), QStringLiteral("Arquivo: consulta.sql"));
        QCOMPARE(tab->status(), QStringLiteral("Arquivo salvo em => ") + QDir::toNativeSeparators(arquivo));
        f.takeBoxes();

        QTest::keyClicks(tab->editor(), QStringLiteral(" AS x"));
        QCOMPARE(tab->fileLabel()->text(), QStringLiteral("Arquivo: consulta.sql *"));
        QTest::keyClick(tab->editor(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(bytes(arquivo), QByteArray("SELECT 'acao' AS x"));
        QVERIFY(f.takeBoxes().isEmpty()); // no dialog the second time
        QCOMPARE(tab->fileLabel()->text(), QStringLiteral("Arquivo: consulta.sql"));

        // Ctrl+Shift+S asks again ("salvar como"), offering the current file.
        const QString copia = f.folder() + QStringLiteral("/copia.sql");
        DialogService::instance().queueAnswer(copia);
        QTest::keyClick(tab->editor(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(kinds(), QStringList{QStringLiteral("save")});
        QCOMPARE(DialogService::instance().shown().front().text, arquivo);
        QCOMPARE(bytes(copia), QByteArray("SELECT 'acao' AS x"));
        QCOMPARE(tab->fileLabel()->text(), QStringLiteral("Arquivo: copia.sql"));
    }

    // The editor's file is remembered with its text: reopened, the console knows the text is
    // saved there (or, changed since, that it is not).
    void theFileIsKeptBetweenOpenings()
    {
        ConsoleFixture f;
        prepare(f);
        TCommandTab *tab = showTab(f, 2);
        QTest::keyClicks(tab->editor(), QStringLiteral("SELECT 1"));
        const QString arquivo = f.folder() + QStringLiteral("/um.sql");
        DialogService::instance().queueAnswer(arquivo);
        QTest::mouseClick(tab->saveButton(), Qt::LeftButton);
        f.window().commandTab(3)->editor()->setPlainText(QStringLiteral("SELECT 3"));
        f.window().close();
        f.close();

        f.open();
        QCOMPARE(f.window().commandTab(2)->fileLabel()->text(), QStringLiteral("Arquivo: um.sql"));
        QVERIFY(!f.window().commandTab(2)->editorFile()->naoSalvo());
        QVERIFY(f.window().commandTab(3)->fileLabel()->text().isEmpty());
        f.takeBoxes();
        f.window().close();
        f.close();

        write(arquivo, QByteArray("SELECT 11")); // changed by another program meanwhile
        f.open();
        QCOMPARE(f.window().commandTab(2)->editor()->toPlainText(), QStringLiteral("SELECT 1"));
        QCOMPARE(f.window().commandTab(2)->fileLabel()->text(), QStringLiteral("Arquivo: um.sql *"));
        QVERIFY(f.window().commandTab(2)->editorFile()->naoSalvo());
    }

    // "Abrir" over a text that is in no file asks first: Cancel keeps everything, No opens, Yes
    // saves the text and then opens. The text replaced comes back with Ctrl+Z.
    void openAsksAboutUnsavedText_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("saved");
        QTest::newRow("Cancel keeps the text") << "Cancel" << false << false;
        QTest::newRow("No opens the file") << "No" << true << false;
        QTest::newRow("Yes saves, then opens") << "Yes" << true << true;
    }
    void openAsksAboutUnsavedText()
    {
        QFETCH(QString, answer);
        QFETCH(bool, opened);
        QFETCH(bool, saved);
        ConsoleFixture f;
        prepare(f);
        const QString antigo = f.folder() + QStringLiteral("/antigo.sql");
        write(antigo, QByteArray("SELECT 'a\xE7\xE3o'\r\nFROM T")); // Latin-1, CR LF
        const QString rascunho = f.folder() + QStringLiteral("/rascunho.sql");
        TCommandTab *tab = showTab(f, 3);
        QTest::keyClicks(tab->editor(), QStringLiteral("SELECT 2"));

        DialogService::instance().queueAnswer(answer);
        if (saved)
            DialogService::instance().queueAnswer(rascunho);
        DialogService::instance().queueAnswer(antigo);
        QTest::mouseClick(tab->openButton(), Qt::LeftButton);
        QStringList expected{QStringLiteral("question")};
        if (saved)
            expected << QStringLiteral("save");
        if (opened)
            expected << QStringLiteral("open");
        QCOMPARE(kinds(), expected);
        QCOMPARE(QFile::exists(rascunho), saved);
        if (saved)
            QCOMPARE(bytes(rascunho), QByteArray("SELECT 2"));
        if (!opened) {
            QCOMPARE(tab->editor()->toPlainText(), QStringLiteral("SELECT 2"));
            return;
        }
        QCOMPARE(tab->editor()->toPlainText(), QStringLiteral("SELECT 'ação'\nFROM T"));
        QCOMPARE(tab->fileLabel()->text(), QStringLiteral("Arquivo: antigo.sql"));
        f.takeBoxes();

        // Saved back in UTF-8, keeping the file's CR LF.
        QTest::keyClick(tab->editor(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(tab->editor(), QStringLiteral(" X"));
        QTest::mouseClick(tab->saveButton(), Qt::LeftButton);
        QCOMPARE(bytes(antigo), QStringLiteral("SELECT 'ação'\r\nFROM T X").toUtf8());
        // A saved text is opened over without a question; Ctrl+Z gives the text back.
        DialogService::instance().queueAnswer(antigo);
        QTest::keyClick(tab->editor(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(kinds(), QStringList{QStringLiteral("open")});
        QTest::keyClick(tab->editor(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(tab->editor()->toPlainText(), QStringLiteral("SELECT 'ação'\nFROM T X"));
    }

    // A file that cannot be written: the message names it, nothing counts as saved, and the
    // next opening still asks.
    void failedSaveLosesNothing()
    {
        ConsoleFixture f;
        prepare(f);
        TCommandTab *tab = showTab(f, 4);
        QTest::keyClicks(tab->editor(), QStringLiteral("SELECT 4"));
        const QString destino = f.folder() + QStringLiteral("/nao/existe/x.sql");
        DialogService::instance().queueAnswer(destino);
        QTest::mouseClick(tab->saveButton(), Qt::LeftButton);
        const QStringList boxes = f.takeBoxes();
        QCOMPARE(boxes.size(), 2);
        QVERIFY2(boxes.last().contains(QStringLiteral("Não foi possível salvar o arquivo ") + QDir::toNativeSeparators(destino)),
                 qPrintable(boxes.last()));
        QVERIFY(tab->fileLabel()->text().isEmpty());
        QVERIFY(tab->editorFile()->naoSalvo());
        DialogService::instance().queueAnswer(QStringLiteral("Cancel"));
        QTest::mouseClick(tab->openButton(), Qt::LeftButton);
        QCOMPARE(kinds(), QStringList{QStringLiteral("question")});
        QCOMPARE(tab->editor()->toPlainText(), QStringLiteral("SELECT 4"));
    }

    // Ctrl+F: typing finds, Enter goes on (wrapping), Shift+Enter goes back, the case box
    // narrows; Esc closes and F3 goes on from the editor. Ctrl+H: "Substituir todos" is one step
    // Ctrl+Z takes back, Enter in the replacement field replaces one and moves on.
    void findAndReplace()
    {
        ConsoleFixture f;
        prepare(f);
        TCommandTab *tab = showTab(f, 2);
        QPlainTextEdit *editor = tab->editor();
        const QString texto = QStringLiteral("SELECT Nome FROM Clientes WHERE nome = 'x' OR NOME = 'y'");
        QTest::keyClicks(editor, texto);
        QTest::keyClick(editor, Qt::Key_Home, Qt::ControlModifier);
        const int primeiro = int(texto.indexOf(QLatin1String("Nome")));
        const int segundo = int(texto.indexOf(QLatin1String("nome")));
        const int terceiro = int(texto.indexOf(QLatin1String("NOME")));
        auto selecionado = [editor] { return editor->textCursor().selectionStart(); };

        QTest::keyClick(editor, Qt::Key_F, Qt::ControlModifier);
        TBarraLocalizar *barra = tab->findBar();
        QVERIFY(barra->isVisible());
        QVERIFY(!barra->LinhaSubstituir->isVisible());
        QCOMPARE(f.window().focusWidget(), barra->EdtLocalizar);
        QTest::keyClicks(barra->EdtLocalizar, QStringLiteral("nome"));
        QCOMPARE(selecionado(), primeiro);
        QTest::keyClick(barra->EdtLocalizar, Qt::Key_Return);
        QCOMPARE(selecionado(), segundo);
        QTest::keyClick(barra->EdtLocalizar, Qt::Key_Return);
        QCOMPARE(selecionado(), terceiro);
        QTest::keyClick(barra->EdtLocalizar, Qt::Key_Return);
        QCOMPARE(selecionado(), primeiro);
        QCOMPARE(barra->LblBusca->text(), TBarraLocalizar::DeuVolta);
        QTest::keyClick(barra->EdtLocalizar, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(selecionado(), terceiro);
        QTest::mouseClick(barra->CkMaiusculas, Qt::LeftButton, {}, QPoint(5, barra->CkMaiusculas->height() / 2));
        QVERIFY(barra->CkMaiusculas->isChecked());
        QTest::mouseClick(barra->BtnProximo, Qt::LeftButton);
        QCOMPARE(selecionado(), segundo);
        QTest::keyClick(barra->EdtLocalizar, Qt::Key_Escape);
        QVERIFY(!barra->isVisible());
        QCOMPARE(f.window().focusWidget(), editor);
        QTest::keyClick(editor, Qt::Key_F3);
        QCOMPARE(selecionado(), segundo); // the only "nome" in that case: found again
        QCOMPARE(barra->LblBusca->text(), TBarraLocalizar::DeuVolta);
        QTest::keyClick(editor, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(barra->EdtLocalizar, QStringLiteral("cpf"));
        QTest::mouseClick(barra->BtnProximo, Qt::LeftButton);
        QCOMPARE(barra->LblBusca->text(), TBarraLocalizar::NaoEncontrado);

        // Replace every "nome", whatever its case, by "Cliente".
        QTest::keyClick(editor, Qt::Key_H, Qt::ControlModifier);
        QVERIFY(barra->isVisible());
        QVERIFY(barra->LinhaSubstituir->isVisible());
        QTest::mouseClick(barra->CkMaiusculas, Qt::LeftButton, {}, QPoint(5, barra->CkMaiusculas->height() / 2));
        QVERIFY(!barra->CkMaiusculas->isChecked());
        QCOMPARE(f.window().focusWidget(), barra->EdtSubstituir); // something to find: the replacement is next
        QTest::mouseClick(barra->EdtLocalizar, Qt::LeftButton);
        QTest::keyClick(barra->EdtLocalizar, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(barra->EdtLocalizar, QStringLiteral("nome"));
        QTest::mouseClick(barra->EdtSubstituir, Qt::LeftButton);
        QTest::keyClicks(barra->EdtSubstituir, QStringLiteral("Cliente"));
        QTest::mouseClick(barra->BtnSubstituirTodos, Qt::LeftButton);
        QCOMPARE(editor->toPlainText(), QStringLiteral("SELECT Cliente FROM Clientes WHERE Cliente = 'x' OR Cliente = 'y'"));
        QCOMPARE(barra->LblBusca->text(), QStringLiteral("3 substituições"));
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor->toPlainText(), texto);

        // One at a time: the first Enter finds, the next replaces it and finds the next.
        QTest::keyClick(editor, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(barra->EdtSubstituir, Qt::Key_Return);
        QCOMPARE(selecionado(), primeiro);
        QTest::keyClick(barra->EdtSubstituir, Qt::Key_Return);
        QCOMPARE(editor->toPlainText(), QStringLiteral("SELECT Cliente FROM Clientes WHERE nome = 'x' OR NOME = 'y'"));
        QCOMPARE(selecionado(), segundo + 3);
    }

    // Ctrl+Space at '|'; `keys` go to the list when one opens ('' when the name is written at once).
    void completion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("result");
        QTest::newRow("one table fits: written at once") << "SELECT * FROM Cl|" << QList<int>{} << "SELECT * FROM Clientes";
        QTest::newRow("alias: its columns in a list") << "SELECT c.| FROM Clientes c" << QList<int>{Qt::Key_Down, Qt::Key_Return}
                                                      << "SELECT c.Nome FROM Clientes c";
        QTest::newRow("typing narrows the list") << "SELECT c.| FROM Clientes c" << QList<int>{Qt::Key_S, Qt::Key_Return}
                                                 << "SELECT c.Saldo FROM Clientes c";
        QTest::newRow("Tab writes, database..table") << "SELECT x.| FROM Loja..Clientes AS x" << QList<int>{Qt::Key_Tab}
                                                     << "SELECT x.Ordem FROM Loja..Clientes AS x";
        QTest::newRow("Esc writes nothing") << "SELECT c.| FROM Clientes c" << QList<int>{Qt::Key_Escape}
                                            << "SELECT c. FROM Clientes c";
        QTest::newRow("table name before the dot") << "SELECT Clientes.Sa| FROM Clientes" << QList<int>{} << "SELECT Clientes.Saldo FROM Clientes";
        QTest::newRow("columns of the statement's tables") << "SELECT No| FROM Clientes" << QList<int>{} << "SELECT Nome FROM Clientes";
        QTest::newRow("bracketed table") << "SELECT * FROM [Min|" << QList<int>{} << "SELECT * FROM [Minha Tabela]";
        QTest::newRow("column that needs brackets") << "SELECT m.| FROM [Minha Tabela] m" << QList<int>{Qt::Key_Return}
                                                    << "SELECT m.[Valor Total] FROM [Minha Tabela] m";
    }
    void completion()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, keys);
        QFETCH(QString, result);
        ConsoleFixture f;
        prepare(f);
        TCommandTab *tab = showTab(f, 2);
        typeWithCaret(tab->editor(), text);
        QTest::keyClick(tab->editor(), Qt::Key_Space, Qt::ControlModifier);
        QAbstractItemView *lista = tab->completer()->completer()->popup();
        QCOMPARE(lista->isVisible(), !keys.isEmpty());
        for (int key : keys)
            QTest::keyClick(lista, Qt::Key(key));
        QCOMPARE(tab->editor()->toPlainText(), result);
        QVERIFY(!lista->isVisible());
    }

    // The names are those of the chosen database, read again when it changes and after a run.
    void completionFollowsTheDatabase()
    {
        ConsoleFixture f;
        prepare(f);
        TCommandTab *tab = showTab(f, 3);
        typeWithCaret(tab->editor(), QStringLiteral("SELECT * FROM Con|"));
        QTest::keyClick(tab->editor(), Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(tab->editor()->toPlainText(), QStringLiteral("SELECT * FROM Con"));
        QCOMPARE(tab->status(), QStringLiteral("Nenhum nome para completar!"));

        chooseByClick(f, QStringLiteral("Banco2"));
        tab = showTab(f, 3);
        QTest::keyClick(tab->editor(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(tab->editor(), Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(tab->editor()->toPlainText(), QStringLiteral("SELECT * FROM Contratos"));

        // A table created by a command is offered next time.
        typeWithCaret(tab->editor(), QStringLiteral("CREATE TABLE Contas (Id int)"));
        QTest::keyClick(tab->editor(), Qt::Key_F5);
        QCOMPARE(tab->status(), QStringLiteral("Comando executar com exito!"));
        typeWithCaret(tab->editor(), QStringLiteral("SELECT * FROM Con|"));
        QTest::keyClick(tab->editor(), Qt::Key_Space, Qt::ControlModifier);
        QAbstractItemView *lista = tab->completer()->completer()->popup();
        QVERIFY(lista->isVisible());
        QCOMPARE(lista->model()->rowCount(), 2);
        QTest::keyClick(lista, Qt::Key_Return);
        QCOMPARE(tab->editor()->toPlainText(), QStringLiteral("SELECT * FROM ") + lista->model()->index(0, 0).data().toString());
    }
};

QTEST_MAIN(TestEditorTools)
#include "test_editortools.moc"
