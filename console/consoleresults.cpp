#include "console/consoleresults.h"

#include "console/commandtab.h"
#include "console/consolecatalog.h"
#include "console/frmcomandobanco.h"
#include "console/resultexports.h"
#include "console/resultgrid.h"
#include "console/rowwriter.h"
#include "console/sqlformatter.h"
#include "data/resultmodel.h"
#include "ui/panelbutton.h"

#include "console/resultwalker.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QFrame>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>

namespace vantiro::console {

TResultadosConsole::TResultadosConsole(TFrmComandoBanco &janela) : QObject(&janela), janela_(janela)
{
    for (int n = 1; n <= 4; ++n) {
        TCommandTab *tab = janela.commandTab(n);
        QTableView *grid = tab->grid();
        ligarOrdenacao(grid);
        if (n != 4)
            grid->setItemDelegate(new TResultDelegate(n <= 2, grid));
        connect(tab->textExportButton(), &QPushButton::clicked, this, [this, n] { ExportarTexto(n); });
        connect(tab->excelExportButton(), &QPushButton::clicked, this, [this, n] { ExportarExcel(n); });
        connect(tab->formatButton(), &ui::PanelButton::clicked, this, [this, n] { FormatarSql(n); });
    }

    TCommandTab *tab1 = janela.commandTab(1);
    if (QTableView *base = tab1->gridBase()) {
        base->setItemDelegate(new TResultDelegate(true, base));
        sincronizarGrades(tab1->grid(), base);
        ligarOrdenacao(base);
    }
    ligarCaixaValor(tab1->grid(), tab1->cellValueBox());
    if (QPushButton *inserts = tab1->insertsButton())
        connect(inserts, &QPushButton::clicked, this, &TResultadosConsole::BitBtn1Click);
    connect(janela.BitBtn9, &QPushButton::clicked, this, &TResultadosConsole::BitBtn9Click);
    connect(janela.BitBtn21, &QPushButton::clicked, this, &TResultadosConsole::BitBtn21Click);

    // Tab 4 edits in place; each change is described in its status bar.
    TCommandTab *tab4 = janela.commandTab(4);
    gravador_ = std::make_shared<TRowWriter>(janela.UniConexaoBases);
    tab4->model()->setWriteBack(gravador_);
    new TEditableGrid(tab4->grid(), tab4->model(), tab4);
    connect(gravador_.get(), &TRowWriter::descricao, tab4, [tab4](const QString &texto) { tab4->setStatus(texto); });
    connect(tab4->model(), &data::ResultModel::writeFailed, tab4,
            [tab4](const QString &texto) { tab4->setStatus(GravacaoRecusada + texto); });
}

AbaExportacao TResultadosConsole::aba(int numero) const
{
    TCommandTab *tab = janela_.commandTab(numero);
    AbaExportacao a;
    a.model = tab->model();
    a.grid = tab->grid();
    a.larguraFixa = tab->fixedWidthBox();
    a.largura = tab->widthBox();
    a.arquivoTexto = numero % 2 == 1 ? QStringLiteral("Arquivo1.txt") : QStringLiteral("Arquivo2.txt");
    a.arquivoPlanilha = QStringLiteral("Planilha%1.xlsx").arg(numero);
    a.janela = &janela_;
    return a;
}

bool TResultadosConsole::ExportarTexto(int numero)
{
    return ExportarDBGrid(aba(numero), janela_.Caminho);
}

bool TResultadosConsole::ExportarExcel(int numero)
{
    return ExportarPlanilha(aba(numero), janela_.Caminho);
}

void TResultadosConsole::BitBtn1Click()
{
    if (janela_.commandTab(1)->model()->rowCount() == 0)
        return;
    janela_.PnlGeraInsert->move(200, 100);
    janela_.PnlGeraInsert->show();
    janela_.PnlGeraInsert->raise();
}

void TResultadosConsole::BitBtn9Click()
{
    TCommandTab *ativa = janela_.activeCommandTab();
    if (!ativa || ativa->numero() > 2)
        return;
    const int numero = ativa->numero();
    janela_.PnlGeraInsert->hide();
    const QString tabela = janela_.CBoxTabelaInsert->currentText();
    QString identidade;
    try {
        identidade = colunaIdentidade(janela_.UniConexaoBases, tabela);
    } catch (const std::exception &) {
        // a table the catalogue does not know: the script is written as it is
    }
    GerarInserts(aba(numero), tabela, janela_.Caminho,
                 QStringLiteral("Insert%1.txt").arg(numero), identidade);
}

void TResultadosConsole::BitBtn21Click()
{
    janela_.PnlGeraInsert->hide();
}

void TResultadosConsole::FormatarSql(int numero)
{
    FormatarEditor(janela_.commandTab(numero)->editor(), Api, formatterEndpoint());
}

} // namespace vantiro::console
