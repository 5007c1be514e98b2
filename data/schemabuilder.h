// Creates tables and adds columns, guided by a version stamp per table definition.
#pragma once

#include "data/connection.h"

#include <QDateTime>
#include <QString>

namespace vantiro::data {

class TSchemaBuilder {
public:
    explicit TSchemaBuilder(Connection &PConnection) : FConnection(PConnection) {}

    // 0: table present and applied at or after the stamp; 1: present, applied before; 2: absent or no stamp row.
    int TableSatusCode(const QString &PTableName, const QDateTime &PDateTime);
    void CreateTable(const QString &PTableName);
    void CreateField(const QString &PTableName, const QString &PField, const QString &PFieldType);
    void UpdateTable(int PCodeFlag, const QString &PTableName);
    // Creates the index unless the table already has one of that name.
    void CreateIndex(const QString &PTableName, const QString &PIndexName, const QString &PColumns);

    // "15/10/2022 16:12:00" read day first.
    static QDateTime stamp(const QString &text);

private:
    bool VerifyCreatedTable(const QString &PTableName, const QDateTime &PDateTime);
    Connection &FConnection;
};

} // namespace vantiro::data
