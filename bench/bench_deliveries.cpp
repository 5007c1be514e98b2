// The counter's database work with 1,000 and with 1,000,000 stored deliveries (three packages each):
// recording a delivery, the label test of the entry window, the label search and one day's listing
// of the query tab. Each runs through the data layer on a database provisioned by the application's
// own table catalogue (indexes included). At the end a summary prints, per workload, the time at
// 1,000,000 deliveries divided by the time at 1,000.
#include "deliverystore.h"

#include "data/connection.h"
#include "data/query.h"
#include "data/tablemanager.h"
#include "data/transaction.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace vantiro::data;

namespace {

Store &store(int n)
{
    static std::map<int, std::unique_ptr<Store>> stores;
    auto &s = stores[n];
    if (!s) s = makeStore(n);
    return *s;
}

void BM_RecordDelivery(benchmark::State &state)
{
    Store &s = store(static_cast<int>(state.range(0)));
    int label = 900000000;
    for (auto _ : state) {
        Transaction t(s.conn);
        Query q(&s.conn);
        q.setSql(QStringLiteral(" Insert Into QN_Principal..Vantiro  (Cliente,Fone,Data_Hora_Recebimento,Ordem_FormaPagamento)"
                                "  Output Inserted.Ordem  Values ('JOAO DA SILVA','(11) 5555-1234',Getdate(),1) "));
        q.open();
        const QString ordem = q.value(0).toString();
        q.close();
        for (int k = 0; k < 3; ++k) {
            Query p(&s.conn);
            p.setSql(QStringLiteral(" Insert Into QN_Principal..Vantiro_Etiquetas  (Ordem_Vantiro,Etiqueta,Valor,Ordem_TipoEncomendas)"
                                    "  Values (") + ordem + QStringLiteral(",'") + QString::number(++label) +
                     QStringLiteral("','12.50',1)"));
            p.execSql();
        }
        t.commit();
    }
}

void BM_LabelTest(benchmark::State &state)
{
    Store &s = store(static_cast<int>(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        // a stored label typed with leading zeros, as the counter's digits-only field allows
        const int label = 3 * (1 + (i++ * 7919) % s.deliveries);
        Query q(&s.conn);
        q.setSql(QStringLiteral(" Set DateFormat dmy;  Select Ordem Campo From QN_Principal..Vantiro_Etiquetas Where Etiqueta = 00") +
                 QString::number(label));
        q.open();
        if (q.isEof()) state.SkipWithError("label not found");
        benchmark::DoNotOptimize(q.value(0));
    }
}

const QString kListing = QStringLiteral(
    "Select EL.Ordem, EL.Data,EL.Cliente,EL.Fone,  IsNull(FP.Descricao,'Receber na Rota') Recebimento,  "
    "EL.Data_Hora_Recebimento Data_Recebimento  From Vantiro EL  Left Join Vantiro_FormasPagamento FP    On "
    "EL.Ordem_FormaPagamento = FP.Ordem  Where 1=1 ");

int fetchAll(Query &q)
{
    int rows = 0;
    for (q.open(); !q.isEof(); q.next()) ++rows;
    return rows;
}

void BM_LabelSearch(benchmark::State &state)
{
    Store &s = store(static_cast<int>(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        const int label = 3 * (1 + (i++ * 7919) % s.deliveries) + 1;
        Query q(&s.conn);
        q.setSql(kListing + QStringLiteral(" and Exists(  Select Top 1 E.Ordem  From QN_Principal..Vantiro_Etiquetas E  Where "
                                           "EL.Ordem = E.Ordem_Vantiro  and E.Etiqueta = '") +
                 QString::number(label) + QStringLiteral("') Order by EL.Data Desc"));
        if (fetchAll(q) != 1) state.SkipWithError("label search did not find its delivery");
    }
}

void BM_DayListing(benchmark::State &state)
{
    Store &s = store(static_cast<int>(state.range(0)));
    Query dmy(&s.conn);
    dmy.setSql(QStringLiteral("Set DateFormat dmy"));
    dmy.execSql();
    const QDate first(2000, 1, 1);
    const int days = s.deliveries / DeliveriesPerDay;
    int i = 0, rows = 0;
    for (auto _ : state) {
        const QDate day = first.addDays((i++ * 37) % days);
        Query q(&s.conn);
        q.setSql(kListing + QStringLiteral(" and Data >= '") + day.toString(QStringLiteral("dd/MM/yyyy")) +
                 QStringLiteral("' and Data < '") + day.addDays(1).toString(QStringLiteral("dd/MM/yyyy")) +
                 QStringLiteral("' Order by EL.Data Desc"));
        rows = fetchAll(q);
        if (rows != DeliveriesPerDay) state.SkipWithError("a day should list 100 deliveries");
    }
    state.counters["rows"] = rows;
}

class Summary : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto &run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            std::string name = run.benchmark_name();
            const auto slash = name.find('/');
            const std::string workload = name.substr(3, slash - 3);
            const std::string size = name.substr(slash + 1);
            times_[workload][size] = run.real_accumulated_time * 1e6 / static_cast<double>(run.iterations);
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-16s %16s %16s %8s\n", "workload", "1,000 (us)", "1,000,000 (us)", "ratio");
        for (const auto &[workload, bySize] : times_) {
            auto small = bySize.find("1000"), large = bySize.find("1000000");
            if (small == bySize.end() || large == bySize.end()) continue;
            std::printf("%-16s %16.1f %16.1f %7.2fx\n", workload.c_str(), small->second, large->second,
                        large->second / small->second);
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> times_;
};

} // namespace

BENCHMARK(BM_RecordDelivery)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LabelTest)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LabelSearch)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DayListing)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Summary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    benchmark::Shutdown();
    return 0;
}
