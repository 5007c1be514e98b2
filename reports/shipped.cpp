#include "reports/shipped.h"

#include <QFile>

static void initShippedLayouts() { Q_INIT_RESOURCE(layouts); }

namespace vantiro::reports {

std::vector<ShippedLayout> shippedLayouts()
{
    initShippedLayouts();
    static const struct {
        const char *folder;
        const char *name;
        const char *file;
    } kShipped[] = {
        {"App_Vantiro", "Comprovante de Entrega", "comprovante_entrega.json"},
        {"App_Vantiro", "Etiqueta", "etiqueta.json"},
        {"App_VantiroRel", "Entregas a Receber na Rota", "entregas_receber_rota.json"},
        {"App_VantiroRel", "Entregas do Dia", "entregas_do_dia.json"},
        {"App_VantiroRel", "Fechamento do Dia", "fechamento_do_dia.json"},
    };
    std::vector<ShippedLayout> out;
    for (const auto &s : kShipped) {
        QFile f(QStringLiteral(":/vantiro/layouts/") + QLatin1String(s.file));
        if (!f.open(QIODevice::ReadOnly))
            continue; // cannot happen: the files are compiled in
        out.push_back({QString::fromLatin1(s.folder), QString::fromUtf8(s.name), f.readAll()});
    }
    return out;
}

} // namespace vantiro::reports
