// The console state that the parts of the console window share: the console connection, the
// selected database, the master lists of table and column names, the command editors and the
// window that hosts the floating panels. The window implements it; the schema browser, table
// maintenance and the result/export code take it instead of the window itself, so each part
// builds and tests on its own.
#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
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
};

} // namespace vantiro::console
