// The "Consultrar Entregas" tab of the main window: lists deliveries by label, by date range and
// customer, or only those still to be collected on the route; shows the packages of the delivery
// picked in the list; records the payment of a route delivery; asks for a delivery to be opened in
// the delivery entry window.
//
// While the receive panel is open the list stays fixed: the listing image and the Enter keys in the
// search edits do nothing until Confirmar or Cancelar closes the panel, so the payment is always
// recorded for the delivery that was current when "Receber" was pressed. The filters themselves can
// still be changed; Confirmar lists again with them as they then stand.
#pragma once

#include <QDate>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QSplitter;
class QTableView;

namespace vantiro::data {
class Connection;
class Query;
class ResultModel;
class TGerais;
} // namespace vantiro::data

namespace vantiro::ui {
class PanelButton;
}

namespace vantiro::deliveries {

// The filters of the tab as the user left them.
struct FiltrosConsulta {
    QString etiqueta;        // EdtPesqEtiqueta, as typed
    QDate inicio;            // Dt1
    QDate fim;               // Dt2
    QString cliente;         // EdtPesqCliente, as typed
    bool somenteReceber = false; // CkBoxReceberNaEntrega
};

// The list statement for `filtros`. When the customer condition is part of it, the typed text is
// bound as @Cliente (usaCliente true); it never appears in the text.
struct SqlConsulta {
    QString sql;
    bool usaCliente = false;
};
SqlConsulta sqlListagem(const FiltrosConsulta &filtros);

// The number of rows the list statement for `filtros` gives, counted by the server
// (" Select Count(*) Total ..." with the same joins, conditions and binding, without the order).
SqlConsulta sqlContagem(const FiltrosConsulta &filtros);

// A date as the list statement writes it: 'dd/MM/yyyy' in quotes.
QString literalData(const QDate &date);

// The package statement for the delivery `ordem`.
QString sqlEtiquetas(qlonglong ordem);

// The payment statement: method `forma` and the server's time for the delivery `ordem`.
QString sqlReceber(int forma, qlonglong ordem);

// The payment methods offered in the receive panel.
extern const QString kSqlFormasRecebimento;

class TConsultaEntregas : public QWidget {
    Q_OBJECT
public:
    // `gerais` gives the main window's current TGerais (null while there is none; a TGerais on
    // the shared connection then stands in).
    explicit TConsultaEntregas(std::function<data::TGerais *()> gerais, QWidget *parent = nullptr);
    ~TConsultaEntregas() override;

    // The key of the current row of the list, or -1 when the list has no row.
    qlonglong ordemAtual() const;
    // Rows in the list, as counted by the server when it was listed; the grid reads them from the
    // server as it scrolls.
    qlonglong totalRegistros() const { return total_; }
    data::ResultModel *entregas() const { return modelEntregas_; }
    data::ResultModel *etiquetas() const { return modelEtiquetas_; }

public slots:
    void ImgListarEntregasClick();
    void Carregar_Etiquetas();
    void DBGrid1CellClick();
    void DBGrid1KeyUp();
    void DBGrid1DblClick();
    void PnlAbrirEntregaClick();
    void PnlReceberClick();
    void LBoxFormaRecebimentoClick();
    void Panel7Click();
    void Panel8Click();
    void Label9Click();
    void FiltroAlterado(); // a change of Dt1, Dt2, EdtPesqCliente or a click on the route box
    void EdtPesqEtiquetaKeyDown(int key);
    void EdtPesqClienteKeyDown(int key);

signals:
    // The delivery entry window should show the delivery `ordem`.
    void abrirEntrega(int ordem);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void montar();
    void Listar();
    void PegarLinha(); // hides or shows "Receber" for the current row and loads its packages
    void fecharEntregas();
    void fecharEtiquetas();
    FiltrosConsulta filtros() const;
    data::TGerais &gerais();
    // The list's own session on the server Conexao is connected to: its cursor stays open while
    // the packages are read and payments recorded on Conexao, so the list is never read whole.
    data::Connection *conexaoLista();

    std::function<data::TGerais *()> gerais_;
    std::unique_ptr<data::TGerais> geraisReserva_;
    std::unique_ptr<data::Connection> conexaoLista_;
    QString conexaoListaDe_; // connection string of Conexao when conexaoLista_ was opened
    qlonglong total_ = 0;
    std::unique_ptr<data::Query> UniQuery1;
    std::unique_ptr<data::Query> UniQryEtiquetas;
    data::ResultModel *modelEntregas_ = nullptr;
    data::ResultModel *modelEtiquetas_ = nullptr;
    bool preenchendoFormas_ = false;

public:
    // Controls under their names (also their objectName).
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
};

} // namespace vantiro::deliveries
