// Finding and replacing in the text of a command editor, on the text alone.
#pragma once

#include <QList>
#include <QString>

namespace vantiro::console {

struct Achado {
    int inicio = -1; // -1: not found
    bool deuVolta = false; // the search went past the end (or the start) and went on from the other side
};

// The next occurrence of `procurado` from `de` on (forwards), or the last one that ends at or
// before `de` (backwards); the search wraps around the text once.
Achado localizarTexto(const QString &texto, const QString &procurado, int de, bool paraTras, Qt::CaseSensitivity cs);

// Start of every occurrence, from the start of the text, none overlapping the one before.
QList<int> todasAsOcorrencias(const QString &texto, const QString &procurado, Qt::CaseSensitivity cs);

} // namespace vantiro::console
