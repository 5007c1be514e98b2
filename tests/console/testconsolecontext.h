// A console context for the tests of the console's parts: real widgets (lists, drop-down, four
// command editors on tabs, the two right-button menus with their named actions) over a real
// embedded instance. The database and table choices run the catalogue queries the console runs.
#pragma once

#include "console/consolecontext.h"
#include "console/schemasql.h"
#include "data/connection.h"
#include "data/query.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace vantiro::console::test {

class TestConsoleContext : public ConsoleContext {
public:
    explicit TestConsoleContext(const QString &instanceFolder)
    {
        conexao.setServer(instanceFolder);
        window.resize(1000, 700);
        auto *layout = new QVBoxLayout(&window);
        PnlBaseSelecionada = new QLabel(NoDatabaseSelected, &window);
        LBoxBases = new QListWidget(&window);
        lbxTables = new QListWidget(&window);
        lbxTables->setMinimumHeight(150);
        lbxFields = new QListWidget(&window);
        CBoxTabelaInsert = new QComboBox(&window);
        PgCtrlComandos = new QTabWidget(&window);
        for (int i = 1; i <= 4; ++i) {
            auto *editor = new QPlainTextEdit;
            editor->setObjectName(QStringLiteral("MmComando%1").arg(i));
            editors.push_back(editor);
            PgCtrlComandos->addTab(editor, QStringLiteral("Comando %1").arg(i));
        }
        for (QWidget *w : std::initializer_list<QWidget *>{PnlBaseSelecionada, LBoxBases, lbxTables, lbxFields,
                                                           CBoxTabelaInsert, PgCtrlComandos})
            layout->addWidget(w);

        tablesMenu_ = new QMenu(&window);
        for (const char *name : {"Renomear1", "Buscartabelasquecontmdeterminadocampo1", "CriarTabela1",
                                 "CopiarRegistros1", "ComandoDelete1", "ApagarTabela1"})
            tablesMenu_->addAction(QString::fromLatin1(name))->setObjectName(QString::fromLatin1(name));
        fieldsMenu_ = new QMenu(&window);
        for (const char *name : {"Copiar1", "NovaColuna1", "ApagarColuna1"})
            fieldsMenu_->addAction(QString::fromLatin1(name))->setObjectName(QString::fromLatin1(name));
    }

    // The database list and a choice in it, as the console shell makes them.
    void listDatabases()
    {
        conexao.open();
        LBoxBases->clear();
        data::Query q(&conexao);
        q.setSql(QStringLiteral("SELECT name FROM sys.databases"));
        for (q.open(); !q.isEof(); q.next())
            LBoxBases->addItem(q.value(0).toString());
    }
    void chooseDatabase(const QString &name)
    {
        const auto found = LBoxBases->findItems(name, Qt::MatchExactly);
        if (!found.isEmpty())
            LBoxBases->setCurrentItem(found.first());
        chooseHighlightedDatabase();
    }
    // A table choice, then a column whose details are read as the schema browser reads them.
    void chooseTable(const QString &name)
    {
        const auto found = lbxTables->findItems(name, Qt::MatchExactly);
        lbxTables->setCurrentItem(found.isEmpty() ? nullptr : found.first());
        chooseSelectedTableAgain();
    }
    void focusField(const QString &name)
    {
        const auto found = lbxFields->findItems(name, Qt::MatchExactly);
        lbxFields->setCurrentItem(found.isEmpty() ? nullptr : found.first());
        details = {};
        const QString t = selectedTable(), c = focusedField();
        // The same detail queries the schema browser runs.
        details.type = first(sqlTipoDoCampo(t, c));
        details.defaultConstraint = first(sqlValorPadraoDoCampo(t, c));
        details.primaryKey = first(sqlChavePrimariaDoCampo(t, c));
        details.foreignKey = first(sqlChaveEstrangeiraDoCampo(t, c));
    }
    QStringList listed(const QListWidget *list) const
    {
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    }

    // ---- ConsoleContext ----
    data::Connection &consoleConnection() override { return conexao; }
    QString selectedDatabase() const override { return PnlBaseSelecionada->text(); }
    QStringList &tabelas() override { return tabelas_; }
    QStringList &campos() override { return campos_; }
    QComboBox *tabelaInsertBox() override { return CBoxTabelaInsert; }
    QPlainTextEdit *activeCommandEditor() override
    {
        return qobject_cast<QPlainTextEdit *>(PgCtrlComandos->currentWidget());
    }
    QWidget *hostWindow() override { return &window; }
    QString selectedTable() const override
    {
        return lbxTables->currentItem() ? lbxTables->currentItem()->text() : QString();
    }
    QString focusedField() const override
    {
        return lbxFields->currentItem() ? lbxFields->currentItem()->text() : QString();
    }
    FieldDetails focusedFieldDetails() const override { return details; }
    QWidget *tablesListWidget() override { return lbxTables; }
    QMenu *tablesMenu() override { return tablesMenu_; }
    QMenu *fieldsMenu() override { return fieldsMenu_; }
    QString highlightedDatabase() const override
    {
        return LBoxBases->currentItem() ? LBoxBases->currentItem()->text() : QString();
    }
    void chooseHighlightedDatabase() override
    {
        const QString name = highlightedDatabase();
        if (name.isEmpty())
            return;
        lbxTables->clear();
        lbxFields->clear();
        tabelas_.clear();
        campos_.clear();
        CBoxTabelaInsert->clear();
        setSelectedDatabase(name);
        conexao.open();
        data::Query q(&conexao);
        q.setSql(QStringLiteral("SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES ORDER BY TABLE_NAME"));
        for (q.open(); !q.isEof(); q.next()) {
            lbxTables->addItem(q.value(0).toString());
            CBoxTabelaInsert->addItem(q.value(0).toString());
        }
        tabelas_ = listed(lbxTables);
        ++databaseChoices;
    }
    void chooseSelectedTableAgain() override
    {
        lbxFields->clear();
        campos_.clear();
        details = {};
        if (selectedTable().isEmpty())
            return;
        data::Query q(&conexao);
        q.setSql(QStringLiteral("SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = @Tabela "
                                "ORDER BY ORDINAL_POSITION"));
        q.bindValue(QStringLiteral("Tabela"), selectedTable());
        for (q.open(); !q.isEof(); q.next())
            lbxFields->addItem(q.value(0).toString());
        campos_ = listed(lbxFields);
        ++tableChoices;
    }
    void setSelectedDatabase(const QString &name) override
    {
        PnlBaseSelecionada->setText(name);
        if (conexao.isConnected())
            conexao.selectDatabase(name);
        else
            conexao.setDatabase(name);
    }
    void replaceTableLists(const QStringList &tables, const QStringList &insertTargets) override
    {
        tabelas_ = tables;
        campos_.clear();
        lbxTables->clear();
        lbxTables->addItems(tables);
        CBoxTabelaInsert->clear();
        CBoxTabelaInsert->addItems(insertTargets);
    }

    QWidget window;
    data::Connection conexao;
    QLabel *PnlBaseSelecionada;
    QListWidget *LBoxBases;
    QListWidget *lbxTables;
    QListWidget *lbxFields;
    QComboBox *CBoxTabelaInsert;
    QTabWidget *PgCtrlComandos;
    std::vector<QPlainTextEdit *> editors;
    FieldDetails details;
    int databaseChoices = 0;
    int tableChoices = 0;

private:
    QString first(const QString &sql)
    {
        data::Query q(&conexao);
        q.setSql(sql);
        q.open();
        return q.isEof() || q.value(0).isNull() ? QString() : q.value(0).toString();
    }

    QStringList tabelas_, campos_;
    QMenu *tablesMenu_;
    QMenu *fieldsMenu_;
};

} // namespace vantiro::console::test
