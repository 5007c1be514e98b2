// Text export of a result: one line per row, columns of fixed width or separated by a delimiter;
// and the writing of text files in the console's format (UTF-8, lines ended by CR LF).
#pragma once

#include "console/resultwalker.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace vantiro::console {

// A file that could not be written; the text is the file system's.
class ExportError : public std::runtime_error {
public:
    explicit ExportError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// Replaces the file at `path` with `lines`, each ended by CR LF, in UTF-8 without a byte-order
// mark. The folder must exist. The old file stays whole when writing fails.
void gravarLinhas(const QString &path, const QStringList &lines);

class TTextExport {
public:
    struct Opcoes {
        bool larguraFixa = false;       // fixed width instead of delimited
        int largura = 0;                // column width in characters (fixed width)
        QString delimitador = QStringLiteral(";");
    };

    // One line from the texts of a row's columns: padded with spaces to the width (a longer
    // text is left whole), or joined by the delimiter.
    static QString linha(const QStringList &textos, const Opcoes &opcoes);

    // The lines of every row of the walked result, over `colunas` (field positions in grid
    // order; empty means every field in result order).
    static TResultWalker::Outcome gerar(TResultWalker &walker, const Opcoes &opcoes, const QList<int> &colunas,
                                        QStringList &linhas, const QLocale &locale = QLocale());

    // The same lines written as they are made into the file at `path`, as gravarLinhas writes
    // them (UTF-8, CR LF). The file is replaced only when the walk completes; a walk that ends
    // early leaves it as it was. Throws ExportError with the file system's text.
    static TResultWalker::Outcome gravar(TResultWalker &walker, const Opcoes &opcoes, const QList<int> &colunas,
                                         const QString &path, const QLocale &locale = QLocale());
};

} // namespace vantiro::console
