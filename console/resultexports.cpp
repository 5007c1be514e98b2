#include "console/resultexports.h"

#include "console/insertscript.h"
#include "console/textexport.h"
#include "console/xlsxexport.h"
#include "data/resultmodel.h"
#include "data/systemopen.h"
#include "ui/dialogservice.h"

#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>

namespace vantiro::console {

namespace {

const QString ReplacedText = QStringLiteral("O resultado foi fechado ou substituído durante a exportação; nada foi gravado.");

// Tells the technician why a walk ended early; a cancel needs no message. True when it completed.
bool concluido(TResultWalker::Outcome outcome, const TResultWalker &walker, bool silencioso)
{
    switch (outcome) {
    case TResultWalker::Outcome::Done:
        return true;
    case TResultWalker::Outcome::Cancelled:
        return false;
    case TResultWalker::Outcome::Replaced:
        if (!silencioso)
            ui::DialogService::instance().error(ReplacedText);
        return false;
    case TResultWalker::Outcome::Failed:
        if (!silencioso)
            ui::DialogService::instance().error(walker.errorText());
        return false;
    }
    return false;
}

QString caminho(const QString &pasta, const QString &arquivo)
{
    return QDir(pasta).filePath(arquivo);
}

// A finished export leaves the grid on the last row it wrote, as a walk over the grid would.
void irParaUltimaLinha(const QPointer<QTableView> &grid, const QPointer<data::ResultModel> &model)
{
    if (!grid || !model || grid->model() != model || model->rowCount() == 0)
        return;
    const QModelIndex current = grid->currentIndex();
    grid->setCurrentIndex(model->index(model->rowCount() - 1, current.isValid() ? current.column() : 0));
}

} // namespace

QList<int> colunasDaGrade(QTableView *grid, int fieldCount)
{
    QList<int> columns;
    if (!grid) {
        for (int i = 0; i < fieldCount; ++i)
            columns.append(i);
        return columns;
    }
    const QHeaderView *header = grid->horizontalHeader();
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (logical >= 0 && logical < fieldCount && !header->isSectionHidden(logical))
            columns.append(logical);
    }
    return columns;
}

bool ExportarDBGrid(const AbaExportacao &aba, QString pasta)
{
    if (!aba.model || aba.model->rowCount() == 0 || TResultWalker::isWalking(aba.model))
        return false;
    const QPointer<data::ResultModel> model(aba.model);
    const QPointer<QTableView> grid(aba.grid);
    const QList<int> colunas = colunasDaGrade(aba.grid, aba.model->columnCount());
    TTextExport::Opcoes opcoes;
    opcoes.larguraFixa = aba.larguraFixa && aba.larguraFixa->isChecked();
    if (!opcoes.larguraFixa) {
        const auto answer = ui::DialogService::instance().textInput(QStringLiteral("Atenção!"),
                                                                    QStringLiteral("Digite um delimitador"),
                                                                    QStringLiteral(";"));
        opcoes.delimitador = answer ? *answer : QStringLiteral(";");
    } else {
        QString text = aba.largura ? aba.largura->text() : QStringLiteral("0");
        if (text.isEmpty()) {
            text = QStringLiteral("0");
            if (aba.largura)
                aba.largura->setText(text);
        }
        bool ok = false;
        opcoes.largura = text.trimmed().toInt(&ok);
        if (!ok) {
            ui::DialogService::instance().error(QStringLiteral("'%1' não é um valor inteiro válido.").arg(text));
            return false;
        }
    }

    const QString path = caminho(pasta, aba.arquivoTexto);
    try {
        TResultWalker walker(*aba.model, aba.janela, QStringLiteral("Exportar para TXT"));
        const auto outcome = TTextExport::gravar(walker, opcoes, colunas, path);
        if (!concluido(outcome, walker, false))
            return false;
    } catch (const ExportError &e) {
        ui::DialogService::instance().error(e.message());
        return false;
    }
    irParaUltimaLinha(grid, model);
    data::openWithSystem(path);
    ui::DialogService::instance().plain(QStringLiteral("Arquivos Gerado em => ") + QDir::toNativeSeparators(path));
    return true;
}

bool ExportarPlanilha(const AbaExportacao &aba, QString pasta)
{
    if (!aba.model || aba.model->rowCount() == 0 || TResultWalker::isWalking(aba.model))
        return false;
    const QPointer<data::ResultModel> model(aba.model);
    const QPointer<QTableView> grid(aba.grid);
    const QList<int> colunas = colunasDaGrade(aba.grid, aba.model->columnCount());
    const QString path = caminho(pasta, aba.arquivoPlanilha);
    try {
        TResultWalker walker(*aba.model, aba.janela, QStringLiteral("Exportando dados do dbGrid para o Excel"));
        if (!concluido(TXlsxExport::gerar(walker, path), walker, false))
            return false;
        irParaUltimaLinha(grid, model);
    } catch (const ExportError &e) {
        ui::DialogService::instance().error(e.message());
        return false;
    }
    data::openWithSystem(path);
    // Said always: the desktop may have no program for the file.
    ui::DialogService::instance().plain(QStringLiteral("Arquivos Gerado em => ") + QDir::toNativeSeparators(path));
    return true;
}

bool GerarInserts(const AbaExportacao &aba, QString tabela, QString pasta, QString arquivo, QString identidade)
{
    if (!aba.model || aba.model->rowCount() == 0 || TResultWalker::isWalking(aba.model))
        return false;
    const QPointer<data::ResultModel> model(aba.model);
    const QPointer<QTableView> grid(aba.grid);
    const QList<int> colunas = colunasDaGrade(aba.grid, aba.model->columnCount());
    QStringList linhas;
    {
        TResultWalker walker(*aba.model, aba.janela, QStringLiteral("Gerar Inserts"));
        const auto outcome = TInsertScript::gerar(walker, tabela, colunas, linhas);
        if (!concluido(outcome, walker, true))
            return false;
        linhas = TInsertScript::comIdentidade(tabela, walker.snapshot().fields(),
                                              colunas.isEmpty() ? colunasDaGrade(nullptr, aba.model->columnCount()) : colunas,
                                              identidade, linhas);
    }
    irParaUltimaLinha(grid, model);
    const QString path = caminho(pasta, arquivo);
    try {
        gravarLinhas(path, linhas);
    } catch (const ExportError &) {
        return false;
    }
    data::openWithSystem(path);
    ui::DialogService::instance().plain(QStringLiteral("Arquivos Gerado em => ") + QDir::toNativeSeparators(path));
    return true;
}

} // namespace vantiro::console
