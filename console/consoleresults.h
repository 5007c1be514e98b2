// The result side of the console window: sorting by title clicks, the money-green cell of tabs 1
// and 2, the cell-value box and twin grids of tab 1, in-place editing on tab 4, the text and
// spreadsheet exports of every tab, the INSERT script panel and the "Formatar SQL" buttons.
// Made once per window, as its child; the window itself only lays the controls out.
#pragma once

#include "console/rest.h"
#include "console/resultwalker.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace vantiro::console {

class TCommandTab;
class TFrmComandoBanco;
class TRowWriter;
struct AbaExportacao;

class TResultadosConsole : public QObject {
    Q_OBJECT
public:
    explicit TResultadosConsole(TFrmComandoBanco &janela);

    // "Exportar para TXT" (BitBtn18, BitBtn19, BitBtn23, BitBtn26) of tab `numero`.
    bool ExportarTexto(int numero);
    // "Exportar para Excel" (BitBtn5, BitBtn6, BitBtn24, BitBtn27) of tab `numero`.
    bool ExportarExcel(int numero);
    // "Gerar Inserts" of tab 1: shows PnlGeraInsert when tab 1 has rows.
    void BitBtn1Click();
    // "Iniciar": the script of tab 1 into "Insert1.txt" or of tab 2 into "Insert2.txt".
    void BitBtn9Click();
    // "Fechar": hides PnlGeraInsert.
    void BitBtn21Click();
    // "Formatar SQL" of tab `numero` (Image7Click ... Image10Click).
    void FormatarSql(int numero);

    TRowWriter *gravadorAba4() const { return gravador_.get(); }
    IcRestRef Api; // the request of the last "Formatar SQL"

    // Status of a tab whose run was refused because an export is reading its result.
    static inline const QString ExportacaoEmAndamento = TResultWalker::AguardeExportacao;
    // Status of tab 4 when the server refused a change of its grid, before the server's text.
    static inline const QString GravacaoRecusada = QStringLiteral("Recusado pelo servidor: ");

private:
    AbaExportacao aba(int numero) const;

    TFrmComandoBanco &janela_;
    std::shared_ptr<TRowWriter> gravador_;
};

} // namespace vantiro::console
