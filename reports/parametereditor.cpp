#include "reports/parametereditor.h"

#include "reports/layouteditor.h"
#include "ui/forms.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vantiro::reports {

TParameterEditor::TParameterEditor(LayoutEditor &editor, QWidget *parent) : QWidget(parent), editor_(editor)
{
    TabParametros = new QTableWidget(0, 3, this);
    TabParametros->setHorizontalHeaderLabels(
        {QStringLiteral("Nome"), QStringLiteral("Tipo"), QStringLiteral("Valor de teste")});
    TabParametros->horizontalHeader()->setStretchLastSection(true);
    TabParametros->verticalHeader()->hide();
    BtnNovo = new QPushButton(QStringLiteral("Novo"), this);
    BtnExcluir = new QPushButton(QStringLiteral("Excluir"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(TabParametros, 1);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(BtnNovo);
    botoes->addWidget(BtnExcluir);
    botoes->addStretch();
    layout->addLayout(botoes);
    connect(BtnNovo, &QPushButton::clicked, this, [this] { BtnNovoClick(); });
    connect(BtnExcluir, &QPushButton::clicked, this, [this] { BtnExcluirClick(); });
    connect(TabParametros, &QTableWidget::cellChanged, this, [this](int l, int c) { CelulaAlterada(l, c); });
    atualizar();
}

void TParameterEditor::atualizar()
{
    preenchendo_ = true;
    const auto &ps = editor_.layout().parameters;
    TabParametros->setRowCount(int(ps.size()));
    for (int i = 0; i < int(ps.size()); ++i) {
        TabParametros->setItem(i, kNome, new QTableWidgetItem(ps[i].name));
        auto *tipo = new QComboBox(TabParametros);
        tipo->addItem(QStringLiteral("Texto"), QStringLiteral("text"));
        tipo->addItem(QStringLiteral("Inteiro"), QStringLiteral("integer"));
        tipo->setCurrentIndex(ps[i].kind == QLatin1String("integer") ? 1 : 0);
        connect(tipo, &QComboBox::activated, this, [this, i] { CelulaAlterada(i, kTipo); });
        TabParametros->setCellWidget(i, kTipo, tipo);
        TabParametros->setItem(i, kValor, new QTableWidgetItem(valores_.value(ps[i].name)));
    }
    preenchendo_ = false;
}

QMap<QString, QString> TParameterEditor::valoresDeTeste() const
{
    QMap<QString, QString> out;
    for (const auto &p : editor_.layout().parameters)
        if (!valores_.value(p.name).isEmpty())
            out.insert(p.name, valores_.value(p.name));
    return out;
}

void TParameterEditor::BtnNovoClick()
{
    QString nome;
    for (int n = 1;; ++n) {
        nome = QStringLiteral("Parametro%1").arg(n);
        if (!editor_.layout().parameter(nome))
            break;
    }
    try {
        editor_.addParameter({nome, QStringLiteral("text"), QString(), false});
    } catch (const ReportError &e) {
        if (aoErro)
            aoErro(ui::mensagemDe(e));
    }
    atualizar();
    TabParametros->setCurrentCell(TabParametros->rowCount() - 1, kNome);
    if (aoAlterar)
        aoAlterar();
}

void TParameterEditor::BtnExcluirClick()
{
    const int linha = TabParametros->currentRow();
    if (linha < 0)
        return;
    try {
        const QString nome = editor_.layout().parameters.at(linha).name;
        editor_.removeParameter(linha);
        valores_.remove(nome);
        if (aoAlterar)
            aoAlterar();
    } catch (const ReportError &e) {
        if (aoErro)
            aoErro(ui::mensagemDe(e));
    }
    atualizar();
}

void TParameterEditor::CelulaAlterada(int linha, int coluna)
{
    if (preenchendo_ || linha < 0 || linha >= int(editor_.layout().parameters.size()))
        return;
    const Parameter atual = editor_.layout().parameters[linha];
    const QTableWidgetItem *item = TabParametros->item(linha, coluna);
    if (coluna == kValor) {
        valores_.insert(atual.name, item ? item->text().trimmed() : QString());
        return;
    }
    Parameter novo = atual;
    if (coluna == kNome && item)
        novo.name = item->text().trimmed();
    if (coluna == kTipo)
        if (auto *tipo = qobject_cast<QComboBox *>(TabParametros->cellWidget(linha, kTipo)))
            novo.kind = tipo->currentData().toString();
    if (novo.name == atual.name && novo.kind == atual.kind)
        return;
    try {
        editor_.setParameter(linha, novo);
        if (novo.name != atual.name && valores_.contains(atual.name))
            valores_.insert(novo.name, valores_.take(atual.name));
        if (aoAlterar)
            aoAlterar();
    } catch (const ReportError &e) {
        if (aoErro)
            aoErro(ui::mensagemDe(e));
        // The cells show the parameter as it stayed (the edited item is changed, never replaced,
        // since this runs inside its own change signal).
        preenchendo_ = true;
        if (QTableWidgetItem *nome = TabParametros->item(linha, kNome))
            nome->setText(atual.name);
        if (auto *tipo = qobject_cast<QComboBox *>(TabParametros->cellWidget(linha, kTipo)))
            tipo->setCurrentIndex(atual.kind == QLatin1String("integer") ? 1 : 0);
        preenchendo_ = false;
    }
}

} // namespace vantiro::reports
