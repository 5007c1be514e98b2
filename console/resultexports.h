// The export buttons of a command tab: the text file, the spreadsheet and the INSERT script of
// the tab's result, written into the console's export folder and opened with the system's program.
#pragma once

#include <QList>
#include <QString>

class QCheckBox;
class QLineEdit;
class QTableView;
class QWidget;

namespace vantiro::data {
class ResultModel;
}

namespace vantiro::console {

// What an export needs of its tab. The window may close while an export runs (it lets the
// window process its events): the exports copy what they need and check the controls again
// before touching them afterwards.
struct AbaExportacao {
    data::ResultModel *model = nullptr;
    QTableView *grid = nullptr;         // column order; may be null (result order)
    QCheckBox *larguraFixa = nullptr;   // CheckBox1..4
    QLineEdit *largura = nullptr;       // EdtTam1, EdtTam2, Edit2, Edit3
    QString arquivoTexto;               // "Arquivo1.txt" / "Arquivo2.txt"
    QString arquivoPlanilha;            // "Planilha1.xlsx" ... "Planilha4.xlsx"
    QWidget *janela = nullptr;          // parent of the progress dialog
};

// Field positions in the order the grid shows its columns (hidden ones left out); every field
// in result order without a grid.
QList<int> colunasDaGrade(QTableView *grid, int fieldCount);

// Text export of the tab's result into `pasta` + arquivoTexto; true when the file was written.
bool ExportarDBGrid(const AbaExportacao &aba, QString pasta);

// Spreadsheet export of the tab's result into `pasta` + arquivoPlanilha; true when written.
bool ExportarPlanilha(const AbaExportacao &aba, QString pasta);

// INSERT script of the tab's result into `pasta` + `arquivo`, for the table `tabela`; failures
// end silently. When the script writes `identidade`, the identity column of `tabela`, it is wrapped
// in SET IDENTITY_INSERT ON/OFF. True when the script was written.
bool GerarInserts(const AbaExportacao &aba, QString tabela, QString pasta, QString arquivo,
                  QString identidade = QString());

} // namespace vantiro::console
