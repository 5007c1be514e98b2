#include "reports/designerwindow.h"

#include "data/connection.h"
#include "data/dberror.h"
#include "reports/dataseteditor.h"
#include "reports/designercanvas.h"
#include "reports/designerproperties.h"
#include "reports/parametereditor.h"
#include "reports/printing.h"
#include "reports/printroutines.h"
#include "reports/report.h"
#include "reports/templatestore.h"
#include "ui/dialogservice.h"
#include "ui/forms.h"

#include <QAction>
#include <QActionGroup>
#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace vantiro::reports {

namespace {

const QString kCaption = QStringLiteral("Quenor - Gerador de Relatórios");
const QString kPastaPadrao = QStringLiteral("App_VantiroRel");
const QString kFiltroLayout = QStringLiteral("Layouts de relatório (*.json);;Todos os arquivos (*)");

ui::DialogService &dialogos() { return ui::DialogService::instance(); }

// A small drawn icon for a palette entry.
QIcon iconeDa(TDesignerWindow::Peca peca)
{
    QPixmap pm(28, 28);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 60, 90), 2));
    QFont f;
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    using P = TDesignerWindow::Peca;
    switch (peca) {
    case P::Texto: p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("Aa")); break;
    case P::Campo: p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("[a]")); break;
    case P::Linha: p.drawLine(4, 22, 24, 6); break;
    case P::Retangulo: p.drawRect(5, 7, 18, 14); break;
    case P::Imagem:
        p.drawRect(4, 6, 20, 16);
        p.drawLine(6, 20, 12, 12);
        p.drawLine(12, 12, 16, 17);
        p.drawLine(16, 17, 19, 14);
        p.drawLine(19, 14, 22, 20);
        break;
    case P::CodigoBarras:
        p.setPen(Qt::NoPen);
        for (int x : {4, 7, 8, 12, 15, 16, 17, 20, 23})
            p.fillRect(x, 5, x % 2 ? 1 : 2, 18, QColor(40, 60, 90));
        break;
    case P::Pagina: p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("#")); break;
    case P::Data: p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("31")); break;
    }
    return QIcon(pm);
}

} // namespace

QPointer<TDesignerWindow> TDesignerWindow::aberta_;

TDesignerWindow::TDesignerWindow(data::Connection &conexao, QWidget *parent) : QMainWindow(parent), conexao_(conexao)
{
    setWindowTitle(kCaption);
    montarJanela();
    carregar(QByteArray(), 0, 0, QString());
}

TDesignerWindow::~TDesignerWindow() = default;

void TDesignerWindow::montarJanela()
{
    BarraArquivo = addToolBar(QStringLiteral("Arquivo"));
    BarraArquivo->setToolButtonStyle(Qt::ToolButtonTextOnly);
    BarraArquivo->setMovable(false);
    ActNovo = BarraArquivo->addAction(QStringLiteral("Novo"));
    ActSalvar = BarraArquivo->addAction(QStringLiteral("Salvar"));
    ActSalvar->setShortcut(QKeySequence::Save);
    ActSalvarComo = BarraArquivo->addAction(QStringLiteral("Salvar como..."));
    BarraArquivo->addSeparator();
    ActImportar = BarraArquivo->addAction(QStringLiteral("Importar..."));
    ActExportar = BarraArquivo->addAction(QStringLiteral("Exportar..."));
    BarraArquivo->addSeparator();
    ActVisualizar = BarraArquivo->addAction(QStringLiteral("Visualizar"));
    ActVisualizar->setShortcut(Qt::Key_F9);
    BarraArquivo->addSeparator();

    auto *faixas = new QToolButton(BarraArquivo);
    faixas->setText(QStringLiteral("Faixas"));
    faixas->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(faixas);
    const QList<QPair<QString, Band::Type>> tipos{{QStringLiteral("Título"), Band::Type::Title},
                                                  {QStringLiteral("Cabeçalho de página"), Band::Type::PageHeader},
                                                  {QStringLiteral("Detalhe"), Band::Type::Detail},
                                                  {QStringLiteral("Sub-detalhe (ligado ao detalhe)"), Band::Type::SubDetail},
                                                  {QStringLiteral("Cabeçalho de grupo"), Band::Type::GroupHeader},
                                                  {QStringLiteral("Rodapé de grupo"), Band::Type::GroupFooter},
                                                  {QStringLiteral("Resumo"), Band::Type::Summary},
                                                  {QStringLiteral("Rodapé de página"), Band::Type::PageFooter}};
    for (const auto &[nome, tipo] : tipos) {
        QAction *a = menu->addAction(QStringLiteral("Adicionar ") + nome);
        connect(a, &QAction::triggered, this, [this, tipo = tipo] { adicionarFaixa(tipo); });
    }
    menu->addSeparator();
    ActRemoverFaixa = menu->addAction(QStringLiteral("Remover a faixa escolhida"));
    faixas->setMenu(menu);
    BarraArquivo->addWidget(faixas);
    BarraArquivo->addSeparator();
    ActZoomMenos = BarraArquivo->addAction(QStringLiteral("Zoom -"));
    ActZoomMais = BarraArquivo->addAction(QStringLiteral("Zoom +"));

    auto *edicao = addToolBar(QStringLiteral("Edição"));
    edicao->setToolButtonStyle(Qt::ToolButtonTextOnly);
    edicao->setMovable(false);
    ActDesfazer = edicao->addAction(QStringLiteral("Desfazer"));
    ActDesfazer->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z)});
    ActRefazer = edicao->addAction(QStringLiteral("Refazer"));
    ActRefazer->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    edicao->addSeparator();
    ActRecortar = edicao->addAction(QStringLiteral("Recortar"));
    ActRecortar->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    ActCopiar = edicao->addAction(QStringLiteral("Copiar"));
    ActCopiar->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    ActColar = edicao->addAction(QStringLiteral("Colar"));
    ActColar->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    // The shortcuts belong to the page: the property fields keep their own text undo and clipboard.
    for (QAction *a : {ActDesfazer, ActRefazer, ActRecortar, ActCopiar, ActColar})
        a->setShortcutContext(Qt::WidgetShortcut);
    edicao->addSeparator();
    auto *botaoAlinhar = new QToolButton(edicao);
    botaoAlinhar->setText(QStringLiteral("Alinhar"));
    botaoAlinhar->setPopupMode(QToolButton::InstantPopup);
    auto *menuAlinhar = new QMenu(botaoAlinhar);
    const QList<QPair<QString, Alignment>> modos{{QStringLiteral("À esquerda"), Alignment::Left},
                                                 {QStringLiteral("À direita"), Alignment::Right},
                                                 {QStringLiteral("Pelo topo"), Alignment::Top},
                                                 {QStringLiteral("Pela base"), Alignment::Bottom},
                                                 {QStringLiteral("Centro horizontal"), Alignment::CenterHorizontal},
                                                 {QStringLiteral("Centro vertical"), Alignment::CenterVertical},
                                                 {QStringLiteral("Mesma largura"), Alignment::SameWidth},
                                                 {QStringLiteral("Mesma altura"), Alignment::SameHeight}};
    for (const auto &[nome, modo] : modos) {
        QAction *a = menuAlinhar->addAction(nome);
        AcoesAlinhar.insert(modo, a);
        connect(a, &QAction::triggered, this, [this, modo = modo] { alinhar(modo); });
    }
    botaoAlinhar->setMenu(menuAlinhar);
    edicao->addWidget(botaoAlinhar);
    edicao->addSeparator();
    ActGrade = edicao->addAction(QStringLiteral("Grade"));
    ActGrade->setCheckable(true);
    ActGrade->setChecked(true);
    EdtGrade = new QDoubleSpinBox(edicao);
    EdtGrade->setRange(0.5, 20);
    EdtGrade->setSingleStep(0.5);
    EdtGrade->setDecimals(1);
    EdtGrade->setSuffix(QStringLiteral(" mm"));
    EdtGrade->setValue(0.5);
    EdtGrade->setToolTip(QStringLiteral("Tamanho da grade"));
    edicao->addWidget(EdtGrade);

    montarPaleta();

    Canvas = new TDesignerCanvas(editor_, this);
    for (QAction *a : {ActDesfazer, ActRefazer, ActRecortar, ActCopiar, ActColar})
        Canvas->addAction(a);
    AreaPagina = new QScrollArea(this);
    AreaPagina->setWidget(Canvas);
    AreaPagina->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QPalette fundo = AreaPagina->palette();
    fundo.setColor(QPalette::Window, QColor(0x8a, 0x8f, 0x98)); // the canvas's own grey around the sheet
    AreaPagina->setPalette(fundo);
    AreaPagina->setBackgroundRole(QPalette::Window);

    Propriedades = new TDesignerPropertyPanel(editor_, this);
    Parametros = new TParameterEditor(editor_, this);
    Conjuntos = new TDataSetEditor(
        editor_, [this]() -> data::Connection & { return conexaoDados(); },
        [this] { return Parametros->valoresDeTeste(); }, this);
    PainelDireito = new QTabWidget(this);
    auto *rolagem = new QScrollArea(this);
    rolagem->setWidget(Propriedades);
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    PainelDireito->addTab(rolagem, QStringLiteral("Propriedades"));
    PainelDireito->addTab(Conjuntos, QStringLiteral("Dados"));
    PainelDireito->addTab(Parametros, QStringLiteral("Parâmetros"));
    PainelDireito->setMinimumWidth(340);

    auto *divisor = new QSplitter(this);
    divisor->addWidget(AreaPagina);
    divisor->addWidget(PainelDireito);
    divisor->setStretchFactor(0, 1);
    divisor->setStretchFactor(1, 0);
    divisor->setSizes({1000, 360});
    setCentralWidget(divisor);

    LblSituacao = new QLabel(this);
    statusBar()->addWidget(LblSituacao, 1);

    connect(ActNovo, &QAction::triggered, this, [this] { ActNovoClick(); });
    connect(ActSalvar, &QAction::triggered, this, [this] { ActSalvarClick(); });
    connect(ActSalvarComo, &QAction::triggered, this, [this] { ActSalvarComoClick(); });
    connect(ActImportar, &QAction::triggered, this, [this] { ActImportarClick(); });
    connect(ActExportar, &QAction::triggered, this, [this] { ActExportarClick(); });
    connect(ActVisualizar, &QAction::triggered, this, [this] { ActVisualizarClick(); });
    connect(ActRemoverFaixa, &QAction::triggered, this, [this] { ActRemoverFaixaClick(); });
    connect(ActZoomMais, &QAction::triggered, this, [this] { Canvas->setEscala(Canvas->escala() * 1.25); });
    connect(ActZoomMenos, &QAction::triggered, this, [this] { Canvas->setEscala(Canvas->escala() / 1.25); });
    connect(ActDesfazer, &QAction::triggered, this, [this] { ActDesfazerClick(); });
    connect(ActRefazer, &QAction::triggered, this, [this] { ActRefazerClick(); });
    connect(ActRecortar, &QAction::triggered, this, [this] { ActRecortarClick(); });
    connect(ActCopiar, &QAction::triggered, this, [this] { ActCopiarClick(); });
    connect(ActColar, &QAction::triggered, this, [this] { ActColarClick(); });
    connect(ActGrade, &QAction::toggled, this, [this](bool on) { Canvas->setGradeVisivel(on); });
    connect(EdtGrade, &QDoubleSpinBox::valueChanged, this, [this](double mm) {
        Canvas->setGrade(mm);
        atualizarSituacao();
    });
    Canvas->aoAtalho = [this](QKeyEvent *ev) { return atalho(ev); };

    Canvas->aoSelecionar = [this] { selecaoMudou(); };
    Canvas->aoAlterar = [this] { alterado(); };
    Canvas->aoErro = [this](const QString &t) { erro(t); };
    Canvas->aoInserir = [this](int band, QPointF mm) {
        if (armada_)
            inserir(*armada_, band, mm);
    };
    Propriedades->aoAlterar = [this] { alterado(); };
    Propriedades->aoErro = [this](const QString &t) { erro(t); };
    Propriedades->aoTrocarImagem = [this] {
        const DesignerSelection s = Canvas->selecao();
        if (s.element < 0)
            return;
        if (std::optional<Element> nova = novaPeca(Peca::Imagem, s.band)) {
            Element e = editor_.element(s.band, s.element);
            e.png = nova->png;
            e.image = nova->image;
            try {
                editor_.setElement(s.band, s.element, e);
                alterado();
            } catch (const ReportError &x) {
                erro(ui::mensagemDe(x));
            }
        }
    };
    Conjuntos->aoAlterar = [this] { alterado(); };
    Conjuntos->aoCampos = [this] { Propriedades->setCampos(Conjuntos->campos()); };
    Conjuntos->aoErro = [this](const QString &t) { erro(t); };
    Parametros->aoAlterar = [this] { alterado(); };
    Parametros->aoErro = [this](const QString &t) { erro(t); };
}

void TDesignerWindow::montarPaleta()
{
    Paleta = new QToolBar(QStringLiteral("Paleta"), this);
    Paleta->setOrientation(Qt::Vertical);
    Paleta->setMovable(false);
    Paleta->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    Paleta->setIconSize(QSize(28, 28));
    addToolBar(Qt::LeftToolBarArea, Paleta);
    grupoPaleta_ = new QActionGroup(this);
    grupoPaleta_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const QList<QPair<Peca, QString>> pecas{{Peca::Texto, QStringLiteral("Texto")},
                                           {Peca::Campo, QStringLiteral("Campo")},
                                           {Peca::Linha, QStringLiteral("Linha")},
                                           {Peca::Retangulo, QStringLiteral("Retângulo")},
                                           {Peca::Imagem, QStringLiteral("Imagem")},
                                           {Peca::CodigoBarras, QStringLiteral("Código\nde barras")},
                                           {Peca::Pagina, QStringLiteral("Página")},
                                           {Peca::Data, QStringLiteral("Data")}};
    for (const auto &[peca, nome] : pecas) {
        QAction *a = Paleta->addAction(iconeDa(peca), nome);
        a->setCheckable(true);
        a->setToolTip(QStringLiteral("%1: clique numa faixa para colocar").arg(QString(nome).replace('\n', ' ')));
        grupoPaleta_->addAction(a);
        acoesPaleta_.insert(peca, a);
        connect(a, &QAction::toggled, this, [this, peca = peca](bool on) {
            if (on)
                armar(peca);
            else if (armada_ == peca) {
                armada_.reset();
                Canvas->armar(std::nullopt);
            }
        });
    }
}

QAction *TDesignerWindow::acaoDaPeca(Peca peca) const
{
    return acoesPaleta_.value(peca);
}

// ---- opening -----------------------------------------------------------------------------------

TDesignerWindow *TDesignerWindow::aberta() { return aberta_; }

TDesignerWindow *TDesignerWindow::abrirNovo(data::Connection &conexao, int folderId)
{
    if (aberta_ && !aberta_->podeDescartar())
        return aberta_;
    if (!aberta_) {
        aberta_ = new TDesignerWindow(conexao);
        aberta_->setAttribute(Qt::WA_DeleteOnClose);
    }
    aberta_->carregar(QByteArray(), 0, folderId, QString());
    aberta_->showMaximized();
    aberta_->raise();
    aberta_->activateWindow();
    return aberta_;
}

TDesignerWindow *TDesignerWindow::abrirItem(data::Connection &conexao, int itemId)
{
    std::optional<TemplateStore::Item> item;
    try {
        item = TemplateStore(conexao).item(itemId);
        if (!item || item->deleted)
            throw ReportError("o relatório não existe mais ou está na lixeira");
        Layout::parse(item->layout, item->name); // a damaged layout is reported before anything changes
    } catch (const std::exception &e) {
        dialogos().error(QStringLiteral("Erro ao abrir o relatório no gerador: %1").arg(ui::mensagemDe(e)));
        return nullptr;
    }
    if (aberta_ && !aberta_->podeDescartar())
        return nullptr;
    if (!aberta_) {
        aberta_ = new TDesignerWindow(conexao);
        aberta_->setAttribute(Qt::WA_DeleteOnClose);
    }
    aberta_->carregar(item->layout, item->id, item->folderId, item->name);
    aberta_->showMaximized();
    aberta_->raise();
    aberta_->activateWindow();
    return aberta_;
}

void TDesignerWindow::carregar(const QByteArray &layout, int itemId, int folderId, const QString &nome)
{
    if (layout.isEmpty())
        editor_ = LayoutEditor();
    else
        editor_.load(layout); // the layout keeps its own name
    itemId_ = itemId;
    folderId_ = folderId;
    nomeItem_ = nome;
    armada_.reset();
    Canvas->armar(std::nullopt);
    Canvas->selecionar({});
    Canvas->atualizar();
    Conjuntos->atualizar();
    Parametros->atualizar();
    Propriedades->setCampos(Conjuntos->campos());
    Propriedades->mostrar(Canvas->selecao());
    atualizarSituacao();
}

// ---- changes -----------------------------------------------------------------------------------

void TDesignerWindow::alterado()
{
    Canvas->atualizar();
    Propriedades->mostrar(Canvas->selecao());
    if (Conjuntos->LBoxConjuntos->count() != int(editor_.layout().dataSets.size()))
        Conjuntos->atualizar();
    atualizarSituacao();
}

void TDesignerWindow::selecaoMudou()
{
    Propriedades->mostrar(Canvas->selecao());
    PainelDireito->setCurrentIndex(0);
    atualizarSituacao();
}

void TDesignerWindow::atualizarSituacao()
{
    QString local;
    if (itemId_ > 0 || folderId_ > 0) {
        QString pasta;
        try {
            pasta = TemplateStore(conexao_).folderName(folderId_);
        } catch (const std::exception &) {
        }
        local = itemId_ > 0 ? QStringLiteral("%1 / %2").arg(pasta, nomeItem_)
                            : QStringLiteral("%1 / (novo relatório)").arg(pasta);
    } else {
        local = QStringLiteral("(novo relatório)");
    }
    QString escolha;
    const DesignerSelection s = Canvas->selecao();
    if (s.element >= 0) {
        const QRectF r = editor_.element(s.band, s.element).rect;
        escolha = QStringLiteral("   |   %1 x %2 mm em %3, %4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
    }
    LblSituacao->setText(local + (editor_.modified() ? QStringLiteral(" (alterado)") : QString()) + escolha);
}

void TDesignerWindow::erro(const QString &texto)
{
    dialogos().error(texto);
}

void TDesignerWindow::adicionarFaixa(Band::Type tipo)
{
    try {
        QString conjunto;
        if (tipo == Band::Type::Detail || tipo == Band::Type::SubDetail) {
            const auto &sets = editor_.layout().dataSets;
            if (sets.empty())
                throw ReportError("Crie antes um conjunto de dados na aba \"Dados\".");
            const int escolhido = Conjuntos->conjuntoSelecionado();
            conjunto = sets.at(escolhido >= 0 && escolhido < int(sets.size()) ? escolhido : 0).name;
        }
        if (tipo == Band::Type::GroupHeader || tipo == Band::Type::GroupFooter) {
            // The field the group breaks on, a column of the detail's data set.
            const std::optional<QString> campo =
                dialogos().textInput(QStringLiteral("Grupo"), QStringLiteral("Campo do grupo:"));
            if (!campo || campo->trimmed().isEmpty())
                return;
            conjunto = campo->trimmed();
        }
        const int nova = editor_.addBand(tipo, conjunto, tipo == Band::Type::SubDetail || tipo == Band::Type::GroupHeader ||
                                                              tipo == Band::Type::GroupFooter ? 8 : 15);
        Canvas->atualizar();
        Canvas->selecionar({nova, -1});
        alterado();
    } catch (const ReportError &e) {
        erro(ui::mensagemDe(e));
    }
}

void TDesignerWindow::ActRemoverFaixaClick()
{
    const DesignerSelection s = Canvas->selecao();
    if (s.band < 0)
        return;
    if (!dialogos().question(QStringLiteral("Remover a faixa \"%1\" com seus elementos?")
                                 .arg(bandCaption(editor_.layout().bands[s.band])),
                             QStringLiteral("Confirmar a exclusão?")))
        return;
    try {
        editor_.removeBand(s.band);
        Canvas->selecionar({});
        alterado();
    } catch (const ReportError &e) {
        erro(ui::mensagemDe(e));
    }
}

// ---- edit --------------------------------------------------------------------------------------

const QString TDesignerWindow::kTipoAreaTransferencia = QStringLiteral("application/x-vantiro-elementos");

bool TDesignerWindow::atalho(QKeyEvent *ev)
{
    // The same keys as the actions, for when the window is not the active one.
    const QKeyCombination tecla = ev->keyCombination();
    const QList<QPair<QAction *, void (TDesignerWindow::*)()>> acoes{
        {ActDesfazer, &TDesignerWindow::ActDesfazerClick}, {ActRefazer, &TDesignerWindow::ActRefazerClick},
        {ActRecortar, &TDesignerWindow::ActRecortarClick}, {ActCopiar, &TDesignerWindow::ActCopiarClick},
        {ActColar, &TDesignerWindow::ActColarClick}};
    for (const auto &[acao, metodo] : acoes)
        for (const QKeySequence &k : acao->shortcuts())
            if (k.count() == 1 && k[0] == tecla) {
                (this->*metodo)();
                return true;
            }
    return false;
}

void TDesignerWindow::desfeito()
{
    Canvas->atualizar();
    Conjuntos->atualizar();
    Parametros->atualizar();
    Propriedades->setCampos(Conjuntos->campos());
    Propriedades->mostrar(Canvas->selecao());
    atualizarSituacao();
}

void TDesignerWindow::ActDesfazerClick()
{
    if (editor_.undo())
        desfeito();
}

void TDesignerWindow::ActRefazerClick()
{
    if (editor_.redo())
        desfeito();
}

void TDesignerWindow::ActCopiarClick()
{
    const QList<ElementRef> escolhidos = Canvas->elementosEscolhidos();
    if (escolhidos.isEmpty())
        return;
    auto *dados = new QMimeData;
    const QByteArray trecho = editor_.copyElements(escolhidos);
    dados->setData(kTipoAreaTransferencia, trecho);
    QGuiApplication::clipboard()->setMimeData(dados);
}

void TDesignerWindow::ActRecortarClick()
{
    const QList<ElementRef> escolhidos = Canvas->elementosEscolhidos();
    if (escolhidos.isEmpty())
        return;
    ActCopiarClick();
    editor_.removeElements(escolhidos);
    Canvas->selecionar({Canvas->selecao().band, -1});
    alterado();
}

void TDesignerWindow::ActColarClick()
{
    const QMimeData *dados = QGuiApplication::clipboard()->mimeData();
    if (!dados || !dados->hasFormat(kTipoAreaTransferencia))
        return;
    const int faixa = Canvas->selecao().band;
    if (faixa < 0) {
        erro(QStringLiteral("Escolha a faixa onde colar os elementos."));
        return;
    }
    try {
        const QList<ElementRef> colados = editor_.pasteElements(faixa, dados->data(kTipoAreaTransferencia));
        Canvas->atualizar();
        QList<DesignerSelection> escolha;
        for (const ElementRef &r : colados)
            escolha << DesignerSelection{r.band, r.element};
        Canvas->selecionarVarios(escolha);
        alterado();
    } catch (const ReportError &e) {
        erro(QStringLiteral("Não foi possível colar: %1").arg(ui::mensagemDe(e)));
    }
}

void TDesignerWindow::alinhar(Alignment como)
{
    const QList<ElementRef> escolhidos = Canvas->elementosEscolhidos();
    if (escolhidos.size() < 2) {
        erro(QStringLiteral("Escolha dois ou mais elementos (Shift+clique) para alinhar."));
        return;
    }
    try {
        editor_.alignElements(escolhidos, como);
        alterado();
    } catch (const ReportError &e) {
        erro(ui::mensagemDe(e));
    }
}

// ---- the palette -------------------------------------------------------------------------------

void TDesignerWindow::armar(Peca peca)
{
    armada_ = peca;
    if (QAction *a = acaoDaPeca(peca); a && !a->isChecked()) {
        QSignalBlocker bloqueio(a);
        a->setChecked(true);
    }
    Element qualquer;
    Canvas->armar(qualquer);
    LblSituacao->setText(QStringLiteral("Clique numa faixa para colocar o elemento."));
}

std::optional<Element> TDesignerWindow::novaPeca(Peca peca, int band)
{
    Element e;
    const Band &b = editor_.layout().bands.at(band);
    QStringList campos = Conjuntos->campos().value(b.dataSet);
    if (campos.isEmpty()) // outside a detail: the first known field of any data set
        for (const QStringList &c : Conjuntos->campos())
            if (!c.isEmpty()) {
                campos = c;
                break;
            }
    const QString campo = campos.isEmpty() ? QStringLiteral("Campo") : campos.first();
    switch (peca) {
    case Peca::Texto:
        e.text = QStringLiteral("Texto");
        e.rect = QRectF(0, 0, 40, 6);
        break;
    case Peca::Campo:
        e.text = QLatin1Char('[') + campo + QLatin1Char(']');
        e.rect = QRectF(0, 0, 40, 6);
        break;
    case Peca::Pagina:
        e.text = QStringLiteral("Página [Page] de [Pages]");
        e.rect = QRectF(0, 0, 40, 6);
        e.alignment = Qt::AlignRight | Qt::AlignVCenter;
        break;
    case Peca::Data:
        e.text = QStringLiteral("[Today]");
        e.rect = QRectF(0, 0, 25, 6);
        break;
    case Peca::Linha:
        e.type = Element::Type::Line;
        e.rect = QRectF(0, 0, 50, 0);
        break;
    case Peca::Retangulo:
        e.type = Element::Type::Rect;
        e.rect = QRectF(0, 0, 40, 12);
        break;
    case Peca::CodigoBarras:
        e.type = Element::Type::Barcode;
        e.text = campos.isEmpty() ? QStringLiteral("0123456789") : QLatin1Char('[') + campo + QLatin1Char(']');
        e.rect = QRectF(0, 0, 50, 12);
        break;
    case Peca::Imagem: {
        const QString caminho = dialogos().openFile(QStringLiteral("Imagem"), QDir::homePath(),
                                                    QStringLiteral("Imagens (*.png *.jpg *.jpeg *.bmp *.gif)"));
        if (caminho.isEmpty())
            return std::nullopt;
        QImageReader leitor(caminho);
        QImage imagem = leitor.read();
        if (imagem.isNull()) {
            erro(QStringLiteral("Não foi possível ler a imagem %1: %2").arg(caminho, leitor.errorString()));
            return std::nullopt;
        }
        // Stored in the layout as PNG, whatever the file was.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        imagem.save(&buffer, "PNG");
        e.type = Element::Type::Image;
        e.png = png;
        e.image = imagem;
        const double largura = 30;
        e.rect = QRectF(0, 0, largura, largura * imagem.height() / std::max(1, imagem.width()));
        break;
    }
    }
    return e;
}

void TDesignerWindow::inserir(Peca peca, int band, QPointF mm)
{
    if (band < 0 || band >= int(editor_.layout().bands.size()))
        return;
    armada_.reset();
    Canvas->armar(std::nullopt);
    if (QAction *a = acaoDaPeca(peca)) {
        QSignalBlocker bloqueio(a);
        a->setChecked(false);
    }
    std::optional<Element> e = novaPeca(peca, band);
    if (!e)
        return;
    e->rect.moveTopLeft(mm);
    try {
        const int i = editor_.addElement(band, *e);
        Canvas->atualizar();
        Canvas->selecionar({band, i});
        alterado();
    } catch (const ReportError &x) {
        erro(ui::mensagemDe(x));
    }
}

// ---- files -------------------------------------------------------------------------------------

void TDesignerWindow::ActNovoClick()
{
    if (!podeDescartar())
        return;
    carregar(QByteArray(), 0, folderId_, QString());
}

void TDesignerWindow::ActImportarClick()
{
    const QString caminho = dialogos().openFile(QStringLiteral("Importar layout"), QDir::homePath(), kFiltroLayout);
    if (caminho.isEmpty())
        return;
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        erro(QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(caminho, arquivo.errorString()));
        return;
    }
    const QByteArray bytes = arquivo.readAll();
    try {
        // Read aside first, so that a foreign file leaves the design as it was.
        Layout::parse(bytes, QFileInfo(caminho).fileName());
        const int item = itemId_;
        const int pasta = folderId_;
        const QString nome = nomeItem_;
        carregar(bytes, item, pasta, nome);
        editor_.markModified();
        atualizarSituacao();
    } catch (const ReportError &e) {
        erro(ui::mensagemDe(e));
    }
}

void TDesignerWindow::ActExportarClick()
{
    QString base = nomeItem_.isEmpty() ? editor_.layout().name : nomeItem_;
    if (base.isEmpty())
        base = QStringLiteral("relatorio");
    const QString caminho = dialogos().saveFile(QStringLiteral("Exportar layout"),
                                                QDir::home().filePath(base + QStringLiteral(".json")), kFiltroLayout);
    if (caminho.isEmpty())
        return;
    QFile arquivo(caminho);
    const QByteArray bytes = editor_.bytes();
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) || arquivo.write(bytes) != bytes.size() ||
        !arquivo.flush()) {
        erro(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(caminho, arquivo.errorString()));
        return;
    }
}

bool TDesignerWindow::gravar(int folderId, const QString &nome)
{
    TemplateStore store(conexao_);
    const QByteArray bytes = editor_.bytes();
    Layout::parse(bytes, nome); // what is stored is always readable
    int item = itemId_;
    if (folderId != folderId_ || nome != nomeItem_ || item == 0) {
        // A new item, unless the folder already has one of that name, which the user may replace.
        item = store.itemId(folderId, nome);
        if (item != 0 && item != itemId_ &&
            !dialogos().question(QStringLiteral("Já existe o relatório \"%1\" na pasta \"%2\". Substituir?")
                                     .arg(nome, store.folderName(folderId)),
                                 QStringLiteral("Atenção!")))
            return false;
        if (item == 0)
            item = store.salvarNovo(folderId, nome, bytes);
        else
            store.substituir(item, bytes);
    } else {
        store.substituir(item, bytes);
    }
    itemId_ = item;
    folderId_ = folderId;
    nomeItem_ = nome;
    editor_.markSaved();
    atualizarSituacao();
    if (aoSalvar_)
        aoSalvar_(itemId_, folderId_);
    return true;
}

bool TDesignerWindow::ActSalvarClick()
{
    if (itemId_ == 0)
        return ActSalvarComoClick();
    try {
        return gravar(folderId_, nomeItem_);
    } catch (const std::exception &e) {
        erro(QStringLiteral("Erro ao salvar o relatório: %1").arg(ui::mensagemDe(e)));
        return false;
    }
}

bool TDesignerWindow::ActSalvarComoClick()
{
    try {
        TemplateStore store(conexao_);
        QString atual = store.folderName(folderId_);
        if (atual.isEmpty())
            atual = kPastaPadrao;
        const std::optional<QString> pasta =
            dialogos().textInput(QStringLiteral("Salvar relatório"), QStringLiteral("Pasta:"), atual);
        if (!pasta || pasta->trimmed().isEmpty())
            return false;
        const int folder = store.folderId(*pasta);
        if (folder == 0) {
            erro(QStringLiteral("Pasta não encontrada: %1").arg(pasta->trimmed()));
            return false;
        }
        const std::optional<QString> nome = dialogos().textInput(
            QStringLiteral("Salvar relatório"), QStringLiteral("Nome do relatório:"),
            nomeItem_.isEmpty() ? editor_.layout().name : nomeItem_);
        if (!nome)
            return false;
        return gravar(folder, TemplateStore::checkedName(*nome));
    } catch (const std::exception &e) {
        erro(QStringLiteral("Erro ao salvar o relatório: %1").arg(ui::mensagemDe(e)));
        return false;
    }
}

// ---- preview -----------------------------------------------------------------------------------

data::Connection &TDesignerWindow::conexaoDados()
{
    data::Connection &padrao = defaultConnection();
    if (padrao.isConnected())
        return padrao;
    return replaceDefaultConnection(conexao_);
}

void TDesignerWindow::ActVisualizarClick()
{
    const QString nome = nomeItem_.isEmpty() ? editor_.layout().name : nomeItem_;
    try {
        Report report = Report::load(editor_.bytes(), nome);
        const QMap<QString, QString> valores = Parametros->valoresDeTeste();
        for (auto it = valores.cbegin(); it != valores.cend(); ++it)
            report.setParameter(it.key(), it.value());
        data::Connection &conexao = conexaoDados();
        // The first page is laid out here, so that a failing query is reported in this window.
        report.render(conexao, [](const Page &) { return false; });
        showPreview(report, conexao);
    } catch (const std::exception &e) {
        erro(QStringLiteral("Erro ao visualizar o relatório: %1").arg(ui::mensagemDe(e)));
    }
}

// ---- closing -----------------------------------------------------------------------------------

bool TDesignerWindow::podeDescartar()
{
    if (!editor_.modified())
        return true;
    const std::optional<bool> salvar =
        dialogos().questionWithCancel(QStringLiteral("O relatório foi alterado. Salvar as alterações?"), QStringLiteral("Atenção!"));
    if (!salvar)
        return false; // Cancelar: the designer stays as it is
    if (!*salvar)
        return true; // Não: the changes are dropped
    return ActSalvarClick();
}

void TDesignerWindow::closeEvent(QCloseEvent *event)
{
    if (!podeDescartar()) {
        event->ignore();
        return;
    }
    event->accept();
    if (aberta_ == this)
        aberta_ = nullptr; // the next opening makes a new window while this one is being deleted
}

} // namespace vantiro::reports
