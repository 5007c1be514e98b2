// The two small registers behind the choice lists: package types with their prices
// (TFrmCadastrarValoresEntregas) and payment methods (TFrmCadastrarFormasRecebimento).
//
// They are twins: one window class, TFrmCadastro, does the work for both, driven by a
// TDescricaoCadastro that holds everything in which they differ (caption, table, statements,
// columns, whether there is a value edit...). The two register classes only choose their description
// and keep the single instance that the main window shows.
#pragma once

#include "data/query.h"

#include <QDialog>
#include <QIdentityProxyModel>
#include <QPointer>
#include <QString>
#include <QValidator>
#include <QVector>

class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;

namespace vantiro::data {
class ResultModel;
class TGerais;
}
namespace vantiro::ui {
class PanelButton;
}

namespace vantiro::deliveries {

// What distinguishes one register from the other.
struct TDescricaoCadastro {
    struct Coluna {
        QString campo;  // field of the list statement
        QString titulo; // grid title
        int largura;    // width in pixels
    };

    QString caption;
    QString objectName;              // the form's name
    Qt::WindowFlags botoesTitulo;    // title-bar buttons besides close
    QString tabela;                  // the register's table, for the deletion
    QString sqlLista;                // list statement
    QVector<Coluna> colunas;         // visible grid columns, in order
    bool temValor = false;           // EdtValor and the Valor column exist
    int larguraJanela = 0;

    // Duplicate test: Retorna_O_C_N(tabelaDuplicado, condition, campoDuplicado).
    QString tabelaDuplicado;
    QString campoDuplicado;

    // Change statements; each one is completed by the quoted description, the quoted value text
    // (registers with a value only) and the key as below.
    QString sqlAlterar; // + desc [+ "," + " Valor = " + valor] + " where Ordem = " + key
    QString sqlIncluir; // + desc [+ "," + valor] + ")"

    // Usage test: Retorna_O_C_N(tabelaUso, condicaoUso + key, campoUso) != "-1" means in use.
    QString tabelaUso;
    QString campoUso;
    QString condicaoUso;

    QString sqlInativar; // + key
    QString sqlAtivar;   // + key

    static const TDescricaoCadastro &valoresEntregas();
    static const TDescricaoCadastro &formasRecebimento();
};

// The statements of a register, as plain functions of its description.
namespace sql_cadastro {
// The condition of the duplicate test: "Descricao =" + quoted description, and while a record is
// being edited (chave != 0), that its Ordem differs from that key.
QString condicaoDuplicado(const QString &descricao, int chave);
QString gravar(const TDescricaoCadastro &d, const QString &descricao, const QString &valor, int chave);
QString condicaoUso(const TDescricaoCadastro &d, int chave);
QString excluir(const TDescricaoCadastro &d, int chave);
QString inativar(const TDescricaoCadastro &d, int chave);
QString ativar(const TDescricaoCadastro &d, int chave);
// The characters the value edit takes: the digits 0 to 9 and the comma.
bool caractereDeValor(QChar c);
} // namespace sql_cadastro

// The grid's view of the register: titles, Ordem and Inativo kept for the window but hidden by the
// grid, and each row's text red when the record is deactivated, green otherwise.
class TModeloRegistros : public QIdentityProxyModel {
    Q_OBJECT
public:
    static inline const QColor CorInativo{Qt::red};
    static inline const QColor CorAtivo{0, 128, 0}; // clGreen

    TModeloRegistros(const TDescricaoCadastro &descricao, QObject *parent = nullptr);
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Whether the row's record is deactivated (its Inativo reads as true).
    bool inativo(int row) const;
    int coluna(const QString &campo) const; // -1 when the list has no such field

private:
    const TDescricaoCadastro &descricao_;
};

// Upper case always; with `soValor`, every character but the digits and the comma is dropped (so a
// pasted or dropped text is filtered as typed text is).
class TValidadorCadastro : public QValidator {
    Q_OBJECT
public:
    explicit TValidadorCadastro(bool soValor, QObject *parent = nullptr) : QValidator(parent), soValor_(soValor) {}
    State validate(QString &input, int &pos) const override;

private:
    bool soValor_;
};

class TFrmCadastro : public QDialog {
    Q_OBJECT
public:
    TFrmCadastro(const TDescricaoCadastro &descricao, QWidget *owner);
    ~TFrmCadastro() override;

    const TDescricaoCadastro &descricao() const { return D; }

    // Shows the window modeless, centred on its owner the first time, and brings it to the front.
    void mostrar();

    // The key of the current record; 0 when the register is empty.
    int chaveAtual() const;
    bool vazio() const;
    // The edit state: the key of the record being edited, 0 for a new one.
    int tagDescricao() const;

    // Controls (objectName = the name).
    QLineEdit *EdtDescricao = nullptr;
    QLineEdit *EdtValor = nullptr; // registers with a value only
    QWidget *PnlLimpar = nullptr;
    ui::PanelButton *ImgLimpar = nullptr;
    QTableView *DBGridRegistros = nullptr;
    QWidget *DBNavDespesa = nullptr;
    QToolButton *NavPrimeiro = nullptr;
    QToolButton *NavAnterior = nullptr;
    QToolButton *NavProximo = nullptr;
    QToolButton *NavUltimo = nullptr;
    QToolButton *NavAtualizar = nullptr;
    ui::PanelButton *imgGravar = nullptr;
    ui::PanelButton *ImgEditar = nullptr;
    ui::PanelButton *ImgDesabilitar = nullptr;
    ui::PanelButton *ImgHabilitar = nullptr;
    ui::PanelButton *imgExcluir = nullptr;

    data::Query UniQryRegistros;
    data::ResultModel *Registros = nullptr;
    TModeloRegistros *ModeloGrade = nullptr;

public slots:
    void DBGridRegistrosCellClick();
    void ImgEditarClick();
    void imgGravarClick();
    void imgExcluirClick();
    void ImgDesabilitarClick();
    void ImgHabilitarClick();
    void ImgLimparClick();
    void Reler(); // re-reads the register (navigator's refresh and after every change)

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void montarJanela();
    // Key handlers; true when the key was consumed.
    bool EdtDescricaoKeyDown(int key);
    bool EdtValorKeyDown(int key);
    // The value edit's key filter: false when the typed character is discarded.
    bool EdtValorKeyPress(QChar key);

    void Gravar();
    void Ativacao(bool ativar);
    void mostrarAtivacao(bool registroInativo); // which of Inativar/Ativar is offered
    void irPara(int row);
    QVariant valorAtual(const QString &campo) const;
    data::TGerais gerais() const;

    const TDescricaoCadastro &D;
    bool centrada_ = false;
};

class TFrmCadastrarValoresEntregas : public TFrmCadastro {
    Q_OBJECT
public:
    explicit TFrmCadastrarValoresEntregas(QWidget *owner);
    // Created once on the first request, owned by `owner`, shown modeless; closing only hides it.
    static TFrmCadastrarValoresEntregas *abrir(QWidget *owner);
};

class TFrmCadastrarFormasRecebimento : public TFrmCadastro {
    Q_OBJECT
public:
    explicit TFrmCadastrarFormasRecebimento(QWidget *owner);
    static TFrmCadastrarFormasRecebimento *abrir(QWidget *owner);
};

// The single instance of each register (empty until first requested, and again once its owner is gone).
extern QPointer<TFrmCadastrarValoresEntregas> FrmCadastrarValoresEntregas;
extern QPointer<TFrmCadastrarFormasRecebimento> FrmCadastrarFormasRecebimento;

} // namespace vantiro::deliveries
