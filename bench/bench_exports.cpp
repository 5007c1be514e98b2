// The console's exports and title-click sorts of a 100,000-row result of five columns (int,
// varchar, money, datetime, bit). The text export and the spreadsheet each run beside an anchor
// doing the same work without Vantiro: reading the rows from the same SQLite file with the
// engine's settings and writing the same bytes (the text file, compared once with Vantiro's, made
// durable the same way: written beside, flushed to the disk, then put in its place) or the
// same cells with the same formats straight through libxlsxwriter. The Vantiro side exports the
// result as the console's grid holds it (every row read), the export's own work: the walk over the
// rows, the text of each cell or the cell itself, the file. The INSERT script and the sorts are
// timed alone. Ends with one "ratio <workload>: x.xx" line per pair.
// Run offscreen: QT_QPA_PLATFORM=offscreen.
#include "console/insertscript.h"
#include "console/resultgrid.h"
#include "console/resultwalker.h"
#include "console/textexport.h"
#include "console/xlsxexport.h"
#include "data/connection.h"
#include "data/embeddedsession.h"
#include "data/localzone.h"
#include "data/query.h"
#include "data/resultmodel.h"
#include "ratios.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <xlsxwriter.h>

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <string>

#include <unistd.h>

using namespace vantiro;
namespace vb = vantiro::bench;

namespace {

constexpr int Rows = 100000;
const QString Select = QStringLiteral("SELECT Ordem, Nome, Valor, Quando, Ativo FROM Item");

struct Fixture {
    QTemporaryDir dir;
    data::Connection conn;
    data::Query query;
    data::ResultModel model;
    sqlite3 *raw = nullptr;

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
        query.setSql(Select);
        query.open();
        model.setQuery(&query);
        while (model.canFetchMore())
            model.fetchMore();
        auto *embedded = dynamic_cast<data::EmbeddedSession *>(conn.session().get());
        engine::Session &engine = embedded->engineSession();
        raw = vb::openAnchor(dir.filePath(QStringLiteral("Bench.mdf")).toStdString(),
                             [&](const std::string &pragma) { return engine.storageSetting(pragma); });
    }
    ~Fixture() { sqlite3_close(raw); }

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

// The query run again, its rows read into a new grid model, then the export: to check the bytes.
template <typename Export>
void fromTheDatabase(Fixture &f, Export &&exportIt)
{
    data::Query q(&f.conn);
    q.setSql(Select);
    q.open();
    data::ResultModel model;
    model.setQuery(&q);
    console::TResultWalker walker(model, nullptr, QStringLiteral("bench"));
    exportIt(walker);
    model.clear();
}

void BM_TextExport_Vantiro(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString path = f.dir.filePath(QStringLiteral("Arquivo1.txt"));
    for (auto _ : state) {
        console::TResultWalker walker(f.model, nullptr, QStringLiteral("bench"));
        console::TTextExport::gravar(walker, console::TTextExport::Opcoes(), {}, path);
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

// ---- the anchors -------------------------------------------------------------------------------

struct RawRows {
    sqlite3_stmt *st = nullptr;
    RawRows(sqlite3 *db, const QString &sql)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~RawRows() { sqlite3_finalize(st); }
    bool next() { return sqlite3_step(st) == SQLITE_ROW; }
    bool null(int i) const { return sqlite3_column_type(st, i) == SQLITE_NULL; }
    std::string_view text(int i) const
    {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
        return {p, size_t(sqlite3_column_bytes(st, i))};
    }
};

void appendNumber(std::string &out, long long n)
{
    char buf[24];
    out.append(buf, size_t(std::to_chars(buf, buf + sizeof buf, n).ptr - buf));
}

// The shortest decimal form, with a comma, as Brazilian Portuguese writes it.
void appendDecimal(std::string &out, double d)
{
    char buf[64];
    char *end = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed).ptr;
    std::replace(buf, end, '.', ',');
    out.append(buf, size_t(end - buf));
}

// "YYYY-MM-DD HH:MM:SS.mmm" as dd/MM/yyyy, with HH:mm:ss unless it is midnight.
void appendDateTime(std::string &out, std::string_view s)
{
    out.append(s.substr(8, 2)).append("/").append(s.substr(5, 2)).append("/").append(s.substr(0, 4));
    if (s.size() >= 19 && s.substr(11) != "00:00:00.000" && s.substr(11) != "00:00:00")
        out.append(" ").append(s.substr(11, 8));
}

void BM_TextExport_Anchor(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString path = f.dir.filePath(QStringLiteral("Anchor1.txt"));
    const QByteArray file = QFile::encodeName(path);
    // written beside the file, flushed to the disk and put in its place, as Vantiro's export does
    const QByteArray partial = file + ".part";
    for (auto _ : state) {
        FILE *out = std::fopen(partial.constData(), "wb");
        std::string block;
        block.reserve(1 << 17);
        RawRows rows(f.raw, Select);
        while (rows.next()) {
            if (!rows.null(0)) appendNumber(block, sqlite3_column_int64(rows.st, 0));
            block += ';';
            if (!rows.null(1)) block.append(rows.text(1));
            block += ';';
            if (!rows.null(2)) appendDecimal(block, sqlite3_column_double(rows.st, 2));
            block += ';';
            if (!rows.null(3)) appendDateTime(block, rows.text(3));
            block += ';';
            if (!rows.null(4)) block += sqlite3_column_int64(rows.st, 4) ? "True" : "False";
            block += "\r\n";
            if (block.size() >= (1 << 16)) {
                std::fwrite(block.data(), 1, block.size(), out);
                block.clear();
            }
        }
        std::fwrite(block.data(), 1, block.size(), out);
        std::fflush(out);
        ::fdatasync(fileno(out));
        std::fclose(out);
        std::rename(partial.constData(), file.constData());
    }
    // Both sides must have written the same bytes.
    fromTheDatabase(f, [&](console::TResultWalker &walker) {
        console::TTextExport::gravar(walker, console::TTextExport::Opcoes(), {},
                                     f.dir.filePath(QStringLiteral("Check1.txt")));
    });
    QFile mine(f.dir.filePath(QStringLiteral("Check1.txt"))), anchor(path);
    if (!mine.open(QIODevice::ReadOnly) || !anchor.open(QIODevice::ReadOnly) || mine.readAll() != anchor.readAll())
        state.SkipWithError("the anchor's file differs from Vantiro's");
    state.SetItemsProcessed(state.iterations() * Rows);
}

void BM_XlsxExport_Vantiro(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString path = f.dir.filePath(QStringLiteral("Planilha1.xlsx"));
    for (auto _ : state) {
        console::TResultWalker walker(f.model, nullptr, QStringLiteral("bench"));
        console::TXlsxExport::gerar(walker, path);
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

// The same cells, formats and fitted widths written straight through libxlsxwriter.
void BM_XlsxExport_Anchor(benchmark::State &state)
{
    Fixture &f = fixture();
    const QByteArray file = QFile::encodeName(f.dir.filePath(QStringLiteral("Anchor1.xlsx")));
    const QByteArray tmp = QFile::encodeName(f.dir.path());
    const char *names[] = {"Ordem", "Nome", "Valor", "Quando", "Ativo"};
    for (auto _ : state) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = const_cast<char *>(tmp.constData());
        lxw_workbook *book = workbook_new_opt(file.constData(), &options);
        lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
        lxw_format *header = workbook_add_format(book);
        format_set_bold(header);
        lxw_format *money = workbook_add_format(book);
        format_set_num_format(money, "#,##0.00");
        lxw_format *dateTime = workbook_add_format(book);
        format_set_num_format(dateTime, "dd/mm/yyyy hh:mm:ss");
        for (int c = 0; c < 5; ++c)
            worksheet_write_string(sheet, 0, lxw_col_t(c), names[c], header);
        size_t nameWidth = 4;
        RawRows rows(f.raw, Select);
        std::string text;
        for (lxw_row_t r = 1; rows.next(); ++r) {
            if (!rows.null(0)) worksheet_write_number(sheet, r, 0, double(sqlite3_column_int64(rows.st, 0)), nullptr);
            if (!rows.null(1)) {
                text.assign(rows.text(1));
                worksheet_write_string(sheet, r, 1, text.c_str(), nullptr);
                size_t chars = 0;
                for (unsigned char ch : text) chars += (ch & 0xC0) != 0x80;
                nameWidth = std::max(nameWidth, chars);
            }
            if (!rows.null(2)) worksheet_write_number(sheet, r, 2, sqlite3_column_double(rows.st, 2), money);
            if (!rows.null(3)) {
                const std::string_view s = rows.text(3);
                auto num = [&](size_t at, size_t n) {
                    int v = 0;
                    for (size_t i = at; i < at + n && i < s.size(); ++i) v = v * 10 + (s[i] - '0');
                    return v;
                };
                lxw_datetime dt{num(0, 4), num(5, 2), num(8, 2), num(11, 2), num(14, 2), num(17, 2) + num(20, 3) / 1000.0};
                worksheet_write_datetime(sheet, r, 3, &dt, dateTime);
            }
            if (!rows.null(4)) worksheet_write_boolean(sheet, r, 4, sqlite3_column_int64(rows.st, 4) != 0, nullptr);
        }
        const double widths[] = {8, nameWidth * 1.15 + 2.0, 12, 19 * 1.15 + 2.0, 7};
        for (int c = 0; c < 5; ++c)
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::min(100.0, widths[c]), nullptr);
        if (workbook_close(book) != LXW_NO_ERROR) state.SkipWithError("libxlsxwriter failed");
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

BENCHMARK(BM_TextExport_Vantiro)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextExport_Anchor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XlsxExport_Vantiro)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XlsxExport_Anchor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertScript)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleSort)->Arg(Rows + 1)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    vantiro::data::pinLocalTimeZone(); // as the application does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The application speaks Brazilian Portuguese whatever the machine's locale.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    return vb::runWithRatios(argc, argv);
}
