// Table maintenance of the console: rename, create, copy rows, prepare a DELETE, drop a table,
// add a column and drop a column with the constraints that hang on it. Reached from the
// right-button menus of the table and column lists; works on the console connection.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QMenu;

namespace vantiro::console {

class ConsoleContext;
class TPnlCopiandoRegistros;
class TPnlNovaColuna;
class TPnlRenomearTabela;

class TTableMaintenance : public QObject {
    Q_OBJECT
public:
    // Creates the floating panels on the context's window and connects the maintenance actions
    // of its two menus (found by object name).
    explicit TTableMaintenance(ConsoleContext &context, QObject *parent = nullptr);

    TPnlRenomearTabela *PnlRenomearTabela() const { return pnlRenomear_; }
    TPnlCopiandoRegistros *PnlCopiandoRegistros() const { return pnlCopia_; }
    TPnlNovaColuna *PnlNovaColuna() const { return pnlColuna_; }

    // ---- event handlers ----
    void Renomear1Click();
    void CriarTabela1Click();
    void BtnConfirmarTabelaClick();
    void BtnFecharTabelaClick();
    void CopiarRegistros1Click();
    void Button6Click();
    void Panel31Click();
    void ComandoDelete1Click();
    void ApagarTabela1Click();
    void NovaColuna1Click();
    void Button1Click();
    void Button2Click();
    void Label38Click();
    void ApagarColuna1Click();

private:
    void connectAction(QMenu *menu, const char *name, void (TTableMaintenance::*handler)());
    // Runs a handler; a database error that no statement reported itself goes to an error box.
    void acao(const std::function<void()> &handler);
    // Runs one statement through TGerais::ExecuteQry on the console connection (it reports its
    // own failure and throws).
    void executar(const QString &sql);
    // Lists again after a drop: base tables for the list, tables and views for the INSERT target.
    void recarregarTabelasAposApagar();

    ConsoleContext &ctx_;
    TPnlRenomearTabela *pnlRenomear_;
    TPnlCopiandoRegistros *pnlCopia_;
    TPnlNovaColuna *pnlColuna_;
};

} // namespace vantiro::console
