#include "console/tablemaintenance.h"

#include "console/consolecatalog.h"
#include "console/consolecontext.h"
#include "console/pnlcopiandoregistros.h"
#include "console/pnlnovacoluna.h"
#include "console/pnlrenomeartabela.h"
#include "console/tablemaintenancesql.h"
#include "data/dberror.h"
#include "data/gerais.h"
#include "data/query.h"
#include "data/tableroutines.h"
#include "ui/dialogservice.h"
#include "ui/forms.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

namespace vantiro::console {

using ui::DialogService;

namespace {

const QString kConfirmar = QStringLiteral("Confirmar o ação?");

} // namespace

TTableMaintenance::TTableMaintenance(ConsoleContext &context, QObject *parent)
    : QObject(parent)
    , ctx_(context)
    , pnlRenomear_(new TPnlRenomearTabela(context.tablesListWidget()))
    , pnlCopia_(new TPnlCopiandoRegistros(context.hostWindow()))
    , pnlColuna_(new TPnlNovaColuna(context.hostWindow()))
{
    connectAction(ctx_.tablesMenu(), "Renomear1", &TTableMaintenance::Renomear1Click);
    connectAction(ctx_.tablesMenu(), "CriarTabela1", &TTableMaintenance::CriarTabela1Click);
    connectAction(ctx_.tablesMenu(), "CopiarRegistros1", &TTableMaintenance::CopiarRegistros1Click);
    connectAction(ctx_.tablesMenu(), "ComandoDelete1", &TTableMaintenance::ComandoDelete1Click);
    connectAction(ctx_.tablesMenu(), "ApagarTabela1", &TTableMaintenance::ApagarTabela1Click);
    connectAction(ctx_.fieldsMenu(), "NovaColuna1", &TTableMaintenance::NovaColuna1Click);
    connectAction(ctx_.fieldsMenu(), "ApagarColuna1", &TTableMaintenance::ApagarColuna1Click);

    connect(pnlRenomear_, &TPnlRenomearTabela::confirmar, this, [this] { acao([this] { BtnConfirmarTabelaClick(); }); });
    connect(pnlRenomear_, &TPnlRenomearTabela::fechar, this, &TTableMaintenance::BtnFecharTabelaClick);
    connect(pnlCopia_->Button6, &QPushButton::clicked, this, [this] { acao([this] { Button6Click(); }); });
    connect(pnlCopia_->Panel31, &QPushButton::clicked, this, &TTableMaintenance::Panel31Click);
    connect(pnlColuna_->Button1, &QPushButton::clicked, this, [this] { acao([this] { Button1Click(); }); });
    connect(pnlColuna_->Button2, &QPushButton::clicked, this, &TTableMaintenance::Button2Click);
    connect(pnlColuna_, &TPnlNovaColuna::Label38Click, this, &TTableMaintenance::Label38Click);
}

void TTableMaintenance::connectAction(QMenu *menu, const char *name, void (TTableMaintenance::*handler)())
{
    if (!menu)
        return;
    for (QAction *a : menu->actions()) {
        if (a->objectName() == QLatin1String(name)) {
            connect(a, &QAction::triggered, this, [this, handler] { acao([this, handler] { (this->*handler)(); }); });
            return;
        }
    }
}

void TTableMaintenance::acao(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const data::OperationAborted &) {
        // already reported by the statement routine
    } catch (const data::DbError &e) {
        DialogService::instance().error(e.message());
    } catch (const std::exception &e) {
        DialogService::instance().error(ui::mensagemDe(e));
    }
}

void TTableMaintenance::executar(const QString &sql)
{
    data::Connection &con = ctx_.consoleConnection();
    try {
        data::TGerais(con).ExecuteQry(con, sql);
    } catch (const data::DbError &) {
        throw data::OperationAborted(); // ExecuteQry has shown "Erro: " and the message
    }
}

// ---- rename and create ------------------------------------------------------------------------

void TTableMaintenance::Renomear1Click()
{
    const QString tabela = ctx_.selectedTable();
    if (tabela.isEmpty())
        return;
    pnlRenomear_->abrir(TPnlRenomearTabela::Renomear, tabela, tabela);
}

void TTableMaintenance::CriarTabela1Click()
{
    pnlRenomear_->abrir(TPnlRenomearTabela::Criar, QStringLiteral("Nova Tabela"), QString());
}

void TTableMaintenance::BtnConfirmarTabelaClick()
{
    const QString nome = pnlRenomear_->EdtNovoNomeTabela->text();
    if (nome.isEmpty())
        return;
    if (pnlRenomear_->tag() == TPnlRenomearTabela::Renomear) {
        executar(renomearTabelaSql(pnlRenomear_->LblNomeTabelaAtual->text(), nome));
    } else if (pnlRenomear_->tag() == TPnlRenomearTabela::Criar) {
        data::Cria_Tabela(ctx_.consoleConnection(), referenciaTabela(ctx_.selectedDatabase(), nome));
    } else {
        return;
    }
    pnlRenomear_->hide();
    ctx_.chooseHighlightedDatabase();
}

void TTableMaintenance::BtnFecharTabelaClick()
{
    pnlRenomear_->hide();
}

// ---- copy records -----------------------------------------------------------------------------

void TTableMaintenance::CopiarRegistros1Click()
{
    const QString tabela = ctx_.selectedTable();
    if (tabela.isEmpty())
        return;
    pnlCopia_->EdtBancoOrigem->setText(ctx_.selectedDatabase());
    pnlCopia_->EdtTabelaOrigem->setText(tabela);
    pnlCopia_->EdtTabelaDestino->setText(tabela);
    pnlCopia_->move(50, pnlCopia_->y());
    pnlCopia_->show();
    pnlCopia_->raise();
}

void TTableMaintenance::Button6Click()
{
    const QString bancoOrigem = pnlCopia_->EdtBancoOrigem->text();
    const QString tabelaOrigem = pnlCopia_->EdtTabelaOrigem->text();
    const QString bancoDestino = pnlCopia_->EdtBancoDestino->text();
    const QString tabelaDestino = pnlCopia_->EdtTabelaDestino->text();
    if (bancoOrigem.isEmpty() || tabelaOrigem.isEmpty() || bancoDestino.isEmpty() || tabelaDestino.isEmpty())
        return;
    data::Query q(&ctx_.consoleConnection());
    q.setSql(copiarRegistrosSql(bancoOrigem, tabelaOrigem, bancoDestino, tabelaDestino));
    try {
        q.execSql();
    } catch (const data::DbError &e) {
        pnlCopia_->hide();
        DialogService::instance().plain(QStringLiteral("Erro ") + e.message());
        return;
    }
    pnlCopia_->hide();
    DialogService::instance().plain(QStringLiteral("Dados copiados com existo!"));
}

void TTableMaintenance::Panel31Click()
{
    pnlCopia_->hide();
}

// ---- delete command and drop table ------------------------------------------------------------

void TTableMaintenance::ComandoDelete1Click()
{
    const QString tabela = ctx_.selectedTable();
    QPlainTextEdit *editor = ctx_.activeCommandEditor();
    if (tabela.isEmpty() || !editor)
        return;
    editor->setPlainText(comandoDeleteTexto(ctx_.selectedDatabase(), tabela));
}

void TTableMaintenance::ApagarTabela1Click()
{
    const QString tabela = ctx_.selectedTable();
    if (tabela.isEmpty())
        return;
    const QString base = ctx_.selectedDatabase();
    const qint64 total = data::Total_Registros(referenciaTabela(base, tabela));
    if (total > 0) {
        DialogService::instance().plain(registrosExistentesMensagem(total));
        return;
    }
    if (!DialogService::instance().question(kConfirmar, QStringLiteral("Apagando a tabela: ") + tabela +
                                                            QLatin1Char('!')))
        return;
    executar(apagarTabelaSql(base, tabela));
    recarregarTabelasAposApagar();
}

void TTableMaintenance::recarregarTabelasAposApagar()
{
    const QString destacada = ctx_.highlightedDatabase();
    ctx_.setSelectedDatabase(destacada.isEmpty() ? ctx_.selectedDatabase() : destacada);
    auto listar = [this](const QString &sql) {
        QStringList nomes;
        data::Query q(&ctx_.consoleConnection());
        q.setSql(sql);
        for (q.open(); !q.isEof(); q.next())
            nomes << nomeListado(q.value(0).toString(), q.value(1).toString());
        return nomes;
    };
    const QStringList tabelas = listar(tabelasBaseSql());
    const QStringList destinos = listar(tabelasEViewsSql());
    ctx_.replaceTableLists(tabelas, destinos);
}

// ---- columns ----------------------------------------------------------------------------------

void TTableMaintenance::NovaColuna1Click()
{
    const QString tabela = ctx_.selectedTable();
    if (tabela.isEmpty())
        return;
    pnlColuna_->LblNovaColunaTabela->setText(tabela);
    pnlColuna_->move(50, 80);
    pnlColuna_->show();
    pnlColuna_->raise();
    pnlColuna_->EdtNomeColuna->setFocus();
}

void TTableMaintenance::Button1Click()
{
    const QString coluna = pnlColuna_->EdtNomeColuna->text();
    const QString tipo = pnlColuna_->CBoxTipoDados->currentText();
    if (coluna.isEmpty() || tipo.isEmpty())
        return;
    executar(novaColunaSql(pnlColuna_->LblNovaColunaTabela->text(), coluna, tipo,
                           pnlColuna_->CkBoxPermitirNulos->isChecked(), pnlColuna_->CBoxValorPadrao->currentText()));
    pnlColuna_->hide();
    DialogService::instance().plain(QStringLiteral("Coluna criada com sucesso!"));
    ctx_.chooseSelectedTableAgain();
    pnlColuna_->limpar();
}

void TTableMaintenance::Button2Click()
{
    pnlColuna_->hide();
}

void TTableMaintenance::Label38Click()
{
    pnlColuna_->CkBoxPermitirNulos->toggle();
}

void TTableMaintenance::ApagarColuna1Click()
{
    const ConsoleContext::FieldDetails detalhes = ctx_.focusedFieldDetails();
    if (detalhes.type.isEmpty())
        return;
    const QString tabela = ctx_.selectedTable();
    const QString coluna = ctx_.focusedField();
    if (tabela.isEmpty() || coluna.isEmpty())
        return;
    if (!DialogService::instance().question(kConfirmar, QStringLiteral("Apagando a coluna: ") + coluna +
                                                            QLatin1Char('!')))
        return;
    for (const QString &constraint : {detalhes.defaultConstraint, detalhes.foreignKey, detalhes.primaryKey})
        if (!constraint.isEmpty())
            executar(apagarConstraintSql(tabela, constraint));
    executar(apagarColunaSql(tabela, coluna));
    ctx_.chooseSelectedTableAgain();
}

} // namespace vantiro::console
