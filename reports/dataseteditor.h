// The designer's data-set editor: the layout's data sets in a list and, for the chosen one, its
// name and either its T-SQL query (with the named report connection it runs on) or the number
// sequence of a label sheet (field, first number, count). "Executar" runs the query as typed on
// the connection the report would use for it (the named one, else the default), with the declared
// parameters' test values bound, and lists the columns it returns; those become the fields the
// property panel offers. Changes reach the layout with "Aplicar".
#pragma once

#include <QMap>
#include <QStringList>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace vantiro::data {
class Connection;
}

namespace vantiro::reports {

class LayoutEditor;

class TDataSetEditor : public QWidget {
public:
    using Conexao = std::function<data::Connection &()>;
    using ValoresDeTeste = std::function<QMap<QString, QString>()>;

    TDataSetEditor(LayoutEditor &editor, Conexao conexao, ValoresDeTeste valores, QWidget *parent = nullptr);

    // Re-reads the list from the layout (after a load or an import), keeping the chosen data set.
    void atualizar();
    // The columns each data set's query returned when it was last run (name -> fields).
    const QMap<QString, QStringList> &campos() const { return campos_; }
    int conjuntoSelecionado() const; // -1 when none

    std::function<void()> aoAlterar;              // the layout changed
    std::function<void()> aoCampos;               // campos() changed
    std::function<void(const QString &)> aoErro;  // a refused change or a failed query

    QListWidget *LBoxConjuntos = nullptr;
    QPushButton *BtnNovo = nullptr;
    QPushButton *BtnExcluir = nullptr;
    QLineEdit *EdtNome = nullptr;
    QComboBox *CBoxTipo = nullptr; // "Consulta SQL" / "Sequência numérica"
    QStackedWidget *PaginasTipo = nullptr;
    QLineEdit *EdtConexao = nullptr; // the named report connection; empty: the default one
    QPlainTextEdit *MmSql = nullptr;
    QPushButton *BtnExecutar = nullptr;
    QListWidget *LBoxCampos = nullptr;
    QLabel *LblResultado = nullptr;
    QLineEdit *EdtCampoSequencia = nullptr;
    QLineEdit *EdtDe = nullptr;
    QLineEdit *EdtQuantidade = nullptr;
    QPushButton *BtnAplicar = nullptr;

    void BtnNovoClick();
    void BtnExcluirClick();
    void BtnAplicarClick();
    void BtnExecutarClick();

private:
    // Runs one change of the data sets; then refreshes the list and tells the designer that the
    // layout and the fields offered changed. A refused change goes to aoErro.
    void aplicarMudanca(const std::function<void()> &mudanca);
    void mostrarConjunto();
    void registrarCampos(const QString &conjunto, const QStringList &campos);

    LayoutEditor &editor_;
    Conexao conexao_;
    ValoresDeTeste valores_;
    QMap<QString, QStringList> campos_;
};

} // namespace vantiro::reports
