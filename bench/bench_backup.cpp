// BACKUP DATABASE and RESTORE of a QN_Principal holding 1,000,000 deliveries of three packages each
// (the database of bench_deliveries): the backup to a new file, the restore over the database in
// place (WITH REPLACE) and the restore under a new name with its own file (WITH MOVE). The counters
// give the sizes of the database file and of the backup file.
#include "deliverystore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>

using namespace vantiro::data;

namespace {

constexpr int Deliveries = 1000000;

Store &store()
{
    static std::unique_ptr<Store> s = makeStore(Deliveries);
    return *s;
}

QString backupFile()
{
    return store().dir.filePath(QStringLiteral("QN_Principal.bak"));
}

void run(const QString &sql)
{
    Query q(&store().conn);
    q.setSql(sql);
    q.execSql();
}

void BM_Backup(benchmark::State &state)
{
    Store &s = store();
    s.conn.selectDatabase(QStringLiteral("master"));
    for (auto _ : state)
        run(QStringLiteral("BACKUP DATABASE QN_Principal TO DISK = '%1' WITH INIT").arg(backupFile()));
    state.counters["database_MB"] = double(QFileInfo(s.dir.filePath(QStringLiteral("QN_Principal.mdf"))).size()) / 1048576.0;
    state.counters["backup_MB"] = double(QFileInfo(backupFile()).size()) / 1048576.0;
}

void BM_RestoreReplace(benchmark::State &state)
{
    store().conn.selectDatabase(QStringLiteral("master"));
    if (!QFileInfo::exists(backupFile()))
        run(QStringLiteral("BACKUP DATABASE QN_Principal TO DISK = '%1' WITH INIT").arg(backupFile()));
    for (auto _ : state)
        run(QStringLiteral("RESTORE DATABASE QN_Principal FROM DISK = '%1' WITH REPLACE").arg(backupFile()));
}

void BM_RestoreAsNew(benchmark::State &state)
{
    Store &s = store();
    s.conn.selectDatabase(QStringLiteral("master"));
    if (!QFileInfo::exists(backupFile()))
        run(QStringLiteral("BACKUP DATABASE QN_Principal TO DISK = '%1' WITH INIT").arg(backupFile()));
    for (auto _ : state) {
        run(QStringLiteral("RESTORE DATABASE QN_Copia FROM DISK = '%1' WITH MOVE 'QN_Principal' TO '%2'")
                .arg(backupFile(), s.dir.filePath(QStringLiteral("QN_Copia.mdf"))));
        state.PauseTiming();
        run(QStringLiteral("DROP DATABASE QN_Copia"));
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_Backup)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RestoreReplace)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RestoreAsNew)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
