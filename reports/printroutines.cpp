#include "reports/printroutines.h"

#include "data/connection.h"
#include "data/dberror.h"
#include "data/gerais.h"
#include "data/notifier.h"
#include "data/query.h"
#include "data/sqltext.h"
#include "data/tablemanager.h"
#include "reports/parameterdialog.h"
#include "reports/parameters.h"
#include "reports/printing.h"
#include "reports/shipped.h"
#include "ui/forms.h"

#include <limits>
#include <memory>
#include <stdexcept>

namespace vantiro::reports {

namespace {

const QString kBasePrincipal = QStringLiteral("QN_Principal");

std::unique_ptr<data::Connection> &padrao()
{
    static std::unique_ptr<data::Connection> conexao;
    return conexao;
}

std::optional<Report> &ppReport1()
{
    static std::optional<Report> relatorio;
    return relatorio;
}

// The value given to a parameter, converted to the kind the layout declares for it.
QVariant valorDoParametro(const Report &report, const QString &nome, const QVariant &valor)
{
    const QMap<QString, QString> declarados = report.parameters();
    for (auto it = declarados.cbegin(); it != declarados.cend(); ++it) {
        if (it.key().compare(nome, Qt::CaseInsensitive) != 0)
            continue;
        if (it.value() == QLatin1String("integer")) {
            bool ok = false;
            const int numero = valor.toString().trimmed().toInt(&ok);
            if (!ok)
                throw ReportError(QStringLiteral("o valor \"%1\" do parâmetro %2 não é um número inteiro")
                                      .arg(valor.toString(), nome)
                                      .toStdString());
            return numero;
        }
        return valor; // converted to its kind by setParameter
    }
    return valor; // undeclared: setParameter says so
}

// Runs one print; a failure shows an error box naming the layout.
template <typename F>
void comAviso(const QString &nome, F &&imprimir)
{
    try {
        imprimir();
    } catch (const std::exception &e) {
        data::notifier().error(QStringLiteral("Não foi possível imprimir o relatório \"%1\": %2").arg(nome, ui::mensagemDe(e)));
    }
}

} // namespace

data::Connection &replaceDefaultConnection(data::Connection &conexao)
{
    auto nova = std::make_unique<data::Connection>();
    nova->setObjectName(QStringLiteral("DefaultConnection"));
    nova->assignConnect(conexao);
    padrao() = std::move(nova);
    return *padrao();
}

data::Connection &defaultConnection()
{
    if (!padrao())
        padrao() = std::make_unique<data::Connection>();
    return *padrao();
}

const std::optional<Report> &currentReport()
{
    return ppReport1();
}

TReportBuilderSetting::TReportBuilderSetting(data::Connection &conexao) : PConnection(conexao)
{
    PConnection.selectDatabase(kBasePrincipal);
}

void TReportBuilderSetting::InitDB()
{
    replaceDefaultConnection(PConnection);
    designer_.databaseName = kBasePrincipal;
    designer_.sessionType = QStringLiteral("UniDacSession");
    designer_.databaseName = kBasePrincipal;
    designer_.databaseType = PConnection.providerName();
}

QString sqlTemplatePorItem(const QString &ordemTicket)
{
    return QStringLiteral("Select template From rb_item  where deleted is null and item_id = ") + ordemTicket;
}

QString sqlTemplateEtiqueta()
{
    return QStringLiteral(" Select item_name,template From rb_folder, rb_item  Where rb_item.folder_id = "
                          "rb_folder.folder_id  and rb_folder.folder_id > 0 and folder_name = 'App_Vantiro' and "
                          "item_name = '")
         + QStringLiteral("Etiqueta") + QStringLiteral("'");
}

void imprimirLayout(const QByteArray &layout, const QString &nome, const Parametros &parametros, bool printDialog)
{
    // Loaded and filled aside, so that a damaged layout or a refused parameter leaves ppReport1 as it was.
    Report report = Report::load(layout, nome);
    for (const auto &[parametro, valor] : parametros)
        report.setParameter(parametro, valorDoParametro(report, parametro, valor));
    ppReport1() = report;
    showPreview(*ppReport1(), defaultConnection(), printDialog);
}

void imprimirComprovante(data::Connection &conexao, const QString &ordemTicket, const QString &ordemRegistro,
                         const QByteArray &layout, const QString &nome)
{
    Q_UNUSED(ordemTicket);
    comAviso(nome, [&] {
        replaceDefaultConnection(conexao);
        imprimirLayout(layout, nome, {{QStringLiteral("Ordem_Registro"), ordemRegistro}}, false);
    });
}

void imprimirRelatorio(data::Connection &conexao, const QString &ordemTicket, const QString &nome)
{
    comAviso(nome, [&] {
        replaceDefaultConnection(conexao);
        QByteArray layout;
        {
            data::Query qry(&conexao);
            qry.setSql(sqlTemplatePorItem(ordemTicket));
            qry.open();
            if (qry.isEof())
                return;
            layout = qry.value(QStringLiteral("template")).toByteArray();
        }
        // This instance sets no parameter: the layout's parameters are asked for, with their defaults.
        const std::vector<Parameter> perguntar = parametersNotGiven(Report::load(layout, nome), {});
        const std::optional<QMap<QString, QVariant>> respostas = askParameters(nome, perguntar);
        if (!respostas)
            return; // Cancelar: nothing prints
        Parametros parametros;
        for (auto it = respostas->cbegin(); it != respostas->cend(); ++it)
            parametros.append({it.key(), it.value()});
        imprimirLayout(layout, nome, parametros, false);
    });
}

void imprimirEtiqueta(data::Connection &conexao, const QString &ultimaEtiqueta, const QString &totalEtiqueta)
{
    try {
        replaceDefaultConnection(conexao);
        QByteArray layout;
        {
            data::Query qry(&conexao);
            qry.setSql(sqlTemplateEtiqueta());
            qry.open();
            if (qry.isEof()) {
                data::notifier().plain(QStringLiteral("Relatório não encontrado!"));
                return;
            }
            layout = qry.value(QStringLiteral("template")).toByteArray();
        }
        // Both values are 32-bit integers; a text that is not one stops the print here.
        bool okUltima = false;
        bool okTotal = false;
        const int ultima = ultimaEtiqueta.toInt(&okUltima);
        const int total = totalEtiqueta.toInt(&okTotal);
        if (!okUltima || !okTotal)
            return;
        imprimirLayout(layout, QStringLiteral("Etiqueta"),
                       {{QStringLiteral("Ultima_Etiqueta"), ultima}, {QStringLiteral("Total_Etiqueta"), total}}, true);
    } catch (const std::exception &) {
        // dropped without a message
    }
}

QString sqlReservarEtiquetas(int total, const QString &inicio)
{
    const QString base = inicio.isEmpty() ? QStringLiteral("UltimaEtiqueta") : inicio;
    QString sql = QStringLiteral(" Update QN_Principal..Vantiro_Parametros_Gerais  Set UltimaEtiqueta = ") + base
                + QStringLiteral(" + ") + QString::number(total) + QStringLiteral("  Output Inserted.UltimaEtiqueta ");
    if (inicio.isEmpty())
        sql += QStringLiteral(" Where UltimaEtiqueta <= ") + QString::number(std::numeric_limits<int>::max() - total);
    return sql;
}

FaixaEtiquetas reservarEtiquetas(data::Connection &conexao, const QString &inicio, const QString &totalEtiqueta)
{
    auto inteiro = [](const QString &texto) {
        bool ok = false;
        const int valor = texto.toInt(&ok);
        if (!ok)
            throw std::invalid_argument(QStringLiteral("'%1' não é um valor inteiro válido").arg(texto).toStdString());
        return valor;
    };
    FaixaEtiquetas faixa;
    faixa.total = inteiro(totalEtiqueta);
    if (faixa.total < 0)
        throw std::invalid_argument(QStringLiteral("'%1' não é uma quantidade de etiquetas").arg(totalEtiqueta).toStdString());
    QString base;
    if (!inicio.isEmpty()) {
        const qint64 soma = qint64(inteiro(inicio)) + faixa.total;
        if (soma > std::numeric_limits<int>::max())
            throw std::overflow_error(QStringLiteral("A soma %1 passa do maior número de etiqueta").arg(soma).toStdString());
        base = QString::number(inteiro(inicio));
    }
    data::Query qry(&conexao);
    qry.setSql(sqlReservarEtiquetas(faixa.total, base));
    qry.open();
    if (qry.isEof())
        throw std::overflow_error(QStringLiteral("O contador de etiquetas mais %1 passa do maior número de etiqueta")
                                      .arg(faixa.total)
                                      .toStdString());
    faixa.ultima = qry.value(0).toInt() - faixa.total;
    qry.close();
    return faixa;
}

FaixaEtiquetas imprimirFolhaEtiquetas(data::Connection &conexao, const QString &inicio, const QString &totalEtiqueta)
{
    const FaixaEtiquetas faixa = reservarEtiquetas(conexao, inicio, totalEtiqueta);
    imprimirEtiqueta(conexao, QString::number(faixa.ultima), QString::number(faixa.total));
    return faixa;
}

QString sqlGravarLayoutEmbarcado(const QString &pasta, const QString &nome, qsizetype tamanho)
{
    const QString folder = data::quotedLiteral(pasta);
    const QString item = data::quotedLiteral(nome);
    return QStringLiteral(" If Not Exists (Select * From rb_folder, rb_item  Where rb_item.folder_id = rb_folder.folder_id "
                          " and rb_folder.folder_id > 0 and parent_id = 0 and folder_name = ")
         + folder + QStringLiteral(" and item_name = ") + item + QStringLiteral(") ")
         + QStringLiteral(" Insert Into rb_item (folder_id,item_name,item_size,item_type,modified,template) ")
         + QStringLiteral(" Select folder_id,") + item + QStringLiteral(",") + QString::number(tamanho)
         + QStringLiteral(",1,GetDate(),@Template From rb_folder  Where folder_id > 0 and parent_id = 0 and folder_name = ")
         + folder;
}

int gravarLayoutsEmbarcados(data::TGerais &gerais, data::Connection &conexao)
{
    int gravados = 0;
    for (const ShippedLayout &layout : shippedLayouts()) {
        gerais.ExecuteQry(conexao, sqlGravarLayoutEmbarcado(layout.folder, layout.name, layout.bytes.size()),
                          {{QStringLiteral("Template"), layout.bytes}});
        ++gravados;
    }
    return gravados;
}

QString Criar_Pasta_RB_Sql(const QString &parentId, const QString &folderName)
{
    const QString name = data::quotedLiteral(folderName);
    return QStringLiteral(" IF Not Exists (Select * From rb_folder  Where parent_id = ") + parentId
         + QStringLiteral(" and folder_name = ") + name + QStringLiteral(") ")
         + QStringLiteral(" Insert Into rb_folder ")
         + QStringLiteral(" (parent_id,folder_name) Values (") + parentId + QStringLiteral(",") + name
         + QStringLiteral(")");
}

void Criar_Pasta_RB(data::TGerais &gerais, data::Connection &con, const QString &parentId, const QString &folderName)
{
    gerais.ExecuteQry(con, Criar_Pasta_RB_Sql(parentId, folderName));
}

void prepararPastasRelatorios(data::TGerais &gerais, data::TTableManager &tabelas, data::Connection &conexao)
{
    // The report folders live in rb_folder, so the report tables come first; their stamp makes
    // this a lookup once they exist.
    const bool tabelasNovas = tabelas.CreateReportBuildTable();
    Criar_Pasta_RB(gerais, conexao, QStringLiteral("0"), QStringLiteral("App_Vantiro"));
    Criar_Pasta_RB(gerais, conexao, QStringLiteral("0"), QStringLiteral("App_VantiroRel"));
    if (tabelasNovas)
        gravarLayoutsEmbarcados(gerais, conexao);
}

} // namespace vantiro::reports
