#include "reports/parameterdialog.h"

#include "reports/parameters.h"
#include "ui/dialogservice.h"

#include <QApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace vantiro::reports {

namespace {

ParameterAsker &asker()
{
    static ParameterAsker a;
    return a;
}

// "Data_Inicial" reads "Data Inicial".
QString rotulo(const QString &nome) { return QString(nome).replace(QLatin1Char('_'), QLatin1Char(' ')) + QLatin1Char(':'); }

} // namespace

TParameterDialog::TParameterDialog(const QString &relatorio, std::vector<Parameter> parametros, QWidget *parent)
    : QDialog(parent), parametros_(std::move(parametros))
{
    setWindowTitle(QStringLiteral("Parâmetros do relatório"));
    auto *layout = new QVBoxLayout(this);
    auto *titulo = new QLabel(relatorio, this);
    QFont negrito = titulo->font();
    negrito.setBold(true);
    titulo->setFont(negrito);
    layout->addWidget(titulo);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    for (const Parameter &p : parametros_) {
        std::optional<QVariant> padrao;
        try {
            padrao = defaultParameterValue(p);
        } catch (const ReportError &) {
        }
        QWidget *campo = nullptr;
        if (p.kind == QLatin1String("date")) {
            auto *dia = new QDateEdit(this);
            dia->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
            dia->setCalendarPopup(true);
            dia->setDate(padrao ? padrao->toDate() : QDate::currentDate());
            campo = dia;
        } else {
            auto *linha = new QLineEdit(this);
            if (p.kind == QLatin1String("integer"))
                linha->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral(R"(-?\d{0,18})")), linha));
            if (padrao)
                linha->setText(p.kind == QLatin1String("number") ? QLocale(QLocale::Portuguese, QLocale::Brazil).toString(padrao->toDouble())
                                                                  : padrao->toString());
            campo = linha;
        }
        campo->setObjectName(p.name);
        form->addRow(rotulo(p.name), campo);
        campos_.push_back(campo);
    }
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    BtnOk = new QPushButton(QStringLiteral("OK"), this);
    BtnOk->setDefault(true);
    BtnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    botoes->addWidget(BtnOk);
    botoes->addWidget(BtnCancelar);
    layout->addLayout(botoes);
    connect(BtnOk, &QPushButton::clicked, this, [this] { BtnOkClick(); });
    connect(BtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    if (!campos_.empty())
        campos_.front()->setFocus();
}

QWidget *TParameterDialog::campo(const QString &parametro) const
{
    for (size_t i = 0; i < parametros_.size(); ++i)
        if (parametros_[i].name.compare(parametro, Qt::CaseInsensitive) == 0)
            return campos_[i];
    return nullptr;
}

QMap<QString, QVariant> TParameterDialog::valores() const
{
    QMap<QString, QVariant> out;
    for (size_t i = 0; i < parametros_.size(); ++i) {
        if (auto *dia = qobject_cast<QDateEdit *>(campos_[i]))
            out.insert(parametros_[i].name, dia->date());
        else if (auto *linha = qobject_cast<QLineEdit *>(campos_[i]))
            out.insert(parametros_[i].name, linha->text());
    }
    return out;
}

void TParameterDialog::BtnOkClick()
{
    const QMap<QString, QVariant> v = valores();
    for (size_t i = 0; i < parametros_.size(); ++i) {
        const Parameter &p = parametros_[i];
        if (p.kind == QLatin1String("text") || p.kind == QLatin1String("date"))
            continue;
        try {
            if (v.value(p.name).toString().trimmed().isEmpty())
                throw ReportError("vazio");
            parameterValue(p, v.value(p.name));
        } catch (const ReportError &) {
            ui::DialogService::instance().error(QStringLiteral("Informe um valor válido para %1 !")
                                                    .arg(QString(p.name).replace(QLatin1Char('_'), QLatin1Char(' '))));
            campos_[i]->setFocus();
            return;
        }
    }
    accept();
}

std::optional<QMap<QString, QVariant>> askParameters(const QString &relatorio, const std::vector<Parameter> &parametros)
{
    if (parametros.empty())
        return QMap<QString, QVariant>{};
    if (asker())
        return asker()(relatorio, parametros);
    TParameterDialog dialogo(relatorio, parametros, QApplication::activeWindow());
    if (dialogo.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialogo.valores();
}

void setParameterAsker(ParameterAsker a)
{
    asker() = std::move(a);
}

} // namespace vantiro::reports
