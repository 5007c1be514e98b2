// Recording one delivery: its row in Vantiro and one row per package in Vantiro_Etiquetas, written
// together in one transaction, so that either the delivery and all its packages are stored or
// nothing is. Needs no window: the delivery entry window and the tests call it alike.
#pragma once

#include <QString>

#include <vector>

namespace vantiro::data {
class Connection;
}

namespace vantiro::deliveries {

// One package as the entry window's package list holds it: texts, the value as money text
// of the form "#,##.00".
struct PacoteSaida {
    QString Ordem_Tipo; // key of the package type, in decimal
    QString Nome_Tipo;
    QString Valor;      // "1.234,50", ",50"
    QString Etiqueta;
};

// The delivery statement: with the payment method's key the server time is recorded as the time
// of payment; with "-1" (collected on the route) that time is left empty.
QString sqlInserirSaida(const QString &Cliente, const QString &Fone, const QString &Ordem_Rec);

// The statement of one package of delivery `numero`.
QString sqlInserirEtiqueta(const QString &numero, const PacoteSaida &pacote);

// Writes the delivery and its packages in one transaction on `con` and returns the new delivery
// number. Any failure (a DbError from the server, or a value that is not money text) rolls
// everything back and reaches the caller.
int gravarSaida(data::Connection &con, const std::vector<PacoteSaida> &pacotes, const QString &Cliente,
                const QString &Fone, const QString &Ordem_Rec);

} // namespace vantiro::deliveries
