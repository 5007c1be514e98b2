#include "console/textexport.h"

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
    linhas.clear();
    linhas.reserve(walker.snapshot().rowCount());
    QStringList texts;
    return walker.visit([&](const QVariantList &row, int) {
        texts.clear();
        for (int c : columns)
            texts.append(textoDoCampo(row.value(c), fields[c], locale));
        linhas.append(linha(texts, opcoes));
    });
}

} // namespace vantiro::console
