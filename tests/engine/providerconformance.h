// The conformance helpers of conformance.h over the data layer's provider interface, so that the
// same batches run on the embedded engine and on a SQL Server instance and print alike: rows on
// lines, fields joined by '|', NULL as "NULL", bit as 1 or 0, reals with four decimals, datetimes
// as "yyyy-MM-dd HH:mm:ss.zzz", binary values as "<N bytes>", result sets joined by "\n;\n", an
// error as "!" and its message. Scripts hold batches separated by lines "GO"; their outputs are
// joined by "\n--\n".
//
// A suite built on them runs on the embedded engine, or with "--target sqlserver" on the SQL
// Server instance that VANTIRO_TEST_SQLSERVER names ("server;login;database", the password in
// VANTIRO_TEST_SQLSERVER_PASSWORD) - skipped when it names none. The database named there is a
// scratch one: the suites drop every table and view in it.
#pragma once

#include "conformance.h"
#include "data/dberror.h"
#include "data/embeddedsession.h"
#include "data/provider.h"
#include "data/providerregistry.h"
#include "engine/session.h"

#include <QCoreApplication>
#include <QStringList>
#include <QtTest>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QVariant>

#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace conformance {

// The SQL Server instance of a suite's second run, from the environment.
struct ServerTarget {
    QString server;
    QString user;
    QString database;
    QString password;

    static std::optional<ServerTarget> fromEnvironment()
    {
        const QStringList parts = qEnvironmentVariable("VANTIRO_TEST_SQLSERVER").split(QLatin1Char(';'));
        if (parts.size() != 3 || parts[0].trimmed().isEmpty() || parts[2].trimmed().isEmpty())
            return std::nullopt;
        return ServerTarget{parts[0].trimmed(), parts[1].trimmed(), parts[2].trimmed(),
                            qEnvironmentVariable("VANTIRO_TEST_SQLSERVER_PASSWORD")};
    }

    // The suites empty their database, so it is never a system database or the application's own.
    bool isScratchDatabase() const
    {
        static const QStringList forbidden{"master", "model", "msdb", "tempdb", "QN_Principal"};
        return !forbidden.contains(database, Qt::CaseInsensitive);
    }

    std::shared_ptr<vantiro::data::ProviderSession> open() const
    {
        const vantiro::data::ConnectionSettings settings{server, user, password, database, QString()};
        return vantiro::data::ProviderRegistry::instance().provider(QStringLiteral("SQL Server"))->openSession(settings);
    }
};

// Empties the scratch database on the server: its views, then its tables.
inline const char *dropEverything()
{
    return "declare @n nvarchar(600)\n"
           "while exists (select * from sys.views where is_ms_shipped = 0)\n"
           "begin\n"
           "  select top 1 @n = quotename(schema_name(schema_id)) + '.' + quotename(name) from sys.views where is_ms_shipped = 0\n"
           "  exec ('drop view ' + @n)\n"
           "end\n"
           "while exists (select * from sys.tables where is_ms_shipped = 0)\n"
           "begin\n"
           "  select top 1 @n = quotename(schema_name(schema_id)) + '.' + quotename(name) from sys.tables where is_ms_shipped = 0\n"
           "  exec ('drop table ' + @n)\n"
           "end\n";
}

inline std::string replaceAll(std::string text, const std::string &from, const std::string &to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// An embedded engine session seen through the provider interface.
inline std::shared_ptr<vantiro::data::ProviderSession> embeddedSession(std::shared_ptr<vantiro::engine::Instance> instance,
                                                                       std::unique_ptr<vantiro::engine::Session> session)
{
    return std::make_shared<vantiro::data::EmbeddedSession>(std::move(instance), std::move(session));
}

// Runs the suite `T` (constructed with onServer) on the target "--target" names; every other
// argument goes to QtTest.
template<typename T>
int runSuite(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bool onServer = false;
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (qstrcmp(argv[i], "--target") == 0 && i + 1 < argc) {
            onServer = qstrcmp(argv[++i], "sqlserver") == 0;
            continue;
        }
        args.push_back(argv[i]);
    }
    T test(onServer);
    return QTest::qExec(&test, int(args.size()), args.data());
}

inline std::string formatVariant(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return "NULL";
    switch (v.metaType().id()) {
    case QMetaType::Bool: return v.toBool() ? "1" : "0";
    case QMetaType::Double: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.4f", v.toDouble());
        return buf;
    }
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toStdString();
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toStdString();
    case QMetaType::QByteArray: return "<" + std::to_string(v.toByteArray().size()) + " bytes>";
    default: return v.toString().toStdString();
    }
}

inline std::string runBatch(vantiro::data::ProviderSession &s, const std::string &sql,
                            const vantiro::data::Parameters &params = {})
{
    std::string out;
    try {
        auto r = s.execute(QString::fromStdString(sql), params);
        bool firstSet = true;
        QVariantList row;
        while (r->nextResultSet()) {
            if (!firstSet) out += "\n;\n";
            firstSet = false;
            bool firstRow = true;
            while (r->fetch(row)) {
                if (!firstRow) out += "\n";
                firstRow = false;
                for (qsizetype i = 0; i < row.size(); ++i) out += (i ? "|" : "") + formatVariant(row[i]);
            }
        }
    } catch (const vantiro::data::DbError &e) {
        return "!" + std::string(e.what());
    }
    return out;
}

inline std::string runScript(vantiro::data::ProviderSession &s, const std::string &script)
{
    return runScriptWith(script, [&s](const std::string &batch) { return runBatch(s, batch); });
}

} // namespace conformance
