// One command tab of the console ("Comando 1" ... "Comando 4 ( Edição rápida )"): its editor, its
// query on the console connection, its result grid(s), its status line and record count, the bar
// of buttons under the editor and the navigator under the result. Tab 1 carries extras: the
// font-size track bar, the read-only cell-value box beside the editor, the second (narrow) grid and
// the expandable status box.
#pragma once

#include "data/query.h"

#include <QString>
#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSplitter;
class QTimer;
class QToolButton;
class QStatusBar;
class QTabWidget;
class QTableView;

namespace vantiro::data {
class ResultModel;
}
namespace vantiro::ui {
class PanelButton;
}

namespace vantiro::console {

class ConsoleContext;
class TBarraLocalizar;
class TCatalogoDeNomes;
class TCommandRun;
class TCompletadorSql;
class TEditorArquivo;
class TSqlHighlighter;

class TCommandTab : public QWidget {
    Q_OBJECT
public:
    // `numero` 1 to 4; the controls carry that tab's names.
    TCommandTab(int numero, ConsoleContext &contexto, QWidget *parent = nullptr);
    ~TCommandTab() override;

    int numero() const { return numero_; }
    QString caption() const; // "Comando 1" ... "Comando 4 ( Edição rápida )"

    // ---- controls and objects of the tab -------------------------------------------------
    QPlainTextEdit *editor() const { return MmComando; }        // MmComandoN
    data::Query &query() { return UniQryComandos; }            // UniQryComandosN
    data::ResultModel *model() const { return modelo_; }       // the result the grid(s) show
    QTableView *grid() const { return DBGridResultado; }       // DBGridResultado1/2, DBGrid3, DBGridResultado4
    QTableView *gridBase() const { return DBGridResultado1Base; } // tab 1 only
    QSplitter *splitterResultado1() const { return Splitter10; }  // tab 1 only: between its two grids
    QPlainTextEdit *cellValueBox() const { return MmCampoComando1; } // tab 1 only
    QSplitter *splitter() const { return SplitterEditor; }     // between editor and result
    QPushButton *runButton() const { return bitExecute; }      // bitExecuteN "Executar (F5)"
    ui::PanelButton *formatButton() const { return ImgFormatar; } // Image7..Image10 "Formatar SQL"
    ui::PanelButton *lineWrapSwitch() const { return PnlQuebraLinha; }
    QCheckBox *fixedWidthBox() const { return CkLarguraFixa; } // CheckBox1..4
    QLineEdit *widthBox() const { return EdtLargura; }         // EdtTam1, EdtTam2, Edit2, Edit3
    QPushButton *textExportButton() const { return BtnExportarTxt; }   // BitBtn18, 19, 23, 26
    QPushButton *excelExportButton() const { return BtnExportarExcel; } // BitBtn5, 6, 24, 27
    QPushButton *insertsButton() const { return BtnGerarInserts; }     // BitBtn1, -, BitBtn3, BitBtn28
    QPushButton *removeAccentsButton() const { return BtnRemoverAcentos; } // -, -, BitBtn15, BitBtn29
    QLabel *countLabel() const { return LblTotalReg; }         // LblTotalRegN
    QSlider *fontTrackBar() const { return TrackBar1; }        // tab 1 only
    ui::PanelButton *fontSizeDisplay() const { return PnlTamnhoFonte; } // tab 1 only
    QPlainTextEdit *statusBox() const { return MmStatusComando1; }      // tab 1 only
    ui::PanelButton *expandStatusButton() const { return PnlExpandirStatus1; } // tab 1 only
    QStatusBar *statusBar() const { return SBarComando; }      // tabs 2 to 4
    QPushButton *cancelButton() const { return BtnCancelar; }  // BtnCancelarN "Cancelar", while running
    QLabel *durationLabel() const { return LblDuracao; }       // LblDuracaoN: time of the run
    // The result pages: the first result set, the later ones ("Resultado 2" ...) and "Mensagens".
    QTabWidget *resultPages() const { return PgResultados; }   // PgResultadosN
    QPlainTextEdit *messagesPane() const { return MmMensagens; } // MmMensagensN
    // Grids of the result sets after the first of the last run, in order.
    QList<QTableView *> extraGrids() const;
    // "Abrir" / "Salvar" (Ctrl+O / Ctrl+S) of the editor's `.sql` file, and the file's name.
    QToolButton *openButton() const { return BtnAbrir; }      // BtnAbrirN
    QToolButton *saveButton() const { return BtnSalvar; }     // BtnSalvarN
    QLabel *fileLabel() const { return LblArquivo; }          // LblArquivoN: name, "*" while unsaved
    TEditorArquivo *editorFile() const { return arquivo_; }
    // Ctrl+F / Ctrl+H: the find and replace bar under the editor.
    TBarraLocalizar *findBar() const { return PnlLocalizar; } // PnlLocalizarN
    // Ctrl+Space: completion of table and column names.
    TCompletadorSql *completer() const { return completador_; }

    // Status texts of a run that is refused or stopped.
    static inline const QString ComandoEmExecucao = QStringLiteral("Aguarde o fim do comando em execução!");
    static inline const QString ComandoCancelado = QStringLiteral("Comando cancelado!");
    // True while a command of any tab is running: the console connection is busy.
    static bool algumEmExecucao() { return emExecucao_ > 0; }
    bool executando() const;
    // "Cancelar" and Esc while running: asks the server to stop the statement.
    void cancelar();

    // The status line: MmStatusComando1 on tab 1, the first panel of SBarComandoN on the others.
    QString status() const;
    void setStatus(const QString &texto);

    // ---- behaviour -----------------------------------------------------------------------
    // bitExecuteNClick: the run checks, the run and its status. True when the command ran.
    bool bitExecuteClick();
    // Runs the editor's selection (or its whole text) on the tab's query and fills the count.
    // On failure shows "Falha: " + the message and returns false with the message in `erro`.
    bool Executa_Comandos(QString *erro = nullptr);
    // Esc: closes the query; the grid empties, the count stays.
    void fecharConsulta();
    void MmComandoDblClick();
    void PnlQuebraLinhaClick();
    void TrackBar1Change(int posicao);
    void PnlTamnhoFonteDblClick();
    void PnlExpandirStatus1Click();

signals:
    void editorClicked();      // a click in the editor (tab 1 unticks "Auto Executa" on it)
    void resultAboutToClose(); // the query is about to be closed or run again
    void resultReplaced();     // the grid shows a new result (or none)
    void runStarted();         // a run left for the server; the console connection is busy
    void runEnded();           // it came back (done, failed or cancelled)
    void basesAlteradas();     // a command ran that restored a database

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void montar();
    QWidget *montarEditor();
    QWidget *montarResultado();
    bool teclaNoEditor(QKeyEvent *e);
    void mostrarArquivo();
    void mostrarTempo();
    void limparSaidas();
    void mostrarSaidas(bool ok, const QString &erro, int numero, int linha);

    static inline int emExecucao_ = 0;
    static inline int execucoes_ = 0; // runs started: the catalogue may have changed since
    TCommandRun *execucao_ = nullptr;
    QTimer *relogio_ = nullptr;

    const int numero_;
    ConsoleContext &contexto_;
    data::Query UniQryComandos;
    data::ResultModel *modelo_ = nullptr;
    TSqlHighlighter *realce_ = nullptr;
    TEditorArquivo *arquivo_ = nullptr;
    TBarraLocalizar *PnlLocalizar = nullptr;
    std::unique_ptr<TCatalogoDeNomes> nomes_;
    TCompletadorSql *completador_ = nullptr;

    QSplitter *SplitterEditor = nullptr;
    QPlainTextEdit *MmComando = nullptr;
    QPlainTextEdit *MmCampoComando1 = nullptr;
    QSplitter *SplitterCampo1 = nullptr;
    QSlider *TrackBar1 = nullptr;
    ui::PanelButton *PnlTamnhoFonte = nullptr;
    ui::PanelButton *ImgFormatar = nullptr;
    QPushButton *bitExecute = nullptr;
    QToolButton *BtnAbrir = nullptr;
    QToolButton *BtnSalvar = nullptr;
    QLabel *LblArquivo = nullptr;
    ui::PanelButton *PnlQuebraLinha = nullptr;
    QCheckBox *CkLarguraFixa = nullptr;
    QLineEdit *EdtLargura = nullptr;
    QPushButton *BtnExportarTxt = nullptr;
    QPushButton *BtnExportarExcel = nullptr;
    QWidget *PnlResultado = nullptr;
    QSplitter *Splitter10 = nullptr;
    QTableView *DBGridResultado = nullptr;
    QTableView *DBGridResultado1Base = nullptr;
    QLabel *LblTotalReg = nullptr;
    QPushButton *BtnGerarInserts = nullptr;
    QPushButton *BtnRemoverAcentos = nullptr;
    QPlainTextEdit *MmStatusComando1 = nullptr;
    ui::PanelButton *PnlExpandirStatus1 = nullptr;
    QStatusBar *SBarComando = nullptr;
    QLabel *PainelStatus = nullptr;
    QPushButton *BtnCancelar = nullptr;
    QLabel *LblDuracao = nullptr;
    QTabWidget *PgResultados = nullptr;
    QPlainTextEdit *MmMensagens = nullptr;
};

} // namespace vantiro::console
