// An embedded instance with the application tables, for the report tests.
#pragma once

#include "data/connection.h"
#include "data/dberror.h"
#include "data/query.h"
#include "data/tablemanager.h"
#include "reports/report.h"
#include "reports/shipped.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace vantiro::reports::test {

inline void exec(data::Connection &c, const QString &sql)
{
    data::Query q(&c);
    q.setSql(sql);
    q.execSql();
}

class ReportDatabase {
public:
    ReportDatabase()
    {
        connection.setServer(dir.path());
        connection.setConnected(true);
        exec(connection, QStringLiteral("CREATE DATABASE QN_Principal"));
        connection.selectDatabase(QStringLiteral("QN_Principal"));
        data::TTableManager tables(connection);
        tables.CreateGeneralParametersTable();
        tables.CreateValoresEncomendas();
        tables.CreateFormasPagamento();
        tables.CreateEntregas();
    }

    QTemporaryDir dir;
    data::Connection connection;
};

inline QByteArray shipped(const QString &name)
{
    for (const auto &l : shippedLayouts())
        if (l.name == name)
            return l.bytes;
    return {};
}

inline QStringList allTexts(const std::vector<Page> &pages)
{
    QStringList out;
    for (const auto &p : pages)
        out << p.texts();
    return out;
}

} // namespace vantiro::reports::test
