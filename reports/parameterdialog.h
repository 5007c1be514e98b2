// The small dialog "Parâmetros do relatório" that asks, before a report from the report list
// prints, for the parameters its print routine does not set: one field per parameter by its
// declared kind (a date picker for dates, digits for integers, a line for text and numbers),
// filled with the layout's default (a date without one: today).
#pragma once

#include "reports/layout.h"

#include <QDialog>
#include <QMap>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class QPushButton;
class QWidget;

namespace vantiro::reports {

class TParameterDialog : public QDialog {
public:
    TParameterDialog(const QString &relatorio, std::vector<Parameter> parametros, QWidget *parent = nullptr);

    // The values typed, by parameter name.
    QMap<QString, QVariant> valores() const;
    // The field of a parameter (QDateEdit or QLineEdit).
    QWidget *campo(const QString &parametro) const;

    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancelar = nullptr;

    void BtnOkClick(); // refuses an empty or malformed integer or number, naming the parameter

private:
    std::vector<Parameter> parametros_;
    std::vector<QWidget *> campos_;
};

// Asks for `parametros` of the report `relatorio`; nullopt when the user cancels. By default the
// dialog above, modal; an empty list asks nothing and answers an empty map.
using ParameterAsker =
    std::function<std::optional<QMap<QString, QVariant>>(const QString &relatorio, const std::vector<Parameter> &parametros)>;
std::optional<QMap<QString, QVariant>> askParameters(const QString &relatorio, const std::vector<Parameter> &parametros);
void setParameterAsker(ParameterAsker asker); // empty: back to the dialog

} // namespace vantiro::reports
