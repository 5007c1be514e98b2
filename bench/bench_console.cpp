// The console's record copy (SELECT * INTO #TempTable, DROP COLUMN Ordem, INSERT ... SELECT *)
// from one database into another, at 10,000 and 100,000 rows of the label table's shape, and the
// cost of a foreign key on inserting rows one by one.
#include "engine/session.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

namespace eng = vantiro::engine;
namespace fs = std::filesystem;

namespace {

const std::string CopyBatch =
    "IF OBJECT_ID('tempdb..#TempTable') IS NOT NULL  DROP TABLE #TempTable                        SELECT * INTO "
    "#TempTable  FROM Origem..Etiquetas;                       ALTER TABLE #TempTable  DROP COLUMN Ordem;          "
    "            Insert Into Destino..Etiquetas Select * From #TempTable ";

struct Folder {
    fs::path path = fs::temp_directory_path() / ("vantiro_bench_console_" + std::to_string(::getpid()));
    Folder() { fs::remove_all(path); }
    ~Folder() { fs::remove_all(path); }
};

const char *LabelTable = " (Ordem int identity(1,1) not null constraint PK primary key, Ordem_Vantiro int, "
                         "Etiqueta varchar(25), Valor money, Ordem_TipoEncomendas int)";

void BM_CopyRecords(benchmark::State &state)
{
    Folder folder;
    auto instance = eng::Instance::open(folder.path);
    eng::Session s(instance);
    s.exec("CREATE DATABASE Origem; CREATE DATABASE Destino");
    s.exec(std::string("create table Origem..Etiquetas") + LabelTable);
    s.exec(std::string("create table Destino..Etiquetas") + LabelTable);
    s.exec("declare @i int = 0 begin tran while @i < " + std::to_string(state.range(0)) +
           " begin insert into Origem..Etiquetas (Ordem_Vantiro, Etiqueta, Valor, Ordem_TipoEncomendas) values "
           "(@i / 3, @i, 12.5, 1) set @i = @i + 1 end commit");
    for (auto _ : state) {
        s.exec(CopyBatch);
        state.PauseTiming();
        s.exec("truncate table Destino..Etiquetas");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Inserting one row per batch into a child table, with (1) or without (0) a foreign key to a
// parent of 1,000 rows.
void BM_InsertChild(benchmark::State &state)
{
    Folder folder;
    auto instance = eng::Instance::open(folder.path);
    eng::Session s(instance);
    s.exec("CREATE DATABASE B; USE B");
    s.exec("create table Pai (Ordem int identity(1,1) not null primary key, Nome varchar(20))");
    s.exec("declare @i int = 0 begin tran while @i < 1000 begin insert into Pai (Nome) values ('P') set @i = @i + 1 "
           "end commit");
    s.exec(std::string("create table Filho (Ordem int identity(1,1) not null, Ordem_Pai int") +
           (state.range(0) ? " references Pai (Ordem)" : "") + ", Valor money)");
    long n = 0;
    for (auto _ : state) {
        s.exec("insert into Filho (Ordem_Pai, Valor) values (" + std::to_string(1 + n % 1000) + ", 1.5)");
        ++n;
    }
}

} // namespace

BENCHMARK(BM_CopyRecords)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertChild)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
