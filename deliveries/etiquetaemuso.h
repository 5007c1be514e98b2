// The condition that finds stored packages carrying a typed label, for the "label in use" check of
// the delivery entry window.
#pragma once

#include <QString>

namespace vantiro::deliveries {

// "Etiqueta In ('12', '012', ..., '000...012')" for the digits `etiqueta` as typed: the number the
// label stands for, written with every count of leading zeros the 25-character column can hold,
// so "0012" and "12" find each other. Compared as texts, the condition never converts a stored
// label to a number: no overflow for labels of up to 25 digits on SQL Server or the embedded
// engine, and both seek the label's index. Text that is not all digits is compared as it is,
// quoted as a text literal. Empty when `etiqueta` is empty.
QString condicaoEtiquetaEmUso(const QString &etiqueta);

} // namespace vantiro::deliveries
