// The delivery entry window "Realizar Entrega": the clerk records one dispatch (customer, packages
// with their labels and types, how it is paid) or looks at a stored one, read-only, and prints its
// receipt. One window per process, opened through abrir().
#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;

namespace vantiro::ui {
class PanelButton;
}

namespace vantiro::deliveries {

class TTbEtiquetas;

class TFrmRealizarEntrega : public QWidget {
    Q_OBJECT
public:
    // The one delivery window: created on the first request, owned by `owner`, kept (hidden)
    // when closed. `tag` is 0 for a new delivery or the number of a stored delivery to show.
    static TFrmRealizarEntrega *abrir(QWidget *owner, int tag);
    // The window made by abrir(), or null before the first request.
    static TFrmRealizarEntrega *instancia();

    // What prints a receipt once its layout was found: layout id, delivery number, stored layout.
    using ReceiptPrinter = std::function<void(QString ordemTicket, QString ordemRegistro, QByteArray layout)>;
    static void setReceiptPrinter(ReceiptPrinter printer);

    explicit TFrmRealizarEntrega(QWidget *owner);
    ~TFrmRealizarEntrega() override;

    int Tag() const;
    void setTag(int tag);

    // Handlers, under the names of their controls and events.
    void FormCreate();
    // The receipt layout chosen in the parameter row (item_id as text, empty when NULL).
    QString lerTicketComprovante();
    void FormShow();
    void LBoxTipoClick();
    void LBoxFormaRecebimentoClick();
    void CkBoxReceberNaEntregaClick();
    void Label9Click();
    void ImgAdicionarClick();
    void imgExcluirClick();
    void BtnConfirmarClick();
    void BtnNovoClick();
    void BtnImpressaoClick();
    void EdtClienteNomeKeyDown(int key);
    void EdtClienteFoneKeyDown(int key);
    void LBoxTipoKeyDown(int key);
    void EdtEtiquetaKeyDown(int key);
    void FormKeyDown(int key);

    void Gravar_Saida(TTbEtiquetas &Tb, const QString &Cliente, const QString &Fone, const QString &Ordem_Rec);
    void Inserir_Etiqueta(TTbEtiquetas &Tb, const QString &Ordem_Tipo, const QString &Nome_Tipo, const QString &Valor,
                          const QString &Etiqueta);
    void Impressao(const QString &Ordem_Ticket, const QString &Ordem_Registro);

    double V_Total = 0;
    QString Ordem_Ticket_Comprovante;

    // Controls (objectName = the name).
    QFrame *PnlFundo = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label8 = nullptr;
    QLineEdit *EdtClienteNome = nullptr;
    QLineEdit *EdtClienteFone = nullptr;
    QListWidget *LBoxTipo = nullptr;
    QLineEdit *EdtEtiqueta = nullptr;
    ui::PanelButton *ImgAdicionar = nullptr;
    QTableView *DBGridEtiquetas = nullptr;
    QWidget *DBNavigator1 = nullptr;
    ui::PanelButton *imgExcluir = nullptr;
    QLabel *LblTotalEtiquetas = nullptr;
    QLabel *LblValorTotal = nullptr;
    QListWidget *LBoxFormaRecebimento = nullptr;
    QCheckBox *CkBoxReceberNaEntrega = nullptr;
    ui::PanelButton *Label9 = nullptr;
    QPushButton *BtnConfirmar = nullptr;
    QLabel *LblNumeroRegistro = nullptr;
    QPushButton *BtnNovo = nullptr;
    QPushButton *BtnImpressao = nullptr;
    TTbEtiquetas *TbEtiquetas = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void montarJanela();
    void centralizar();
    int linhaAtual() const;
    void irPara(int linha);
    // Runs a handler as a user action: an error that the handler does not catch ends the action
    // and is shown with the driver's message.
    void acao(const std::function<void()> &handler);

    // Empties the entry as Novo does, without asking.
    void NovaEntrada();

    bool visualizando_ = false; // a stored delivery, opened from the query tab, is on show
    bool ajustando_ = false; // lists and box changed by the window itself, not by the clerk
};

} // namespace vantiro::deliveries
