// Conversions between the embedded engine's values and the Qt values the data layer hands out.
#pragma once

#include "data/fieldinfo.h"
#include "data/provider.h"
#include "engine/session.h"

#include "data/dberror.h"

#include <QVariant>

#include <exception>
#include <new>

namespace vantiro::data::embedded {

FieldInfo fieldInfo(const engine::ColumnInfo &column);

// A stored value of a column of type `type` as Qt sees it: integer types -> qlonglong (bit -> bool),
// money/decimal -> double rounded to the column's scale, float/real -> double, character types ->
// QString, datetime types -> QDateTime (local time, with milliseconds), date -> QDate,
// time -> QTime, binary types -> QByteArray; NULL -> a null QVariant of that Qt type.
QVariant toVariant(const engine::Value &value, const engine::TypeSpec &type);

// Makes `cell` hold toVariant(value, type); an ASCII text goes into the buffer of the string the
// cell already holds, when it is the cell's own: a row read over the row before allocates nothing
// for its texts. A copy of `cell` taken before keeps its value.
void assignVariant(QVariant &cell, const engine::Value &value, const engine::TypeSpec &type);

// A parameter value for the engine: QString -> text, integers -> int, double -> real,
// bool -> 1/0, QDateTime -> "yyyy-MM-dd HH:mm:ss.zzz" (local time), QDate -> "yyyy-MM-dd",
// QTime -> "HH:mm:ss.zzz", QByteArray -> blob; a null or invalid QVariant -> NULL.
// Throws DbError for a value of a type with no SQL counterpart.
engine::Value toEngineValue(const QVariant &value);

engine::Params toEngineParams(const Parameters &params);

// Runs `f`, turning the engine's errors into DbError with the engine's message text and number.
template<typename F>
auto callEngine(F &&f) -> decltype(f())
{
    try {
        return f();
    } catch (const engine::SqlError &e) {
        throw DbError(QString::fromUtf8(e.what()), e.number(), e.line());
    } catch (const DbError &) {
        throw;
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &e) {
        throw DbError(QString::fromUtf8(e.what()));
    }
}

} // namespace vantiro::data::embedded
