// The console's exports and title-click sorts of a 100,000-row result of five columns (int,
// varchar, money, datetime, bit): the text export, the spreadsheet, the INSERT script, and a
// sort by the text column done directly and on the worker thread. Each export includes walking
// the result in chunks and writing its file. Run offscreen: QT_QPA_PLATFORM=offscreen.
#include "console/insertscript.h"
#include "console/resultgrid.h"
#include "console/resultwalker.h"
#include "console/textexport.h"
#include "console/xlsxexport.h"
#include "data/connection.h"
#include "data/query.h"
#include "data/resultmodel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

using namespace vantiro;

namespace {

constexpr int Rows = 100000;

struct Fixture {
    QTemporaryDir dir;
    data::Connection conn;
    data::Query query;
    data::ResultModel model;

    Fixture() : query(&conn)
    {
        conn.setServer(dir.path());
        conn.setConnected(true);
        run("CREATE DATABASE Bench");
        conn.selectDatabase(QStringLiteral("Bench"));
        run("CREATE TABLE D (d int); INSERT INTO D VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)");
        run("CREATE TABLE Item (Ordem int identity(1,1), Nome varchar(40), Valor money, Quando datetime, Ativo bit);"
            "INSERT INTO Item (Nome, Valor, Quando, Ativo) "
            "SELECT 'Cliente ' + CAST((a.d * 7919 + b.d * 104729 + c.d * 31 + e.d * 977 + f.d * 13) % 100000 AS varchar(10)), "
            "(a.d + 10 * b.d + 100 * c.d) / 4.0, DATEADD(minute, a.d + 10 * e.d + 100 * f.d, '2026-01-01'), a.d % 2 "
            "FROM D a CROSS JOIN D b CROSS JOIN D c CROSS JOIN D e CROSS JOIN D f");
        query.setSql(QStringLiteral("SELECT Ordem, Nome, Valor, Quando, Ativo FROM Item"));
        query.open();
        model.setQuery(&query);
        while (model.canFetchMore())
            model.fetchMore();
    }

    void run(const char *sql)
    {
        data::Query q(&conn);
        q.setSql(QString::fromUtf8(sql));
        q.execSql();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_TextExport(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        console::TResultWalker walker(f.model, nullptr, QStringLiteral("bench"));
        QStringList lines;
        console::TTextExport::gerar(walker, console::TTextExport::Opcoes(), {}, lines);
        console::gravarLinhas(f.dir.filePath(QStringLiteral("Arquivo1.txt")), lines);
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

void BM_XlsxExport(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        console::TResultWalker walker(f.model, nullptr, QStringLiteral("bench"));
        console::TXlsxExport::gerar(walker, f.dir.filePath(QStringLiteral("Planilha1.xlsx")));
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

void BM_InsertScript(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        console::TResultWalker walker(f.model, nullptr, QStringLiteral("bench"));
        QStringList lines;
        console::TInsertScript::gerar(walker, QStringLiteral("Destino"), {}, lines);
        console::gravarLinhas(f.dir.filePath(QStringLiteral("Insert1.txt")), lines);
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

// state.range(0): rows from which the sort goes to the worker (1 = always, Rows + 1 = never).
void BM_TitleSort(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        f.model.clearSort();
        console::ordenarPorTitulo(f.model, 1, nullptr, int(state.range(0)));
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

} // namespace

BENCHMARK(BM_TextExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XlsxExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertScript)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleSort)->Arg(Rows + 1)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
