// The main window: five tabs, the connection indicator and the connect sequence that runs when the
// window is created and again on every click on "Conectar".
#pragma once

#include "data/gerais.h"

#include <QColor>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableView;

namespace vantiro::ui {
class PanelButton;
}

namespace vantiro::data {
class DailyBackup;
}

namespace vantiro::deliveries {
class TConsultaEntregas;
}

namespace vantiro::app {

class TDMRBuilder;

class TFrmPrincipal : public QWidget {
    Q_OBJECT
public:
    // Colours of PnlConectarBase: orange while not connected, green once connected.
    static inline const QColor CorDesconectado{255, 176, 98};
    static inline const QColor CorConectado{17, 174, 0};

    // Builds the window and runs FormCreate, so the first connect sequence has run on return.
    explicit TFrmPrincipal(TDMRBuilder &dmRBuilder, QWidget *parent = nullptr);
    ~TFrmPrincipal() override;

    // This computer's network name, compared by Cria_Banco with the database server's name.
    QString Micro;
    // Made anew at every successful connection; the other windows run their statements through it.
    std::unique_ptr<data::TGerais> Gerais;

    void ConectarBanco();
    void PosConexao();

    // F3 on the first tab opens a new delivery; Ctrl+R (with any other modifiers) on any tab opens
    // the report templates. True when the key was one of them.
    bool FormKeyDown(int key, Qt::KeyboardModifiers shift);

    bool conectado() const; // PnlConectarBase shows green

public slots:
    void PnlConectarBaseClick();
    void PnlRealizarEntregaClick();
    void Panel3Click();
    void Panel2Click();
    void Button1Click();

    // The report list ("Relatórios") and the receipt layout choice.
    void Image5Click();
    void LBoxListaRelatoriosClick();
    void Panel4Click();
    void CBoxTicketComprovanteEntregaChange();
    // The label tab: print and advance the counter, store the counter as typed.
    void PnlImpressaoEtiquetaClick();
    void Image2Click();

public:
    // Prints the stored layout whose item_id is the text Ordem_Ticket, with no parameters.
    void Impressao(const QString &Ordem_Ticket);
    // The label sheet with the counter and the quantity of the two edits.
    void Imprimir_Etiqueta();

signals:
    // The windows these requests open are wired in by their own modules.
    void deliveryWindowRequested(int tag);  // the delivery entry window, with its tag
    void packageValuesRequested();          // "Valores das Encomendas"
    void paymentMethodsRequested();         // "Formas de Recebimento"
    void consoleRequested();                // "Comandos no Banco"
    void reportExplorerRequested();         // Ctrl+R, once the report tables are in place

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void AbrirGerenciadorRelatorios();
    void PreencherTicketComprovante(); // receipt layouts and the parameter row
    void setIndicador(const QColor &color);
    data::TGerais &gerais(); // Gerais, or a database error before the first connection
    data::DailyBackup &copiaDiaria(); // the day's copy, made at the first connect of the day
    void ligarImpressao();                       // the handlers of the report list and the label tab
    QString nomeDoLayout(const QString &itemId) const; // for messages about a layout
    // Shows the label counter as stored; a different text in the field is one the clerk typed.
    void mostrarUltimaEtiqueta(const QString &texto);
    QString etiquetaMostrada_;

    void montarJanela();
    void montarMovimentacao();
    void montarConsulta();
    void montarImpressao();
    void montarCadastros();
    void montarParametros();

    TDMRBuilder &DMRBuilder_;

public:
    // Controls, named as the window's layout names them (also their objectName).
    QTabWidget *PgCtrlAbas = nullptr;
    QWidget *TabMovimentacao = nullptr;
    QWidget *TabSheet2 = nullptr;
    QWidget *TabImpressao = nullptr; // objectName "TabImpressão"
    QWidget *TabSheet1 = nullptr;
    QWidget *v = nullptr;

    // "Movimentação"
    QFrame *Panel1 = nullptr;
    QLabel *Image3 = nullptr;
    ui::PanelButton *Image5 = nullptr;
    QFrame *PnlImpressao = nullptr;
    QListWidget *LBoxListaRelatorios = nullptr;
    ui::PanelButton *Panel4 = nullptr;
    ui::PanelButton *PnlRealizarEntrega = nullptr;
    ui::PanelButton *PnlConectarBase = nullptr;

    // "Consultrar Entregas": the tab's own class, and its controls
    deliveries::TConsultaEntregas *ConsultaEntregas = nullptr;
    QFrame *Panel14 = nullptr;
    QLabel *Label7 = nullptr;
    QLineEdit *EdtPesqEtiqueta = nullptr;
    QLabel *Label2 = nullptr;
    QDateEdit *Dt1 = nullptr;
    QLabel *Label5 = nullptr;
    QDateEdit *Dt2 = nullptr;
    QLabel *Label8 = nullptr;
    QLineEdit *EdtPesqCliente = nullptr;
    QCheckBox *CkBoxReceberNaEntrega = nullptr;
    ui::PanelButton *Label9 = nullptr;
    ui::PanelButton *ImgListarEntregas = nullptr;
    QSplitter *Splitter1 = nullptr;
    QTableView *DBGrid1 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *LblTotalReg = nullptr;
    ui::PanelButton *PnlReceber = nullptr;
    ui::PanelButton *PnlAbrirEntrega = nullptr;
    QFrame *PnlRecebimento = nullptr;
    QLabel *Label1 = nullptr;
    QListWidget *LBoxFormaRecebimento = nullptr;
    ui::PanelButton *Panel7 = nullptr;
    ui::PanelButton *Panel8 = nullptr;
    QTableView *DBGridEtiquetas = nullptr;

    // "Impressão de Etiquetas"
    QLabel *Image1 = nullptr;
    QFrame *PnlFundoImpressaoEtq = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *EdtUltimaEtiqueta = nullptr;
    ui::PanelButton *Image2 = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *EdtGerar = nullptr;
    ui::PanelButton *PnlImpressaoEtiqueta = nullptr;

    // "Cadastros Básico"
    ui::PanelButton *Panel3 = nullptr;
    ui::PanelButton *Panel2 = nullptr;

    // "Parametros"
    QPushButton *Button1 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QComboBox *CBoxTicketComprovanteEntrega = nullptr;
};

// The main window of the running program; set by main.
extern TFrmPrincipal *FrmPrincipal;

} // namespace vantiro::app
