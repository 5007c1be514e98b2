// The counter's database work with 1,000 and with 1,000,000 stored deliveries (three packages each),
// each beside raw SQLite running the same statements on the same file: recording a delivery, the
// label test of the entry window (as the window asks it), the label search, one day's listing and the route listing (a
// week's deliveries still to be collected) of the query tab. The Vantiro side runs through the data
// layer on a database provisioned by the application's own table catalogue (indexes included); the
// anchor opens the very same file with the engine's journal and durability settings, prepares the
// SQLite text the engine would run from its text on every call and reads every column of every row.
//
// The stores are kept between runs (see fixtureFolder in ratios.h): building 1,000,000 deliveries
// takes minutes, so it happens once. Ends with one "ratio <workload>/<deliveries>: x.xx" line per pair.
#include "data/connection.h"
#include "data/embeddedsession.h"
#include "data/gerais.h"
#include "data/localzone.h"
#include "data/query.h"
#include "data/tablemanager.h"
#include "data/transaction.h"
#include "deliveries/etiquetaemuso.h"
#include "ratios.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

using namespace vantiro::data;
namespace vb = vantiro::bench;

namespace {

constexpr int DeliveriesPerDay = 100;
// Listings ask for days before this one; recorded deliveries land on today's date, later on.
constexpr int ListedDays = 9000;

struct Store {
    QString folder;
    Connection conn;
    sqlite3 *raw = nullptr;
    int deliveries = 0;
    ~Store() { sqlite3_close(raw); }
};

void exec(Connection &c, const QString &sql)
{
    Query q(&c);
    q.setSql(sql);
    q.execSql();
}

// QN_Principal holding `n` deliveries, 100 a day from 2000-01-01 on, 3 packages each labelled
// 3*Ordem, 3*Ordem+1, 3*Ordem+2.
void fill(Connection &conn, int n)
{
    exec(conn, QStringLiteral("CREATE DATABASE QN_Principal"));
    conn.selectDatabase(QStringLiteral("QN_Principal"));
    TTableManager tables(conn);
    tables.CreateGeneralParametersTable();
    tables.CreateValoresEncomendas();
    tables.CreateFormasPagamento();
    tables.CreateEntregas();
    exec(conn, QStringLiteral("Insert into Vantiro_FormasPagamento(Descricao) Values ('DINHEIRO'), ('CARTAO')"));
    exec(conn, QStringLiteral("Insert into Vantiro_ValoresEncomendas(Descricao,Valor) Values ('PEQUENA','12.50')"));
    exec(conn, QStringLiteral("create table Digitos (i int); insert into Digitos values (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)"));
    // n = 0 .. 10^6 - 1 from six digit columns, cut at the size asked for
    exec(conn,
         QStringLiteral(
             "insert into Vantiro (Data, Cliente, Fone, Ordem_FormaPagamento, Data_Hora_Recebimento) "
             "select dateadd(minute, 480 + (n %1 %2) * 5, dateadd(day, n / %2, '2000-01-01')), 'CLIENTE ' + cast(n as varchar(10)), "
             "'(11) 5555-0000', case when n % 3 = 0 then -1 else n % 3 end, "
             "case when n % 3 = 0 then null else dateadd(day, n / %2, '2000-01-01') end "
             "from (select a.i + 10 * b.i + 100 * c.i + 1000 * d.i + 10000 * e.i + 100000 * f.i as n "
             "from Digitos a, Digitos b, Digitos c, Digitos d, Digitos e, Digitos f) x where n < %3 order by n")
             .arg(QStringLiteral("%"))
             .arg(DeliveriesPerDay)
             .arg(n));
    exec(conn, QStringLiteral("insert into Vantiro_Etiquetas (Ordem_Vantiro, Etiqueta, Valor, Ordem_TipoEncomendas) "
                              "select v.Ordem, cast(v.Ordem * 3 + k.i as varchar(25)), 12.50, 1 "
                              "from Vantiro v, Digitos k where k.i < 3 order by v.Ordem, k.i"));
}

void warmUp(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<char> block(1 << 20);
    while (in.read(block.data(), std::streamsize(block.size())) || in.gcount() > 0) {
    }
}

std::unique_ptr<Store> makeStore(int n)
{
    auto s = std::make_unique<Store>();
    s->deliveries = n;
    const std::filesystem::path folder = vb::fixtureFolder("deliveries-" + std::to_string(n));
    const std::filesystem::path ready = folder / "ready";
    s->folder = QString::fromStdString(folder.string());
    if (!std::filesystem::exists(ready)) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::fprintf(stderr, "building %d deliveries in %s ...\n", n, folder.string().c_str());
        Connection build;
        build.setServer(s->folder);
        build.setConnected(true);
        fill(build, n);
        std::ofstream(ready) << "ready\n";
    }
    // Both sides find the file in the page cache: the pages read by whichever ran first would
    // otherwise make the second look faster, and a counter's working set is in memory anyway.
    warmUp(folder / "QN_Principal.mdf");
    s->conn.setServer(s->folder);
    s->conn.setConnected(true);
    s->conn.selectDatabase(QStringLiteral("QN_Principal"));
    auto *embedded = dynamic_cast<EmbeddedSession *>(s->conn.session().get());
    if (!embedded) throw std::runtime_error("the deliveries benchmark needs the embedded provider");
    vantiro::engine::Session &engine = embedded->engineSession();
    s->raw = vb::openAnchor((folder / "QN_Principal.mdf").string(),
                            [&](const std::string &pragma) { return engine.storageSetting(pragma); });
    return s;
}

Store &store(int n)
{
    static std::map<int, std::unique_ptr<Store>> stores;
    auto &s = stores[n];
    if (!s) s = makeStore(n);
    return *s;
}

// ---- the anchor's reading ----------------------------------------------------------------------

using Cell = std::variant<std::monostate, std::int64_t, double, std::string>;

// Prepares `sql` from its text, reads every column of every row, finalizes; the number of rows.
size_t rawRows(sqlite3 *db, const std::string &sql, std::vector<std::vector<Cell>> &rows)
{
    rows.clear();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string(sqlite3_errmsg(db)) + " in: " + sql);
    const int cols = sqlite3_column_count(st);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::vector<Cell> row;
        row.reserve(size_t(cols));
        for (int i = 0; i < cols; ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER: row.emplace_back(std::int64_t(sqlite3_column_int64(st, i))); break;
            case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(st, i)); break;
            case SQLITE_TEXT:
            case SQLITE_BLOB:
                row.emplace_back(std::string(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                                             size_t(sqlite3_column_bytes(st, i))));
                break;
            default: row.emplace_back(std::monostate());
            }
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) throw std::runtime_error(std::string(sqlite3_errmsg(db)) + " in: " + sql);
    return rows.size();
}

int fetchAll(Query &q)
{
    int rows = 0;
    for (q.open(); !q.isEof(); q.next()) ++rows;
    return rows;
}

// ---- recording a delivery ----------------------------------------------------------------------

void BM_RecordDelivery_Vantiro(benchmark::State &state)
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

void BM_RecordDelivery_Anchor(benchmark::State &state)
{
    Store &s = store(static_cast<int>(state.range(0)));
    std::vector<std::vector<Cell>> rows;
    int label = 800000000;
    for (auto _ : state) {
        vb::rawExec(s.raw, "BEGIN");
        rawRows(s.raw,
                "INSERT INTO Vantiro (Cliente, Fone, Data_Hora_Recebimento, Ordem_FormaPagamento, Data) VALUES "
                "('JOAO DA SILVA', '(11) 5555-1234', strftime('%Y-%m-%d %H:%M:%f','now','localtime'), 1, "
                "strftime('%Y-%m-%d %H:%M:%f','now','localtime')) RETURNING Ordem",
                rows);
        const std::string ordem = std::to_string(std::get<std::int64_t>(rows.at(0).at(0)));
        for (int k = 0; k < 3; ++k)
            rawRows(s.raw,
                    "INSERT INTO Vantiro_Etiquetas (Ordem_Vantiro, Etiqueta, Valor, Ordem_TipoEncomendas) VALUES (" +
                        ordem + ", '" + std::to_string(++label) + "', 12.5, 1)",
                    rows);
        vb::rawExec(s.raw, "COMMIT");
    }
}

// ---- the label test of the entry window: a stored label typed with leading zeros --------------
// The entry window asks whether a typed label is in use with the condition it builds for it (the
// digits with every count of leading zeros the column can hold), through the general look-up.

int testedLabel(int i, int deliveries) { return 3 * (1 + (i * 7919) % deliveries); }

QString typedLabel(int i, int deliveries) { return QStringLiteral("00") + QString::number(testedLabel(i, deliveries)); }

void BM_LabelTest_Vantiro(benchmark::State &state)
{
    Store &s = store(static_cast<int>(state.range(0)));
    TGerais gerais(s.conn);
    int i = 0;
    for (auto _ : state) {
        const QString ordem = gerais.Retorna_O_C_N(s.conn, QStringLiteral("QN_Principal..Vantiro_Etiquetas"),
                                                   vantiro::deliveries::condicaoEtiquetaEmUso(typedLabel(i++, s.deliveries)),
                                                   QStringLiteral("Ordem"));
        if (ordem == QLatin1String("-1")) state.SkipWithError("label not found");
        benchmark::DoNotOptimize(ordem);
    }
}

void BM_LabelTest_Anchor(benchmark::State &state)
{
    Store &s = store(static_cast<int>(state.range(0)));
    std::vector<std::vector<Cell>> rows;
    int i = 0;
    for (auto _ : state) {
        // the window's own condition, which SQLite reads as it stands
        const std::string condition =
            vantiro::deliveries::condicaoEtiquetaEmUso(typedLabel(i++, s.deliveries)).toStdString();
        if (rawRows(s.raw, "SELECT Ordem AS Campo FROM Vantiro_Etiquetas WHERE " + condition, rows) == 0)
            state.SkipWithError("label not found");
    }
}

// ---- the query tab -----------------------------------------------------------------------------

const QString kListing = QStringLiteral(
    "Select EL.Ordem, EL.Data,EL.Cliente,EL.Fone,  IsNull(FP.Descricao,'Receber na Rota') Recebimento,  "
    "EL.Data_Hora_Recebimento Data_Recebimento  From Vantiro EL  Left Join Vantiro_FormasPagamento FP    On "
    "EL.Ordem_FormaPagamento = FP.Ordem  Where 1=1 ");
const std::string kRawListing =
    "SELECT EL.Ordem AS Ordem, EL.Data AS Data, EL.Cliente AS Cliente, EL.Fone AS Fone, "
    "ifnull(FP.Descricao, 'Receber na Rota') AS Recebimento, EL.Data_Hora_Recebimento AS Data_Recebimento "
    "FROM Vantiro AS EL LEFT JOIN Vantiro_FormasPagamento AS FP ON (EL.Ordem_FormaPagamento = FP.Ordem) WHERE (1 = 1) ";

int searchedLabel(int i, int deliveries) { return 3 * (1 + (i * 7919) % deliveries) + 1; }

void BM_LabelSearch_Vantiro(benchmark::State &state)
{
    Store &s = store(static_cast<int>(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        Query q(&s.conn);
        q.setSql(kListing + QStringLiteral(" and Exists(  Select Top 1 E.Ordem  From QN_Principal..Vantiro_Etiquetas E  Where "
                                           "EL.Ordem = E.Ordem_Vantiro  and E.Etiqueta = '") +
                 QString::number(searchedLabel(i++, s.deliveries)) + QStringLiteral("') Order by EL.Data Desc"));
        if (fetchAll(q) != 1) state.SkipWithError("label search did not find its delivery");
    }
}

void BM_LabelSearch_Anchor(benchmark::State &state)
{
    Store &s = store(static_cast<int>(state.range(0)));
    std::vector<std::vector<Cell>> rows;
    int i = 0;
    for (auto _ : state) {
        if (rawRows(s.raw,
                    kRawListing + "AND (EL.Ordem IN (SELECT E.Ordem_Vantiro FROM Vantiro_Etiquetas AS E WHERE "
                                  "(E.Etiqueta = '" + std::to_string(searchedLabel(i++, s.deliveries)) +
                        "') AND E.Ordem_Vantiro IS NOT NULL)) ORDER BY EL.Data DESC",
                    rows) != 1)
            state.SkipWithError("label search did not find its delivery");
    }
}

// A first day whose `span` days are all stored.
QDate listedDay(int i, int deliveries, int span)
{
    const int days = std::min(ListedDays, deliveries / DeliveriesPerDay - span + 1);
    return QDate(2000, 1, 1).addDays((i * 37) % days);
}

std::string iso(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")).toStdString(); }

// `days` days of deliveries from `first`, newest first; the route listing only those to collect.
QString listing(const QDate &first, int days, bool route)
{
    return kListing + QStringLiteral(" and Data >= '") + first.toString(QStringLiteral("dd/MM/yyyy")) +
           QStringLiteral("' and Data < '") + first.addDays(days).toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("'") +
           (route ? QStringLiteral(" and FP.Descricao is null ") : QString()) + QStringLiteral(" Order by EL.Data Desc");
}

std::string rawListing(const QDate &first, int days, bool route)
{
    return kRawListing + "AND (EL.Data >= '" + iso(first) + " 00:00:00.000') AND (EL.Data < '" + iso(first.addDays(days)) +
           " 00:00:00.000')" + (route ? " AND (FP.Descricao IS NULL)" : "") + " ORDER BY EL.Data DESC";
}

constexpr int RouteDays = 7;

template <bool Route>
void listingVantiro(benchmark::State &state)
{
    Store &s = store(static_cast<int>(state.range(0)));
    exec(s.conn, QStringLiteral("Set DateFormat dmy"));
    const int days = Route ? RouteDays : 1;
    const int expected = Route ? (days * DeliveriesPerDay + 2) / 3 : DeliveriesPerDay;
    int i = 0, rows = 0;
    for (auto _ : state) {
        Query q(&s.conn);
        q.setSql(listing(listedDay(i++, s.deliveries, days), days, Route));
        rows = fetchAll(q);
        if (std::abs(rows - expected) > 1) state.SkipWithError("the listing gave the wrong number of rows");
    }
    state.counters["rows"] = rows;
}

template <bool Route>
void listingAnchor(benchmark::State &state)
{
    Store &s = store(static_cast<int>(state.range(0)));
    const int days = Route ? RouteDays : 1;
    const int expected = Route ? (days * DeliveriesPerDay + 2) / 3 : DeliveriesPerDay;
    std::vector<std::vector<Cell>> rows;
    int i = 0;
    size_t n = 0;
    for (auto _ : state) {
        n = rawRows(s.raw, rawListing(listedDay(i++, s.deliveries, days), days, Route), rows);
        if (std::abs(int(n) - expected) > 1) state.SkipWithError("the listing gave the wrong number of rows");
    }
    state.counters["rows"] = double(n);
}

void BM_DayListing_Vantiro(benchmark::State &state) { listingVantiro<false>(state); }
void BM_DayListing_Anchor(benchmark::State &state) { listingAnchor<false>(state); }
void BM_RouteListing_Vantiro(benchmark::State &state) { listingVantiro<true>(state); }
void BM_RouteListing_Anchor(benchmark::State &state) { listingAnchor<true>(state); }

} // namespace

#define PAIR(workload)                                                                                                  \
    BENCHMARK(BM_##workload##_Vantiro)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);                          \
    BENCHMARK(BM_##workload##_Anchor)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond)

PAIR(LabelTest);
PAIR(LabelSearch);
PAIR(DayListing);
PAIR(RouteListing);
PAIR(RecordDelivery); // last: it grows the tables

int main(int argc, char **argv)
{
    vantiro::data::pinLocalTimeZone(); // as the application does
    QCoreApplication app(argc, argv);
    return vb::runWithRatios(argc, argv);
}
