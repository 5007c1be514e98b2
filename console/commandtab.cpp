#include "console/commandtab.h"

#include "console/adminsql.h"
#include "console/barralocalizar.h"
#include "console/batchoutput.h"
#include "console/commandrun.h"
#include "console/consolecatalog.h"
#include "console/consolecontext.h"
#include "console/editorarquivo.h"
#include "console/resultgrid.h"
#include "console/resultwalker.h"
#include "console/sqlcompleter.h"
#include "console/tsqlhighlighter.h"
#include "console/wordedit.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/inireader.h"
#include "data/notifier.h"
#include "data/resultmodel.h"
#include "ui/forms.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vantiro::console {

using ui::criar;

namespace {

// What differs between the four tabs: the names of their controls.
struct NomesDaAba {
    const char *grid;
    const char *imagem;
    const char *checkBox;
    const char *legendaCheck;
    const char *largura;
    const char *exportarTxt;
    const char *exportarExcel;
    const char *gerarInserts;    // nullptr: none on this tab
    const char *removerAcentos;  // nullptr: none on this tab
};

const NomesDaAba kNomes[4] = {
    {"DBGridResultado1", "Image7", "CheckBox1", "Tam.  Largura Fixa ->", "EdtTam1", "BitBtn18", "BitBtn5", "BitBtn1", nullptr},
    {"DBGridResultado2", "Image8", "CheckBox2", "Tam da Largura fixa ->", "EdtTam2", "BitBtn19", "BitBtn6", nullptr, nullptr},
    {"DBGrid3", "Image9", "CheckBox3", "Tam. da Largura fixa ->", "Edit2", "BitBtn23", "BitBtn24", "BitBtn3", "BitBtn15"},
    {"DBGridResultado4", "Image10", "CheckBox4", "Tam da Largura fixa ->", "Edit3", "BitBtn26", "BitBtn27", "BitBtn28", "BitBtn29"},
};

const QString kLigarQuebra = QStringLiteral("On quebrar linha");
const QString kDesligarQuebra = QStringLiteral("Off quebrar linha");
constexpr int kFonteInicialTab1 = 14;
constexpr int kAlturaStatusFechado = 25;
constexpr int kAlturaStatusAberto = 56;
constexpr int kAlturaGridReduzido = 80;

QString nome(const char *base, int numero)
{
    return QString::fromLatin1(base) + QString::number(numero);
}

QPushButton *botaoBarra(QWidget *parent, const QString &objeto, const QString &texto)
{
    auto *b = criar<QPushButton>(parent, objeto);
    b->setText(texto);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

TCommandTab::TCommandTab(int numero, ConsoleContext &contexto, QWidget *parent)
    : QWidget(parent), numero_(numero), contexto_(contexto), UniQryComandos(&contexto.consoleConnection())
{
    Q_ASSERT(numero >= 1 && numero <= 4);
    setObjectName(nome("TabComando", numero));
    modelo_ = new data::ResultModel(this);
    modelo_->setObjectName(nome("UniQryComandos", numero));
    execucao_ = new TCommandRun(this);
    relogio_ = new QTimer(this);
    relogio_->setInterval(200);
    connect(relogio_, &QTimer::timeout, this, &TCommandTab::mostrarTempo);
    montar();
}

TCommandTab::~TCommandTab()
{
    // A run still going is stopped before the query it reads into goes.
    if (execucao_->isRunning()) {
        execucao_->cancel();
        execucao_->wait();
    }
    // The model reads through the query: let go of it before the query goes.
    modelo_->clear();
}

QString TCommandTab::caption() const
{
    if (numero_ == 4)
        return QStringLiteral("Comando 4 ( Edição rápida )");
    return QStringLiteral("Comando ") + QString::number(numero_);
}

// ---- layout ------------------------------------------------------------------------------------

void TCommandTab::montar()
{
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(2, 2, 2, 2);
    raiz->setSpacing(2);

    SplitterEditor = criar<QSplitter>(this, nome("SplitterComando", numero_));
    SplitterEditor->setOrientation(Qt::Vertical);
    SplitterEditor->setChildrenCollapsible(false);
    SplitterEditor->addWidget(montarEditor());
    SplitterEditor->addWidget(montarResultado());
    SplitterEditor->setStretchFactor(0, 1);
    SplitterEditor->setStretchFactor(1, 1);
    raiz->addWidget(SplitterEditor, 1);

    if (numero_ == 1) {
        auto *linha = new QHBoxLayout;
        linha->setSpacing(2);
        MmStatusComando1 = criar<QPlainTextEdit>(this, QStringLiteral("MmStatusComando1"));
        MmStatusComando1->setReadOnly(true);
        MmStatusComando1->setFixedHeight(kAlturaStatusFechado);
        MmStatusComando1->setFont(ui::tahoma(11));
        MmStatusComando1->setFocusPolicy(Qt::NoFocus);
        PnlExpandirStatus1 = ui::botao(this, QStringLiteral("PnlExpandirStatus1"), QStringLiteral(">"));
        PnlExpandirStatus1->setToolTip(QStringLiteral("Maximizar Status"));
        PnlExpandirStatus1->setFixedWidth(22);
        linha->addWidget(MmStatusComando1, 1);
        linha->addWidget(PnlExpandirStatus1, 0, Qt::AlignTop);
        raiz->addLayout(linha);
        connect(PnlExpandirStatus1, &ui::PanelButton::clicked, this, &TCommandTab::PnlExpandirStatus1Click);
    } else {
        SBarComando = criar<QStatusBar>(this, nome("SBarComando", numero_));
        SBarComando->setSizeGripEnabled(false);
        PainelStatus = criar<QLabel>(SBarComando, nome("SBarComando", numero_) + QStringLiteral("Painel0"));
        PainelStatus->setMinimumWidth(300);
        SBarComando->addWidget(PainelStatus, 1);
        raiz->addWidget(SBarComando);
    }
}

QWidget *TCommandTab::montarEditor()
{
    const NomesDaAba &n = kNomes[numero_ - 1];
    auto *area = new QWidget(this);
    auto *coluna = new QVBoxLayout(area);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(2);

    MmComando = criar<QPlainTextEdit>(area, nome("MmComando", numero_));
    QFont fonte(QStringLiteral("Times New Roman"));
    fonte.setPointSize(numero_ == 1 ? kFonteInicialTab1 : 12);
    MmComando->setFont(fonte);
    MmComando->setLineWrapMode(QPlainTextEdit::NoWrap);
    MmComando->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MmComando->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MmComando->setTabChangesFocus(false);
    {
        QPalette p = MmComando->palette();
        p.setColor(QPalette::Base, numero_ == 4 ? QColor(Qt::white) : QColor(255, 255, 230));
        MmComando->setPalette(p);
    }
    realce_ = new TSqlHighlighter(MmComando->document());
    MmComando->installEventFilter(this);
    MmComando->viewport()->installEventFilter(this);
    arquivo_ = new TEditorArquivo(MmComando, QStringLiteral("Comando%1.sql").arg(numero_),
                                  [] { return data::TIniReaderSingleton::GetInstance().baseFolder(); }, this);
    connect(arquivo_, &TEditorArquivo::mensagem, this, &TCommandTab::setStatus);
    connect(arquivo_, &TEditorArquivo::estadoMudou, this, &TCommandTab::mostrarArquivo);
    PnlLocalizar = new TBarraLocalizar(MmComando, numero_, area);
    // Names for Ctrl+Space: read from the session's catalogue once per database, and again
    // after any run or change of the table list (either may have created or altered tables);
    // while a command runs the connection is busy and the tables the window lists are offered.
    TCatalogoDeNomes::Leitura leitura;
    leitura.chave = [this] {
        return contexto_.selectedDatabase() + QLatin1Char('#') + QString::number(execucoes_) + QLatin1Char('#') +
               QString::number(qHash(contexto_.tabelas()));
    };
    leitura.disponivel = [this] {
        return !algumEmExecucao() && contexto_.consoleConnection().isConnected() &&
               contexto_.selectedDatabase() != NoDatabaseSelected;
    };
    leitura.tabelas = [this] { return nomesDasTabelas(contexto_.consoleConnection()); };
    leitura.colunas = [this](const QString &t) { return nomesDasColunas(contexto_.consoleConnection(), t); };
    leitura.tabelasSemLeitura = [this] { return contexto_.tabelas(); };
    nomes_ = std::make_unique<TCatalogoDeNomes>(std::move(leitura));
    completador_ = new TCompletadorSql(MmComando, *nomes_, this);
    connect(completador_, &TCompletadorSql::semNomes, this,
            [this] { setStatus(QStringLiteral("Nenhum nome para completar!")); });

    if (numero_ == 1) {
        auto *linha = new QHBoxLayout;
        linha->setSpacing(2);
        SplitterCampo1 = criar<QSplitter>(area, QStringLiteral("SplitterCampo1"));
        SplitterCampo1->setChildrenCollapsible(false);
        SplitterCampo1->addWidget(MmComando);
        MmCampoComando1 = criar<QPlainTextEdit>(area, QStringLiteral("MmCampoComando1"));
        MmCampoComando1->setReadOnly(true);
        MmCampoComando1->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
        MmCampoComando1->installEventFilter(this);
        SplitterCampo1->addWidget(MmCampoComando1);
        SplitterCampo1->setStretchFactor(0, 3);
        SplitterCampo1->setStretchFactor(1, 1);
        linha->addWidget(SplitterCampo1, 1);

        auto *fonteColuna = new QVBoxLayout;
        fonteColuna->setSpacing(2);
        PnlTamnhoFonte = ui::botao(area, QStringLiteral("PnlTamnhoFonte"), QString::number(kFonteInicialTab1));
        PnlTamnhoFonte->setToolTip(QStringLiteral("Tamanho atual da fonte"));
        PnlTamnhoFonte->setFixedSize(28, 22);
        PnlTamnhoFonte->installEventFilter(this);
        TrackBar1 = criar<QSlider>(area, QStringLiteral("TrackBar1"));
        TrackBar1->setOrientation(Qt::Vertical);
        TrackBar1->setRange(8, 45);
        TrackBar1->setPageStep(5);
        TrackBar1->setValue(kFonteInicialTab1);
        TrackBar1->setInvertedAppearance(true); // small sizes at the top
        fonteColuna->addWidget(PnlTamnhoFonte, 0, Qt::AlignHCenter);
        fonteColuna->addWidget(TrackBar1, 1, Qt::AlignHCenter);
        linha->addLayout(fonteColuna);
        coluna->addLayout(linha, 1);
        connect(TrackBar1, &QSlider::valueChanged, this, &TCommandTab::TrackBar1Change);
    } else {
        coluna->addWidget(MmComando, 1);
    }
    coluna->addWidget(PnlLocalizar);

    // The bar under the editor: format, run, line wrap, exports.
    auto *barra = new QHBoxLayout;
    barra->setSpacing(4);
    ImgFormatar = ui::botao(area, QString::fromLatin1(n.imagem), QStringLiteral("{ }"));
    ImgFormatar->setToolTip(QStringLiteral("Formatar SQL"));
    ImgFormatar->setFixedSize(30, 24);
    bitExecute = botaoBarra(area, nome("bitExecute", numero_), QStringLiteral("Executar (F5)"));
    BtnCancelar = botaoBarra(area, nome("BtnCancelar", numero_), QStringLiteral("Cancelar"));
    BtnCancelar->setToolTip(QStringLiteral("Interromper o comando em execução (Esc)"));
    BtnCancelar->setEnabled(false);
    PnlQuebraLinha = ui::botao(area, nome("PnlQuebraLinha", numero_), kLigarQuebra);
    PnlQuebraLinha->setFixedSize(110, 24);
    // Compact: the bar must still fit a window beside the left panel.
    BtnAbrir = criar<QToolButton>(area, nome("BtnAbrir", numero_));
    BtnAbrir->setText(QStringLiteral("Abrir"));
    BtnAbrir->setToolTip(QStringLiteral("Abrir arquivo .sql no editor (Ctrl+O)"));
    BtnAbrir->setFocusPolicy(Qt::NoFocus);
    BtnSalvar = criar<QToolButton>(area, nome("BtnSalvar", numero_));
    BtnSalvar->setText(QStringLiteral("Salvar"));
    BtnSalvar->setToolTip(QStringLiteral("Salvar o editor em arquivo .sql (Ctrl+S; Ctrl+Shift+S: salvar como)"));
    BtnSalvar->setFocusPolicy(Qt::NoFocus);
    CkLarguraFixa = criar<QCheckBox>(area, QString::fromLatin1(n.checkBox));
    CkLarguraFixa->setText(QString::fromUtf8(n.legendaCheck));
    CkLarguraFixa->setFocusPolicy(Qt::NoFocus);
    EdtLargura = criar<QLineEdit>(area, QString::fromLatin1(n.largura));
    EdtLargura->setFixedWidth(40);
    BtnExportarTxt = botaoBarra(area, QString::fromLatin1(n.exportarTxt), QStringLiteral("Exportar para TXT"));
    BtnExportarExcel = botaoBarra(area, QString::fromLatin1(n.exportarExcel), QStringLiteral("Exportar para Excel"));
    barra->addWidget(ImgFormatar);
    barra->addWidget(bitExecute);
    barra->addWidget(BtnCancelar);
    barra->addWidget(PnlQuebraLinha);
    barra->addWidget(BtnAbrir);
    barra->addWidget(BtnSalvar);
    barra->addSpacing(12);
    barra->addWidget(CkLarguraFixa);
    barra->addWidget(EdtLargura);
    barra->addWidget(BtnExportarTxt);
    barra->addWidget(BtnExportarExcel);
    barra->addStretch(1);
    coluna->addLayout(barra);

    connect(bitExecute, &QPushButton::clicked, this, [this] { bitExecuteClick(); });
    connect(BtnCancelar, &QPushButton::clicked, this, &TCommandTab::cancelar);
    connect(PnlQuebraLinha, &ui::PanelButton::clicked, this, &TCommandTab::PnlQuebraLinhaClick);
    connect(BtnAbrir, &QToolButton::clicked, arquivo_, &TEditorArquivo::abrir);
    connect(BtnSalvar, &QToolButton::clicked, arquivo_, &TEditorArquivo::salvar);
    return area;
}

QWidget *TCommandTab::montarResultado()
{
    const NomesDaAba &n = kNomes[numero_ - 1];
    PnlResultado = new QWidget(this);
    PnlResultado->setObjectName(nome("PnlResultado", numero_));
    auto *coluna = new QVBoxLayout(PnlResultado);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(2);

    auto novaGrade = [this](QWidget *pai, const QString &objeto) {
        auto *g = criar<QTableView>(pai, objeto);
        g->setModel(modelo_);
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->setFont(ui::tahoma(16));
        g->horizontalHeader()->setFont(ui::tahoma(11));
        g->verticalHeader()->setDefaultSectionSize(22);
        g->setToolTip(QStringLiteral("Para alteração use comando updade"));
        g->setSelectionBehavior(QAbstractItemView::SelectItems);
        g->setSelectionMode(QAbstractItemView::SingleSelection);
        g->setMinimumHeight(40);
        return g;
    };

    // The first result set, the later ones beside it, and the messages of the batch.
    PgResultados = criar<QTabWidget>(PnlResultado, nome("PgResultados", numero_));
    PgResultados->setTabPosition(QTabWidget::South);
    PgResultados->setDocumentMode(true);
    MmMensagens = criar<QPlainTextEdit>(PgResultados, nome("MmMensagens", numero_));
    MmMensagens->setReadOnly(true);
    MmMensagens->setFont(ui::tahoma(10));
    if (numero_ == 1) {
        Splitter10 = criar<QSplitter>(PnlResultado, QStringLiteral("Splitter10"));
        Splitter10->setChildrenCollapsible(false);
        DBGridResultado1Base = novaGrade(Splitter10, QStringLiteral("DBGridResultado1Base"));
        DBGridResultado = novaGrade(Splitter10, QString::fromLatin1(n.grid));
        Splitter10->addWidget(DBGridResultado1Base);
        Splitter10->addWidget(DBGridResultado);
        Splitter10->setSizes({144, 1000});
        Splitter10->setStretchFactor(1, 1);
        PgResultados->addTab(Splitter10, QStringLiteral("Resultado"));
    } else {
        DBGridResultado = novaGrade(PnlResultado, QString::fromLatin1(n.grid));
        PgResultados->addTab(DBGridResultado, QStringLiteral("Resultado"));
    }
    PgResultados->addTab(MmMensagens, QStringLiteral("Mensagens"));
    coluna->addWidget(PgResultados, 1);

    // Under the result: the record count, the navigator and the script buttons.
    auto *barra = new QHBoxLayout;
    barra->setSpacing(4);
    auto *titulo = criar<QLabel>(PnlResultado, nome("LblTituloTotalReg", numero_));
    titulo->setText(QStringLiteral("Total de Reg.:"));
    titulo->setFont(ui::tahoma(11, true));
    LblTotalReg = criar<QLabel>(PnlResultado, nome("LblTotalReg", numero_));
    LblTotalReg->setText(QStringLiteral("0"));
    LblTotalReg->setFont(ui::tahoma(11, true));
    LblTotalReg->setMinimumWidth(60);
    barra->addWidget(titulo);
    barra->addWidget(LblTotalReg);
    LblDuracao = criar<QLabel>(PnlResultado, nome("LblDuracao", numero_));
    LblDuracao->setFont(ui::tahoma(9));
    LblDuracao->setMinimumWidth(110);
    barra->addSpacing(8);
    barra->addWidget(LblDuracao);

    auto *navegador = criar<QWidget>(PnlResultado, nome("DBNavigator", numero_));
    auto *nav = new QHBoxLayout(navegador);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(0);
    struct Passo {
        const char *objeto;
        const char *texto;
        int tipo; // 0 first, 1 previous, 2 next, 3 last
    };
    const Passo passos[] = {{"BtnPrimeiro", "|<", 0}, {"BtnAnterior", "<", 1}, {"BtnProximo", ">", 2}, {"BtnUltimo", ">|", 3}};
    for (const Passo &p : passos) {
        auto *b = criar<QToolButton>(navegador, QString::fromLatin1(p.objeto) + QString::number(numero_));
        b->setText(QString::fromLatin1(p.texto));
        b->setFixedSize(26, 22);
        nav->addWidget(b);
        const int tipo = p.tipo;
        connect(b, &QToolButton::clicked, this, [this, tipo] {
            if (tipo == 3)
                while (modelo_->canFetchMore())
                    modelo_->fetchMore();
            const int linhas = modelo_->rowCount();
            if (linhas == 0)
                return;
            const QModelIndex atual = DBGridResultado->currentIndex();
            const int linha = atual.isValid() ? atual.row() : 0;
            const int colunaAtual = atual.isValid() ? atual.column() : 0;
            int destino = linha;
            switch (tipo) {
            case 0: destino = 0; break;
            case 1: destino = std::max(0, linha - 1); break;
            case 2: destino = std::min(linhas - 1, linha + 1); break;
            default: destino = linhas - 1; break;
            }
            DBGridResultado->setCurrentIndex(modelo_->index(destino, colunaAtual));
        });
    }
    barra->addSpacing(8);
    barra->addWidget(navegador);
    // The editor's file: its name, "*" while a change is not saved; the whole path as tooltip.
    LblArquivo = criar<QLabel>(PnlResultado, nome("LblArquivo", numero_));
    LblArquivo->setFont(ui::tahoma(11));
    LblArquivo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    barra->addSpacing(12);
    barra->addWidget(LblArquivo, 1);
    if (n.gerarInserts) {
        BtnGerarInserts = botaoBarra(PnlResultado, QString::fromLatin1(n.gerarInserts), QStringLiteral("Gerar Inserts"));
        barra->addWidget(BtnGerarInserts);
    }
    if (n.removerAcentos) {
        BtnRemoverAcentos = botaoBarra(PnlResultado, QString::fromLatin1(n.removerAcentos), QStringLiteral("Remover Acentos"));
        barra->addWidget(BtnRemoverAcentos);
    }
    coluna->addLayout(barra);
    return PnlResultado;
}

// ---- status --------------------------------------------------------------------------------------

QString TCommandTab::status() const
{
    return MmStatusComando1 ? MmStatusComando1->toPlainText() : PainelStatus->text();
}

void TCommandTab::setStatus(const QString &texto)
{
    if (MmStatusComando1)
        MmStatusComando1->setPlainText(texto);
    else
        PainelStatus->setText(texto);
}

// ---- running ---------------------------------------------------------------------------------

bool TCommandTab::executando() const
{
    return execucao_->isRunning();
}

bool TCommandTab::bitExecuteClick()
{
    // One command at a time on the console connection: a run asked for while one is going (from
    // any tab, by button, key or timer) is refused.
    if (algumEmExecucao()) {
        setStatus(ComandoEmExecucao);
        return false;
    }
    // An export or sort is still reading this tab's result: every way of running (button, keys,
    // auto-execution) waits for it, so the result is never closed under it.
    if (TResultWalker::isWalking(model())) {
        setStatus(TResultWalker::AguardeExportacao);
        return false;
    }
    const QString base = contexto_.selectedDatabase();
    if (base == NoDatabaseSelected) {
        setStatus(QStringLiteral("Selecione uma base!"));
        return false;
    }
    if (MmComando->toPlainText().isEmpty()) {
        setStatus(QStringLiteral("Sem comando para ser executado!"));
        return false;
    }
    if (base.isEmpty()) {
        setStatus(QStringLiteral("Escolha um banco de dados!"));
        return false;
    }
    if (!contexto_.consoleConnection().isConnected())
        return false;
    QString erro;
    const bool ok = Executa_Comandos(&erro);
    if (ok)
        setStatus(QStringLiteral("Comando executar com exito!"));
    else if (execucao_->outcome().cancelled)
        setStatus(ComandoCancelado);
    else {
        setStatus(QStringLiteral("Erro: ") + erro);
        QApplication::beep();
    }
    emit runEnded();
    return ok;
}

bool TCommandTab::Executa_Comandos(QString *erro)
{
    emit resultAboutToClose();
    modelo_->clear();
    limparSaidas();
    UniQryComandos.setConnection(&contexto_.consoleConnection());
    UniQryComandos.close();
    UniQryComandos.setSql(QString());
    modelo_->clearSort();

    QTextCursor cursor = MmComando->textCursor();
    QString texto = cursor.hasSelection() ? cursor.selectedText() : MmComando->toPlainText();
    // A selection carries paragraph separators where the editor has line breaks.
    texto.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    texto.replace(QChar::LineSeparator, QLatin1Char('\n'));

    // The batch runs on a worker thread; meanwhile the window keeps answering (repaints, the
    // elapsed time, "Cancelar" and Esc) and every other run is refused.
    QString falha;
    int numero = 0;
    int linha = 0;
    bool falhou = false;
    UniQryComandos.setSql(texto);
    try {
        execucao_->start(UniQryComandos);
    } catch (const data::DbError &e) {
        falhou = true;
        falha = e.message();
    }
    if (!falhou) {
        ++emExecucao_;
        ++execucoes_;
        BtnCancelar->setEnabled(true);
        emit runStarted();
        mostrarTempo();
        relogio_->start();
        QEventLoop espera;
        connect(execucao_, &TCommandRun::finished, &espera, &QEventLoop::quit);
        if (execucao_->isRunning())
            espera.exec();
        relogio_->stop();
        BtnCancelar->setEnabled(false);
        --emExecucao_;
        mostrarTempo();
        const TCommandRun::Outcome &fim = execucao_->outcome();
        falhou = !fim.ok;
        falha = fim.error;
        numero = fim.number;
        linha = fim.line;
    }

    if (!falhou && UniQryComandos.fieldCount() > 0) {
        const QMetaObject::Connection aoFalhar =
            connect(modelo_, &data::ResultModel::fetchFailed, this, [&](const QString &m) {
                falhou = true;
                falha = m;
            });
        modelo_->setQuery(&UniQryComandos);
        // The count is the whole result's: read it all (it is in memory already).
        while (!falhou && modelo_->canFetchMore())
            modelo_->fetchMore();
        disconnect(aoFalhar);
    }

    if (falhou) {
        modelo_->clear();
        mostrarSaidas(false, falha, numero, linha);
        UniQryComandos.close();
        emit resultReplaced();
        if (!execucao_->outcome().cancelled)
            data::notifier().plain(QStringLiteral("Falha: ") + falha);
        if (erro)
            *erro = falha;
        return false;
    }
    LblTotalReg->setText(QString::number(UniQryComandos.fieldCount() > 0 ? modelo_->rowCount() : 0));
    if (UniQryComandos.fieldCount() > 0) {
        ajustarColunas(DBGridResultado);
        ajustarColunas(DBGridResultado1Base);
    }
    mostrarSaidas(true, QString(), 0, 0);
    emit resultReplaced();
    if (restauraBase(texto))
        emit basesAlteradas();
    return true;
}

void TCommandTab::cancelar()
{
    if (execucao_->isRunning()) {
        execucao_->cancel();
        setStatus(QStringLiteral("Cancelando..."));
    }
}

void TCommandTab::mostrarArquivo()
{
    const QString caminho = arquivo_->arquivo();
    if (caminho.isEmpty()) {
        LblArquivo->clear();
        LblArquivo->setToolTip(QString());
        return;
    }
    LblArquivo->setText(QStringLiteral("Arquivo: ") + QFileInfo(caminho).fileName() +
                        (MmComando->document()->isModified() ? QStringLiteral(" *") : QString()));
    LblArquivo->setToolTip(QDir::toNativeSeparators(caminho));
}

void TCommandTab::mostrarTempo()
{
    const double segundos = double(execucao_->elapsedMs()) / 1000.0;
    const QString tempo = QLocale(QLocale::Portuguese, QLocale::Brazil).toString(segundos, 'f', execucao_->isRunning() ? 1 : 3);
    LblDuracao->setText(QStringLiteral("Tempo: ") + tempo + QStringLiteral(" s"));
    if (execucao_->isRunning() && !execucao_->cancelRequested())
        setStatus(QStringLiteral("Executando... ") + tempo + QStringLiteral(" s"));
}

QList<QTableView *> TCommandTab::extraGrids() const
{
    QList<QTableView *> grades;
    for (int i = 1; i < PgResultados->count(); ++i)
        if (auto *g = qobject_cast<QTableView *>(PgResultados->widget(i)); g && g != DBGridResultado)
            grades << g;
    return grades;
}

void TCommandTab::limparSaidas()
{
    for (QTableView *g : extraGrids()) {
        PgResultados->removeTab(PgResultados->indexOf(g));
        g->deleteLater();
    }
    MmMensagens->clear();
    PgResultados->setCurrentIndex(0);
}

void TCommandTab::mostrarSaidas(bool ok, const QString &erro, int numero, int linha)
{
    const bool temConjunto = ok && UniQryComandos.fieldCount() > 0;
    // The result sets after the first, each on its own page beside the first.
    if (temConjunto) {
        const QList<ConjuntoResultado> seguintes = lerConjuntosSeguintes(UniQryComandos);
        int n = 2;
        for (const ConjuntoResultado &c : seguintes) {
            auto *g = criar<QTableView>(PgResultados, nome("DBGridConjunto", numero_) + QLatin1Char('_') + QString::number(n));
            g->setModel(new TConjuntoModel(c, g));
            g->setItemDelegate(new TResultDelegate(false, g));
            g->setEditTriggers(QAbstractItemView::NoEditTriggers);
            g->setFont(DBGridResultado->font());
            g->verticalHeader()->setDefaultSectionSize(22);
            PgResultados->insertTab(PgResultados->count() - 1, g,
                                    QStringLiteral("Resultado %1 (%2)").arg(n).arg(c.rows.size()));
            ajustarColunas(g);
            ++n;
        }
    }
    QStringList linhas = linhasDeMensagens(UniQryComandos.notices());
    if (!ok)
        linhas << (execucao_->outcome().cancelled ? ComandoCancelado : linhaDeErro(erro, numero, linha));
    MmMensagens->setPlainText(linhas.join(QLatin1Char('\n')));
    // A batch without rows to show opens on its messages.
    if (!temConjunto)
        PgResultados->setCurrentWidget(MmMensagens);
}

void TCommandTab::fecharConsulta()
{
    if (execucao_->isRunning()) {
        cancelar();
        return;
    }
    emit resultAboutToClose();
    modelo_->clear();
    UniQryComandos.close();
    emit resultReplaced();
}

// ---- editing ------------------------------------------------------------------------------------

bool TCommandTab::teclaNoEditor(QKeyEvent *e)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const int tecla = e->key();
    if (tecla == Qt::Key_F5) {
        bitExecuteClick();
        return true;
    }
    if (mods == Qt::AltModifier && (tecla == Qt::Key_Return || tecla == Qt::Key_Enter)) {
        bitExecuteClick();
        return true;
    }
    if (tecla == Qt::Key_Escape) {
        fecharConsulta();
        return true;
    }
    // Emptying the editor is one step Ctrl+Z takes back.
    if (mods == Qt::AltModifier && tecla == Qt::Key_F4) {
        substituirTexto(MmComando, QString());
        return false; // the key goes on
    }
    if (mods == Qt::AltModifier && tecla == Qt::Key_S) {
        substituirTexto(MmComando, QString());
        return true;
    }
    if ((mods & Qt::ControlModifier) && tecla == Qt::Key_A) {
        MmComando->selectAll();
        return true;
    }
    if (mods == Qt::ControlModifier) {
        switch (tecla) {
        case Qt::Key_F: PnlLocalizar->mostrarLocalizar(); return true;
        case Qt::Key_H: PnlLocalizar->mostrarSubstituir(); return true;
        case Qt::Key_Space: completador_->completar(); return true;
        case Qt::Key_O: arquivo_->abrir(); return true;
        case Qt::Key_S: arquivo_->salvar(); return true;
        default: break;
        }
    }
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && tecla == Qt::Key_S) {
        arquivo_->salvarComo();
        return true;
    }
    if (tecla == Qt::Key_F3 && (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
        if (mods == Qt::ShiftModifier)
            PnlLocalizar->anterior();
        else
            PnlLocalizar->proximo();
        return true;
    }
    // Characters typed: every one clears the status; Ctrl+Backspace (code 127) deletes a word.
    const bool ctrlBackspace = (tecla == Qt::Key_Backspace && (mods & Qt::ControlModifier)) ||
                               e->text() == QString(QChar(127));
    if (ctrlBackspace) {
        setStatus(QString());
        CtrlBackspace2(MmComando);
        return true;
    }
    if (!e->text().isEmpty())
        setStatus(QString());
    return false;
}

bool TCommandTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == MmComando && event->type() == QEvent::ShortcutOverride) {
        // The editor keeps its keys even where the window has shortcuts for them.
        auto *e = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
        const bool doEditor = e->key() == Qt::Key_F3 ||
                              ((mods & Qt::ControlModifier) &&
                               (e->key() == Qt::Key_F || e->key() == Qt::Key_H || e->key() == Qt::Key_Space ||
                                e->key() == Qt::Key_O || e->key() == Qt::Key_S));
        if (doEditor || e->key() == Qt::Key_F5 || e->key() == Qt::Key_Escape || (e->modifiers() & Qt::AltModifier)) {
            e->accept();
            return true;
        }
    }
    if (watched == MmComando && event->type() == QEvent::KeyPress)
        return teclaNoEditor(static_cast<QKeyEvent *>(event));
    if (watched == MmComando->viewport()) {
        if (event->type() == QEvent::MouseButtonPress)
            emit editorClicked();
        else if (event->type() == QEvent::MouseButtonDblClick)
            MmComandoDblClick();
        return false;
    }
    if (watched == MmCampoComando1 && event->type() == QEvent::KeyPress) {
        auto *e = static_cast<QKeyEvent *>(event);
        if ((e->key() == Qt::Key_Backspace && (e->modifiers() & Qt::ControlModifier)) || e->text() == QString(QChar(127))) {
            CtrlBackspace2(MmCampoComando1);
            return true;
        }
        return false;
    }
    if (watched == PnlTamnhoFonte && event->type() == QEvent::MouseButtonDblClick) {
        PnlTamnhoFonteDblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TCommandTab::MmComandoDblClick()
{
    // Tab 1 keeps its result area as it is.
    if (numero_ == 1)
        return;
    const QList<int> tamanhos = SplitterEditor->sizes();
    int total = 0;
    for (int t : tamanhos)
        total += t;
    // The result pane holds the grid and the bar under it: the grid gets the 80 pixels.
    const int resultado = kAlturaGridReduzido + PnlResultado->height() - DBGridResultado->height();
    SplitterEditor->setSizes({std::max(0, total - resultado), resultado});
}

void TCommandTab::PnlQuebraLinhaClick()
{
    if (PnlQuebraLinha->text() == kLigarQuebra) {
        PnlQuebraLinha->setText(kDesligarQuebra);
        MmComando->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        MmComando->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    } else {
        PnlQuebraLinha->setText(kLigarQuebra);
        MmComando->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        MmComando->setLineWrapMode(QPlainTextEdit::NoWrap);
    }
}

void TCommandTab::TrackBar1Change(int posicao)
{
    if (!TrackBar1)
        return;
    QFont f = MmComando->font();
    f.setPointSize(posicao);
    MmComando->setFont(f);
    PnlTamnhoFonte->setText(QString::number(posicao));
}

void TCommandTab::PnlTamnhoFonteDblClick()
{
    if (TrackBar1)
        TrackBar1->setValue(kFonteInicialTab1);
}

void TCommandTab::PnlExpandirStatus1Click()
{
    if (!MmStatusComando1)
        return;
    if (MmStatusComando1->maximumHeight() == kAlturaStatusFechado) {
        MmStatusComando1->setFixedHeight(kAlturaStatusAberto);
        PnlExpandirStatus1->setText(QStringLiteral("<"));
        PnlExpandirStatus1->setToolTip(QStringLiteral("Restaurar Status"));
    } else {
        MmStatusComando1->setFixedHeight(kAlturaStatusFechado);
        PnlExpandirStatus1->setText(QStringLiteral(">"));
        PnlExpandirStatus1->setToolTip(QStringLiteral("Maximizar Status"));
    }
}

} // namespace vantiro::console
