#include "console/textexport.h"

#include "data/valuetext.h"

#include <QSaveFile>

namespace vantiro::console {

void gravarLinhas(const QString &path, const QStringList &lines)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ExportError(file.errorString());
    for (const QString &line : lines) {
        const QByteArray bytes = line.toUtf8() + "\r\n";
        if (file.write(bytes) != bytes.size())
            throw ExportError(file.errorString());
    }
    if (!file.commit())
        throw ExportError(file.errorString());
}

QString TTextExport::linha(const QStringList &textos, const Opcoes &opcoes)
{
    if (!opcoes.larguraFixa)
        return textos.join(opcoes.delimitador);
    QString line;
    for (const QString &text : textos) {
        line += text;
        if (text.size() < opcoes.largura)
            line += QString(opcoes.largura - text.size(), QLatin1Char(' '));
    }
    return line;
}

namespace {

// The columns an export writes, and the text of their values made ready once for the whole walk.
struct ExportColumns {
    QList<int> positions;
    data::ColumnText text;
};

// Appends the line of `row` (without its end) to `out`, as TTextExport::linha makes it.
void appendLine(const QVariantList &row, const ExportColumns &columns, const TTextExport::Opcoes &opcoes, QString &out)
{
    for (qsizetype k = 0; k < columns.positions.size(); ++k) {
        if (!opcoes.larguraFixa && k > 0)
            out += opcoes.delimitador;
        const qsizetype textStart = out.size();
        const int c = columns.positions[k];
        if (c >= 0 && c < row.size())
            columns.text.append(row.at(c), out);
        const qsizetype length = out.size() - textStart;
        if (opcoes.larguraFixa && length < opcoes.largura)
            out.append(QString(opcoes.largura - length, QLatin1Char(' ')));
    }
}

} // namespace

TResultWalker::Outcome TTextExport::gerar(TResultWalker &walker, const Opcoes &opcoes, const QList<int> &colunas,
                                          QStringList &linhas, const QLocale &locale)
{
    const TResultWalker::Outcome fetched = walker.fetchAll();
    if (fetched != TResultWalker::Outcome::Done)
        return fetched;
    const ExportColumns columns{walker.columnsOrAll(colunas), data::ColumnText(locale)};
    linhas.clear();
    linhas.reserve(walker.snapshot().rowCount());
    return walker.visit([&](const QVariantList &row, int) {
        QString line;
        appendLine(row, columns, opcoes, line);
        linhas.append(line);
    });
}

TResultWalker::Outcome TTextExport::gravar(TResultWalker &walker, const Opcoes &opcoes, const QList<int> &colunas,
                                           const QString &path, const QLocale &locale)
{
    const TResultWalker::Outcome fetched = walker.fetchAll();
    if (fetched != TResultWalker::Outcome::Done)
        return fetched;
    const ExportColumns columns{walker.columnsOrAll(colunas), data::ColumnText(locale)};

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ExportError(file.errorString());
    // Lines gather in a block of text that goes to the file as UTF-8 whenever it has grown.
    constexpr qsizetype Block = 1 << 16;
    QString block;
    block.reserve(Block + 1024);
    const auto flush = [&] {
        const QByteArray bytes = block.toUtf8();
        if (file.write(bytes) != bytes.size())
            throw ExportError(file.errorString());
        block.clear();
    };
    const TResultWalker::Outcome outcome = walker.visit([&](const QVariantList &row, int) {
        appendLine(row, columns, opcoes, block);
        block += QLatin1String("\r\n");
        if (block.size() >= Block)
            flush();
    });
    if (outcome != TResultWalker::Outcome::Done) {
        file.cancelWriting();
        return outcome;
    }
    flush();
    if (!file.commit())
        throw ExportError(file.errorString());
    return outcome;
}

} // namespace vantiro::console
