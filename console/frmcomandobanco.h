// The database console "Comandos no Banco": its own connection to the server, the database list
// with attach, detach, drop and off line, the table and column browser on the left, four command
// tabs and annotation pages on the right, and the auto-execute timer. The parts of the window read
// and change its state through ConsoleContext.
#pragma once

#include "console/consolecontext.h"
#include "data/connection.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QSlider;
class QTabWidget;
class QTimer;

namespace vantiro::ui {
class PanelButton;
}

namespace vantiro::console {

class TCommandTab;
class TSchemaBrowser;
class TTableMaintenance;

class TFrmComandoBanco : public QWidget, public ConsoleContext {
    Q_OBJECT
public:
    explicit TFrmComandoBanco(QWidget *owner = nullptr);
    ~TFrmComandoBanco() override;

    // "Comandos no Banco" on the main window: creates the console when there is none (owned by
    // `owner`, destroyed when closed) and shows it maximised, or brings the open one to the front.
    static TFrmComandoBanco *abrir(QWidget *owner);

    // ---- ConsoleContext -------------------------------------------------------------------
    data::Connection &consoleConnection() override { return UniConexaoBases; }
    QString selectedDatabase() const override;
    QStringList &tabelas() override { return Tabelas; }
    QStringList &campos() override { return Campos; }
    QComboBox *tabelaInsertBox() override { return CBoxTabelaInsert; }
    QPlainTextEdit *activeCommandEditor() override;
    QWidget *hostWindow() override { return this; }
    QString selectedTable() const override;
    QString focusedField() const override;
    FieldDetails focusedFieldDetails() const override;
    QWidget *tablesListWidget() override;
    QMenu *tablesMenu() override;
    QMenu *fieldsMenu() override;
    QString highlightedDatabase() const override;
    void chooseHighlightedDatabase() override { LBoxBasesClick(); }
    void chooseSelectedTableAgain() override;
    void setSelectedDatabase(const QString &name) override;
    void replaceTableLists(const QStringList &tables, const QStringList &insertTargets) override;

    // ---- parts ------------------------------------------------------------------------------
    TCommandTab *commandTab(int numero) const { return tabs_.at(numero - 1); } // 1 to 4
    TCommandTab *activeCommandTab() const; // nullptr on an annotation page
    TSchemaBrowser *schemaBrowser() const { return PnlFontededados; }

    // What "end the application" does after an attach; QCoreApplication::quit unless replaced.
    std::function<void()> EncerrarAplicacao;

    // ---- handlers ---------------------------------------------------------------------------
    void FormShow();
    void FormClose();
    void PnlBaseSelecionadaClick();
    void ImgAtuBasesClick();
    void LBoxBasesClick();
    void LBoxBasesDblClick();
    void Panel24Click();
    void AnexarBase1Click();
    void Desanexar1Click();
    void ApagarBase1Click();
    void ColocarOffLine1Click();
    void ImgOcultaPnlEsquerdoClick();
    bool Splitter3CanResize(int novaAltura) const;
    void CkAutoExecutaClick();
    void TimerAutoExecutaTimer();
    void MenuItem1Click();
    // The command editors and annotation pages are kept between openings (TEditorStore).
    void RestaurarEditores();
    void GuardarEditores();

    // ---- state ------------------------------------------------------------------------------
    data::Connection UniConexaoBases;
    QStringList Tabelas;
    QStringList Campos;
    QString Caminho; // export folder: the base folder of the configuration

    // ---- controls (objectName = the name given) -------------------------------------------
    QFrame *PnlLateralEsquerdo = nullptr;
    QLabel *LblBasesDeDados = nullptr;
    ui::PanelButton *PnlBaseSelecionada = nullptr;
    QMenu *PopupMenuAnexar = nullptr;
    QAction *AnexarBase1 = nullptr;
    TSchemaBrowser *PnlFontededados = nullptr;
    TTableMaintenance *Manutencao = nullptr;

    QFrame *PnlFundoPrincipal = nullptr;
    QFrame *PnlTopo = nullptr;
    QFrame *Panel26 = nullptr;
    ui::PanelButton *ImgOcultaPnlEsquerdo = nullptr;
    QCheckBox *CkAutoExecuta = nullptr;
    QSlider *TrackBarAutoExecuta = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabComandos = nullptr;
    QTabWidget *PgCtrlComandos = nullptr;
    QMenu *PopupCriaAnotacao = nullptr;
    QAction *MenuItem1 = nullptr;
    QTimer *TimerAutoExecuta = nullptr;

    // INSERT script panel (floating on TabComandos)
    QFrame *PnlGeraInsert = nullptr;
    QLabel *LblTabelaSelecionada = nullptr;
    QComboBox *CBoxTabelaInsert = nullptr;
    QPushButton *BitBtn9 = nullptr;
    QPushButton *BitBtn21 = nullptr;

    // Database panel (floating)
    QFrame *PnlBases = nullptr;
    QLabel *PnlServidor = nullptr;
    ui::PanelButton *Panel24 = nullptr;
    QFrame *PnlAtuBases = nullptr;
    ui::PanelButton *ImgAtuBases = nullptr;
    QLabel *LblBases = nullptr;
    QListWidget *LBoxBases = nullptr;
    QMenu *PopupBases = nullptr;
    QAction *Desanexar1 = nullptr;
    QAction *ApagarBase1 = nullptr;
    QAction *ColocarOffLine1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void montarJanela();
    void montarPainelEsquerdo();
    void montarAreaPrincipal();
    void montarPainelBases();
    void montarPnlGeraInsert();
    void ligarEventos();
    void ajustarPainelBases();
    // Runs an administration statement through ExecuteQry (which shows its own error box); on
    // failure shows "Erro: " + the message and returns false.
    bool executarAdministracao(const QString &sql);
    // DB_NAME() of the console session; NoDatabaseSelected when it is closed or cannot tell.
    QString baseDaSessao();
    // After a run: when the session is in another database than the caption says, the caption
    // and the table lists follow it.
    void lerBaseAtual();
    void ocuparConexao(bool ocupada);

    std::array<TCommandTab *, 4> tabs_{};
    bool mostrada_ = false;
    bool executandoAuto_ = false; // a tick's run is under way
    int linhaAntesDoClique_ = -1; // LBoxBases: the highlighted row before a mouse press
    bool fecharAposExecucao_ = false; // closing waits for the cancelled run to stop
    bool guardado_ = false;           // the editors were kept since the window was last shown
};

// The open console; empty while none is open.
extern QPointer<TFrmComandoBanco> FrmComandoBanco;

} // namespace vantiro::console
