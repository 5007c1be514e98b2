#include "reports/explorerwindow.h"

#include "data/connection.h"
#include "data/query.h"
#include "reports/printing.h"
#include "reports/designerwindow.h"
#include "reports/printroutines.h"
#include "reports/report.h"
#include "reports/templatestore.h"
#include "ui/dialogservice.h"
#include "ui/forms.h"
#include "ui/teclado.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <exception>
#include <optional>

namespace vantiro::reports {

namespace {

const QString kCaption = QStringLiteral("Quenor - Editor de Relatórios");
const QString kPastaComprovantes = QStringLiteral("App_Vantiro");
const QString kPastaRelatorios = QStringLiteral("App_VantiroRel");
constexpr int kChave = Qt::UserRole;

// The application's own folders: receipts and labels are looked up in one, the report list in the
// other, so renaming or deleting them would break printing.
bool pastaDoSistema(const QString &nome, int pai)
{
    return pai == 0 && (nome == kPastaComprovantes || nome == kPastaRelatorios);
}

ui::DialogService &dialogos() { return ui::DialogService::instance(); }

// The folder a layout belongs in by what it prints.
QString pastaDoTipo(const QByteArray &bytes)
{
    try {
        const Report r = Report::load(bytes);
        const QMap<QString, QString> parametros = r.parameters();
        for (const QString &p : {QStringLiteral("Ordem_Registro"), QStringLiteral("Ultima_Etiqueta"),
                                 QStringLiteral("Total_Etiqueta")})
            for (auto it = parametros.begin(); it != parametros.end(); ++it)
                if (it.key().compare(p, Qt::CaseInsensitive) == 0)
                    return kPastaComprovantes;
    } catch (const std::exception &) {
        // a layout that cannot be read is offered for the report list
    }
    return kPastaRelatorios;
}

} // namespace

QPointer<TExplorerWindow> TExplorerWindow::aberta_;

TExplorerWindow::TExplorerWindow(data::Connection &conexao, QWidget *parent) : QWidget(parent), conexao_(conexao)
{
    setWindowTitle(kCaption);
    resize(600, 400);

    BarraFerramentas = new QToolBar(this);
    ActNovaPasta = BarraFerramentas->addAction(QStringLiteral("Nova pasta"));
    ActRenomearPasta = BarraFerramentas->addAction(QStringLiteral("Renomear pasta"));
    ActExcluirPasta = BarraFerramentas->addAction(QStringLiteral("Excluir pasta"));
    // The layouts' actions on a second row, so both fit the window's width.
    BarraRelatorios = new QToolBar(this);
    ActNovoRelatorio = BarraRelatorios->addAction(QStringLiteral("Novo relatório"));
    ActDesenharItem = BarraRelatorios->addAction(QStringLiteral("Desenhar"));
    ActAbrirItem = BarraRelatorios->addAction(QStringLiteral("Abrir"));
    ActRenomearItem = BarraRelatorios->addAction(QStringLiteral("Renomear"));
    ActExcluirItem = BarraRelatorios->addAction(QStringLiteral("Excluir"));
    BarraRelatorios->addSeparator();
    ActRestaurarItem = BarraRelatorios->addAction(QStringLiteral("Restaurar"));
    ActEsvaziarLixeira = BarraRelatorios->addAction(QStringLiteral("Esvaziar lixeira"));

    TreePastas = new QTreeWidget(this);
    TreePastas->setHeaderLabel(QStringLiteral("Pastas"));
    TreePastas->setContextMenuPolicy(Qt::CustomContextMenu);
    ListItens = new QTreeWidget(this);
    ListItens->setRootIsDecorated(false);
    ListItens->setHeaderLabels({QStringLiteral("Nome"), QStringLiteral("Modificado")});
    ListItens->header()->setStretchLastSection(true);
    ListItens->setContextMenuPolicy(Qt::CustomContextMenu);
    ui::primeiroItemNaSeta(ListItens);

    auto *divisor = new QSplitter(this);
    divisor->addWidget(TreePastas);
    divisor->addWidget(ListItens);
    divisor->setStretchFactor(1, 2);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(BarraFerramentas);
    layout->addWidget(BarraRelatorios);
    layout->addWidget(divisor);

    connect(ActNovaPasta, &QAction::triggered, this,
            [this] { ui::protegido([this] { NovaPastaClick(); }, dialogos()); });
    connect(ActRenomearPasta, &QAction::triggered, this,
            [this] { ui::protegido([this] { RenomearPastaClick(); }, dialogos()); });
    connect(ActExcluirPasta, &QAction::triggered, this,
            [this] { ui::protegido([this] { ExcluirPastaClick(); }, dialogos()); });
    connect(ActNovoRelatorio, &QAction::triggered, this,
            [this] { ui::protegido([this] { NovoRelatorioClick(); }, dialogos()); });
    connect(ActDesenharItem, &QAction::triggered, this,
            [this] { ui::protegido([this] { DesenharItemClick(); }, dialogos()); });
    connect(ActAbrirItem, &QAction::triggered, this,
            [this] { ui::protegido([this] { AbrirItemClick(); }, dialogos()); });
    connect(ActRenomearItem, &QAction::triggered, this,
            [this] { ui::protegido([this] { RenomearItemClick(); }, dialogos()); });
    connect(ActExcluirItem, &QAction::triggered, this,
            [this] { ui::protegido([this] { ExcluirItemClick(); }, dialogos()); });
    connect(ActRestaurarItem, &QAction::triggered, this,
            [this] { ui::protegido([this] { RestaurarItemClick(); }, dialogos()); });
    connect(ActEsvaziarLixeira, &QAction::triggered, this,
            [this] { ui::protegido([this] { EsvaziarLixeiraClick(); }, dialogos()); });
    connect(TreePastas, &QTreeWidget::currentItemChanged, this,
            [this] { ui::protegido([this] { CarregarItens(); }, dialogos()); });
    connect(ListItens, &QTreeWidget::currentItemChanged, this, [this] { atualizarAcoes(); });
    connect(ListItens, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (pastaSelecionada() != kLixeira)
            ui::protegido([this] { AbrirItemClick(); }, dialogos());
    });
    connect(TreePastas, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu menu;
        menu.addAction(ActNovaPasta);
        menu.addAction(ActRenomearPasta);
        menu.addAction(ActExcluirPasta);
        menu.addAction(ActNovoRelatorio);
        menu.addAction(ActEsvaziarLixeira);
        menu.exec(TreePastas->viewport()->mapToGlobal(pos));
    });
    connect(ListItens, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu menu;
        menu.addActions({ActNovoRelatorio, ActDesenharItem, ActAbrirItem, ActRenomearItem, ActExcluirItem, ActRestaurarItem, ActEsvaziarLixeira});
        menu.exec(ListItens->viewport()->mapToGlobal(pos));
    });
    atualizarAcoes();
}

TExplorerWindow *TExplorerWindow::abrir(data::Connection &conexao)
{
    if (!aberta_) {
        aberta_ = new TExplorerWindow(conexao);
        aberta_->setAttribute(Qt::WA_DeleteOnClose);
    }
    TExplorerWindow *w = aberta_;
    w->resize(600, 400);
    if (QScreen *tela = QGuiApplication::primaryScreen()) {
        QRect area = w->frameGeometry();
        area.moveCenter(tela->availableGeometry().center());
        w->move(area.topLeft());
    }
    ui::protegido([w] { w->CarregarPastas(); }, dialogos());
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

TExplorerWindow *TExplorerWindow::aberta() { return aberta_; }

void TExplorerWindow::CarregarPastas()
{
    const int escolhida = pastaSelecionada();
    QSignalBlocker bloqueio(TreePastas);
    TreePastas->clear();

    data::Query q(&conexao_);
    q.setSql(QStringLiteral("Select folder_id, folder_name, parent_id From rb_folder Where folder_id > 0 "
                            "Order By folder_name, folder_id"));
    struct Pasta {
        int id;
        QString nome;
        int pai;
    };
    QList<Pasta> pastas;
    for (q.open(); !q.isEof(); q.next())
        pastas.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt()});

    // Parents before children, whatever order the rows come in; a folder whose parent is missing
    // (or is itself) goes to the top level.
    QHash<int, QTreeWidgetItem *> nos;
    QList<Pasta> pendentes = pastas;
    while (!pendentes.isEmpty()) {
        QList<Pasta> resto;
        for (const Pasta &p : pendentes) {
            QTreeWidgetItem *pai = nullptr;
            if (p.pai != 0 && p.pai != p.id) {
                pai = nos.value(p.pai);
                if (!pai) {
                    resto.append(p);
                    continue;
                }
            }
            auto *no = pai ? new QTreeWidgetItem(pai) : new QTreeWidgetItem(TreePastas);
            no->setText(0, p.nome);
            no->setData(0, kChave, p.id);
            nos.insert(p.id, no);
        }
        if (resto.size() == pendentes.size()) { // parents that never come: top level
            for (const Pasta &p : resto) {
                auto *no = new QTreeWidgetItem(TreePastas);
                no->setText(0, p.nome);
                no->setData(0, kChave, p.id);
                nos.insert(p.id, no);
            }
            break;
        }
        pendentes = resto;
    }
    TreePastas->expandAll();
    auto *lixeira = new QTreeWidgetItem(TreePastas);
    lixeira->setText(0, QStringLiteral("Lixeira"));
    lixeira->setData(0, kChave, kLixeira);

    if (escolhida == kLixeira)
        TreePastas->setCurrentItem(lixeira);
    else if (nos.contains(escolhida))
        TreePastas->setCurrentItem(nos.value(escolhida));
    else if (TreePastas->topLevelItemCount() > 0)
        TreePastas->setCurrentItem(TreePastas->topLevelItem(0));
    bloqueio.unblock();
    CarregarItens();
}

void TExplorerWindow::CarregarItens()
{
    const QString escolhido = nomeItemSelecionado();
    ListItens->clear();
    const int pasta = pastaSelecionada();
    if (pasta != 0) {
        data::Query q(&conexao_);
        if (pasta == kLixeira)
            q.setSql(QStringLiteral("Select item_id, item_name, modified, deleted From rb_item Where folder_id = -2 "
                                    "Order By item_name"));
        else
            q.setSql(QStringLiteral("Select item_id, item_name, modified From rb_item Where folder_id = @Pasta "
                                    "and deleted is null Order By item_name"));
        q.bindValue(QStringLiteral("Pasta"), pasta);
        for (q.open(); !q.isEof(); q.next()) {
            auto *linha = new QTreeWidgetItem(ListItens);
            linha->setText(0, q.value(1).toString());
            linha->setData(0, kChave, q.value(0).toInt());
            linha->setText(1, q.value(2).toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
            linha->setToolTip(0, linha->text(0));
        }
    }
    // Names are shown whole: the name column takes their width (the tooltip helps when the window
    // is narrower still).
    ListItens->resizeColumnToContents(0);
    if (!escolhido.isEmpty())
        selecionarItem(escolhido);
    atualizarAcoes();
}

bool TExplorerWindow::selecionarPasta(int folderId)
{
    for (QTreeWidgetItemIterator it(TreePastas); *it; ++it)
        if ((*it)->data(0, kChave).toInt() == folderId) {
            TreePastas->setCurrentItem(*it);
            return true;
        }
    return false;
}

int TExplorerWindow::pastaSelecionada() const
{
    const QTreeWidgetItem *no = TreePastas->currentItem();
    return no ? no->data(0, kChave).toInt() : 0;
}

bool TExplorerWindow::selecionarItem(const QString &nome)
{
    for (int i = 0; i < ListItens->topLevelItemCount(); ++i)
        if (ListItens->topLevelItem(i)->text(0) == nome) {
            ListItens->setCurrentItem(ListItens->topLevelItem(i));
            return true;
        }
    return false;
}

bool TExplorerWindow::selecionarItem(int itemId)
{
    for (int i = 0; i < ListItens->topLevelItemCount(); ++i)
        if (ListItens->topLevelItem(i)->data(0, kChave).toInt() == itemId) {
            ListItens->setCurrentItem(ListItens->topLevelItem(i));
            return true;
        }
    return false;
}

int TExplorerWindow::itemSelecionado() const
{
    const QTreeWidgetItem *linha = ListItens->currentItem();
    return linha ? linha->data(0, kChave).toInt() : 0;
}

QString TExplorerWindow::nomeItemSelecionado() const
{
    const QTreeWidgetItem *linha = ListItens->currentItem();
    return linha ? linha->text(0) : QString();
}

void TExplorerWindow::atualizarAcoes()
{
    const int pasta = pastaSelecionada();
    const bool naLixeira = pasta == kLixeira;
    const bool item = itemSelecionado() != 0;
    ActRenomearPasta->setEnabled(pasta > 0);
    ActExcluirPasta->setEnabled(pasta > 0);
    ActNovoRelatorio->setEnabled(pasta > 0);
    ActDesenharItem->setEnabled(item && !naLixeira);
    ActAbrirItem->setEnabled(item && !naLixeira);
    ActRenomearItem->setEnabled(item && !naLixeira);
    ActExcluirItem->setEnabled(item && !naLixeira);
    ActRestaurarItem->setEnabled(item && naLixeira);
    ActEsvaziarLixeira->setEnabled(naLixeira);
}

namespace {

// The parent of `pasta`; -1 when there is no such folder.
int paiDaPasta(data::Connection &conexao, int pasta)
{
    data::Query q(&conexao);
    q.setSql(QStringLiteral("Select parent_id From rb_folder Where folder_id = @Pasta"));
    q.bindValue(QStringLiteral("Pasta"), pasta);
    q.open();
    return q.isEof() ? -1 : q.value(0).toInt();
}

// True when `pai` already holds a folder named `nome` (other than `excepto`).
bool pastaRepetida(data::Connection &conexao, int pai, const QString &nome, int excepto = 0)
{
    data::Query q(&conexao);
    q.setSql(QStringLiteral("Select Count(*) From rb_folder Where parent_id = @Pai and folder_name = @Nome "
                            "and folder_id <> @Excepto and folder_id > 0"));
    q.bindValue(QStringLiteral("Pai"), pai);
    q.bindValue(QStringLiteral("Nome"), nome);
    q.bindValue(QStringLiteral("Excepto"), excepto);
    q.open();
    return q.value(0).toInt() > 0;
}

} // namespace

void TExplorerWindow::NovaPastaClick()
{
    const std::optional<QString> nome =
        dialogos().textInput(QStringLiteral("Nova pasta"), QStringLiteral("Nome da pasta:"));
    if (!nome || nome->trimmed().isEmpty())
        return;
    const int pasta = pastaSelecionada();
    if (pastaRepetida(conexao_, pasta > 0 ? pasta : 0, nome->trimmed())) {
        dialogos().plain(QStringLiteral("Já existe uma pasta '%1' neste lugar.").arg(nome->trimmed()));
        return;
    }
    data::Query q(&conexao_);
    q.setSql(QStringLiteral("Insert Into rb_folder (folder_name, parent_id) Values (@Nome, @Pai)"));
    q.bindValue(QStringLiteral("Nome"), nome->trimmed());
    q.bindValue(QStringLiteral("Pai"), pasta > 0 ? pasta : 0);
    q.execSql();
    CarregarPastas();
}

void TExplorerWindow::RenomearPastaClick()
{
    const int pasta = pastaSelecionada();
    if (pasta <= 0)
        return;
    const QString atual = TreePastas->currentItem()->text(0);
    const int pai = paiDaPasta(conexao_, pasta);
    if (pastaDoSistema(atual, pai)) {
        dialogos().plain(QStringLiteral("A pasta '%1' é usada pelo sistema e não pode ser renomeada.").arg(atual));
        return;
    }
    const std::optional<QString> nome =
        dialogos().textInput(QStringLiteral("Renomear pasta"), QStringLiteral("Nome da pasta:"), atual);
    if (!nome || nome->trimmed().isEmpty() || nome->trimmed() == atual)
        return;
    if (pastaRepetida(conexao_, pai, nome->trimmed(), pasta)) {
        dialogos().plain(QStringLiteral("Já existe uma pasta '%1' neste lugar.").arg(nome->trimmed()));
        return;
    }
    data::Query q(&conexao_);
    q.setSql(QStringLiteral("Update rb_folder Set folder_name = @Nome Where folder_id = @Pasta"));
    q.bindValue(QStringLiteral("Nome"), nome->trimmed());
    q.bindValue(QStringLiteral("Pasta"), pasta);
    q.execSql();
    CarregarPastas();
}

void TExplorerWindow::ExcluirPastaClick()
{
    const int pasta = pastaSelecionada();
    if (pasta <= 0)
        return;
    const QString nome = TreePastas->currentItem()->text(0);
    if (pastaDoSistema(nome, paiDaPasta(conexao_, pasta))) {
        dialogos().plain(QStringLiteral("A pasta '%1' é usada pelo sistema e não pode ser excluída.").arg(nome));
        return;
    }
    if (!dialogos().question(QStringLiteral("Excluir a pasta '%1'?").arg(nome), QStringLiteral("Confirmar a exclusão?")))
        return;
    QString motivo;
    if (!TemplateStore(conexao_).excluirPasta(pasta, &motivo)) {
        dialogos().plain(QStringLiteral("A pasta '%1' não pode ser excluída. %2").arg(nome, motivo));
        return;
    }
    CarregarPastas();
}

void TExplorerWindow::NovoRelatorioClick()
{
    const int pasta = pastaSelecionada();
    if (pasta <= 0)
        return;
    if (TDesignerWindow *d = TDesignerWindow::abrirNovo(conexao_, pasta))
        d->setAoSalvar([janela = QPointer<TExplorerWindow>(this)](int item, int folder) {
            if (janela)
                janela->mostrarSalvo(item, folder);
        });
}

void TExplorerWindow::DesenharItemClick()
{
    const int item = itemSelecionado();
    if (item == 0 || pastaSelecionada() == kLixeira)
        return;
    if (TDesignerWindow *d = TDesignerWindow::abrirItem(conexao_, item))
        d->setAoSalvar([janela = QPointer<TExplorerWindow>(this)](int salvo, int folder) {
            if (janela)
                janela->mostrarSalvo(salvo, folder);
        });
}

void TExplorerWindow::mostrarSalvo(int itemId, int folderId)
{
    ui::protegido([&] {
        if (!selecionarPasta(folderId))
            CarregarPastas();
        selecionarPasta(folderId);
        CarregarItens();
        selecionarItem(itemId);
    }, dialogos());
}

void TExplorerWindow::RenomearItemClick()
{
    const int item = itemSelecionado();
    if (item == 0 || pastaSelecionada() == kLixeira)
        return;
    const std::optional<QString> nome = dialogos().textInput(
        QStringLiteral("Renomear relatório"), QStringLiteral("Nome do relatório:"), nomeItemSelecionado());
    if (!nome || nome->trimmed().isEmpty())
        return;
    TemplateStore(conexao_).renomear(item, *nome);
    CarregarItens();
    selecionarItem(nome->trimmed());
}

void TExplorerWindow::AbrirItemClick()
{
    const int item = itemSelecionado();
    if (item == 0 || pastaSelecionada() == kLixeira)
        return;
    const QString nome = nomeItemSelecionado();
    try {
        data::Query q(&conexao_);
        q.setSql(QStringLiteral("Select template From rb_item Where deleted is null and item_id = @Item"));
        q.bindValue(QStringLiteral("Item"), item);
        q.open();
        if (q.isEof())
            throw ReportError("not found");
        const Report report = Report::load(q.value(0).toByteArray(), nome);
        q.close();
        showPreview(report, defaultConnection());
    } catch (const std::exception &e) {
        dialogos().error(QStringLiteral("Erro ao abrir o relatório '%1': %2").arg(nome, ui::mensagemDe(e)));
    }
}

void TExplorerWindow::ExcluirItemClick()
{
    const int item = itemSelecionado();
    if (item == 0 || pastaSelecionada() == kLixeira)
        return;
    if (!dialogos().question(QStringLiteral("Mover o relatório '%1' para a lixeira?").arg(nomeItemSelecionado()),
                             QStringLiteral("Confirmar a exclusão?")))
        return;
    TemplateStore(conexao_).moverParaLixeira(item);
    CarregarItens();
}

void TExplorerWindow::RestaurarItemClick()
{
    const int item = itemSelecionado();
    if (item == 0 || pastaSelecionada() != kLixeira)
        return;
    // The existing folders, by their path; the one the layout's kind belongs to comes chosen:
    // receipts (Ordem_Registro) and label sheets (Ultima_Etiqueta) in "App_Vantiro", any other
    // report in "App_VantiroRel".
    QStringList caminhos;
    QList<int> ids;
    for (QTreeWidgetItemIterator it(TreePastas); *it; ++it) {
        const int id = (*it)->data(0, kChave).toInt();
        if (id <= 0)
            continue;
        QString caminho = (*it)->text(0);
        for (QTreeWidgetItem *p = (*it)->parent(); p; p = p->parent())
            caminho = p->text(0) + QLatin1Char('/') + caminho;
        caminhos << caminho;
        ids << id;
    }
    if (caminhos.isEmpty()) {
        dialogos().plain(QStringLiteral("Não há pasta para onde restaurar o relatório."));
        return;
    }
    TemplateStore store(conexao_);
    const QString destinoDoTipo = pastaDoTipo(store.item(item) ? store.item(item)->layout : QByteArray());
    const std::optional<QString> destino =
        dialogos().choice(QStringLiteral("Restaurar relatório"), QStringLiteral("Restaurar para a pasta:"), caminhos,
                          std::max<int>(0, int(caminhos.indexOf(destinoDoTipo))));
    if (!destino || !caminhos.contains(*destino))
        return;
    const int pasta = ids.at(caminhos.indexOf(*destino));
    store.restaurar(item, pasta);
    CarregarItens();
}

void TExplorerWindow::EsvaziarLixeiraClick()
{
    if (!dialogos().question(QStringLiteral("Excluir definitivamente os relatórios da lixeira?"),
                             QStringLiteral("Confirmar a exclusão?")))
        return;
    data::Query q(&conexao_);
    q.setSql(QStringLiteral("Delete From rb_item Where folder_id = -2"));
    q.execSql();
    CarregarItens();
}

} // namespace vantiro::reports
