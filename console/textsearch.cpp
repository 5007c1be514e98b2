#include "console/textsearch.h"

#include <algorithm>

namespace vantiro::console {

Achado localizarTexto(const QString &texto, const QString &procurado, int de, bool paraTras, Qt::CaseSensitivity cs)
{
    Achado a;
    if (procurado.isEmpty() || procurado.size() > texto.size())
        return a;
    de = std::clamp(de, 0, int(texto.size()));
    if (!paraTras) {
        a.inicio = int(texto.indexOf(procurado, de, cs));
        if (a.inicio < 0) {
            a.inicio = int(texto.indexOf(procurado, 0, cs));
            a.deuVolta = a.inicio >= 0;
        }
        return a;
    }
    // the last occurrence that ends at or before `de`
    const int ultimoInicio = de - int(procurado.size());
    a.inicio = ultimoInicio < 0 ? -1 : int(texto.lastIndexOf(procurado, ultimoInicio, cs));
    if (a.inicio < 0) {
        a.inicio = int(texto.lastIndexOf(procurado, -1, cs));
        a.deuVolta = a.inicio >= 0;
    }
    return a;
}

QList<int> todasAsOcorrencias(const QString &texto, const QString &procurado, Qt::CaseSensitivity cs)
{
    QList<int> inicios;
    if (procurado.isEmpty())
        return inicios;
    for (qsizetype i = texto.indexOf(procurado, 0, cs); i >= 0; i = texto.indexOf(procurado, i + procurado.size(), cs))
        inicios << int(i);
    return inicios;
}

} // namespace vantiro::console
