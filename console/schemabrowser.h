// The table and column browser of the console's left panel (PnlFontededados): the table list with
// its filter, the column list with its filter and the details of one column, the copy menu, the
// column search panel and the SELECT builder. It reads through the console connection and
// changes nothing in the database.
#pragma once

#include "console/consolecontext.h"

#include <QFrame>
#include <QString>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QToolButton;

namespace vantiro::console {

enum class Copia;

class TSchemaBrowser : public QFrame {
    Q_OBJECT
public:
    // `contexto` is the console window; the column search panel floats in its host window.
    explicit TSchemaBrowser(ConsoleContext &contexto, QWidget *parent = nullptr);
    ~TSchemaBrowser() override;

    // ---- state read by the window and by table maintenance ------------------------------------
    QString selectedTable() const;   // selected entry of lbxTables, "" when none
    QString focusedField() const;    // focused entry of lbxFields, "" when none
    ConsoleContext::FieldDetails fieldDetails() const;

    // ---- what the database choice does here -------------------------------------------------
    // Empties lbxTables and lbxFields and clears the type, size and null captions.
    void limparParaNovaBase();
    // Shows `tabelas` in lbxTables (no filtering), without a selection.
    void mostrarTabelas(const QStringList &tabelas);
    // After new table lists: the table filter again when its field holds text.
    void reaplicarFiltro();
    // A rule for new heights of the column panel (dragging Splitter1); without one any height goes.
    void setRegraDoSplitter(std::function<bool(int novaAltura)> regra) { regraSplitter_ = std::move(regra); }

    // ---- handlers ---------------------------------------------------------------------------
    void Carregando_Tabelas();
    void Carregando_Campos();
    void CBoxFiltroTabelaChange();
    void EdtFiltraTabelaDblClick();
    void SpeedButton1Click();
    void lbxTablesClick();
    void SBtnLimpaCamposClick();
    void lbxFieldsClick();
    void lbxFieldsDblClick();
    void BtnAddComandoClick();
    void copiar(Copia item); // Copiar1Click ... CopiarTipo1Click
    void Buscartabelasquecontmdeterminadocampo1Click();
    void BtnBuscarCampoClick();
    void LBoxBuscaTabelaDblClick();
    void Image2Click();
    void Button3Click();

    // ---- controls (objectName = the name given) ----------------------------------------------
    QLabel *Label3 = nullptr;
    QComboBox *CBoxFiltroTabela = nullptr;
    QLineEdit *EdtFiltraTabela = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QListWidget *lbxTables = nullptr;
    QLabel *Label15 = nullptr;
    QLabel *LblTotalRegistros = nullptr;
    QCheckBox *CBoxApenasNomeTabela = nullptr;
    QSplitter *Splitter1 = nullptr;
    QFrame *PnlTabelas = nullptr;
    QFrame *PnlCampos = nullptr;
    QLabel *LblTituloCampo = nullptr;
    QLineEdit *EdtFiltraCampos = nullptr;
    QToolButton *SBtnLimpaCampos = nullptr;
    QListWidget *lbxFields = nullptr;
    QFrame *Panel3 = nullptr;
    QLabel *LblCampoTipo = nullptr;
    QLabel *LblCampoTam = nullptr;
    QLabel *LblCampoNull = nullptr;
    QLabel *LblNomeConstraintDefaut = nullptr;
    QLabel *LblNomeChavePrimaria = nullptr;
    QLabel *LblNomeChaveEstrageira = nullptr;
    QPushButton *BtnAddComando = nullptr;
    QMenu *PopupMenuAcaoTabelas = nullptr;
    QMenu *PopupCopiaCampo = nullptr;

    // Column search panel, floating in the window.
    QFrame *PnlBuscarCampo = nullptr;
    QLabel *Label31 = nullptr;
    QComboBox *CBoxTipoCampo = nullptr;
    QLineEdit *EdtBuscaCampo = nullptr;
    QPushButton *BtnBuscarCampo = nullptr;
    QToolButton *Image2 = nullptr;
    QLineEdit *EdtCampoContendo = nullptr;
    QListWidget *LBoxBuscaTabela = nullptr;
    QPushButton *Button3 = nullptr;

signals:
    // A SELECT (or the table name) was written into `editor`: the window shows its tab.
    void comandoEscrito(QPlainTextEdit *editor);
    // CBoxApenasNomeTabela was clicked: the window focuses the editor of tab 1 or 2 when active.
    void apenasNomeClicado();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void montar();
    void montarTabelas();
    void montarCampos();
    void montarMenus();
    void montarBuscaCampo();
    void limparDetalhes();
    void preencherCamposDaTabela(); // lbxFields from the connection's column listing
    QString primeiroValor(const QString &sql, const QString &campo); // "" when no row

    ConsoleContext &contexto_;
    std::function<bool(int)> regraSplitter_;
    bool soltarDuploClique_ = false; // swallow the release that follows a double click
};

} // namespace vantiro::console
