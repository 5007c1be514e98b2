// The engine against raw SQLite doing the same work on the same data, for the three things the
// dispatch screen does most: recording a delivery with its packages, looking a label up, and listing
// one day's deliveries; then grouping and sorting (with SQLite's peak memory during the statement)
// and batches of many INSERTs. Both sides hold 100,000 deliveries (3 packages each) spread over 1000
// days before anything is measured; the raw file takes the journal and durability settings the
// engine reports for its own, and otherwise SQLite's defaults.
//
// The engine side runs the application's T-SQL text through a Session. The raw side runs
// hand-written SQLite SQL through the C API, preparing each statement from its text on every call
// (as the engine has to parse every batch it gets) and turning result columns into Values.
// After the runs, one "ratio <workload>: x.xx" line per pair (engine time / raw SQLite time) and a
// "memory-ratio <workload>: x.xx" line where peak memory is compared.
#include "engine/session.h"
#include "ratios.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace eng = vantiro::engine;
namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

// Keep this a multiple of Days: RowsPerDay and the listing checks expect the same number of
// deliveries on each day (100000 / 1000 = 100).
constexpr int Deliveries = 100000;
constexpr int PackagesPerDelivery = 3;
constexpr int Days = 1000;
constexpr int PaymentForms = 3; // Ordem_FormaPagamento 0 has no row: "Receber na Rota"

// 14/12/2026, the day the listing asks for, is day 700 of the 1000.
const sys_days ListedDay = sys_days(year{2026} / December / 14);
// Must stay below ListedDay, because namespace-scope objects in one source file are initialized in
// the order they are written.
const sys_days FirstDay = ListedDay - days{700};

// secondOfDay is not carried over into the next day, so it must stay under 86400. The latest
// generated time is 17:59:59, and 18:09:59 once the ten minutes to receipt are added.
struct Stamp {
    sys_days day;
    int secondOfDay;
};

Stamp deliveryStamp(int n) // n = 1..Deliveries
{
    // Integer division hands out days in equal runs: n = 1..100 gives day 0, n = 101 gives day 1,
    // and n = 70001..70100 gives day 700, the listed one. The 64-bit product leaves room for
    // larger constants.
    int dayIndex = static_cast<int>(static_cast<int64_t>(n - 1) * Days / Deliveries);
    // Times fall between 08:00:00 and 17:59:59; n = 1 gives 28837, which is 08:00:37. As 37 shares
    // no factor with 36000, the 100 deliveries of one day all get different seconds, so sorting a
    // day by Data has no ties.
    return {FirstDay + days{dayIndex}, 8 * 3600 + (n * 37) % (10 * 3600)};
}

// Zero-padded with the year first, so comparing the texts also compares the dates. The raw side's
// date filter, max(Data) and ORDER BY depend on that.
std::string isoDate(sys_days d)
{
    year_month_day ymd{d};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
    return buf;
}

// "YYYY-MM-DD HH:MM:SS.mmm", the stored datetime form on both sides.
std::string storedDateTime(const Stamp &s)
{
    char buf[32];
    // The divisions run left to right: for 28837, 28837 / 3600 = 8, 28837 / 60 % 60 = 0 and 28837
    // % 60 = 37, giving " 08:00:37.000". The leading space separates it from the date.
    std::snprintf(buf, sizeof buf, " %02d:%02d:%02d.000", s.secondOfDay / 3600, s.secondOfDay / 60 % 60,
                  s.secondOfDay % 60);
    return isoDate(s.day) + buf;
}

std::string label(int package) // package = 1..; typed by the clerk as digits
{
    char buf[16];
    // Package 12 becomes "00000012". The zero padding is why a lookup by typed digits has to
    // compare numbers rather than texts.
    std::snprintf(buf, sizeof buf, "%08d", package);
    return buf;
}

// Gives 5000 distinct names with 20 deliveries each. The modulus must agree with Clients, the
// group count the grouping benchmarks expect.
std::string client(int n) { return "CLIENTE " + std::to_string(n % 5000); }
std::string phone(int n)
{
    char buf[24];
    // Gives 10,000 distinct numbers, each shared by 10 deliveries, so sorting by Fone alone leaves
    // ties that Data then has to settle.
    std::snprintf(buf, sizeof buf, "(11) 5555-%04d", n % 10000);
    return buf;
}

fs::path makeWorkDir()
{
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer that already
    // holds the full path.
    std::string tmpl = (fs::temp_directory_path() / "vantiro-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    return tmpl;
}

struct WorkDir {
    fs::path path = makeWorkDir();
    ~WorkDir()
    {
        std::error_code ec;
        // The error_code overload reports failure without throwing, which matters because an
        // exception leaving a destructor would end the process.
        fs::remove_all(path, ec);
    }
};

WorkDir &workDir()
{
    // Both side constructors call this, so the directory is finished before they are. Statics are
    // destroyed in reverse order of completion, so the databases are closed before the directory
    // is removed.
    static WorkDir dir;
    return dir;
}

double secondsSince(steady_clock::time_point t0)
{
    return duration<double>(steady_clock::now() - t0).count();
}

// ---- engine side -------------------------------------------------------------------------------

struct EngineSide {
    std::shared_ptr<eng::Instance> instance;
    // Declared after instance so that it is destroyed first, while this object still holds its
    // reference to the instance.
    std::unique_ptr<eng::Session> session;
    // The first number the loaded data does not use, 300001. It lives here rather than in the
    // benchmark function, so labels keep advancing when the library calls that function again.
    int nextPackage = Deliveries * PackagesPerDelivery + 1;

    EngineSide()
    {
        auto t0 = steady_clock::now();
        fs::path dir = workDir().path / "instance";
        instance = eng::Instance::open(dir);
        {
            // The database has to exist before a session can be opened on it by name, so a
            // short-lived session creates it and is gone before the working session starts.
            eng::Session master(instance);
            master.exec("CREATE DATABASE QN_Principal ON (NAME = QN_Principal_dat, FILENAME = '" +
                        (dir / "QN_Principal.mdf").string() + "') LOG ON (NAME = QN_Principal_log, FILENAME = '" +
                        (dir / "QN_Principal_Log.ldf").string() + "')");
        }
        session = std::make_unique<eng::Session>(instance, "QN_Principal");
        eng::Session &s = *session;
        s.exec("Create Table Vantiro(Ordem int identity(1,1) not null)");
        s.exec("Alter Table Vantiro add Data DateTime Default GetDate()");
        s.exec("Alter Table Vantiro add Cliente Varchar(40)");
        s.exec("Alter Table Vantiro add Fone Varchar(25)");
        s.exec("Alter Table Vantiro add Ordem_FormaPagamento Int");
        s.exec("Alter Table Vantiro add Data_Hora_Recebimento DateTime");
        s.exec("Create Table Vantiro_Etiquetas(Ordem int identity(1,1) not null)");
        s.exec("Alter Table Vantiro_Etiquetas add Ordem_Vantiro Int");
        s.exec("Alter Table Vantiro_Etiquetas add Etiqueta Varchar(25)");
        s.exec("Alter Table Vantiro_Etiquetas add Valor Money");
        s.exec("Alter Table Vantiro_Etiquetas add Ordem_TipoEncomendas Int");
        s.exec("Create Table Vantiro_FormasPagamento(Ordem int identity(1,1) not null)");
        s.exec("Alter Table Vantiro_FormasPagamento add Descricao Varchar(30)");
        s.exec("Alter Table Vantiro_FormasPagamento add Inativo bit Default 0");
        // The order matters: the identity column numbers these rows 1, 2 and 3, which are the
        // non-zero values that n % (PaymentForms + 1) writes into Ordem_FormaPagamento.
        s.exec("Insert Into Vantiro_FormasPagamento (Descricao) Values ('Dinheiro')");
        s.exec("Insert Into Vantiro_FormasPagamento (Descricao) Values ('Cartao')");
        s.exec("Insert Into Vantiro_FormasPagamento (Descricao) Values ('Pix')");

        // Each batch is one transaction of 250 deliveries and 750 packages, so loading takes 400
        // commits instead of one for each of the 400,000 rows.
        constexpr int PerBatch = 250;
        for (int first = 1; first <= Deliveries; first += PerBatch) {
            std::string sql = "Begin Tran\n";
            // The second bound trims the last batch if Deliveries is ever not a multiple of
            // PerBatch.
            for (int n = first; n < first + PerBatch && n <= Deliveries; ++n) {
                Stamp st = deliveryStamp(n);
                Stamp received{st.day, st.secondOfDay + 600};
                // These literals are written year first and must run before the switch to dmy
                // below, since T-SQL may then read the middle part of such a datetime as the day.
                // Ordem is left to the identity column: inserting in order into an empty table
                // makes it equal n, which the package rows rely on.
                sql += "Insert Into Vantiro (Data,Cliente,Fone,Ordem_FormaPagamento,Data_Hora_Recebimento) Values ('" +
                       storedDateTime(st) + "','" + client(n) + "','" + phone(n) + "'," +
                       std::to_string(n % (PaymentForms + 1)) + ",'" + storedDateTime(received) + "')\n";
                for (int k = 0; k < PackagesPerDelivery; ++k) {
                    // Numbers packages without gaps: delivery 1 gets 1..3 and delivery 100000 gets
                    // 299998..300000. The label therefore matches the package row's own identity,
                    // which the lookup benchmarks use to check their answer.
                    int p = (n - 1) * PackagesPerDelivery + k + 1;
                    sql += "Insert Into Vantiro_Etiquetas (Ordem_Vantiro,Etiqueta,Valor,Ordem_TipoEncomendas) Values (" +
                           std::to_string(n) + ",'" + label(p) + "','12.50',1)\n";
                }
            }
            sql += "Commit Tran\n";
            s.exec(sql);
        }
        // The listing's dates are typed day first, as the application's sessions are set up.
        s.exec("Set DateFormat dmy");
        // Goes to stderr so that load progress stays out of the results on standard output.
        std::fprintf(stderr, "engine: %d deliveries stored in %.1f s\n", Deliveries, secondsSince(t0));
    }
};

EngineSide &engineSide()
{
    // Built on the first call only. The library may call a benchmark function several times while
    // it settles on an iteration count, and the load must neither repeat nor fall inside a timed
    // loop, so callers fetch the side before looping.
    static EngineSide side;
    return side;
}

// ---- raw SQLite side ---------------------------------------------------------------------------

void check(int rc, sqlite3 *db, const char *what)
{
    // SQLITE_ROW and SQLITE_DONE are the normal results of a step, so one check serves both
    // prepare and step calls. The message is read from the connection, so call this before
    // anything else uses it.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

void rawExec(sqlite3 *db, const std::string &sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        // The message is allocated by SQLite, so it is copied before being released with
        // sqlite3_free. The SQL is cut to 200 characters because a caller may pass a very long
        // text.
        std::string msg = err ? err : "error";
        sqlite3_free(err);
        throw std::runtime_error(msg + " in: " + sql.substr(0, 200));
    }
}

eng::Value columnValue(sqlite3_stmt *st, int i)
{
    // The switch follows the type of the stored value in this row, not the column's declared type,
    // as SQLite lets the two differ.
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: return eng::Value::integer(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT: return eng::Value::real(sqlite3_column_double(st, i));
    case SQLITE_TEXT:
        // Passing the byte count keeps any embedded NUL characters, which a plain C string
        // conversion would cut at.
        return eng::Value::text(std::string(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                                            static_cast<size_t>(sqlite3_column_bytes(st, i))));
    case SQLITE_BLOB: {
        auto p = static_cast<const unsigned char *>(sqlite3_column_blob(st, i));
        // For an empty blob SQLite returns a null pointer and a length of 0, which gives an empty
        // range and so an empty vector.
        return eng::Value::blob(std::vector<unsigned char>(p, p + sqlite3_column_bytes(st, i)));
    }
    default: return eng::Value::null();
    }
}

struct RawSide {
    sqlite3 *db = nullptr;
    int nextPackage = Deliveries * PackagesPerDelivery + 1;

    RawSide()
    {
        auto t0 = steady_clock::now();
        std::string file = (workDir().path / "raw.db").string();
        // Asking for the engine side here builds it first if needed, because the raw file's
        // settings are read from its session. Running only the raw benchmarks therefore still
        // loads both databases.
        eng::Session &engine = *engineSide().session;
        db = vantiro::bench::openAnchor(file, [&](const std::string &p) { return engine.storageSetting(p); });
        // VT_CI is not one of SQLite's built-in collations, so it has to be registered on this
        // connection before these columns are compared, grouped or sorted. The tables must also
        // exist before the INSERTs below can be prepared.
        rawExec(db,
                "CREATE TABLE Vantiro (Ordem INTEGER PRIMARY KEY AUTOINCREMENT,"
                " Data TEXT DEFAULT (strftime('%Y-%m-%d %H:%M:%f','now','localtime')),"
                " Cliente TEXT COLLATE VT_CI, Fone TEXT COLLATE VT_CI, Ordem_FormaPagamento INTEGER, Data_Hora_Recebimento TEXT);"
                "CREATE TABLE Vantiro_Etiquetas (Ordem INTEGER PRIMARY KEY AUTOINCREMENT,"
                " Ordem_Vantiro INTEGER, Etiqueta TEXT COLLATE VT_CI, Valor REAL, Ordem_TipoEncomendas INTEGER);"
                "CREATE TABLE Vantiro_FormasPagamento (Ordem INTEGER PRIMARY KEY AUTOINCREMENT,"
                " Descricao TEXT, Inativo INTEGER DEFAULT 0);"
                "INSERT INTO Vantiro_FormasPagamento (Descricao) VALUES ('Dinheiro'), ('Cartao'), ('Pix');");

        // One transaction covers the whole load; otherwise each of the 400,000 inserts would
        // commit separately.
        rawExec(db, "BEGIN");
        sqlite3_stmt *ins = nullptr, *lab = nullptr;
        check(sqlite3_prepare_v2(db,
                                 "INSERT INTO Vantiro (Data,Cliente,Fone,Ordem_FormaPagamento,Data_Hora_Recebimento)"
                                 " VALUES (?,?,?,?,?)",
                                 -1, &ins, nullptr),
              db, "prepare");
        check(sqlite3_prepare_v2(db,
                                 "INSERT INTO Vantiro_Etiquetas (Ordem_Vantiro,Etiqueta,Valor,Ordem_TipoEncomendas)"
                                 " VALUES (?,?,12.5,1)",
                                 -1, &lab, nullptr),
              db, "prepare");
        for (int n = 1; n <= Deliveries; ++n) {
            Stamp st = deliveryStamp(n);
            std::string data = storedDateTime(st), received = storedDateTime({st.day, st.secondOfDay + 600});
            std::string c = client(n), f = phone(n);
            // SQLITE_TRANSIENT makes SQLite take its own copy. Bindings survive sqlite3_reset, so
            // without the copy they would point into strings destroyed at the end of the loop
            // body.
            sqlite3_bind_text(ins, 1, data.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 2, c.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 3, f.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(ins, 4, n % (PaymentForms + 1));
            sqlite3_bind_text(ins, 5, received.c_str(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(ins), db, "insert");
            // A stepped statement has to be reset before it can be bound again; binding without it
            // fails with SQLITE_MISUSE.
            sqlite3_reset(ins);
            for (int k = 0; k < PackagesPerDelivery; ++k) {
                std::string l = label((n - 1) * PackagesPerDelivery + k + 1);
                // n stands in for the delivery's key: rows go into an empty table in order, so
                // AUTOINCREMENT has just assigned the same number.
                sqlite3_bind_int(lab, 1, n);
                sqlite3_bind_text(lab, 2, l.c_str(), -1, SQLITE_TRANSIENT);
                check(sqlite3_step(lab), db, "insert");
                sqlite3_reset(lab);
            }
        }
        sqlite3_finalize(ins);
        sqlite3_finalize(lab);
        rawExec(db, "COMMIT");
        std::fprintf(stderr, "raw sqlite: %d deliveries stored in %.1f s\n", Deliveries, secondsSince(t0));
    }
    // sqlite3_close refuses to close while prepared statements remain, so each statement made on
    // this connection has to be finalized first.
    ~RawSide() { sqlite3_close(db); }

    // Prepares `sql`, steps through up to `maxRows` rows into `rows`, finalizes.
    size_t query(const std::string &sql, std::vector<std::vector<eng::Value>> &rows, size_t maxRows = SIZE_MAX)
    {
        rows.clear();
        sqlite3_stmt *st = nullptr;
        // Only the first statement in the text is compiled, as the tail pointer is not requested.
        // Pass one statement per call.
        check(sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr), db, "prepare");
        int cols = sqlite3_column_count(st);
        int rc;
        // The limit is tested before stepping, so with maxRows = 1 the scan stops at the first
        // match instead of looking for a second. A statement without result columns reaches
        // SQLITE_DONE at once and leaves rows empty.
        while (rows.size() < maxRows && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            std::vector<eng::Value> row;
            row.reserve(cols);
            for (int i = 0; i < cols; ++i) row.push_back(columnValue(st, i));
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(st);
        return rows.size();
    }
};

RawSide &rawSide()
{
    static RawSide side;
    return side;
}

// Runs an engine batch and collects up to `maxRows` rows of its first result set.
size_t engineQuery(eng::Session &s, const std::string &sql, std::vector<std::vector<eng::Value>> &rows,
                   size_t maxRows = SIZE_MAX)
{
    rows.clear();
    // The batch object is local, so rows beyond maxRows are never fetched and are dropped with it
    // on return. A batch that yields no result set counts as 0 rows.
    auto batch = s.execute(sql);
    if (!batch->next()) return 0;
    // One buffer is filled by each fetch and copied into rows, so the collected rows do not share
    // it.
    std::vector<eng::Value> row;
    while (rows.size() < maxRows && batch->fetch(row)) rows.push_back(row);
    return rows.size();
}

// ---- workloads ---------------------------------------------------------------------------------

// (b) a label typed as digits, compared as a number with the varchar column; first row only.
std::string engineLookupSql(int package)
{
    char typed[16]; // "0012": the digits as the clerk types them, not as stored ("00000012")
    std::snprintf(typed, sizeof typed, "%04d", package);
    return std::string(" Set DateFormat dmy;  Select Ordem Campo From QN_Principal..Vantiro_Etiquetas Where Etiqueta = ") +
           typed;
}
std::string rawLookupSql(int package)
{
    // The cast turns "00000012" into 12, so it equals the typed number. Since it wraps the column
    // and no index exists, SQLite scans the table from the start until the first match.
    return "SELECT Ordem AS Campo FROM Vantiro_Etiquetas WHERE CAST(Etiqueta AS INTEGER) = " + std::to_string(package);
}

// 7919 shares no factor with 300000, so the sequence visits every package once before repeating:
// 1, 7920, 15839 and so on. Spreading the lookups stops nearby rows from dominating, and the
// 64-bit product allows for high iteration counts.
int lookupPackage(int64_t i) { return static_cast<int>((i * 7919) % (Deliveries * PackagesPerDelivery)) + 1; }

void BM_LabelLookup_Vantiro(benchmark::State &state)
{
    EngineSide &e = engineSide();
    std::vector<std::vector<eng::Value>> rows;
    try {
        // Confirms the answer before timing starts. The row count is tested first, so rows[0][0]
        // is read only when a row exists.
        if (engineQuery(*e.session, engineLookupSql(12), rows, 1) != 1 || rows[0][0].asInt() != 12) {
            state.SkipWithError("engine: label 12 did not find package 12");
            return;
        }
        int64_t i = 0;
        for (auto _ : state) {
            // The query text is built inside the timed loop on both sides, so that cost is shared.
            // DoNotOptimize keeps the otherwise unused result from being discarded.
            benchmark::DoNotOptimize(engineQuery(*e.session, engineLookupSql(lookupPackage(i++)), rows, 1));
        }
    } catch (const std::exception &ex) {
        state.SkipWithError(ex.what());
    }
}

void BM_LabelLookup_Anchor(benchmark::State &state)
{
    RawSide &r = rawSide();
    std::vector<std::vector<eng::Value>> rows;
    if (r.query(rawLookupSql(12), rows, 1) != 1 || rows[0][0].asInt() != 12) {
        state.SkipWithError("raw: label 12 did not find package 12");
        return;
    }
    int64_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(r.query(rawLookupSql(lookupPackage(i++)), rows, 1));
}

// (c) one day's deliveries, newest first; all rows fetched.
const std::string EngineDaySql =
    "Select EL.Ordem, EL.Data,EL.Cliente,EL.Fone,  IsNull(FP.Descricao,'Receber na Rota') Recebimento,  "
    "EL.Data_Hora_Recebimento Data_Recebimento  From Vantiro EL  Left Join Vantiro_FormasPagamento FP    "
    "On EL.Ordem_FormaPagamento = FP.Ordem  Where 1=1  and Data >= '14/12/2026' and Data < '15/12/2026' "
    "Order by EL.Data Desc";
// The range is half open. A bare date sorts before the same date with a time after it, so every
// time on the 14th is included and the 15th is left out. The dates here and in the engine's text
// must follow ListedDay. The 25 rows with payment form 0 match nothing in the join and take the
// fallback text.
const std::string RawDaySql =
    "SELECT EL.Ordem, EL.Data, EL.Cliente, EL.Fone, IFNULL(FP.Descricao,'Receber na Rota') AS Recebimento, "
    "EL.Data_Hora_Recebimento AS Data_Recebimento FROM Vantiro EL LEFT JOIN Vantiro_FormasPagamento FP "
    "ON EL.Ordem_FormaPagamento = FP.Ordem WHERE 1=1 AND Data >= '2026-12-14' AND Data < '2026-12-15' "
    "ORDER BY EL.Data DESC";

constexpr size_t RowsPerDay = Deliveries / Days;

void BM_DayListing_Vantiro(benchmark::State &state)
{
    EngineSide &e = engineSide();
    std::vector<std::vector<eng::Value>> rows;
    try {
        engineQuery(*e.session, EngineDaySql, rows);
        // The count is tested first, so front() and back() are not reached on an empty result.
        // Dates are year first, so comparing the texts of the first and last rows shows whether
        // the order is newest first.
        if (rows.size() != RowsPerDay || rows.front()[1].asText() < rows.back()[1].asText()) {
            state.SkipWithError(("engine: day listing gave " + std::to_string(rows.size()) + " rows").c_str());
            return;
        }
        for (auto _ : state) benchmark::DoNotOptimize(engineQuery(*e.session, EngineDaySql, rows));
        state.counters["rows"] = static_cast<double>(rows.size());
    } catch (const std::exception &ex) {
        state.SkipWithError(ex.what());
    }
}

void BM_DayListing_Anchor(benchmark::State &state)
{
    RawSide &r = rawSide();
    std::vector<std::vector<eng::Value>> rows;
    if (r.query(RawDaySql, rows) != RowsPerDay) {
        state.SkipWithError("raw: day listing gave the wrong row count");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(r.query(RawDaySql, rows));
    state.counters["rows"] = static_cast<double>(rows.size());
}

// (a) a delivery and its three packages, each statement on its own (autocommit), as the
// application records them. Runs last: it grows the tables.
const std::string EngineInsertSql =
    "Insert Into QN_Principal..Vantiro  (Cliente,Fone,Data_Hora_Recebimento,Ordem_FormaPagamento)  "
    "Output Inserted.Ordem  Values ('JOAO DA SILVA','(11) 5555-1234',Getdate(),1) ";

void BM_RecordDelivery_Vantiro(benchmark::State &state)
{
    EngineSide &e = engineSide();
    std::vector<std::vector<eng::Value>> rows;
    try {
        for (auto _ : state) {
            // The returned row carries the identity of the new delivery, which the package inserts
            // need as their Ordem_Vantiro.
            if (engineQuery(*e.session, EngineInsertSql, rows) != 1) {
                state.SkipWithError("engine: Output Inserted.Ordem gave no row");
                return;
            }
            const std::string n = std::to_string(rows[0][0].asInt());
            for (int k = 0; k < PackagesPerDelivery; ++k) {
                e.session->exec(" Insert Into QN_Principal..Vantiro_Etiquetas  "
                                "(Ordem_Vantiro,Etiqueta,Valor,Ordem_TipoEncomendas)  Values (" +
                                n + ",'" + label(e.nextPackage++) + "','12.50',1)");
            }
        }
    } catch (const std::exception &ex) {
        state.SkipWithError(ex.what());
    }
}

void BM_RecordDelivery_Anchor(benchmark::State &state)
{
    RawSide &r = rawSide();
    std::vector<std::vector<eng::Value>> rows;
    for (auto _ : state) {
        if (r.query("INSERT INTO Vantiro (Cliente,Fone,Data_Hora_Recebimento,Ordem_FormaPagamento) VALUES "
                    "('JOAO DA SILVA','(11) 5555-1234',strftime('%Y-%m-%d %H:%M:%f','now','localtime'),1) "
                    "RETURNING Ordem",
                    rows) != 1) {
            state.SkipWithError("raw: RETURNING gave no row");
            return;
        }
        // Must be taken before the loop below, because each package insert passes the same rows
        // vector to query, which clears it.
        const std::string n = std::to_string(rows[0][0].asInt());
        for (int k = 0; k < PackagesPerDelivery; ++k) {
            r.query("INSERT INTO Vantiro_Etiquetas (Ordem_Vantiro,Etiqueta,Valor,Ordem_TipoEncomendas) VALUES (" + n +
                        ",'" + label(r.nextPackage++) + "',12.50,1)",
                    rows);
        }
    }
}

// (d) grouping and sorting every delivery. Peak memory is SQLite's own high-water mark while the
// statement runs, above what it held before (the page caches of both sides are warm by then): the
// sorter and its temporary storage, which is what the temporary store setting decides.
const std::string EngineGroupSql =
    "Select Cliente, Count(*) Entregas, Max(Data) Ultima, Min(Fone) Fone From Vantiro Group By Cliente";
const std::string RawGroupSql =
    "SELECT Cliente, count(*) AS Entregas, max(Data) AS Ultima, min(Fone) AS Fone FROM Vantiro GROUP BY Cliente";
const std::string EngineSortSql = "Select Ordem, Cliente, Fone, Data From Vantiro Order By Fone, Data Desc";
// Deliveries sharing a phone are 10,000 apart in n and so 100 days apart in Data, which means the
// two keys together leave no ties.
const std::string RawSortSql = "SELECT Ordem, Cliente, Fone, Data FROM Vantiro ORDER BY Fone, Data DESC";

// Times run() and records the largest rise in SQLite memory over all iterations. The counters
// cover the whole process, not one connection, so nothing else may use SQLite during a run. The
// collected rows sit in C++ containers and are not counted.
template <typename Run>
void withPeak(benchmark::State &state, size_t expectedRows, Run &&run)
{
    sqlite3_int64 peak = 0;
    size_t rows = 0;
    for (auto _ : state) {
        const sqlite3_int64 before = sqlite3_memory_used();
        // The argument 1 resets the high-water mark to the current usage, so a peak left by an
        // earlier statement is not counted. The call after the run passes 0, which only reads it.
        sqlite3_memory_highwater(1);
        rows = run();
        peak = std::max(peak, sqlite3_memory_highwater(0) - before);
    }
    // Checked once after the loop, so it covers the last run's row count.
    if (rows != expectedRows) state.SkipWithError(("gave " + std::to_string(rows) + " rows").c_str());
    state.counters["peak_bytes"] = static_cast<double>(peak);
    state.counters["rows"] = static_cast<double>(rows);
}

constexpr size_t Clients = 5000;

void BM_GroupBy_Vantiro(benchmark::State &state)
{
    EngineSide &e = engineSide();
    std::vector<std::vector<eng::Value>> rows;
    try {
        withPeak(state, Clients, [&] { return engineQuery(*e.session, EngineGroupSql, rows); });
    } catch (const std::exception &ex) {
        state.SkipWithError(ex.what());
    }
}

void BM_GroupBy_Anchor(benchmark::State &state)
{
    RawSide &r = rawSide();
    std::vector<std::vector<eng::Value>> rows;
    withPeak(state, Clients, [&] { return r.query(RawGroupSql, rows); });
}

void BM_Sort_Vantiro(benchmark::State &state)
{
    EngineSide &e = engineSide();
    std::vector<std::vector<eng::Value>> rows;
    try {
        withPeak(state, Deliveries, [&] { return engineQuery(*e.session, EngineSortSql, rows); });
    } catch (const std::exception &ex) {
        state.SkipWithError(ex.what());
    }
}

void BM_Sort_Anchor(benchmark::State &state)
{
    RawSide &r = rawSide();
    std::vector<std::vector<eng::Value>> rows;
    withPeak(state, Deliveries, [&] { return r.query(RawSortSql, rows); });
}

// A user scalar function called for every one of the 100,000 deliveries, against SQLite computing the
// same value inline: the cost of running a function body per row (translated once, never re-read).
const std::string EngineFunctionSql = "Select Sum(dbo.Comprimento(Cliente)) From Vantiro";
// Follows the T-SQL function step by step: Len ignores trailing spaces, hence rtrim, and min with
// two arguments is SQLite's scalar form, which applies the cap. "CLIENTE 42" gives 10, and
// "CLIENTE 123" has 11 characters and is capped to 10.
const std::string RawFunctionSql = "SELECT sum(min(length(rtrim(Cliente)), 10)) FROM Vantiro";

void BM_ScalarFunction_Vantiro(benchmark::State &state)
{
    EngineSide &e = engineSide();
    std::vector<std::vector<eng::Value>> rows;
    try {
        // Create Or Alter lets this run again each time the library calls the function. It stays
        // outside withPeak, so defining the function is not measured.
        e.session->exec("Create Or Alter Function dbo.Comprimento(@c varchar(40)) Returns int As Begin"
                        " Declare @n int = Len(@c); If @n > 10 Set @n = 10; Return @n End");
        withPeak(state, 1, [&] { return engineQuery(*e.session, EngineFunctionSql, rows); });
    } catch (const std::exception &ex) {
        state.SkipWithError(ex.what());
    }
}

void BM_ScalarFunction_Anchor(benchmark::State &state)
{
    RawSide &r = rawSide();
    std::vector<std::vector<eng::Value>> rows;
    withPeak(state, 1, [&] { return r.query(RawFunctionSql, rows); });
}

// (e) 10,000 single-row INSERTs, each its own autocommitted statement: in one batch, and as
// 10,000 batches. The raw side runs the same statements through sqlite3_exec.
constexpr int Inserts = 10000;

std::string insertText(int i)
{
    // For i = 123 the values are 'linha 123' and 23.25. The newline is what separates the
    // statements when many are joined into one batch.
    return "Insert Into Lote (Texto, Valor) Values ('linha " + std::to_string(i) + "', " + std::to_string(i % 100) +
           ".25)\n";
}

void ensureLote()
{
    // Four benchmarks share the table and each may be entered more than once, so the flag keeps
    // the CREATE statements from running twice. Rows are never removed, so the table grows with
    // each iteration.
    static bool made = false;
    if (made) return;
    made = true;
    engineSide().session->exec("Create Table Lote (Ordem int identity(1,1) not null, Texto Varchar(30), Valor Money)");
    vantiro::bench::rawExec(rawSide().db,
                            "CREATE TABLE Lote (Ordem INTEGER PRIMARY KEY AUTOINCREMENT, Texto TEXT, Valor REAL)");
}

void BM_InsertBatch_Vantiro(benchmark::State &state)
{
    ensureLote();
    std::string batch;
    // Built before the timed loop, so only running the batch is measured. The one-statement
    // batches below build their text inside the loop on both sides.
    for (int i = 0; i < Inserts; ++i) batch += insertText(i);
    try {
        for (auto _ : state) engineSide().session->exec(batch);
    } catch (const std::exception &ex) {
        state.SkipWithError(ex.what());
    }
}

void BM_InsertBatch_Anchor(benchmark::State &state)
{
    ensureLote();
    std::string batch;
    // SQLite needs the semicolons to separate statements. With no BEGIN around them, each INSERT
    // commits on its own.
    for (int i = 0; i < Inserts; ++i) batch += "INSERT INTO Lote (Texto, Valor) VALUES ('linha " + std::to_string(i) + "', " +
                                               std::to_string(i % 100) + ".25);\n";
    for (auto _ : state) vantiro::bench::rawExec(rawSide().db, batch);
}

void BM_InsertBatches_Vantiro(benchmark::State &state)
{
    ensureLote();
    try {
        // One iteration is all 10,000 batches, so the reported time is for the whole set and not
        // for a single INSERT.
        for (auto _ : state)
            for (int i = 0; i < Inserts; ++i) engineSide().session->exec(insertText(i));
    } catch (const std::exception &ex) {
        state.SkipWithError(ex.what());
    }
}

void BM_InsertBatches_Anchor(benchmark::State &state)
{
    ensureLote();
    for (auto _ : state)
        for (int i = 0; i < Inserts; ++i)
            vantiro::bench::rawExec(rawSide().db, "INSERT INTO Lote (Texto, Valor) VALUES ('linha " + std::to_string(i) +
                                                      "', " + std::to_string(i % 100) + ".25)");
}

// Benchmarks run in the order they are registered, so the order of these lines matters.
BENCHMARK(BM_LabelLookup_Vantiro)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LabelLookup_Anchor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DayListing_Vantiro)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DayListing_Anchor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GroupBy_Vantiro)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupBy_Anchor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort_Vantiro)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort_Anchor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScalarFunction_Vantiro)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScalarFunction_Anchor)->Unit(benchmark::kMillisecond);
// A fixed count of 3 gives both sides the same growth of Lote, 30,000 rows per run, and avoids
// trial runs that would add more.
BENCHMARK(BM_InsertBatch_Vantiro)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsertBatch_Anchor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsertBatches_Vantiro)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsertBatches_Anchor)->Unit(benchmark::kMillisecond)->Iterations(3);
// Keep these two after the others: each iteration adds a delivery for a client outside the loaded
// 5000, which would break the row counts that the grouping and sorting benchmarks check.
BENCHMARK(BM_RecordDelivery_Vantiro)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordDelivery_Anchor)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return vantiro::bench::runWithRatios(argc, argv);
}
