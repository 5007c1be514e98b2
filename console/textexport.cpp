#include "console/textexport.h"

#include "console/fieldformatter.h"
#include "console/resulttext.h"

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

TResultWalker::Outcome TTextExport::gerar(TResultWalker &walker, const Opcoes &opcoes, const QList<int> &colunas,
                                          QStringList &linhas, const QLocale &locale)
{
    const TResultWalker::Outcome fetched = walker.fetchAll();
    if (fetched != TResultWalker::Outcome::Done)
        return fetched;
    const data::FieldList &fields = walker.snapshot().fields();
    QList<int> columns = colunas;
    if (columns.isEmpty()) {
        for (int i = 0; i < fields.size(); ++i)
            columns.append(i);
    }
    std::vector<TFormatoCampo> formats;
    for (int c : columns)
        formats.emplace_back(fields[c], locale);
    linhas.clear();
    linhas.reserve(walker.snapshot().rowCount());
    QStringList texts;
    return walker.visit([&](const QVariantList &row, int) {
        texts.clear();
        for (qsizetype k = 0; k < columns.size(); ++k)
            texts.append(formats[size_t(k)].texto(row.value(columns[k])));
        linhas.append(linha(texts, opcoes));
    });
}

TResultWalker::Outcome TTextExport::gravar(TResultWalker &walker, const Opcoes &opcoes, const QList<int> &colunas,
                                           const QString &path, const QLocale &locale)
{
    const TResultWalker::Outcome fetched = walker.fetchAll();
    if (fetched != TResultWalker::Outcome::Done)
        return fetched;
    const data::FieldList &fields = walker.snapshot().fields();
    QList<int> columns = colunas;
    if (columns.isEmpty()) {
        for (int i = 0; i < fields.size(); ++i)
            columns.append(i);
    }
    std::vector<TFormatoCampo> formats;
    for (int c : columns)
        formats.emplace_back(fields[c], locale);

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
        for (qsizetype k = 0; k < columns.size(); ++k) {
            if (!opcoes.larguraFixa && k > 0)
                block += opcoes.delimitador;
            const qsizetype textStart = block.size();
            if (columns[k] < row.size())
                formats[size_t(k)].acrescentar(row.at(columns[k]), block);
            const qsizetype length = block.size() - textStart;
            if (opcoes.larguraFixa && length < opcoes.largura)
                block.append(QString(opcoes.largura - length, QLatin1Char(' ')));
        }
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
