// The console state that the parts of the console window share: the console connection, the
// selected database, the master lists of table and column names, the command editors and the
// window that hosts the floating panels. The window implements it; the schema browser, table
// maintenance and the result/export code take it instead of the window itself, so each part
// builds and tests on its own.
#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class QMenu;
class QPlainTextEdit;
class QWidget;

namespace vantiro::data {
class Connection;
}

namespace vantiro::console {

// Caption of PnlBaseSelecionada while no database has been chosen.
inline const QString NoDatabaseSelected = QStringLiteral("SELECIONAR BASE");

class ConsoleContext {
public:
    virtual ~ConsoleContext();

    // UniConexaoBases: every query of the console runs on it.
    virtual data::Connection &consoleConnection() = 0;

    // Caption of PnlBaseSelecionada: the chosen database or NoDatabaseSelected.
    virtual QString selectedDatabase() const = 0;

    // Tabelas and Campos: master lists of the selected database's tables and the selected
    // table's columns.
    virtual QStringList &tabelas() = 0;
    virtual QStringList &campos() = 0;

    // CBoxTabelaInsert: target table of generated INSERT scripts; offers the table names.
    virtual QComboBox *tabelaInsertBox() = 0;

    // The editor of the active command tab; nullptr while an annotation page is active.
    virtual QPlainTextEdit *activeCommandEditor() = 0;

    // The window: parent of the floating panels and of the dialogs.
    virtual QWidget *hostWindow() = 0;

    // ---- schema browser state read by table maintenance ----------------------------------
    // Entry selected in lbxTables / focused in lbxFields, as listed; empty when none.
    virtual QString selectedTable() const = 0;
    virtual QString focusedField() const = 0;

    // Column detail captions shown for the focused column.
    struct FieldDetails {
        QString type;              // LblCampoTipo
        QString defaultConstraint; // LblNomeConstraintDefaut
        QString primaryKey;        // LblNomeChavePrimaria
        QString foreignKey;        // LblNomeChaveEstrageira
    };
    virtual FieldDetails focusedFieldDetails() const = 0;

    // lbxTables itself: PnlRenomearTabela floats inside it.
    virtual QWidget *tablesListWidget() = 0;

    // Right-button menus of lbxTables (PopupMenuAcaoTabelas) and lbxFields (PopupCopiaCampo).
    // They hold every item in order; the maintenance items are QActions named Renomear1,
    // CriarTabela1, CopiarRegistros1, ComandoDelete1, ApagarTabela1, NovaColuna1 and
    // ApagarColuna1, connected by the table maintenance part.
    virtual QMenu *tablesMenu() = 0;
    virtual QMenu *fieldsMenu() = 0;

    // ---- refreshes asked for by table maintenance -----------------------------------------
    // Highlighted entry of LBoxBases; empty when none.
    virtual QString highlightedDatabase() const = 0;
    // Runs the database choice again for the highlighted entry of LBoxBases (LBoxBasesClick).
    virtual void chooseHighlightedDatabase() = 0;
    // Runs the table choice again for the selected table (lbxTablesClick).
    virtual void chooseSelectedTableAgain() = 0;
    // Caption of PnlBaseSelecionada and database of the console connection, without listing.
    virtual void setSelectedDatabase(const QString &name) = 0;
    // New table lists: Tabelas and lbxTables get `tables`, CBoxTabelaInsert gets `insertTargets`,
    // Campos is emptied; the table filter runs again when its field holds text.
    virtual void replaceTableLists(const QStringList &tables, const QStringList &insertTargets) = 0;
};

} // namespace vantiro::console
