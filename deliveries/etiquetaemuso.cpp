#include "deliveries/etiquetaemuso.h"

#include "data/sqltext.h"
#include "deliveries/tbetiquetas.h"

#include <QStringList>

namespace vantiro::deliveries {

QString condicaoEtiquetaEmUso(const QString &etiqueta)
{
    if (etiqueta.isEmpty()) return {};
    bool digitos = true;
    for (const QChar c : etiqueta) digitos = digitos && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!digitos) {
        return QStringLiteral("Etiqueta = ") + data::quotedLiteral(etiqueta);
    }
    qsizetype zeros = 0;
    while (zeros + 1 < etiqueta.size() && etiqueta.at(zeros) == QLatin1Char('0')) ++zeros;
    const QString numero = etiqueta.mid(zeros);
    QStringList formas;
    for (qsizetype largura = numero.size(); largura <= TTbEtiquetas::TamanhoEtiqueta; ++largura)
        formas << QLatin1Char('\'') + numero.rightJustified(largura, QLatin1Char('0')) + QLatin1Char('\'');
    if (formas.isEmpty()) // more digits than the column holds: no stored label can match
        formas << QLatin1Char('\'') + numero + QLatin1Char('\'');
    return QStringLiteral("Etiqueta In (") + formas.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace vantiro::deliveries
