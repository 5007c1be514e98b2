#include "reports/dataseteditor.h"

#include "data/connection.h"
#include "data/dberror.h"
#include "data/query.h"
#include "reports/layouteditor.h"
#include "reports/report.h"
#include "ui/forms.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vantiro::reports {

TDataSetEditor::TDataSetEditor(LayoutEditor &editor, Conexao conexao, ValoresDeTeste valores, QWidget *parent)
    : QWidget(parent), editor_(editor), conexao_(std::move(conexao)), valores_(std::move(valores))
{
    LBoxConjuntos = new QListWidget(this);
    LBoxConjuntos->setMaximumHeight(90);
    BtnNovo = new QPushButton(QStringLiteral("Novo"), this);
    BtnExcluir = new QPushButton(QStringLiteral("Excluir"), this);
    EdtNome = new QLineEdit(this);
    CBoxTipo = new QComboBox(this);
    CBoxTipo->addItems({QStringLiteral("Consulta SQL"), QStringLiteral("Sequência numérica")});

    // The query page.
    auto *consulta = new QWidget(this);
    EdtConexao = new QLineEdit(consulta);
    EdtConexao->setPlaceholderText(QStringLiteral("conexão padrão"));
    MmSql = new QPlainTextEdit(consulta);
    MmSql->setPlaceholderText(QStringLiteral("SELECT ... FROM ... WHERE Ordem = @Parametro"));
    QFont fixa(QStringLiteral("DejaVu Sans Mono"));
    fixa.setStyleHint(QFont::Monospace);
    MmSql->setFont(fixa);
    BtnExecutar = new QPushButton(QStringLiteral("Executar"), consulta);
    LBoxCampos = new QListWidget(consulta);
    LBoxCampos->setMaximumHeight(110);
    LblResultado = new QLabel(consulta);
    auto *lc = new QVBoxLayout(consulta);
    lc->setContentsMargins(0, 0, 0, 0);
    auto *linhaConexao = new QFormLayout;
    linhaConexao->addRow(QStringLiteral("Conexão"), EdtConexao);
    lc->addLayout(linhaConexao);
    lc->addWidget(MmSql, 1);
    auto *linha = new QHBoxLayout;
    linha->addWidget(BtnExecutar);
    linha->addWidget(LblResultado, 1);
    lc->addLayout(linha);
    lc->addWidget(new QLabel(QStringLiteral("Campos:"), consulta));
    lc->addWidget(LBoxCampos);

    // The sequence page.
    auto *sequencia = new QWidget(this);
    EdtCampoSequencia = new QLineEdit(QStringLiteral("Numero"), sequencia);
    EdtDe = new QLineEdit(sequencia);
    EdtDe->setPlaceholderText(QStringLiteral("@Ultima_Etiqueta + 1"));
    EdtQuantidade = new QLineEdit(sequencia);
    EdtQuantidade->setPlaceholderText(QStringLiteral("@Total_Etiqueta"));
    auto *ls = new QFormLayout(sequencia);
    ls->addRow(QStringLiteral("Campo"), EdtCampoSequencia);
    ls->addRow(QStringLiteral("Primeiro número"), EdtDe);
    ls->addRow(QStringLiteral("Quantidade"), EdtQuantidade);

    PaginasTipo = new QStackedWidget(this);
    PaginasTipo->addWidget(consulta);
    PaginasTipo->addWidget(sequencia);
    BtnAplicar = new QPushButton(QStringLiteral("Aplicar"), this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LBoxConjuntos);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(BtnNovo);
    botoes->addWidget(BtnExcluir);
    botoes->addStretch();
    layout->addLayout(botoes);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Nome"), EdtNome);
    form->addRow(QStringLiteral("Tipo"), CBoxTipo);
    layout->addLayout(form);
    layout->addWidget(PaginasTipo, 1);
    layout->addWidget(BtnAplicar);

    connect(LBoxConjuntos, &QListWidget::currentRowChanged, this, [this] { mostrarConjunto(); });
    connect(CBoxTipo, &QComboBox::currentIndexChanged, PaginasTipo, &QStackedWidget::setCurrentIndex);
    connect(BtnNovo, &QPushButton::clicked, this, [this] { BtnNovoClick(); });
    connect(BtnExcluir, &QPushButton::clicked, this, [this] { BtnExcluirClick(); });
    connect(BtnAplicar, &QPushButton::clicked, this, [this] { BtnAplicarClick(); });
    connect(BtnExecutar, &QPushButton::clicked, this, [this] { BtnExecutarClick(); });
    atualizar();
}

int TDataSetEditor::conjuntoSelecionado() const
{
    return LBoxConjuntos->currentRow();
}

void TDataSetEditor::atualizar()
{
    const QString escolhido = LBoxConjuntos->currentItem() ? LBoxConjuntos->currentItem()->text() : QString();
    {
        QSignalBlocker bloqueio(LBoxConjuntos);
        LBoxConjuntos->clear();
        for (const auto &d : editor_.layout().dataSets)
            LBoxConjuntos->addItem(d.name);
        const auto achados = LBoxConjuntos->findItems(escolhido, Qt::MatchExactly);
        LBoxConjuntos->setCurrentRow(achados.isEmpty() ? (LBoxConjuntos->count() ? 0 : -1)
                                                       : LBoxConjuntos->row(achados.first()));
    }
    mostrarConjunto();
}

void TDataSetEditor::mostrarConjunto()
{
    const int i = conjuntoSelecionado();
    const bool tem = i >= 0 && i < int(editor_.layout().dataSets.size());
    for (QWidget *w : {static_cast<QWidget *>(EdtNome), static_cast<QWidget *>(CBoxTipo),
                       static_cast<QWidget *>(PaginasTipo), static_cast<QWidget *>(BtnAplicar),
                       static_cast<QWidget *>(BtnExcluir)})
        w->setEnabled(tem);
    LBoxCampos->clear();
    LblResultado->clear();
    if (!tem) {
        EdtNome->clear();
        EdtConexao->clear();
        MmSql->clear();
        return;
    }
    const DataSet &d = editor_.layout().dataSets[i];
    EdtNome->setText(d.name);
    CBoxTipo->setCurrentIndex(d.isSequence() ? 1 : 0);
    EdtConexao->setText(d.connection);
    MmSql->setPlainText(d.sql);
    EdtCampoSequencia->setText(d.isSequence() ? d.field : QStringLiteral("Numero"));
    EdtDe->setText(d.isSequence() ? exprText(d.from) : QString());
    EdtQuantidade->setText(d.isSequence() ? exprText(d.count) : QString());
    for (const QString &c : campos_.value(d.name))
        LBoxCampos->addItem(c);
}

void TDataSetEditor::BtnNovoClick()
{
    DataSet d;
    d.name = editor_.freeDataSetName(QStringLiteral("Dados"));
    d.sql = QStringLiteral("SELECT 1 AS Numero");
    // Queries written in the designer run on the report module's connection.
    d.connection = QStringLiteral("UniConnection1");
    try {
        const int i = editor_.addDataSet(d);
        atualizar();
        LBoxConjuntos->setCurrentRow(i);
        if (aoAlterar)
            aoAlterar();
    } catch (const ReportError &e) {
        if (aoErro)
            aoErro(ui::mensagemDe(e));
    }
}

void TDataSetEditor::BtnExcluirClick()
{
    const int i = conjuntoSelecionado();
    if (i < 0)
        return;
    aplicarMudanca([&] {
        const QString nome = editor_.layout().dataSets[i].name;
        editor_.removeDataSet(i);
        campos_.remove(nome);
    });
}

void TDataSetEditor::BtnAplicarClick()
{
    const int i = conjuntoSelecionado();
    if (i < 0)
        return;
    const QString antigo = editor_.layout().dataSets[i].name;
    aplicarMudanca([&] {
        DataSet d;
        d.name = EdtNome->text().trimmed();
        if (CBoxTipo->currentIndex() == 1) {
            d.field = EdtCampoSequencia->text().trimmed();
            d.from = parseIntExpr(editor_.layout(), EdtDe->text(), QStringLiteral("o primeiro número"));
            d.count = parseIntExpr(editor_.layout(), EdtQuantidade->text(), QStringLiteral("a quantidade"));
            if (d.field.isEmpty())
                throw ReportError("Informe o campo da sequência !");
        } else {
            d.sql = MmSql->toPlainText();
            d.connection = EdtConexao->text().trimmed();
            if (d.sql.trimmed().isEmpty())
                throw ReportError("Informe a consulta !");
        }
        editor_.setDataSet(i, d);
        if (antigo != d.name && campos_.contains(antigo))
            campos_.insert(d.name, campos_.take(antigo));
        if (d.isSequence())
            campos_.insert(d.name, {d.field});
    });
}

void TDataSetEditor::aplicarMudanca(const std::function<void()> &mudanca)
{
    try {
        mudanca();
        atualizar();
        if (aoAlterar)
            aoAlterar();
        if (aoCampos)
            aoCampos();
    } catch (const ReportError &e) {
        if (aoErro)
            aoErro(ui::mensagemDe(e));
    }
}

void TDataSetEditor::BtnExecutarClick()
{
    const int i = conjuntoSelecionado();
    if (i < 0 || CBoxTipo->currentIndex() != 0)
        return;
    const QString sql = MmSql->toPlainText();
    LBoxCampos->clear();
    LblResultado->clear();
    try {
        data::Query q(&resolveReportConnection(EdtConexao->text().trimmed(), conexao_()));
        q.setSql(sql);
        // The declared parameters the query names are bound with their test values, as the
        // report binds them when it prints.
        const QMap<QString, QString> valores = valores_ ? valores_() : QMap<QString, QString>();
        for (const auto &p : editor_.layout().parameters) {
            const QRegularExpression usado(QStringLiteral("@%1\\b").arg(p.name), QRegularExpression::CaseInsensitiveOption);
            if (!usado.match(sql).hasMatch())
                continue;
            const QString v = valores.value(p.name);
            if (v.isEmpty())
                q.bindValue(p.name, QVariant());
            else if (p.kind == QLatin1String("integer"))
                q.bindValue(p.name, v.trimmed().toLongLong());
            else
                q.bindValue(p.name, v);
        }
        q.open();
        QStringList nomes;
        for (const auto &f : q.fields()) {
            nomes << f.name;
            LBoxCampos->addItem(QStringLiteral("%1 (%2)").arg(f.name, f.typeName));
        }
        // Rows are counted up to a limit: the point is the columns, not reading a whole table.
        constexpr int kLimite = 10000;
        int linhas = 0;
        for (; !q.isEof() && linhas < kLimite; q.next())
            ++linhas;
        LblResultado->setText(QStringLiteral("%1 coluna(s), %2%3 linha(s)")
                                  .arg(nomes.size())
                                  .arg(linhas)
                                  .arg(q.isEof() ? QString() : QStringLiteral("+")));
        registrarCampos(editor_.layout().dataSets[i].name, nomes);
    } catch (const data::DbError &e) {
        LblResultado->setText(QStringLiteral("Falha"));
        if (aoErro)
            aoErro(QStringLiteral("Erro: ") + e.message());
    }
}

void TDataSetEditor::registrarCampos(const QString &conjunto, const QStringList &campos)
{
    campos_.insert(conjunto, campos);
    if (aoCampos)
        aoCampos();
}

} // namespace vantiro::reports
