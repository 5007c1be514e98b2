// The layouts that ship with the product: the delivery receipt and the label sheet in
// "App_Vantiro", and the reports of "App_VantiroRel".
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace vantiro::reports {

struct ShippedLayout {
    QString folder;  // "App_Vantiro" or "App_VantiroRel"
    QString name;    // item_name: "Comprovante de Entrega", "Etiqueta", ...
    QByteArray bytes;
};

std::vector<ShippedLayout> shippedLayouts();

} // namespace vantiro::reports
