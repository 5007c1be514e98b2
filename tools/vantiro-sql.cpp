// vantiro-sql: a command-line client for the embedded engine or a SQL Server instance, in the
// manner of sqlcmd.
//
//   vantiro-sql --instance DIR [-d DATABASE] (-Q "BATCH" | -i FILE) [--csv]
//   vantiro-sql -S SERVER -U LOGIN [-P PASSWORD] [-d DATABASE] (-Q "BATCH" | -i FILE) [--csv]
//   vantiro-sql ... [--csv]                               batches from standard input
//
// For SQL Server the password comes from -P or, better (it stays out of the process list), from
// the environment variable VANTIRO_SQL_PASSWORD.
//
// Batches given by -i or on standard input are separated by lines holding only GO
// (optionally "GO n" to run the batch n times); "exit" or "quit" on a line of its own, or the end of
// the input, finishes. Each result set is printed as an aligned table followed by "(N rows affected)",
// or with --csv as RFC 4180 records (header line first, NULL as an empty field, one empty line between
// result sets) and nothing else on standard output. An engine error prints "Msg NNN: message" on
// standard error and ends the program with status 1 (an interactive session reports it and goes on,
// then exits with 1 at the end). Bad arguments exit with status 2.

#include "data/dberror.h"
#include "data/localzone.h"
#include "data/providerregistry.h"
#include "data/sqlserver/sqlserverprovider.h"
#include "engine/session.h"
#include "tools/valuetext.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace eng = vantiro::engine;
using vantiro::tools::fixedDecimals;
using vantiro::tools::formatVariant;
using vantiro::tools::shortestReal;

namespace {

namespace data = vantiro::data;

const char *const kPasswordVariable = "VANTIRO_SQL_PASSWORD";

// Exactly one of instance and server is set once parseArgs has accepted the options; query and
// inputFile may both be missing, but not both be present.
struct Options {
    std::string instance;
    std::string server;
    std::string user;
    // Unset and empty differ: -P "" counts as given, so main does not turn to the environment
    // variable.
    std::optional<std::string> password;
    // Empty means that no USE batch is sent and the session stays in the database it starts in.
    std::string database;
    std::optional<std::string> query;
    std::optional<std::string> inputFile;
    bool csv = false;
};

void usage(std::ostream &out)
{
    out << "Usage: vantiro-sql --instance DIR [-d DATABASE] (-Q \"BATCH\" | -i FILE) [--csv]\n"
           "       vantiro-sql -S SERVER -U LOGIN [-P PASSWORD] [-d DATABASE] (-Q \"BATCH\" | -i FILE) [--csv]\n"
           "  --instance DIR  instance folder of the embedded engine (created when missing)\n"
           "  -S SERVER       SQL Server instance: host, host,port or host\\instance\n"
           "  -U LOGIN        SQL Server login\n"
           "  -P PASSWORD     its password; better left out and given in the environment\n"
           "                  variable VANTIRO_SQL_PASSWORD, which no process list shows\n"
           "  -d DATABASE     database to use before the batch (default master)\n"
           "  -Q BATCH        run one batch and exit\n"
           "  -i FILE         run the batches of FILE, separated by lines GO\n"
           "  --csv           print result sets as CSV (RFC 4180)\n"
           "Without -Q or -i, batches are read from standard input; GO runs the batch,\n"
           "exit or quit leaves.\n";
}

// Changes only A to Z, so the bytes of multi-byte UTF-8 characters pass through untouched and the
// locale plays no part.
std::string lowerAscii(std::string_view s)
{
    std::string r(s);
    for (char &c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// Returns a view into the caller's text, which must outlive it; a blank text gives an empty view.
// The carriage return counts as blank because getline leaves it on lines ending in CRLF, and GO or
// exit must match there too.
std::string_view trim(std::string_view s)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// ---- value formatting -------------------------------------------------------------------------

std::string byKind(const eng::Value &v)
{
    // Goes by the stored value alone. formatValue falls back on this wherever the column's type
    // asks for no special form.
    switch (v.kind()) {
    case eng::Value::Kind::Null: return {};
    case eng::Value::Kind::Int: return std::to_string(v.asInt());
    case eng::Value::Kind::Real: return shortestReal(v.asReal());
    case eng::Value::Kind::Text: return v.asText();
    case eng::Value::Kind::Blob: {
        static const char hex[] = "0123456789ABCDEF";
        std::string s = "0x";
        for (unsigned char b : v.asBlob()) {
            // High half first: the byte 63 gives "3F". An empty blob prints as just "0x".
            s += hex[b >> 4];
            s += hex[b & 15];
        }
        return s;
    }
    }
    return {};
}

// The money types show four decimals whatever scale their type carries; for the others a negative
// scale counts as 0.
int displayScale(const eng::TypeSpec &t)
{
    switch (t.base) {
    case eng::BaseType::Money:
    case eng::BaseType::SmallMoney: return 4;
    default: return std::max(0, t.scale);
    }
}

// Text of a non-NULL value of a column of type `t`, in invariant form.
std::string formatValue(const eng::Value &v, const eng::TypeSpec &t)
{
    using K = eng::Value::Kind;
    // The kind of a value need not match the category of its column, so each case tests for the
    // kinds it treats specially and leaves the rest to byKind.
    switch (t.category()) {
    case eng::TypeCategory::Integer:
        // Going through asInt keeps a decimal point or an exponent out of an integer column.
        if (v.kind() == K::Real) return std::to_string(v.asInt());
        return byKind(v);
    case eng::TypeCategory::Exact: {
        int scale = displayScale(t);
        if (v.kind() == K::Int) {
            std::string s = std::to_string(v.asInt());
            // The zeros are added as text, not by way of a double, which holds integers exactly
            // only up to 2^53. The integer 12 at scale 2 gives "12.00".
            if (scale > 0) s += "." + std::string(static_cast<size_t>(scale), '0');
            return s;
        }
        if (v.kind() == K::Real) return fixedDecimals(v.asReal(), scale);
        return byKind(v);
    }
    case eng::TypeCategory::Approx:
        return byKind(v);
    case eng::TypeCategory::DateTime:
        // The first 19 characters are "yyyy-MM-dd HH:mm:ss", so the fraction is cut off, not
        // rounded: "2024-05-01 10:30:00.000" becomes "2024-05-01 10:30:00".
        if (t.base == eng::BaseType::SmallDateTime && v.kind() == K::Text && v.asText().size() > 19)
            return v.asText().substr(0, 19);
        return byKind(v);
    case eng::TypeCategory::String:
    case eng::TypeCategory::Binary:
        return byKind(v);
    }
    return byKind(v);
}

// Numbers go to the right so that their digits line up in printTable. ServerBatch takes the same
// decision from the field's isNumeric().
bool rightAligned(const eng::TypeSpec &t)
{
    auto c = t.category();
    return c == eng::TypeCategory::Integer || c == eng::TypeCategory::Exact || c == eng::TypeCategory::Approx;
}

// Width of a UTF-8 text in code points (good enough for aligning Latin text).
size_t displayWidth(std::string_view s)
{
    size_t n = 0;
    // Continuation bytes have the bit pattern 10xxxxxx, and every other byte starts a character.
    // "é" is C3 A9, of which only C3 counts, so its width is 1.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: a"b comes out as "a""b". Column names pass through here as well as values.
std::string csvField(const std::string &s)
{
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string q = "\"";
    for (char c : s) {
        if (c == '"') q += '"';
        q += c;
    }
    q += '"';
    return q;
}

// ---- where batches run -------------------------------------------------------------------------

struct Column {
    std::string name;
    // Used by printTable only; CSV output has no alignment.
    bool rightAligned = false;
};

using Cells = std::vector<std::optional<std::string>>; // one text per field; nullopt for NULL

// A running batch as the printer reads it, whichever database runs it.
class Batch {
public:
    // Batches are owned and deleted through a pointer to this base, which needs the virtual
    // destructor.
    virtual ~Batch() = default;
    // Must be called before the first result set too. Runner reads messages() and rowsAffected()
    // after it even when it returned false, so both have to work at the end of the batch.
    virtual bool next() = 0; // on to the next result set; false when the batch has ended
    virtual std::vector<Column> columns() const = 0;
    // Replaces the contents of `cells` with the next row, or returns false when the result set has
    // no more. Callers pass the same object again for each row.
    virtual bool fetch(Cells &cells) = 0;
    // Runner takes a negative number as "no count to report".
    virtual int64_t rowsAffected() const = 0;
    // The whole list so far, not just the new entries: Runner remembers how many it has shown and
    // prints from there on.
    virtual std::vector<std::string> messages() const = 0;
    // After next() or fetch() threw: whether the batch goes on past that error.
    virtual bool canContinue() const { return false; }
};

// Runner works against this class and Batch alone, so the embedded engine and SQL Server differ
// only in the subclass main creates.
class Database {
public:
    virtual ~Database() = default;
    virtual std::unique_ptr<Batch> execute(std::string_view sql) = 0;
};

// Adapts the engine's batch. Values stay typed in row_ until fetch() turns each into text with the
// type of its column.
class EngineBatch : public Batch {
public:
    explicit EngineBatch(std::unique_ptr<eng::Batch> batch) : batch_(std::move(batch)) {}

    bool next() override { return batch_->next(); }
    std::vector<Column> columns() const override
    {
        std::vector<Column> cols;
        for (const auto &c : batch_->columns()) cols.push_back({c.name, rightAligned(c.type)});
        return cols;
    }
    bool fetch(Cells &cells) override
    {
        if (!batch_->fetch(row_)) return false;
        const auto &cols = batch_->columns();
        cells.assign(row_.size(), std::nullopt);
        for (size_t i = 0; i < row_.size(); ++i) {
            if (row_[i].isNull()) continue;
            // A value beyond the known columns has no column type, so its type is derived from the
            // value itself.
            const eng::TypeSpec type = i < cols.size() ? cols[i].type : eng::naturalType(row_[i]);
            cells[i] = formatValue(row_[i], type);
        }
        return true;
    }
    int64_t rowsAffected() const override { return batch_->rowsAffected(); }
    std::vector<std::string> messages() const override { return batch_->messages(); }
    bool canContinue() const override { return batch_->canContinue(); }

private:
    std::unique_ptr<eng::Batch> batch_;
    std::vector<eng::Value> row_;
};

class EngineDatabase : public Database {
public:
    explicit EngineDatabase(const std::string &folder) : instance_(eng::Instance::open(folder)), session_(instance_) {}
    std::unique_ptr<Batch> execute(std::string_view sql) override
    {
        return std::make_unique<EngineBatch>(session_.execute(sql));
    }

private:
    // Must stay declared before session_, which is built from it: members are initialised in this
    // order and destroyed in reverse, so the session goes before this reference to its instance.
    std::shared_ptr<eng::Instance> instance_;
    eng::Session session_;
};

// Adapts a result of the Qt-based data layer, converting names, messages and values to UTF-8
// strings. It keeps the base's canContinue(), so a batch that throws here is not resumed.
class ServerBatch : public Batch {
public:
    explicit ServerBatch(std::unique_ptr<data::ProviderResult> result) : result_(std::move(result)) {}

    bool next() override { return result_->nextResultSet(); }
    std::vector<Column> columns() const override
    {
        std::vector<Column> cols;
        for (const auto &f : result_->fields()) cols.push_back({f.name.toStdString(), f.isNumeric()});
        return cols;
    }
    bool fetch(Cells &cells) override
    {
        if (!result_->fetch(row_)) return false;
        const data::FieldList &fields = result_->fields();
        cells.assign(size_t(row_.size()), std::nullopt);
        for (qsizetype i = 0; i < row_.size(); ++i) {
            // Such a cell keeps the nullopt set above. Formatting needs the field, so a value
            // without one cannot be turned into text.
            if (row_[i].isNull() || i >= fields.size()) continue;
            cells[size_t(i)] = formatVariant(row_[i], fields[i]);
        }
        return true;
    }
    int64_t rowsAffected() const override { return result_->rowsAffected(); }
    std::vector<std::string> messages() const override
    {
        std::vector<std::string> out;
        for (const QString &m : result_->messages()) out.push_back(m.toStdString());
        return out;
    }

private:
    std::unique_ptr<data::ProviderResult> result_;
    QVariantList row_;
};

class ServerDatabase : public Database {
public:
    // The session is opened while the object is built, so an error thrown on connecting reaches
    // main's handlers before any batch is tried.
    explicit ServerDatabase(const data::ConnectionSettings &settings)
        : session_(data::ProviderRegistry::instance()
                       .provider(QString::fromUtf8(data::SqlServerProvider::Name))
                       ->openSession(settings))
    {
    }
    std::unique_ptr<Batch> execute(std::string_view sql) override
    {
        // The length is passed along because a string_view need not end in a zero byte.
        return std::make_unique<ServerBatch>(
            session_->execute(QString::fromUtf8(sql.data(), qsizetype(sql.size()))));
    }

private:
    std::shared_ptr<data::ProviderSession> session_;
};

// Standard output is flushed first, so that rows already printed come before the message when both
// streams go to the same place. An error without a number is shown under the general one.
void printError(int number, const char *message)
{
    std::cout.flush();
    std::cerr << "Msg " << (number != 0 ? number : eng::err::General) << ": " << message << std::endl;
}

// ---- running batches ----------------------------------------------------------------------------

class Runner {
public:
    // Keeps only a reference, so the database must outlive the runner; main creates it first for
    // that reason.
    Runner(Database &database, bool csv) : database_(database), csv_(csv) {}

    // Runs one batch, printing its result sets. Returns false after a database error. An error
    // that ends only its statement is printed and the batch goes on, as on SQL Server.
    bool run(std::string_view sql)
    {
        // Counts the messages printed for this batch. It lives outside the loop so that a message
        // is not repeated at the next result set or after an error.
        size_t messagesShown = 0;
        bool ok = true;
        std::unique_ptr<Batch> batch;
        // Starts at -1, which no count to be printed can equal, so a first count of 0 still
        // appears.
        int64_t affectedSeen = -1;
        // Each turn handles one result set. The try block sits inside the loop so that, after an
        // error, the next turn can resume the same batch instead of executing the SQL again.
        for (;;) {
            try {
                // Runs on the first turn only. If it throws, `batch` stays null and the check
                // below the handlers ends the loop.
                if (!batch) batch = database_.execute(sql);
                bool hasResult = batch->next();
                showMessages(*batch, messagesShown);
                int64_t affected = batch->rowsAffected();
                // With --csv the count is left out, because standard output then carries records
                // only.
                if (!csv_ && affected >= 0 && affected != affectedSeen) {
                    std::cout << "(" << affected << " rows affected)\n";
                }
                affectedSeen = affected;
                if (!hasResult) break;
                if (csv_) printCsv(*batch);
                else printTable(*batch);
                // Reading the rows may have brought further messages; they belong before the next
                // result set.
                showMessages(*batch, messagesShown);
                continue;
            } catch (const eng::SqlError &e) {
                // Messages that came before the error are shown ahead of it.
                if (batch) showMessages(*batch, messagesShown);
                printError(e.number(), e.what());
            } catch (const data::DbError &e) {
                printError(e.number(), e.what());
            } catch (const std::exception &e) {
                printError(eng::err::General, e.what());
            }
            ok = false;
            // Going on means calling next() on the same batch. `ok` stays false even if all later
            // statements succeed, so the caller still learns of the error.
            if (!batch || !batch->canContinue()) break;
        }
        std::cout.flush();
        return ok;
    }

private:
    // Prints from index `shown` on and moves the caller's counter forward, so it can be called as
    // often as needed. With --csv the messages go to standard error to keep the records apart from
    // them.
    void showMessages(const Batch &batch, size_t &shown)
    {
        const auto msgs = batch.messages();
        std::ostream &out = csv_ ? std::cerr : std::cout;
        for (; shown < msgs.size(); ++shown) out << msgs[shown] << '\n';
    }

    void printCsv(Batch &batch)
    {
        const auto cols = batch.columns();
        Cells row;
        // The header waits for the first fetch, so a result set failing at once prints nothing.
        bool more = batch.fetch(row);
        // The counter belongs to the Runner, not to the batch, so the empty line also separates
        // result sets of different batches and of the repeats of "GO n".
        if (resultSetsShown_++ > 0) std::cout << '\n';
        for (size_t i = 0; i < cols.size(); ++i) {
            if (i) std::cout << ',';
            std::cout << csvField(cols[i].name);
        }
        std::cout << '\n';
        for (; more; more = batch.fetch(row)) {
            for (size_t i = 0; i < row.size(); ++i) {
                if (i) std::cout << ',';
                // A NULL leaves nothing between its commas: the cells 1, NULL and x print as 1,,x.
                if (row[i]) std::cout << csvField(*row[i]);
            }
            std::cout << '\n';
        }
    }

    void printTable(Batch &batch)
    {
        if (resultSetsShown_++ > 0) std::cout << '\n';
        const auto cols = batch.columns();
        std::vector<size_t> widths(cols.size());
        // At least 1, so that a column without a name still gets a dash in the rule below the
        // header.
        for (size_t i = 0; i < cols.size(); ++i) widths[i] = std::max<size_t>(1, displayWidth(cols[i].name));

        // The table is aligned, so the rows are gathered first.
        std::vector<std::vector<std::string>> rows;
        Cells row;
        while (batch.fetch(row)) {
            // Sized by the columns, not by the row, because emitLine reads one cell for each
            // column. Cells missing from a short row stay blank, and surplus ones are left out.
            std::vector<std::string> cells(cols.size());
            for (size_t i = 0; i < cols.size() && i < row.size(); ++i) {
                cells[i] = row[i] ? *row[i] : "NULL";
                widths[i] = std::max(widths[i], displayWidth(cells[i]));
            }
            rows.push_back(std::move(cells));
        }

        auto emitLine = [&](const std::vector<std::string> &cells, bool header) {
            std::string line;
            for (size_t i = 0; i < cols.size(); ++i) {
                if (i) line += ' ';
                const std::string &cell = cells[i];
                // The subtraction is unsigned; std::min keeps it from wrapping to a huge length if
                // a cell were wider than its column. A cell "ab" in a column of width 5 gets three
                // blanks.
                std::string pad(widths[i] - std::min(widths[i], displayWidth(cell)), ' ');
                // Headers stand on the left even above numbers; only data cells are moved to the
                // right.
                if (!header && cols[i].rightAligned) line += pad + cell;
                else line += cell + pad;
            }
            while (!line.empty() && line.back() == ' ') line.pop_back();
            std::cout << line << '\n';
        };

        std::vector<std::string> names;
        for (const auto &c : cols) names.push_back(c.name);
        emitLine(names, true);
        std::string rule;
        for (size_t i = 0; i < cols.size(); ++i) {
            if (i) rule += ' ';
            rule += std::string(widths[i], '-');
        }
        std::cout << rule << '\n';
        for (const auto &r : rows) emitLine(r, false);
        std::cout << "\n(" << rows.size() << " rows affected)\n";
    }

    Database &database_;
    bool csv_;
    int resultSetsShown_ = 0;
};

// A line that ends a batch: "GO" or "GO n" (any case). Returns the repeat count, or 0 if not such a line.
int goCount(std::string_view line)
{
    line = trim(line);
    // Looks at two letters only, so "gold" and "goto" get past this line and are turned down by
    // the check of the third character below.
    if (line.size() < 2 || lowerAscii(line.substr(0, 2)) != "go") return 0;
    std::string_view rest = trim(line.substr(2));
    if (rest.empty()) return 1;
    // The count must be set off by a blank: "GO 5" is a separator, "GO5" is not.
    if (line.size() > 2 && line[2] != ' ' && line[2] != '\t') return 0;
    int n = 0;
    auto res = std::from_chars(rest.data(), rest.data() + rest.size(), n);
    // The number must take up the whole rest and be at least 1. "GO 3" gives 3, while "GO 3x", "GO
    // 0" and a number too large for int give 0, which makes runScript keep the line as part of the
    // batch.
    if (res.ec != std::errc() || res.ptr != rest.data() + rest.size() || n < 1) return 0;
    return n;
}

// The whole line has to match, so a longer line that merely contains one of these words stays in
// the batch.
bool isExitLine(std::string_view line)
{
    std::string l = lowerAscii(trim(line));
    return l == "exit" || l == "quit" || l == ":exit" || l == ":quit" || l == "exit()";
}

// Reads batches separated by GO lines. Non-interactive input stops at the first failing batch.
// Returns the exit status.
int runScript(std::istream &in, Runner &runner, bool interactive)
{
    std::string pending;
    std::string line;
    // Only for the prompt; it starts again at 1 with every batch.
    int lineNo = 1;
    bool failed = false;
    auto prompt = [&] {
        if (interactive) {
            std::cout << lineNo << "> " << std::flush;
        }
    };
    // Runs the gathered text up to `times` times and stops at the first failure: with "GO 3" and
    // an error in the second run, there is no third. A blank batch is not sent and counts as
    // success. The text is cleared in either case, so a failed batch cannot run again as part of
    // the next one.
    auto runPending = [&](int times) {
        bool ok = true;
        if (!trim(pending).empty())
            for (int i = 0; i < times && ok; ++i) ok = runner.run(pending);
        pending.clear();
        lineNo = 1;
        if (!ok) failed = true;
        return ok;
    };

    prompt();
    while (std::getline(in, line)) {
        // Leaves at once: lines gathered since the last GO are dropped, whereas the end of the
        // input runs them. This holds for files as well as for a terminal.
        if (isExitLine(line)) return failed ? 1 : 0;
        if (int n = goCount(line)) {
            // A script stops here at its first failing batch; an interactive session goes on, and
            // `failed` keeps the error for the exit status.
            if (!runPending(n) && !interactive) return 1;
        } else {
            pending += line;
            // getline removed the line end. Putting it back keeps the lines of the batch apart, so
            // that a "--" comment ends where it should.
            pending += '\n';
            ++lineNo;
        }
        prompt();
    }
    // At the end of the input the cursor still stands behind the prompt.
    if (interactive) std::cout << '\n';
    // The last batch needs no GO after it.
    if (!runPending(1)) return 1;
    // Only an interactive session can still have `failed` set here, since a script has returned at
    // its first failure.
    return failed ? 1 : 0;
}

// Returns nullopt after saying on standard error what is wrong; main then adds the usage text and
// exits with 2. Options may come in any order, and the last one wins when one is repeated. The
// checks that involve several options wait until all have been read.
std::optional<Options> parseArgs(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // Advances `i` past the value, so the loop does not take it for an option. The value is
        // accepted as it stands, even with a leading dash: "-P -x" sets the password "-x".
        auto value = [&](std::string_view flag) -> std::optional<std::string> {
            if (i + 1 >= argc) {
                std::cerr << "vantiro-sql: " << flag << " needs a value\n";
                return std::nullopt;
            }
            return std::string(argv[++i]);
        };
        std::optional<std::string> v;
        if (a == "--instance" || a == "-I") {
            if (!(v = value(a))) return std::nullopt;
            o.instance = *v;
        } else if (a.rfind("--instance=", 0) == 0) {
            // 11 is the length of "--instance=". With nothing after it the folder stays empty,
            // which the checks below treat as not given.
            o.instance = std::string(a.substr(11));
        } else if (a == "-S") {
            if (!(v = value(a))) return std::nullopt;
            o.server = *v;
        } else if (a == "-U") {
            if (!(v = value(a))) return std::nullopt;
            o.user = *v;
        } else if (a == "-P") {
            if (!(v = value(a))) return std::nullopt;
            o.password = *v;
        } else if (a == "-d") {
            if (!(v = value(a))) return std::nullopt;
            o.database = *v;
        } else if (a == "-Q" || a == "-q") {
            if (!(v = value(a))) return std::nullopt;
            o.query = *v;
        } else if (a == "-i") {
            if (!(v = value(a))) return std::nullopt;
            o.inputFile = *v;
        } else if (a == "--csv") {
            o.csv = true;
        } else if (a == "-h" || a == "--help" || a == "-?") {
            usage(std::cout);
            std::exit(0);
        } else {
            std::cerr << "vantiro-sql: unknown argument '" << a << "'\n";
            return std::nullopt;
        }
    }
    // The two sides are equal when both options are given or neither is, and both cases are
    // refused.
    if (o.instance.empty() == o.server.empty()) {
        std::cerr << "vantiro-sql: give either --instance DIR or -S SERVER\n";
        return std::nullopt;
    }
    if (!o.server.empty() && o.user.empty()) {
        std::cerr << "vantiro-sql: -S needs the login (-U)\n";
        return std::nullopt;
    }
    // The password is tested for being present, not for being non-empty, so -P "" without -S is
    // refused as well.
    if (o.server.empty() && (!o.user.empty() || o.password)) {
        std::cerr << "vantiro-sql: -U and -P go with -S\n";
        return std::nullopt;
    }
    // Giving neither is allowed: main then reads batches from standard input.
    if (o.query && o.inputFile) {
        std::cerr << "vantiro-sql: give either -Q or -i, not both\n";
        return std::nullopt;
    }
    return o;
}

// Writes a name as a T-SQL delimited identifier. A closing bracket inside is doubled so that it
// does not end the name early: a]b becomes [a]]b].
std::string bracketed(std::string_view name)
{
    std::string r = "[";
    for (char c : name) {
        r += c;
        if (c == ']') r += ']';
    }
    r += ']';
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    vantiro::data::pinLocalTimeZone();
    auto opts = parseArgs(argc, argv);
    if (!opts) {
        usage(std::cerr);
        return 2;
    }

    try {
        std::unique_ptr<Database> database;
        if (!opts->server.empty()) {
            data::ConnectionSettings settings;
            settings.server = QString::fromStdString(opts->server);
            settings.userName = QString::fromStdString(opts->user);
            // -P wins over the environment variable. With neither, the password is left as the
            // settings object starts out.
            if (opts->password)
                settings.password = QString::fromStdString(*opts->password);
            else if (const char *env = std::getenv(kPasswordVariable))
                settings.password = QString::fromUtf8(env);
            database = std::make_unique<ServerDatabase>(settings);
        } else {
            database = std::make_unique<EngineDatabase>(opts->instance);
        }
        Runner runner(*database, opts->csv);

        // Sent through the same Runner and session as the later batches, so the chosen database
        // holds for them. If it fails, run() has already printed the error and nothing else is
        // executed.
        if (!opts->database.empty() && !runner.run("USE " + bracketed(opts->database))) return 1;

        // The text of -Q is a single batch; it is not split at GO lines.
        if (opts->query) return runner.run(*opts->query) ? 0 : 1;

        if (opts->inputFile) {
            std::ifstream file(*opts->inputFile, std::ios::binary);
            if (!file) {
                std::cerr << "vantiro-sql: cannot open " << *opts->inputFile << '\n';
                return 1;
            }
            return runScript(file, runner, false);
        }
        // Only a terminal gets prompts and may go on after an error. Piped input is treated like a
        // file and stops at its first failing batch.
        return runScript(std::cin, runner, isatty(STDIN_FILENO) != 0);
    } catch (const eng::SqlError &e) {
        // run() reports the errors of a batch itself; these handlers are for what is thrown
        // outside it, such as while opening the instance or the connection.
        printError(e.number(), e.what());
        return 1;
    } catch (const data::DbError &e) {
        printError(e.number(), e.what());
        return 1;
    } catch (const std::exception &e) {
        std::cerr << "vantiro-sql: " << e.what() << std::endl;
        return 1;
    }
}
