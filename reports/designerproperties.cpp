#include "reports/designerproperties.h"

#include "reports/layouteditor.h"
#include "ui/forms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vantiro::reports {

namespace {

enum Pagina { kPagina = 0, kFaixa = 1, kElemento = 2 };

QString nomeDoTipo(Element::Type t)
{
    switch (t) {
    case Element::Type::Text: return QStringLiteral("Texto");
    case Element::Type::Line: return QStringLiteral("Linha");
    case Element::Type::Rect: return QStringLiteral("Retângulo");
    case Element::Type::Image: return QStringLiteral("Imagem");
    case Element::Type::Barcode: return QStringLiteral("Código de barras (Code 128)");
    }
    return QString();
}

// An edit for a colour "#RRGGBB" (empty: the default colour).
QLineEdit *edicaoDeCor(QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("(#[0-9A-Fa-f]{6})?")), e));
    e->setPlaceholderText(QStringLiteral("preto (#RRGGBB)"));
    return e;
}

QString textoDaCor(const QColor &cor)
{
    return cor.isValid() ? cor.name() : QString();
}

QColor corDoTexto(const QString &texto)
{
    const QString t = texto.trimmed();
    return t.isEmpty() ? QColor() : QColor(t);
}

QString textoDoNegrito(const Element::Style &s)
{
    return !s.setsBold ? QString() : s.bold ? QStringLiteral("sim") : QStringLiteral("não");
}

} // namespace

TDesignerPropertyPanel::TDesignerPropertyPanel(LayoutEditor &editor, QWidget *parent) : QWidget(parent), editor_(editor)
{
    LblTitulo = new QLabel(this);
    QFont f = LblTitulo->font();
    f.setBold(true);
    LblTitulo->setFont(f);
    Paginas = new QStackedWidget(this);
    Paginas->addWidget(montarPagina());
    Paginas->addWidget(montarFaixa());
    Paginas->addWidget(montarElemento());
    setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil)); // decimal comma in the measures
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LblTitulo);
    layout->addWidget(Paginas);
    layout->addStretch();
    mostrar({});
}

QDoubleSpinBox *TDesignerPropertyPanel::medida(double maximo, double minimo)
{
    auto *s = new QDoubleSpinBox(this);
    s->setRange(minimo, maximo);
    s->setDecimals(2);
    s->setSingleStep(0.5);
    s->setSuffix(QStringLiteral(" mm"));
    s->setKeyboardTracking(false);
    return s;
}

QWidget *TDesignerPropertyPanel::montarPagina()
{
    auto *w = new QWidget(this);
    auto *form = new QFormLayout(w);
    EdtNomeRelatorio = new QLineEdit(w);
    EdtPapelLargura = medida(5000, 10);
    EdtPapelAltura = medida(5000, 10);
    CBoxOrientacao = new QComboBox(w);
    CBoxOrientacao->addItems({QStringLiteral("Retrato"), QStringLiteral("Paisagem")});
    EdtMargemEsquerda = medida();
    EdtMargemSuperior = medida();
    EdtMargemDireita = medida();
    EdtMargemInferior = medida();
    form->addRow(QStringLiteral("Nome"), EdtNomeRelatorio);
    form->addRow(QStringLiteral("Largura do papel"), EdtPapelLargura);
    form->addRow(QStringLiteral("Altura do papel"), EdtPapelAltura);
    form->addRow(QStringLiteral("Orientação"), CBoxOrientacao);
    form->addRow(QStringLiteral("Margem esquerda"), EdtMargemEsquerda);
    form->addRow(QStringLiteral("Margem superior"), EdtMargemSuperior);
    form->addRow(QStringLiteral("Margem direita"), EdtMargemDireita);
    form->addRow(QStringLiteral("Margem inferior"), EdtMargemInferior);
    for (QDoubleSpinBox *s : {EdtPapelLargura, EdtPapelAltura, EdtMargemEsquerda, EdtMargemSuperior, EdtMargemDireita,
                              EdtMargemInferior})
        connect(s, &QDoubleSpinBox::editingFinished, this, [this] { PaginaAlterada(); });
    connect(EdtNomeRelatorio, &QLineEdit::editingFinished, this, [this] { PaginaAlterada(); });
    connect(CBoxOrientacao, &QComboBox::activated, this, [this] { PaginaAlterada(); });
    return w;
}

QWidget *TDesignerPropertyPanel::montarFaixa()
{
    auto *w = new QWidget(this);
    formFaixa_ = new QFormLayout(w);
    EdtFaixaAltura = medida(5000, 0.1);
    CBoxConjunto = new QComboBox(w);
    EdtColunas = new QSpinBox(w);
    EdtColunas->setRange(1, 50);
    EdtColunas->setKeyboardTracking(false);
    EdtLarguraColuna = medida();
    EdtLarguraColuna->setSpecialValueText(QStringLiteral("automática"));
    EdtCampoMestre = new QLineEdit(w);
    EdtCampoDetalhe = new QLineEdit(w);
    EdtCampoGrupo = new QLineEdit(w);
    EdtCampoGrupo->setPlaceholderText(QStringLiteral("campo do detalhe"));
    CkBoxManterJunto = new QCheckBox(QStringLiteral("Manter junto da primeira linha"), w);
    CkBoxNovaPagina = new QCheckBox(QStringLiteral("Nova página a cada grupo"), w);
    formFaixa_->addRow(QStringLiteral("Altura"), EdtFaixaAltura);
    formFaixa_->addRow(QStringLiteral("Conjunto de dados"), CBoxConjunto);
    formFaixa_->addRow(QStringLiteral("Colunas"), EdtColunas);
    formFaixa_->addRow(QStringLiteral("Largura da coluna"), EdtLarguraColuna);
    formFaixa_->addRow(QStringLiteral("Campo do detalhe"), EdtCampoMestre);
    formFaixa_->addRow(QStringLiteral("Campo ligado"), EdtCampoDetalhe);
    formFaixa_->addRow(QStringLiteral("Campo do grupo"), EdtCampoGrupo);
    formFaixa_->addRow(QString(), CkBoxManterJunto);
    formFaixa_->addRow(QString(), CkBoxNovaPagina);
    for (QDoubleSpinBox *s : {EdtFaixaAltura, EdtLarguraColuna})
        connect(s, &QDoubleSpinBox::editingFinished, this, [this] { FaixaAlterada(); });
    connect(EdtColunas, &QSpinBox::editingFinished, this, [this] { FaixaAlterada(); });
    connect(CBoxConjunto, &QComboBox::activated, this, [this] { FaixaAlterada(); });
    connect(EdtCampoMestre, &QLineEdit::editingFinished, this, [this] { FaixaAlterada(); });
    connect(EdtCampoDetalhe, &QLineEdit::editingFinished, this, [this] { FaixaAlterada(); });
    connect(EdtCampoGrupo, &QLineEdit::editingFinished, this, [this] { FaixaAlterada(); });
    connect(CkBoxManterJunto, &QCheckBox::clicked, this, [this] { FaixaAlterada(); });
    connect(CkBoxNovaPagina, &QCheckBox::clicked, this, [this] { FaixaAlterada(); });
    return w;
}

QWidget *TDesignerPropertyPanel::montarElemento()
{
    auto *w = new QWidget(this);
    formElemento_ = new QFormLayout(w);
    EdtX = medida(5000, -5000);
    EdtY = medida(5000, -5000);
    EdtLargura = medida(5000, -5000);
    EdtAltura = medida(5000, -5000);
    EdtTexto = new QLineEdit(w);
    CBoxCampo = new QComboBox(w);
    CBoxCampo->setPlaceholderText(QStringLiteral("inserir campo..."));
    CBoxFormato = new QComboBox(w);
    CBoxFormato->addItem(QStringLiteral("(como vier)"), QString());
    CBoxFormato->addItem(QStringLiteral("Dinheiro (R$ 1.234,50)"), QStringLiteral("money"));
    CBoxFormato->addItem(QStringLiteral("Data (dd/MM/aaaa)"), QStringLiteral("date"));
    CBoxFormato->addItem(QStringLiteral("Data e hora"), QStringLiteral("datetime"));
    CBoxFormato->addItem(QStringLiteral("Número (1.234,5)"), QStringLiteral("number"));
    CBoxFonte = new QFontComboBox(w);
    EdtTamanhoFonte = new QDoubleSpinBox(w);
    EdtTamanhoFonte->setRange(1, 500);
    EdtTamanhoFonte->setSuffix(QStringLiteral(" pt"));
    EdtTamanhoFonte->setKeyboardTracking(false);
    CkBoxNegrito = new QCheckBox(QStringLiteral("Negrito"), w);
    CBoxAlinhamento = new QComboBox(w);
    CBoxAlinhamento->addItem(QStringLiteral("Esquerda"), int(Qt::AlignLeft | Qt::AlignVCenter));
    CBoxAlinhamento->addItem(QStringLiteral("Centro"), int(Qt::AlignHCenter | Qt::AlignVCenter));
    CBoxAlinhamento->addItem(QStringLiteral("Direita"), int(Qt::AlignRight | Qt::AlignVCenter));
    EdtEspessura = medida(50);
    EdtEspessura->setSingleStep(0.1);
    CkBoxPreenchido = new QCheckBox(QStringLiteral("Preenchido"), w);
    BtnTrocarImagem = new QPushButton(QStringLiteral("Trocar imagem..."), w);
    CBoxAjuste = new QComboBox(w);
    CBoxAjuste->addItem(QStringLiteral("Cortar na borda"), int(Element::Fit::Clip));
    CBoxAjuste->addItem(QStringLiteral("Quebrar em linhas"), int(Element::Fit::Wrap));
    CBoxAjuste->addItem(QStringLiteral("Reduzir a fonte"), int(Element::Fit::Shrink));
    CBoxAjuste->addItem(QStringLiteral("Reticências (…)"), int(Element::Fit::Ellipsis));
    CkBoxZonaSilencio = new QCheckBox(QStringLiteral("Zona de silêncio (margens brancas)"), w);
    CkBoxTextoLegivel = new QCheckBox(QStringLiteral("Número legível sob as barras"), w);
    EdtCor = edicaoDeCor(w);
    EdtVisivelSe = new QLineEdit(w);
    EdtVisivelSe->setPlaceholderText(QStringLiteral("sempre (ex.: Pago = 0)"));
    TabEstilos = new QTableWidget(0, 3, w);
    TabEstilos->setHorizontalHeaderLabels({QStringLiteral("Condição"), QStringLiteral("Cor"), QStringLiteral("Negrito")});
    TabEstilos->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    TabEstilos->verticalHeader()->hide();
    TabEstilos->setSelectionBehavior(QAbstractItemView::SelectRows);
    TabEstilos->setSelectionMode(QAbstractItemView::SingleSelection);
    TabEstilos->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                | QAbstractItemView::AnyKeyPressed);
    TabEstilos->setMaximumHeight(110);
    TabEstilos->setToolTip(QStringLiteral("O primeiro estilo cuja condição vale dá a cor e o negrito do elemento. "
                                          "Cor: #RRGGBB; Negrito: sim, não ou vazio (como o elemento)."));
    BtnNovoEstilo = new QPushButton(QStringLiteral("Novo estilo"), w);
    BtnExcluirEstilo = new QPushButton(QStringLiteral("Excluir estilo"), w);
    auto *botoesEstilo = new QWidget(w);
    auto *linhaEstilo = new QHBoxLayout(botoesEstilo);
    linhaEstilo->setContentsMargins(0, 0, 0, 0);
    linhaEstilo->addWidget(BtnNovoEstilo);
    linhaEstilo->addWidget(BtnExcluirEstilo);

    formElemento_->addRow(QStringLiteral("X"), EdtX);
    formElemento_->addRow(QStringLiteral("Y"), EdtY);
    formElemento_->addRow(QStringLiteral("Largura"), EdtLargura);
    formElemento_->addRow(QStringLiteral("Altura"), EdtAltura);
    formElemento_->addRow(QStringLiteral("Texto"), EdtTexto);
    formElemento_->addRow(QStringLiteral("Campo"), CBoxCampo);
    formElemento_->addRow(QStringLiteral("Formato"), CBoxFormato);
    formElemento_->addRow(QStringLiteral("Fonte"), CBoxFonte);
    formElemento_->addRow(QStringLiteral("Tamanho"), EdtTamanhoFonte);
    formElemento_->addRow(QString(), CkBoxNegrito);
    formElemento_->addRow(QStringLiteral("Alinhamento"), CBoxAlinhamento);
    formElemento_->addRow(QStringLiteral("Texto longo"), CBoxAjuste);
    formElemento_->addRow(QString(), CkBoxZonaSilencio);
    formElemento_->addRow(QString(), CkBoxTextoLegivel);
    formElemento_->addRow(QStringLiteral("Espessura"), EdtEspessura);
    formElemento_->addRow(QString(), CkBoxPreenchido);
    formElemento_->addRow(QString(), BtnTrocarImagem);
    formElemento_->addRow(QStringLiteral("Cor"), EdtCor);
    formElemento_->addRow(QStringLiteral("Imprimir se"), EdtVisivelSe);
    formElemento_->addRow(QStringLiteral("Estilos"), TabEstilos);
    formElemento_->addRow(QString(), botoesEstilo);

    for (QDoubleSpinBox *s : {EdtX, EdtY, EdtLargura, EdtAltura, EdtTamanhoFonte, EdtEspessura})
        connect(s, &QDoubleSpinBox::editingFinished, this, [this] { ElementoAlterado(); });
    connect(EdtTexto, &QLineEdit::editingFinished, this, [this] { ElementoAlterado(); });
    connect(CBoxFormato, &QComboBox::activated, this, [this] { ElementoAlterado(); });
    connect(CBoxFonte, &QComboBox::activated, this, [this] { ElementoAlterado(); });
    connect(CBoxAlinhamento, &QComboBox::activated, this, [this] { ElementoAlterado(); });
    connect(CkBoxNegrito, &QCheckBox::clicked, this, [this] { ElementoAlterado(); });
    connect(CkBoxPreenchido, &QCheckBox::clicked, this, [this] { ElementoAlterado(); });
    connect(CBoxAjuste, &QComboBox::activated, this, [this] { ElementoAlterado(); });
    connect(CkBoxZonaSilencio, &QCheckBox::clicked, this, [this] { ElementoAlterado(); });
    connect(CkBoxTextoLegivel, &QCheckBox::clicked, this, [this] { ElementoAlterado(); });
    connect(EdtCor, &QLineEdit::editingFinished, this, [this] { ElementoAlterado(); });
    connect(EdtVisivelSe, &QLineEdit::editingFinished, this, [this] { ElementoAlterado(); });
    // A style cell is applied once its editor has closed: applying refills the table.
    connect(TabEstilos, &QTableWidget::itemChanged, this, [this] {
        if (preenchendo_)
            return;
        QMetaObject::invokeMethod(this, [this] { ElementoAlterado(); }, Qt::QueuedConnection);
    });
    connect(BtnNovoEstilo, &QPushButton::clicked, this, [this] { BtnNovoEstiloClick(); });
    connect(BtnExcluirEstilo, &QPushButton::clicked, this, [this] { BtnExcluirEstiloClick(); });
    connect(CBoxCampo, &QComboBox::activated, this, [this] { CBoxCampoActivated(); });
    connect(BtnTrocarImagem, &QPushButton::clicked, this, [this] {
        if (aoTrocarImagem)
            aoTrocarImagem();
    });
    return w;
}

void TDesignerPropertyPanel::mostrarLinha(QWidget *campo, bool visivel)
{
    formElemento_->setRowVisible(campo, visivel);
}

void TDesignerPropertyPanel::setCampos(const QMap<QString, QStringList> &camposPorConjunto)
{
    campos_ = camposPorConjunto;
    mostrar(selecao_);
}

void TDesignerPropertyPanel::mostrar(const DesignerSelection &selecao)
{
    const Layout &l = editor_.layout();
    selecao_ = selecao;
    if (selecao_.band >= int(l.bands.size()))
        selecao_ = {};
    if (selecao_.band >= 0 && selecao_.element >= int(l.bands[selecao_.band].elements.size()))
        selecao_.element = -1;
    preenchendo_ = true;
    // Setting values emits none of the signals the handlers listen to (editingFinished,
    // activated, clicked); the flag guards the rest.

    if (selecao_.band < 0) {
        Paginas->setCurrentIndex(kPagina);
        LblTitulo->setText(QStringLiteral("Página"));
        EdtNomeRelatorio->setText(l.name);
        const QSizeF papel = l.landscape ? l.pageSize.transposed() : l.pageSize;
        EdtPapelLargura->setValue(papel.width());
        EdtPapelAltura->setValue(papel.height());
        CBoxOrientacao->setCurrentIndex(l.landscape ? 1 : 0);
        EdtMargemEsquerda->setValue(l.marginLeft);
        EdtMargemSuperior->setValue(l.marginTop);
        EdtMargemDireita->setValue(l.marginRight);
        EdtMargemInferior->setValue(l.marginBottom);
    } else if (selecao_.element < 0) {
        const Band &b = l.bands[selecao_.band];
        Paginas->setCurrentIndex(kFaixa);
        LblTitulo->setText(QStringLiteral("Faixa: %1").arg(bandCaption(b)));
        EdtFaixaAltura->setValue(b.height);
        const bool detalhe = b.type == Band::Type::Detail || b.type == Band::Type::SubDetail;
        CBoxConjunto->clear();
        for (const auto &d : l.dataSets)
            CBoxConjunto->addItem(d.name);
        CBoxConjunto->setCurrentIndex(CBoxConjunto->findText(b.dataSet));
        EdtColunas->setValue(b.columns);
        EdtLarguraColuna->setValue(b.columnWidth);
        EdtCampoMestre->setText(b.masterField);
        EdtCampoDetalhe->setText(b.detailField);
        formFaixa_->setRowVisible(CBoxConjunto, detalhe);
        formFaixa_->setRowVisible(EdtColunas, b.type == Band::Type::Detail);
        formFaixa_->setRowVisible(EdtLarguraColuna, b.type == Band::Type::Detail);
        formFaixa_->setRowVisible(EdtCampoMestre, b.type == Band::Type::SubDetail);
        formFaixa_->setRowVisible(EdtCampoDetalhe, b.type == Band::Type::SubDetail);
        const bool grupo = b.type == Band::Type::GroupHeader || b.type == Band::Type::GroupFooter;
        EdtCampoGrupo->setText(b.groupField);
        CkBoxManterJunto->setChecked(b.keepTogether);
        CkBoxNovaPagina->setChecked(b.newPage);
        formFaixa_->setRowVisible(EdtCampoGrupo, grupo);
        formFaixa_->setRowVisible(CkBoxManterJunto, b.type == Band::Type::GroupHeader);
        formFaixa_->setRowVisible(CkBoxNovaPagina, b.type == Band::Type::GroupHeader);
    } else {
        const Band &b = l.bands[selecao_.band];
        const Element &e = b.elements[selecao_.element];
        Paginas->setCurrentIndex(kElemento);
        LblTitulo->setText(QStringLiteral("%1 em %2").arg(nomeDoTipo(e.type), bandCaption(b)));
        EdtX->setValue(e.rect.x());
        EdtY->setValue(e.rect.y());
        EdtLargura->setValue(e.rect.width());
        EdtAltura->setValue(e.rect.height());
        const bool texto = e.type == Element::Type::Text;
        const bool comTexto = texto || e.type == Element::Type::Barcode;
        EdtTexto->setText(e.text);
        CBoxCampo->clear();
        // Fields of the band's own data set first, then those of the others as data set.field.
        for (auto it = campos_.cbegin(); it != campos_.cend(); ++it)
            for (const QString &c : it.value())
                CBoxCampo->addItem(it.key().compare(b.dataSet, Qt::CaseInsensitive) == 0
                                       ? c
                                       : it.key() + QLatin1Char('.') + c);
        CBoxCampo->setCurrentIndex(-1);
        const int formato = CBoxFormato->findData(formatOf(e.text));
        CBoxFormato->setCurrentIndex(formato < 0 ? 0 : formato);
        CBoxFonte->setCurrentFont(QFont(e.fontFamily));
        EdtTamanhoFonte->setValue(e.fontSize);
        CkBoxNegrito->setChecked(e.bold);
        CBoxAlinhamento->setCurrentIndex(std::max(0, CBoxAlinhamento->findData(e.alignment ? e.alignment
                                                                                            : int(Qt::AlignLeft | Qt::AlignVCenter))));
        EdtEspessura->setValue(e.lineWidth);
        CkBoxPreenchido->setChecked(e.filled);
        mostrarLinha(EdtTexto, comTexto);
        mostrarLinha(CBoxCampo, comTexto);
        mostrarLinha(CBoxFormato, texto);
        mostrarLinha(CBoxFonte, texto);
        mostrarLinha(EdtTamanhoFonte, texto);
        mostrarLinha(CkBoxNegrito, texto);
        mostrarLinha(CBoxAlinhamento, texto);
        mostrarLinha(EdtEspessura, e.type == Element::Type::Line || e.type == Element::Type::Rect);
        mostrarLinha(CkBoxPreenchido, e.type == Element::Type::Rect);
        mostrarLinha(BtnTrocarImagem, e.type == Element::Type::Image);
        CBoxAjuste->setCurrentIndex(std::max(0, CBoxAjuste->findData(int(e.fit))));
        CkBoxZonaSilencio->setChecked(e.quietZone);
        CkBoxTextoLegivel->setChecked(e.humanReadable);
        EdtCor->setText(textoDaCor(e.color));
        EdtVisivelSe->setText(e.visibleIf);
        {
            const QSignalBlocker bloqueio(TabEstilos);
            const int linha = TabEstilos->currentRow(), coluna = TabEstilos->currentColumn();
            TabEstilos->setRowCount(0);
            for (const Element::Style &s : e.styles) {
                const int r = TabEstilos->rowCount();
                TabEstilos->insertRow(r);
                TabEstilos->setItem(r, 0, new QTableWidgetItem(s.condition));
                TabEstilos->setItem(r, 1, new QTableWidgetItem(textoDaCor(s.color)));
                TabEstilos->setItem(r, 2, new QTableWidgetItem(textoDoNegrito(s)));
            }
            // The cell being edited stays the current one, so the next cell is reached with the arrows.
            if (linha >= 0 && linha < TabEstilos->rowCount())
                TabEstilos->setCurrentCell(linha, std::max(0, coluna));
        }
        const bool barras = e.type == Element::Type::Barcode;
        mostrarLinha(CBoxAjuste, texto);
        mostrarLinha(CkBoxZonaSilencio, barras);
        mostrarLinha(CkBoxTextoLegivel, barras);
        mostrarLinha(EdtCor, e.type != Element::Type::Image);
        mostrarLinha(TabEstilos, e.type != Element::Type::Image);
        mostrarLinha(BtnNovoEstilo->parentWidget(), e.type != Element::Type::Image);
    }
    preenchendo_ = false;
}

template <typename F> void TDesignerPropertyPanel::aplicar(F &&f)
{
    if (preenchendo_)
        return;
    try {
        f();
        if (aoAlterar)
            aoAlterar();
    } catch (const ReportError &e) {
        if (aoErro)
            aoErro(ui::mensagemDe(e));
    }
    mostrar(selecao_);
}

void TDesignerPropertyPanel::PaginaAlterada()
{
    aplicar([this] {
        const Layout &l = editor_.layout();
        if (EdtNomeRelatorio->text().trimmed() != l.name)
            editor_.setName(EdtNomeRelatorio->text());
        editor_.setPage(QSizeF(EdtPapelLargura->value(), EdtPapelAltura->value()), CBoxOrientacao->currentIndex() == 1,
                        QMarginsF(EdtMargemEsquerda->value(), EdtMargemSuperior->value(), EdtMargemDireita->value(),
                                  EdtMargemInferior->value()));
    });
}

void TDesignerPropertyPanel::FaixaAlterada()
{
    aplicar([this] {
        const int i = selecao_.band;
        const Band b = editor_.layout().bands.at(i);
        if (EdtFaixaAltura->value() != b.height)
            editor_.setBandHeight(i, EdtFaixaAltura->value());
        if ((b.type == Band::Type::Detail || b.type == Band::Type::SubDetail) && CBoxConjunto->currentIndex() >= 0 &&
            CBoxConjunto->currentText() != b.dataSet)
            editor_.setBandDataSet(i, CBoxConjunto->currentText());
        if (b.type == Band::Type::Detail &&
            (EdtColunas->value() != b.columns || EdtLarguraColuna->value() != b.columnWidth))
            editor_.setBandColumns(i, EdtColunas->value(), EdtLarguraColuna->value());
        if (b.type == Band::Type::SubDetail &&
            (EdtCampoMestre->text() != b.masterField || EdtCampoDetalhe->text() != b.detailField))
            editor_.setBandLink(i, EdtCampoMestre->text(), EdtCampoDetalhe->text());
        const bool cabecalho = b.type == Band::Type::GroupHeader;
        if ((cabecalho || b.type == Band::Type::GroupFooter)
            && (EdtCampoGrupo->text().trimmed() != b.groupField
                || (cabecalho && (CkBoxManterJunto->isChecked() != b.keepTogether || CkBoxNovaPagina->isChecked() != b.newPage))))
            editor_.setBandGroup(i, EdtCampoGrupo->text(), CkBoxManterJunto->isChecked(), CkBoxNovaPagina->isChecked());
    });
}

void TDesignerPropertyPanel::ElementoAlterado()
{
    aplicar([this] {
        Element e = editor_.element(selecao_.band, selecao_.element);
        e.rect = QRectF(EdtX->value(), EdtY->value(), EdtLargura->value(), EdtAltura->value());
        if (e.type == Element::Type::Text || e.type == Element::Type::Barcode)
            e.text = EdtTexto->text();
        if (e.type == Element::Type::Text) {
            // A format chosen in the list goes into every placeholder; otherwise the text stays as typed.
            const QString formato = CBoxFormato->currentData().toString();
            if (formato != formatOf(editor_.element(selecao_.band, selecao_.element).text))
                e.text = withFormat(e.text, formato);
            e.fontFamily = CBoxFonte->currentFont().family();
            e.fontSize = EdtTamanhoFonte->value();
            e.bold = CkBoxNegrito->isChecked();
            e.alignment = CBoxAlinhamento->currentData().toInt();
        }
        e.lineWidth = EdtEspessura->value();
        e.filled = CkBoxPreenchido->isChecked();
        if (e.type == Element::Type::Text)
            e.fit = Element::Fit(CBoxAjuste->currentData().toInt());
        if (e.type == Element::Type::Barcode) {
            e.quietZone = CkBoxZonaSilencio->isChecked();
            e.humanReadable = CkBoxTextoLegivel->isChecked();
        }
        if (e.type != Element::Type::Image) {
            e.color = corDoTexto(EdtCor->text());
            e.styles.clear();
            for (int r = 0; r < TabEstilos->rowCount(); ++r) {
                const auto texto = [&](int c) { return TabEstilos->item(r, c) ? TabEstilos->item(r, c)->text().trimmed() : QString(); };
                if (texto(0).isEmpty())
                    continue; // not a style until it has a condition
                Element::Style s;
                s.condition = texto(0);
                s.color = corDoTexto(texto(1));
                if (!texto(1).isEmpty() && !s.color.isValid())
                    throw ReportError(QStringLiteral("Cor inválida no estilo \"%1\": %2 (use #RRGGBB)").arg(s.condition, texto(1)).toStdString());
                const QString negrito = texto(2).toLower();
                s.setsBold = !negrito.isEmpty();
                s.bold = negrito == QLatin1String("sim") || negrito == QLatin1String("s");
                e.styles.push_back(s);
            }
        }
        e.visibleIf = EdtVisivelSe->text().trimmed();
        editor_.setElement(selecao_.band, selecao_.element, e);
    });
}

void TDesignerPropertyPanel::BtnNovoEstiloClick()
{
    // An empty row to fill in; it becomes a style once it has a condition.
    const QSignalBlocker bloqueio(TabEstilos);
    const int r = TabEstilos->rowCount();
    TabEstilos->insertRow(r);
    for (int c = 0; c < 3; ++c)
        TabEstilos->setItem(r, c, new QTableWidgetItem);
    TabEstilos->setCurrentCell(r, 0);
    TabEstilos->setFocus();
}

void TDesignerPropertyPanel::BtnExcluirEstiloClick()
{
    const int r = TabEstilos->currentRow();
    if (r < 0)
        return;
    {
        const QSignalBlocker bloqueio(TabEstilos);
        TabEstilos->removeRow(r);
    }
    ElementoAlterado();
}

void TDesignerPropertyPanel::CBoxCampoActivated()
{
    if (preenchendo_ || CBoxCampo->currentIndex() < 0)
        return;
    const QString campo = QLatin1Char('[') + CBoxCampo->currentText() + QLatin1Char(']');
    // A barcode takes the field as its data; a text gets it added at its end.
    const Element &e = editor_.element(selecao_.band, selecao_.element);
    EdtTexto->setText(e.type == Element::Type::Barcode || EdtTexto->text().trimmed().isEmpty()
                          ? campo
                          : EdtTexto->text() + QLatin1Char(' ') + campo);
    ElementoAlterado();
}

} // namespace vantiro::reports
