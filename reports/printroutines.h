// Printing from a stored template: the report engine's default data connection, the settings the
// template manager is prepared with, and the three instances of the print routine (delivery
// receipt, stored report, label sheet). Plain functions over a connection; no widgets.
#pragma once

#include "reports/report.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <optional>

namespace vantiro::data {
class Connection;
class TGerais;
class TTableManager;
} // namespace vantiro::data

namespace vantiro::reports {

// The engine's default data connection: the connection a layout's data queries run on. Replaced
// before every print by a new connection sharing the open session of `conexao` (assignConnect);
// the previous one is released. Throws data::DbError when `conexao` is not connected.
data::Connection &replaceDefaultConnection(data::Connection &conexao);
// The current default connection; an unconnected one before the first replacement.
data::Connection &defaultConnection();

// ppReport1: the one report every print loads its layout into. Empty before the first print.
// A layout that fails to load, or a parameter that cannot be set, leaves it as it was.
const std::optional<Report> &currentReport();

// Prepares the template manager on `PConnection`, which it keeps (the constructor selects
// QN_Principal on it).
class TReportBuilderSetting {
public:
    explicit TReportBuilderSetting(data::Connection &PConnection);

    // Re-points the default connection at PConnection's session and sets the designer's data
    // settings: session "UniDacSession", database "QN_Principal", database type from the provider.
    void InitDB();

    struct DesignerSettings {
        QString sessionType;
        QString databaseName;
        QString databaseType;
    };
    const DesignerSettings &designer() const { return designer_; }
    data::Connection &connection() const { return PConnection; }

private:
    data::Connection &PConnection;
    DesignerSettings designer_;
};

// Statements of the lookups.
QString sqlTemplatePorItem(const QString &ordemTicket);
QString sqlTemplateEtiqueta();

using Parametros = QList<QPair<QString, QVariant>>;

// Steps 5 to 8 of the print routine: loads `layout` (named `nome` in messages) into ppReport1,
// sets `parametros` (each converted to the kind the layout declares) and shows the preview on the
// default connection. Throws ReportError (naming the layout) or data::DbError; on a failure before
// the preview ppReport1 is left as it was.
void imprimirLayout(const QByteArray &layout, const QString &nome, const Parametros &parametros, bool printDialog);

// The delivery receipt from its stored layout (already looked up by the delivery window):
// Ordem_Registro := the delivery number. Any failure shows an error box naming the layout and
// changes nothing.
void imprimirComprovante(data::Connection &conexao, const QString &ordemTicket, const QString &ordemRegistro,
                         const QByteArray &layout, const QString &nome);

// The stored report `ordemTicket` (an item_id). It sets no parameter itself: the layout's
// parameters are asked for in one dialog (askParameters, with the layout's defaults); Cancelar
// prints nothing. No row: nothing happens. Any failure shows an error box naming the layout
// (`nome`) and changes nothing.
void imprimirRelatorio(data::Connection &conexao, const QString &ordemTicket, const QString &nome);

// The label sheet "Etiqueta" of "App_Vantiro" with Ultima_Etiqueta and Total_Etiqueta, print
// dialog on. Missing: "Relatório não encontrado!". Every other failure is dropped silently.
void imprimirEtiqueta(data::Connection &conexao, const QString &ultimaEtiqueta, const QString &totalEtiqueta);

// A range of label numbers taken from the counter: the sheet prints the `total` numbers after
// `ultima`; the counter now holds `ultima + total`.
struct FaixaEtiquetas {
    int ultima = 0;
    int total = 0;
    int contador() const { return ultima + total; }
};

// The statement that takes `total` numbers from the stored counter and returns the new counter:
// from the counter as stored when `inicio` is empty, else from `inicio` (a counter the clerk typed
// and did not store). The stored counter cannot pass the largest 32-bit number: no row then.
QString sqlReservarEtiquetas(int total, const QString &inicio);

// Takes the range in one statement, so that two stations printing at once get ranges apart and
// the stored counter is the true last number. The quantity, the typed counter and the sum are
// checked as 32-bit numbers before anything is written (std::invalid_argument,
// std::overflow_error); a database error is a data::DbError. Nothing is printed here.
FaixaEtiquetas reservarEtiquetas(data::Connection &conexao, const QString &inicio, const QString &totalEtiqueta);

// The label routine: reserves the range (above), then prints the sheet for it (imprimirEtiqueta).
// The counter stays advanced whatever the print does, as when the layout is missing.
FaixaEtiquetas imprimirFolhaEtiquetas(data::Connection &conexao, const QString &inicio, const QString &totalEtiqueta);

// The statement that stores a shipped layout (bound as @Template) into the top-level folder `pasta`
// unless an item named `nome` is there already.
QString sqlGravarLayoutEmbarcado(const QString &pasta, const QString &nome, qsizetype tamanho);

// Stores each shipped layout into its folder unless an item of that name is there already, one
// statement per layout through gerais.ExecuteQry (which reports and rethrows errors). Returns how
// many statements were run.
int gravarLayoutsEmbarcados(data::TGerais &gerais, data::Connection &conexao);

// The statement that creates the report folder `folderName` under `parentId` unless it exists.
QString Criar_Pasta_RB_Sql(const QString &parentId, const QString &folderName);

// Creates the report folder through gerais.ExecuteQry on `con` (which reports and rethrows errors).
void Criar_Pasta_RB(data::TGerais &gerais, data::Connection &con, const QString &parentId, const QString &folderName);

// What the connect sequence files for the reports in the selected database: the report tables,
// the top-level folders App_Vantiro and App_VantiroRel, and, when the tables were made just now,
// the shipped layouts (never over a stored one: a technician's later deletion stays deleted).
void prepararPastasRelatorios(data::TGerais &gerais, data::TTableManager &tabelas, data::Connection &conexao);

} // namespace vantiro::reports
