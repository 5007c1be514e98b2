#include "console/frmcomandobanco.h"

#include "console/adminsql.h"
#include "console/annotationpage.h"
#include "console/commandtab.h"
#include "console/consolecatalog.h"
#include "console/consoleresults.h"
#include "console/editorarquivo.h"
#include "console/editorstore.h"
#include "console/schemabrowser.h"
#include "console/schemasql.h"
#include "console/floatingpanel.h"
#include "console/pnlcopiandoregistros.h"
#include "console/pnlnovacoluna.h"
#include "console/pnlrenomeartabela.h"
#include "console/tablemaintenance.h"
#include "data/connectionsingleton.h"
#include "data/dberror.h"
#include "data/gerais.h"
#include "data/inireader.h"
#include "data/notifier.h"
#include "data/query.h"
#include "ui/dialogservice.h"
#include "ui/forms.h"
#include "ui/panelbutton.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>

#include <exception>

namespace vantiro::console {

QPointer<TFrmComandoBanco> FrmComandoBanco;

namespace {

constexpr int kAlturaItemBase = 29;

using ui::protegido;

} // namespace

TFrmComandoBanco::TFrmComandoBanco(QWidget *owner) : QWidget(owner, Qt::Window)
{
    EncerrarAplicacao = [] { QCoreApplication::quit(); };
    montarJanela();
    ligarEventos();
    // Rename, create, copy, drop and the column operations of the two list menus.
    Manutencao = new TTableMaintenance(*this, this);
    ArrastarPeloFundo::instalar(Manutencao->PnlRenomearTabela());
    ArrastarPeloFundo::instalar(Manutencao->PnlCopiandoRegistros());
    ArrastarPeloFundo::instalar(Manutencao->PnlNovaColuna());
    // Sorting, tab-4 editing, exports and formatting of the tabs' results.
    new TResultadosConsole(*this);
}

TFrmComandoBanco::~TFrmComandoBanco()
{
    // Destroyed without being closed (its owner went first): what was typed is kept all the same.
    if (mostrada_ && !guardado_)
        GuardarEditores();
    // The tabs' results read through the console connection: they go first.
    for (TCommandTab *tab : tabs_)
        tab->fecharConsulta();
    UniConexaoBases.close();
}

TFrmComandoBanco *TFrmComandoBanco::abrir(QWidget *owner)
{
    if (!FrmComandoBanco) {
        FrmComandoBanco = new TFrmComandoBanco(owner);
        FrmComandoBanco->setAttribute(Qt::WA_DeleteOnClose);
        FrmComandoBanco->showMaximized();
    } else {
        FrmComandoBanco->show();
    }
    FrmComandoBanco->raise();
    FrmComandoBanco->activateWindow();
    return FrmComandoBanco;
}

void TFrmComandoBanco::ligarEventos()
{
    connect(PnlBaseSelecionada, &ui::PanelButton::clicked, this, [this] { PnlBaseSelecionadaClick(); });
    connect(PnlBaseSelecionada, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenuAnexar->popup(PnlBaseSelecionada->mapToGlobal(pos)); });
    connect(AnexarBase1, &QAction::triggered, this, [this] { protegido([this] { AnexarBase1Click(); }); });
    connect(ImgAtuBases, &ui::PanelButton::clicked, this, [this] { ImgAtuBasesClick(); });
    connect(Panel24, &ui::PanelButton::clicked, this, [this] { Panel24Click(); });
    connect(LBoxBases, &QListWidget::itemSelectionChanged, this, [this] { LBoxBasesClick(); });
    connect(LBoxBases, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // A click on the entry already highlighted chooses it again.
        if (LBoxBases->row(item) == linhaAntesDoClique_)
            LBoxBasesClick();
    });
    connect(LBoxBases, &QListWidget::itemDoubleClicked, this, [this] { LBoxBasesDblClick(); });
    connect(LBoxBases, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The menu acts on the entry under the mouse, which the right press highlighted.
        if (LBoxBases->itemAt(pos))
            PopupBases->popup(LBoxBases->viewport()->mapToGlobal(pos));
    });
    connect(Desanexar1, &QAction::triggered, this, [this] { protegido([this] { Desanexar1Click(); }); });
    connect(ApagarBase1, &QAction::triggered, this, [this] { protegido([this] { ApagarBase1Click(); }); });
    connect(ColocarOffLine1, &QAction::triggered, this, [this] { ColocarOffLine1Click(); });
    connect(ImgOcultaPnlEsquerdo, &ui::PanelButton::clicked, this, [this] { ImgOcultaPnlEsquerdoClick(); });
    connect(CkAutoExecuta, &QCheckBox::toggled, this, [this] { CkAutoExecutaClick(); });
    connect(TimerAutoExecuta, &QTimer::timeout, this, [this] { TimerAutoExecutaTimer(); });
    connect(PgCtrlComandos->tabBar(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupCriaAnotacao->popup(PgCtrlComandos->tabBar()->mapToGlobal(pos)); });
    connect(MenuItem1, &QAction::triggered, this, [this] { MenuItem1Click(); });
    // Clicking into the editor of tab 1 switches auto-execution off.
    connect(tabs_[0], &TCommandTab::editorClicked, this, [this] { CkAutoExecuta->setChecked(false); });
    for (TCommandTab *tab : tabs_) // a restored database joins the list
        connect(tab, &TCommandTab::basesAlteradas, this, [this] { ImgAtuBasesClick(); });
    connect(PnlFontededados, &TSchemaBrowser::comandoEscrito, this, [this](QPlainTextEdit *editor) {
        PageControl1->setCurrentWidget(TabComandos);
        for (TCommandTab *tab : tabs_)
            if (tab->editor() == editor)
                PgCtrlComandos->setCurrentWidget(tab);
    });
    for (TCommandTab *tab : tabs_) {
        connect(tab, &TCommandTab::runStarted, this, [this] { ocuparConexao(true); });
        connect(tab, &TCommandTab::runEnded, this, [this] {
            ocuparConexao(false);
            if (fecharAposExecucao_) {
                fecharAposExecucao_ = false;
                QTimer::singleShot(0, this, &QWidget::close);
                return;
            }
            protegido([this] { lerBaseAtual(); });
        });
    }
    connect(PnlFontededados, &TSchemaBrowser::apenasNomeClicado, this, [this] {
        TCommandTab *ativa = activeCommandTab();
        if (ativa && ativa->numero() <= 2)
            ativa->editor()->setFocus();
    });
}

// ---- life cycle -------------------------------------------------------------------------------------

void TFrmComandoBanco::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    guardado_ = false;
    if (!mostrada_) {
        mostrada_ = true;
        FormShow();
    }
}

void TFrmComandoBanco::closeEvent(QCloseEvent *event)
{
    // A statement still running is cancelled first; the window closes when it has stopped.
    if (TCommandTab::algumEmExecucao()) {
        for (TCommandTab *tab : tabs_)
            tab->cancelar();
        fecharAposExecucao_ = true;
        event->ignore();
        return;
    }
    FormClose();
    QWidget::closeEvent(event);
}

void TFrmComandoBanco::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ajustarPainelBases();
}

void TFrmComandoBanco::ajustarPainelBases()
{
    // The database panel follows the window's height.
    PnlBases->resize(PnlBases->width(), std::max(120, height() - PnlBases->y() - 10));
}

void TFrmComandoBanco::FormShow()
{
    if (data::Conexao)
        UniConexaoBases.copySettingsFrom(*data::Conexao);
    Caminho = data::TIniReaderSingleton::GetInstance().baseFolder();
    RestaurarEditores();
    PnlBaseSelecionadaClick();
}

void TFrmComandoBanco::RestaurarEditores()
{
    for (TCommandTab *tab : tabs_)
        if (tab->editor()->document()->isEmpty()) {
            tab->editor()->setPlainText(TEditorStore::textoDoComando(tab->numero()));
            tab->editorFile()->retomar(TEditorStore::arquivoSqlDoComando(tab->numero()));
        }
    QWidget *ativa = PgCtrlComandos->currentWidget();
    for (const AnotacaoGuardada &a : TEditorStore::anotacoes())
        if (QTextEdit *editor = editorDaAnotacao(CriaNovaAba(PgCtrlComandos, a.caption)))
            editor->setHtml(a.html);
    PgCtrlComandos->setCurrentWidget(ativa);
}

void TFrmComandoBanco::GuardarEditores()
{
    QStringList comandos;
    for (TCommandTab *tab : tabs_)
        comandos << tab->editor()->toPlainText();
    QList<AnotacaoGuardada> anotacoes;
    for (int i = 0; i < PgCtrlComandos->count(); ++i)
        if (QTextEdit *editor = editorDaAnotacao(PgCtrlComandos->widget(i)))
            anotacoes.append({PgCtrlComandos->tabText(i), editor->toHtml()});
    QStringList arquivos;
    for (TCommandTab *tab : tabs_)
        arquivos << tab->editorFile()->arquivo();
    if (!TEditorStore::guardar(comandos, anotacoes) || !TEditorStore::guardarArquivos(arquivos))
        data::notifier().plain(QStringLiteral("Não foi possível guardar os comandos em ") + TEditorStore::folder());
}

void TFrmComandoBanco::FormClose()
{
    TimerAutoExecuta->stop();
    if (mostrada_) {
        GuardarEditores();
        guardado_ = true;
    }
    for (TCommandTab *tab : tabs_)
        tab->fecharConsulta();
    UniConexaoBases.close();
}

// ---- databases --------------------------------------------------------------------------------------

QString TFrmComandoBanco::selectedDatabase() const
{
    return PnlBaseSelecionada->text();
}

void TFrmComandoBanco::PnlBaseSelecionadaClick()
{
    PnlBases->move(0, 35);
    ajustarPainelBases();
    PnlBases->show();
    PnlBases->raise();
    LBoxBases->setFocus();
    ImgAtuBasesClick();
}

void TFrmComandoBanco::ImgAtuBasesClick()
{
    const QSignalBlocker bloqueio(LBoxBases);
    LBoxBases->clear();
    try {
        for (const QString &nome : nomesDasBases(UniConexaoBases)) {
            auto *item = new QListWidgetItem(nome, LBoxBases);
            item->setSizeHint(QSize(0, kAlturaItemBase));
        }
    } catch (const std::exception &e) {
        LBoxBases->clear();
        data::notifier().error(ui::mensagemDe(e));
    }
}

QString TFrmComandoBanco::highlightedDatabase() const
{
    const QList<QListWidgetItem *> itens = LBoxBases->selectedItems();
    return itens.isEmpty() ? QString() : itens.first()->text();
}

void TFrmComandoBanco::LBoxBasesClick()
{
    const QString base = highlightedDatabase();
    if (LBoxBases->count() == 0 || base.isEmpty())
        return;
    PnlFontededados->limparParaNovaBase();
    Tabelas = QStringList();
    Campos = QStringList();
    CBoxTabelaInsert->clear();
    // A database that cannot be entered (off line, gone) leaves the session where it was: the
    // caption then names the database the commands will really run in.
    const QString anterior = UniConexaoBases.database();
    bool falhou = false;
    try {
        UniConexaoBases.selectDatabase(base);
    } catch (const std::exception &) {
        falhou = true;
    }
    PnlBaseSelecionada->setText(base);
    PnlBases->hide();
    if (!falhou) {
        try {
            if (!UniConexaoBases.isConnected())
                UniConexaoBases.open();
        } catch (const std::exception &) {
            falhou = true;
            // The next opening goes back to the database that opened before.
            UniConexaoBases.setDatabase(anterior);
        }
    }
    if (falhou) {
        data::notifier().plain(QStringLiteral("Erro ao conectar!"));
        PnlBaseSelecionada->setText(baseDaSessao());
    }
    if (UniConexaoBases.isConnected() && PnlBaseSelecionada->text() != NoDatabaseSelected) {
        try {
            const QStringList nomes = nomesDasTabelas(UniConexaoBases);
            PnlFontededados->mostrarTabelas(nomes);
            CBoxTabelaInsert->addItems(nomes);
        } catch (const std::exception &) {
            if (!falhou)
                data::notifier().plain(QStringLiteral("Erro ao conectar!"));
        }
    }
    for (int i = 0; i < PnlFontededados->lbxTables->count(); ++i)
        Tabelas << PnlFontededados->lbxTables->item(i)->text();
    PnlFontededados->EdtFiltraTabela->setFocus();
}

QString TFrmComandoBanco::baseDaSessao()
{
    if (!UniConexaoBases.isConnected())
        return NoDatabaseSelected;
    try {
        data::Query q(&UniConexaoBases);
        q.setSql(QStringLiteral("SELECT DB_NAME()"));
        q.open();
        const QString nome = q.isEof() ? QString() : q.value(0).toString();
        return nome.isEmpty() ? NoDatabaseSelected : nome;
    } catch (const std::exception &) {
        return NoDatabaseSelected;
    }
}

void TFrmComandoBanco::lerBaseAtual()
{
    if (!UniConexaoBases.isConnected())
        return;
    const QString atual = baseDaSessao();
    if (atual == PnlBaseSelecionada->text() || atual == NoDatabaseSelected)
        return;
    // A batch moved the session (USE): the caption, the database setting and the lists follow.
    UniConexaoBases.setDatabase(atual);
    PnlBaseSelecionada->setText(atual);
    PnlFontededados->limparParaNovaBase();
    Campos = QStringList();
    const QStringList nomes = nomesDasTabelas(UniConexaoBases);
    replaceTableLists(nomes, nomes);
}

void TFrmComandoBanco::ocuparConexao(bool ocupada)
{
    // While a statement runs on the console connection nothing else may use it.
    PnlLateralEsquerdo->setEnabled(!ocupada);
    PnlBases->setEnabled(!ocupada);
    commandTab(4)->grid()->setEnabled(!ocupada);
}

void TFrmComandoBanco::LBoxBasesDblClick()
{
    PnlBases->hide();
    PnlFontededados->EdtFiltraTabela->setFocus();
}

void TFrmComandoBanco::Panel24Click()
{
    PnlBases->hide();
}

bool TFrmComandoBanco::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == LBoxBases && event->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(event)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            LBoxBasesDblClick();
            return true;
        }
    }
    if (watched == LBoxBases->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *e = static_cast<QMouseEvent *>(event);
        // The right button highlights the entry under the mouse for its menu without choosing it:
        // the database in use stays as it is.
        if (e->button() == Qt::RightButton) {
            if (QListWidgetItem *item = LBoxBases->itemAt(e->position().toPoint())) {
                const QSignalBlocker bloqueio(LBoxBases);
                LBoxBases->setCurrentItem(item);
                LBoxBases->viewport()->update();
            }
            return true;
        }
        linhaAntesDoClique_ = LBoxBases->currentRow();
        if (!LBoxBases->currentItem() || !LBoxBases->currentItem()->isSelected())
            linhaAntesDoClique_ = -1;
    }
    return QWidget::eventFilter(watched, event);
}

bool TFrmComandoBanco::executarAdministracao(const QString &sql)
{
    try {
        // A statement on a closed connection opens it, as the driver does.
        if (!UniConexaoBases.isConnected())
            UniConexaoBases.open();
        data::TGerais(UniConexaoBases).ExecuteQry(UniConexaoBases, sql);
        return true;
    } catch (const std::exception &e) {
        data::notifier().plain(QStringLiteral("Erro: ") + ui::mensagemDe(e));
        return false;
    }
}

void TFrmComandoBanco::AnexarBase1Click()
{
    const QString arquivo = ui::DialogService::instance().openFile(
        QStringLiteral("Anexar Base"), data::TIniReaderSingleton::GetInstance().attachFolder(),
        QStringLiteral("Base  SQLServer (*.MDF *.mdf)"));
    if (arquivo.isEmpty())
        return;
    const ArquivoBase base = partesDoArquivo(arquivo);
    if (!ui::DialogService::instance().question(QStringLiteral("Confirmar o ação?"),
                                                QStringLiteral("Anexando a base: ") + base.nome + QStringLiteral("!")))
        return;
    // A failed attach has shown its error: the technician can try again, the program goes on.
    if (!executarAdministracao(sqlAnexarBase(base)))
        return;
    data::notifier().plain(QStringLiteral("Base '") + base.nome + QStringLiteral("' anexada com sucesso!"));
    PnlBaseSelecionada->setText(NoDatabaseSelected);
    UniConexaoBases.close();
    ImgAtuBasesClick();
    if (EncerrarAplicacao)
        EncerrarAplicacao();
}

void TFrmComandoBanco::Desanexar1Click()
{
    const QString base = highlightedDatabase();
    if (base.isEmpty())
        return;
    if (!ui::DialogService::instance().question(QStringLiteral("Confirmar o ação?"),
                                                QStringLiteral("Desanexando a base: ") + base + QStringLiteral("!")))
        return;
    if (!executarAdministracao(sqlDesanexarBase(base)))
        return;
    data::notifier().plain(QStringLiteral("Base '") + base + QStringLiteral("' Desanexada com sucesso!"));
    PnlBaseSelecionada->setText(NoDatabaseSelected);
    PnlFontededados->mostrarTabelas({});
    ImgAtuBasesClick();
}

void TFrmComandoBanco::ApagarBase1Click()
{
    const QString base = highlightedDatabase();
    if (base.isEmpty())
        return;
    auto &dialogos = ui::DialogService::instance();
    dialogos.plain(QStringLiteral("É altamente recomendado que antes de apagar a base ") + base +
                   QStringLiteral(" faça antes um backup!"));
    const QString titulo = QStringLiteral("Apagando Base de Dados: ") + base + QStringLiteral("!");
    if (!dialogos.question(QStringLiteral("Confirmar o ação?"), titulo))
        return;
    if (!dialogos.question(QStringLiteral("Essa operação não poderá ser desfeita?"), titulo))
        return;
    if (dialogos.question(QStringLiteral("Quer desistir?"), titulo))
        return;
    if (!executarAdministracao(sqlApagarBase(base)))
        return;
    data::notifier().plain(QStringLiteral("Base '") + base + QStringLiteral("' Excluida!"));
    ImgAtuBasesClick();
}

void TFrmComandoBanco::ColocarOffLine1Click()
{
    const QString base = highlightedDatabase();
    if (base.isEmpty())
        return;
    if (QPlainTextEdit *editor = activeCommandEditor())
        editor->appendPlainText(sqlColocarOffLine(base));
}

void TFrmComandoBanco::ImgOcultaPnlEsquerdoClick()
{
    if (PnlLateralEsquerdo->isVisible()) {
        PnlLateralEsquerdo->hide();
        ImgOcultaPnlEsquerdo->setToolTip(QStringLiteral("Reexibir Painel Esquerdo"));
        ImgOcultaPnlEsquerdo->setText(QStringLiteral("▶"));
    } else {
        PnlLateralEsquerdo->show();
        ImgOcultaPnlEsquerdo->setToolTip(QStringLiteral("Ocultar Painel Esquerdo"));
        ImgOcultaPnlEsquerdo->setText(QStringLiteral("◀"));
    }
}

bool TFrmComandoBanco::Splitter3CanResize(int novaAltura) const
{
    return podeRedimensionarCampos(width(), novaAltura, PnlFontededados->Splitter1->width());
}

// ---- command tabs -----------------------------------------------------------------------------------

TCommandTab *TFrmComandoBanco::activeCommandTab() const
{
    return qobject_cast<TCommandTab *>(PgCtrlComandos->currentWidget());
}

QPlainTextEdit *TFrmComandoBanco::activeCommandEditor()
{
    TCommandTab *tab = activeCommandTab();
    return tab ? tab->editor() : nullptr;
}

void TFrmComandoBanco::CkAutoExecutaClick()
{
    // The timer keeps the interval the last tick gave it.
    if (CkAutoExecuta->isChecked())
        TimerAutoExecuta->start();
    else
        TimerAutoExecuta->stop();
}

void TFrmComandoBanco::TimerAutoExecutaTimer()
{
    TimerAutoExecuta->setInterval(TrackBarAutoExecuta->value() * 1000);
    // While a run's message box is open the ticks go on: they wait for it instead of piling up.
    if (executandoAuto_)
        return;
    TCommandTab *tab = activeCommandTab();
    if (tab && !tab->editor()->toPlainText().isEmpty()) {
        executandoAuto_ = true;
        tab->bitExecuteClick();
        executandoAuto_ = false;
    }
}

void TFrmComandoBanco::MenuItem1Click()
{
    CriaNovaAba(PgCtrlComandos, QStringLiteral("Anotação para: ") + PgCtrlComandos->tabText(PgCtrlComandos->currentIndex()));
}

// ---- schema browser state ---------------------------------------------------------------------------

QString TFrmComandoBanco::selectedTable() const
{
    return PnlFontededados->selectedTable();
}

QString TFrmComandoBanco::focusedField() const
{
    return PnlFontededados->focusedField();
}

ConsoleContext::FieldDetails TFrmComandoBanco::focusedFieldDetails() const
{
    return PnlFontededados->fieldDetails();
}

QWidget *TFrmComandoBanco::tablesListWidget()
{
    return PnlFontededados->lbxTables;
}

QMenu *TFrmComandoBanco::tablesMenu()
{
    return PnlFontededados->PopupMenuAcaoTabelas;
}

QMenu *TFrmComandoBanco::fieldsMenu()
{
    return PnlFontededados->PopupCopiaCampo;
}

void TFrmComandoBanco::chooseSelectedTableAgain()
{
    protegido([this] { PnlFontededados->lbxTablesClick(); });
}

void TFrmComandoBanco::setSelectedDatabase(const QString &name)
{
    UniConexaoBases.selectDatabase(name);
    PnlBaseSelecionada->setText(name);
}

void TFrmComandoBanco::replaceTableLists(const QStringList &tables, const QStringList &insertTargets)
{
    Tabelas = tables;
    Campos = QStringList();
    PnlFontededados->mostrarTabelas(tables);
    CBoxTabelaInsert->clear();
    CBoxTabelaInsert->addItems(insertTargets);
    PnlFontededados->reaplicarFiltro();
}

} // namespace vantiro::console
