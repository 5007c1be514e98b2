// vantiro-report: renders a stored report layout (or a layout file) to PDF, for scheduled reports
// and scripts. It connects as vantiro-sql does.
//
//   vantiro-report --instance DIR [-d DATABASE] (--layout "FOLDER/NAME" | --file LAYOUT.json)
//                  [-p NAME=VALUE]... -o FILE.pdf
//   vantiro-report -S SERVER -U LOGIN [-P PASSWORD] [-d DATABASE] ...
//
// The database defaults to QN_Principal. For SQL Server the password comes from -P or, better, from
// the environment variable VANTIRO_SQL_PASSWORD. A stored layout is looked up by folder and name
// among the live layouts (never one in the recycle bin). Every parameter the layout declares must be
// given with -p; a -p the layout does not declare is refused.
//
// Exit status: 0 when the PDF was written; 1 when the layout cannot be found, read or rendered, a
// parameter is missing or wrong, or the database reports an error ("Msg NNN: message"); 2 for bad
// arguments. Messages go to standard error.

#include "data/connection.h"
#include "data/dberror.h"
#include "data/localzone.h"
#include "data/sqlserver/sqlserverprovider.h"
#include "reports/parameters.h"
#include "reports/report.h"
#include "reports/templatestore.h"

#include <QFile>
#include <QGuiApplication>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {

namespace data = vantiro::data;
namespace reports = vantiro::reports;

const char *const kPasswordVariable = "VANTIRO_SQL_PASSWORD";

struct Options {
    QString instance;
    QString server;
    QString user;
    std::optional<QString> password;
    QString database = QStringLiteral("QN_Principal");
    QString layout; // "FOLDER/NAME"
    QString file;
    QList<QPair<QString, QString>> parameters; // as given, in order
    QString output;
};

// A failure the program reports and ends with status 1.
struct Failure {
    QString message;
};

void usage(std::ostream &out)
{
    out << "Usage: vantiro-report --instance DIR [-d DATABASE] (--layout \"FOLDER/NAME\" | --file LAYOUT.json)\n"
           "                      [-p NAME=VALUE]... -o FILE.pdf\n"
           "       vantiro-report -S SERVER -U LOGIN [-P PASSWORD] [-d DATABASE] ...\n"
           "  --instance DIR     instance folder of the embedded engine\n"
           "  -S SERVER          SQL Server instance: host, host,port or host\\instance\n"
           "  -U LOGIN           SQL Server login\n"
           "  -P PASSWORD        its password; better left out and given in the environment\n"
           "                     variable VANTIRO_SQL_PASSWORD, which no process list shows\n"
           "  -d DATABASE        database of the layouts and the data (default QN_Principal)\n"
           "  --layout F/NAME    the stored layout NAME of the report folder F\n"
           "  --file LAYOUT      a layout file (as the designer exports it)\n"
           "  -p NAME=VALUE      a parameter of the layout; repeat for each\n"
           "  -o FILE.pdf        the PDF to write\n";
}

std::optional<Options> parseArgs(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= argc) {
                std::cerr << "vantiro-report: " << a << " needs a value\n";
                return std::nullopt;
            }
            return QString::fromLocal8Bit(argv[++i]);
        };
        std::optional<QString> v;
        QString *target = nullptr;
        if (a == "--instance" || a == "-I") target = &o.instance;
        else if (a == "-S") target = &o.server;
        else if (a == "-U") target = &o.user;
        else if (a == "-d") target = &o.database;
        else if (a == "--layout") target = &o.layout;
        else if (a == "--file") target = &o.file;
        else if (a == "-o") target = &o.output;
        if (target) {
            if (!(v = value())) return std::nullopt;
            *target = *v;
        } else if (a == "-P") {
            if (!(v = value())) return std::nullopt;
            o.password = *v;
        } else if (a == "-p") {
            if (!(v = value())) return std::nullopt;
            const qsizetype eq = v->indexOf(QLatin1Char('='));
            if (eq <= 0) {
                std::cerr << "vantiro-report: -p takes NAME=VALUE, not '" << v->toStdString() << "'\n";
                return std::nullopt;
            }
            o.parameters.append({v->left(eq).trimmed(), v->mid(eq + 1)});
        } else if (a == "-h" || a == "--help" || a == "-?") {
            usage(std::cout);
            std::exit(0);
        } else {
            std::cerr << "vantiro-report: unknown argument '" << a << "'\n";
            return std::nullopt;
        }
    }
    const auto refuse = [](const char *text) -> std::optional<Options> {
        std::cerr << "vantiro-report: " << text << '\n';
        return std::nullopt;
    };
    if (o.instance.isEmpty() == o.server.isEmpty()) return refuse("give either --instance DIR or -S SERVER");
    if (!o.server.isEmpty() && o.user.isEmpty()) return refuse("-S needs the login (-U)");
    if (o.server.isEmpty() && (!o.user.isEmpty() || o.password)) return refuse("-U and -P go with -S");
    if (o.layout.isEmpty() == o.file.isEmpty()) return refuse("give either --layout \"FOLDER/NAME\" or --file LAYOUT");
    if (!o.layout.isEmpty() && (!o.layout.contains(QLatin1Char('/')) || o.layout.startsWith(QLatin1Char('/'))
                                || o.layout.endsWith(QLatin1Char('/'))))
        return refuse("--layout takes \"FOLDER/NAME\"");
    if (o.output.isEmpty()) return refuse("give the PDF to write with -o FILE.pdf");
    if (o.database.isEmpty()) return refuse("-d needs a database name");
    return o;
}

// The bytes and the name of the layout the options name.
QPair<QByteArray, QString> findLayout(const Options &o, data::Connection &connection)
{
    if (!o.file.isEmpty()) {
        QFile f(o.file);
        if (!f.open(QIODevice::ReadOnly))
            throw Failure{QStringLiteral("cannot open %1: %2").arg(o.file, f.errorString())};
        return {f.readAll(), QString()};
    }
    const QString folder = o.layout.section(QLatin1Char('/'), 0, 0);
    const QString name = o.layout.section(QLatin1Char('/'), 1);
    reports::TemplateStore store(connection);
    int folderId = 0;
    try {
        folderId = store.folderId(folder);
    } catch (const data::DbError &e) {
        // A database the report editor has never opened has no layout tables yet.
        if (e.number() != 208)
            throw;
        throw Failure{QStringLiteral("the database %1 has no stored layouts yet: open the report editor "
                                     "(Ctrl+R) once, or render a layout file with --file")
                          .arg(o.database)};
    }
    if (folderId == 0)
        throw Failure{QStringLiteral("no report folder '%1'").arg(folder)};
    const int itemId = store.itemId(folderId, name);
    const auto item = itemId ? store.item(itemId) : std::nullopt;
    if (!item)
        throw Failure{QStringLiteral("no layout '%1' in the report folder '%2'").arg(name, folder)};
    return {item->layout, item->name};
}

// Gives the report the values of its parameters: each -p must name a declared parameter; a
// declared parameter no -p names takes the layout's default (a date without one is today), and
// the command fails naming every parameter that has neither.
void resolveParameters(reports::Report &report, const QList<QPair<QString, QString>> &given)
{
    QStringList givenNames;
    QMap<QString, QVariant> values;
    for (const auto &[name, value] : given) {
        givenNames << name;
        values.insert(name, value);
    }
    QStringList missing;
    for (const reports::Parameter &p : reports::parametersNotGiven(report, givenNames))
        if (!reports::defaultParameterValue(p))
            missing << p.name;
    for (const auto &[name, value] : given)
        report.setParameter(name, value); // refuses an undeclared name or a value of the wrong kind
    if (!missing.isEmpty()) {
        missing.sort(Qt::CaseInsensitive);
        throw Failure{QStringLiteral("the layout '%1' needs the parameter%2 %3 (-p NAME=VALUE)")
                          .arg(report.name(), missing.size() > 1 ? QStringLiteral("s") : QString(),
                               missing.join(QStringLiteral(", ")))};
    }
    reports::fillParameters(report, values);
}

int fail(const QString &message)
{
    std::cerr << "vantiro-report: " << message.toStdString() << std::endl;
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    vantiro::data::pinLocalTimeZone();
    // A renderer for scripts and scheduled jobs: no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Standard error carries the program's own messages only; Qt's notes about the environment
    // (no runtime folder, no display) would read like failures to a script.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::cerr << text.toStdString() << std::endl;
    });
    QGuiApplication application(argc, argv);

    const auto opts = parseArgs(argc, argv);
    if (!opts) {
        usage(std::cerr);
        return 2;
    }

    try {
        data::Connection connection;
        if (!opts->server.isEmpty()) {
            connection.setProviderName(QString::fromUtf8(data::SqlServerProvider::Name));
            connection.setServer(opts->server);
            connection.setUserName(opts->user);
            if (opts->password)
                connection.setPassword(*opts->password);
            else if (const char *env = std::getenv(kPasswordVariable))
                connection.setPassword(QString::fromUtf8(env));
        } else {
            connection.setServer(opts->instance);
        }
        connection.open();
        connection.selectDatabase(opts->database);

        const auto [bytes, name] = findLayout(*opts, connection);
        reports::Report report = reports::Report::load(bytes, name);
        resolveParameters(report, opts->parameters);
        report.writePdf(connection, opts->output);
        return 0;
    } catch (const Failure &f) {
        return fail(f.message);
    } catch (const data::DbError &e) {
        std::cerr << "Msg " << (e.number() ? e.number() : 50000) << ": " << e.what() << std::endl;
        return 1;
    } catch (const reports::ReportError &e) {
        return fail(QString::fromUtf8(e.what()));
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
}
