// The text of one column's values, as textoDoCampo gives it, with what the text depends on (the
// locale's number options and its short date form) worked out once for the column instead of for
// every value. An export makes one per column before it walks the rows.
#pragma once

#include "data/fieldinfo.h"

#include <QLocale>
#include <QString>
#include <QVariant>

#include <vector>

namespace vantiro::console {

class TFormatoCampo {
public:
    explicit TFormatoCampo(const data::FieldInfo &field, const QLocale &locale = QLocale());

    // Same text as textoDoCampo(value, field, locale).
    QString texto(const QVariant &value) const;
    // Appends that text to `out` (no allocation of its own for numbers, dates and times).
    void acrescentar(const QVariant &value, QString &out) const;

private:
    // A date form split into its fields once: day, month and year numbers and literal text.
    struct Parte {
        enum Tipo { Literal, Dia, Dia2, Mes, Mes2, Ano2, Ano4 } tipo;
        QString texto;
    };
    void data(const QDate &date, QString &out) const;
    static void hora(const QTime &time, QString &out);

    data::FieldInfo field_;
    QLocale numeros_;
    bool algarismosAscii_ = false; // the locale writes 0-9 and '-': numbers are written directly
    QChar decimal_;
    QString formatoData_;
    std::vector<Parte> partes_; // empty: the form has fields of other kinds and goes through QDate
};

} // namespace vantiro::console
