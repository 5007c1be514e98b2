// Opening the database console on a server with 50 databases, and choosing a database that holds
// 2,000 tables: the two moments at which the technician waits for the console's lists. Each
// iteration builds a fresh window, so the figure includes creating its controls.
#include "console/frmcomandobanco.h"
#include "data/connectionsingleton.h"
#include "data/inireader.h"
#include "data/notifier.h"
#include "data/query.h"
#include "ui/dialogservice.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

using namespace vantiro;

namespace {

constexpr int kDatabases = 50;
constexpr int kTables = 2000;
const QString kBigDatabase = QStringLiteral("Base_Grande");

// A configuration file and an instance with 49 small databases and one with 2,000 tables.
class Server {
public:
    Server()
    {
        data::TIniReaderSingleton::setFolderForTesting(dir_.path());
        QFile f(dir_.filePath(QStringLiteral("Fenzora.Config.ini")));
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        f.write(QStringLiteral("[PARAMETROS]\nPROVEDOR=Embutido\nPASTA_BASE=%1/\n").arg(instance()).toUtf8());
        f.close();
        ui::DialogService::instance().setScripted(true);
        data::setNotifier(&ui::DialogService::instance());
        data::Conexao = data::TConnectionSingleton::GetInstance();

        data::Connection c;
        c.setServer(instance());
        c.open();
        auto run = [&c](const QString &sql) {
            data::Query q(&c);
            q.setSql(sql);
            q.execSql();
        };
        for (int i = 1; i < kDatabases; ++i)
            run(QStringLiteral("CREATE DATABASE Base_%1").arg(i, 2, 10, QLatin1Char('0')));
        run(QStringLiteral("CREATE DATABASE ") + kBigDatabase);
        run(QStringLiteral("USE ") + kBigDatabase);
        QString batch = QStringLiteral("BEGIN TRANSACTION\n");
        for (int t = 1; t <= kTables; ++t)
            batch += QStringLiteral("CREATE TABLE Tabela_%1 (Ordem int identity(1,1) not null constraint PK_Tabela_%1 "
                                    "primary key, Nome varchar(50) null, Valor money null)\n")
                         .arg(t, 4, 10, QLatin1Char('0'));
        batch += QStringLiteral("COMMIT\n");
        run(batch);
    }
    QString instance() const { return dir_.filePath(QStringLiteral("instancia")); }

private:
    QTemporaryDir dir_;
};

Server &server()
{
    static Server s;
    return s;
}

// The console shown: FormShow lists the databases of the server.
void BM_ConsoleOpen(benchmark::State &state)
{
    server();
    for (auto _ : state) {
        auto w = std::make_unique<console::TFrmComandoBanco>();
        w->resize(1366, 768);
        w->show();
        QApplication::processEvents();
        if (w->LBoxBases->count() != kDatabases + 2) // with master and tempdb
            state.SkipWithError("the database list is incomplete");
        benchmark::DoNotOptimize(w->LBoxBases->count());
    }
}
BENCHMARK(BM_ConsoleOpen)->Unit(benchmark::kMillisecond);

// Choosing the database with 2,000 tables: the table list and the INSERT target filled.
void BM_ChooseBigDatabase(benchmark::State &state)
{
    server();
    auto w = std::make_unique<console::TFrmComandoBanco>();
    w->resize(1366, 768);
    w->show();
    for (auto _ : state) {
        w->LBoxBases->setCurrentItem(nullptr);
        w->LBoxBases->setCurrentItem(w->LBoxBases->findItems(kBigDatabase, Qt::MatchExactly).first());
        QApplication::processEvents();
        if (w->Tabelas.size() != kTables)
            state.SkipWithError("the table list is incomplete");
    }
}
BENCHMARK(BM_ChooseBigDatabase)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
