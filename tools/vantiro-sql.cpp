// vantiro-sql: a command-line client for the embedded engine, in the manner of sqlcmd.
//
//   vantiro-sql --instance DIR [-d DATABASE] (-Q "BATCH" | -i FILE) [--csv]
//   vantiro-sql --instance DIR [-d DATABASE] [--csv]      batches from standard input
//
// Batches given by -i or on standard input are separated by lines holding only GO
// (optionally "GO n" to run the batch n times); "exit" or "quit" on a line of its own, or the end of
// the input, finishes. Each result set is printed as an aligned table followed by "(N rows affected)",
// or with --csv as RFC 4180 records (header line first, NULL as an empty field, one empty line between
// result sets) and nothing else on standard output. An engine error prints "Msg NNN: message" on
// standard error and ends the program with status 1 (an interactive session reports it and goes on,
// then exits with 1 at the end). Bad arguments exit with status 2.

#include "engine/session.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace eng = vantiro::engine;

namespace {

struct Options {
    std::string instance;
    std::string database;
    std::optional<std::string> query;
    std::optional<std::string> inputFile;
    bool csv = false;
};

void usage(std::ostream &out)
{
    out << "Usage: vantiro-sql --instance DIR [-d DATABASE] (-Q \"BATCH\" | -i FILE) [--csv]\n"
           "  --instance DIR  instance folder (created when missing)\n"
           "  -d DATABASE     database to use before the batch (default master)\n"
           "  -Q BATCH        run one batch and exit\n"
           "  -i FILE         run the batches of FILE, separated by lines GO\n"
           "  --csv           print result sets as CSV (RFC 4180)\n"
           "Without -Q or -i, batches are read from standard input; GO runs the batch,\n"
           "exit or quit leaves.\n";
}

std::string lowerAscii(std::string_view s)
{
    std::string r(s);
    for (char &c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

std::string_view trim(std::string_view s)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// ---- value formatting -------------------------------------------------------------------------

std::string fixedDecimals(double d, int scale)
{
    char buf[512];
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, scale);
    std::string s(buf, res.ptr);
    // "-0.0000" reads badly and SQL Server never prints it.
    if (!s.empty() && s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos)
        s.erase(0, 1);
    return s;
}

std::string shortestReal(double d)
{
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, res.ptr);
}

std::string byKind(const eng::Value &v)
{
    switch (v.kind()) {
    case eng::Value::Kind::Null: return {};
    case eng::Value::Kind::Int: return std::to_string(v.asInt());
    case eng::Value::Kind::Real: return shortestReal(v.asReal());
    case eng::Value::Kind::Text: return v.asText();
    case eng::Value::Kind::Blob: {
        static const char hex[] = "0123456789ABCDEF";
        std::string s = "0x";
        for (unsigned char b : v.asBlob()) {
            s += hex[b >> 4];
            s += hex[b & 15];
        }
        return s;
    }
    }
    return {};
}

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
    switch (t.category()) {
    case eng::TypeCategory::Integer:
        if (v.kind() == K::Real) return std::to_string(v.asInt());
        return byKind(v);
    case eng::TypeCategory::Exact: {
        int scale = displayScale(t);
        if (v.kind() == K::Int) {
            std::string s = std::to_string(v.asInt());
            if (scale > 0) s += "." + std::string(static_cast<size_t>(scale), '0');
            return s;
        }
        if (v.kind() == K::Real) return fixedDecimals(v.asReal(), scale);
        return byKind(v);
    }
    case eng::TypeCategory::Approx:
        return byKind(v);
    case eng::TypeCategory::DateTime:
        if (t.base == eng::BaseType::SmallDateTime && v.kind() == K::Text && v.asText().size() > 19)
            return v.asText().substr(0, 19);
        return byKind(v);
    case eng::TypeCategory::String:
    case eng::TypeCategory::Binary:
        return byKind(v);
    }
    return byKind(v);
}

bool rightAligned(const eng::TypeSpec &t)
{
    auto c = t.category();
    return c == eng::TypeCategory::Integer || c == eng::TypeCategory::Exact || c == eng::TypeCategory::Approx;
}

// Width of a UTF-8 text in code points (good enough for aligning Latin text).
size_t displayWidth(std::string_view s)
{
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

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

// ---- running batches ----------------------------------------------------------------------------

class Runner {
public:
    Runner(eng::Session &session, bool csv) : session_(session), csv_(csv) {}

    // Runs one batch, printing its result sets. Returns false after an engine error.
    bool run(std::string_view sql)
    {
        size_t messagesShown = 0;
        try {
            auto batch = session_.execute(sql);
            int64_t affectedSeen = -1;
            for (;;) {
                bool hasResult = batch->next();
                showMessages(*batch, messagesShown);
                int64_t affected = batch->rowsAffected();
                if (!csv_ && affected >= 0 && affected != affectedSeen) {
                    std::cout << "(" << affected << " rows affected)\n";
                }
                affectedSeen = affected;
                if (!hasResult) break;
                if (csv_) printCsv(*batch);
                else printTable(*batch);
                showMessages(*batch, messagesShown);
            }
            std::cout.flush();
            return true;
        } catch (const eng::SqlError &e) {
            std::cout.flush();
            std::cerr << "Msg " << e.number() << ": " << e.what() << std::endl;
        } catch (const std::exception &e) {
            std::cout.flush();
            std::cerr << "Msg " << eng::err::General << ": " << e.what() << std::endl;
        }
        return false;
    }

private:
    void showMessages(const eng::Batch &batch, size_t &shown)
    {
        const auto &msgs = batch.messages();
        std::ostream &out = csv_ ? std::cerr : std::cout;
        for (; shown < msgs.size(); ++shown) out << msgs[shown] << '\n';
    }

    void printCsv(eng::Batch &batch)
    {
        const auto &cols = batch.columns();
        std::vector<eng::Value> row;
        // The header waits for the first fetch, so a result set failing at once prints nothing.
        bool more = batch.fetch(row);
        if (resultSetsShown_++ > 0) std::cout << '\n';
        for (size_t i = 0; i < cols.size(); ++i) {
            if (i) std::cout << ',';
            std::cout << csvField(cols[i].name);
        }
        std::cout << '\n';
        for (; more; more = batch.fetch(row)) {
            for (size_t i = 0; i < row.size(); ++i) {
                if (i) std::cout << ',';
                if (row[i].isNull()) continue;
                const eng::TypeSpec type = i < cols.size() ? cols[i].type : eng::naturalType(row[i]);
                std::cout << csvField(formatValue(row[i], type));
            }
            std::cout << '\n';
        }
    }

    void printTable(eng::Batch &batch)
    {
        if (resultSetsShown_++ > 0) std::cout << '\n';
        const auto &cols = batch.columns();
        std::vector<size_t> widths(cols.size());
        for (size_t i = 0; i < cols.size(); ++i) widths[i] = std::max<size_t>(1, displayWidth(cols[i].name));

        // The table is aligned, so the rows are gathered first.
        std::vector<std::vector<std::string>> rows;
        std::vector<eng::Value> row;
        while (batch.fetch(row)) {
            std::vector<std::string> cells(cols.size());
            for (size_t i = 0; i < cols.size() && i < row.size(); ++i) {
                cells[i] = row[i].isNull() ? "NULL" : formatValue(row[i], cols[i].type);
                widths[i] = std::max(widths[i], displayWidth(cells[i]));
            }
            rows.push_back(std::move(cells));
        }

        auto emitLine = [&](const std::vector<std::string> &cells, bool header) {
            std::string line;
            for (size_t i = 0; i < cols.size(); ++i) {
                if (i) line += ' ';
                const std::string &cell = cells[i];
                std::string pad(widths[i] - std::min(widths[i], displayWidth(cell)), ' ');
                if (!header && rightAligned(cols[i].type)) line += pad + cell;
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

    eng::Session &session_;
    bool csv_;
    int resultSetsShown_ = 0;
};

// A line that ends a batch: "GO" or "GO n" (any case). Returns the repeat count, or 0 if not such a line.
int goCount(std::string_view line)
{
    line = trim(line);
    if (line.size() < 2 || lowerAscii(line.substr(0, 2)) != "go") return 0;
    std::string_view rest = trim(line.substr(2));
    if (rest.empty()) return 1;
    if (line.size() > 2 && line[2] != ' ' && line[2] != '\t') return 0;
    int n = 0;
    auto res = std::from_chars(rest.data(), rest.data() + rest.size(), n);
    if (res.ec != std::errc() || res.ptr != rest.data() + rest.size() || n < 1) return 0;
    return n;
}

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
    int lineNo = 1;
    bool failed = false;
    auto prompt = [&] {
        if (interactive) {
            std::cout << lineNo << "> " << std::flush;
        }
    };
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
        if (isExitLine(line)) return failed ? 1 : 0;
        if (int n = goCount(line)) {
            if (!runPending(n) && !interactive) return 1;
        } else {
            pending += line;
            pending += '\n';
            ++lineNo;
        }
        prompt();
    }
    if (interactive) std::cout << '\n';
    if (!runPending(1)) return 1;
    return failed ? 1 : 0;
}

std::optional<Options> parseArgs(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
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
            o.instance = std::string(a.substr(11));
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
    if (o.instance.empty()) {
        std::cerr << "vantiro-sql: --instance is required\n";
        return std::nullopt;
    }
    if (o.query && o.inputFile) {
        std::cerr << "vantiro-sql: give either -Q or -i, not both\n";
        return std::nullopt;
    }
    return o;
}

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
    auto opts = parseArgs(argc, argv);
    if (!opts) {
        usage(std::cerr);
        return 2;
    }

    try {
        auto instance = eng::Instance::open(opts->instance);
        eng::Session session(instance);
        Runner runner(session, opts->csv);

        if (!opts->database.empty() && !runner.run("USE " + bracketed(opts->database))) return 1;

        if (opts->query) return runner.run(*opts->query) ? 0 : 1;

        if (opts->inputFile) {
            std::ifstream file(*opts->inputFile, std::ios::binary);
            if (!file) {
                std::cerr << "vantiro-sql: cannot open " << *opts->inputFile << '\n';
                return 1;
            }
            return runScript(file, runner, false);
        }
        return runScript(std::cin, runner, isatty(STDIN_FILENO) != 0);
    } catch (const eng::SqlError &e) {
        std::cerr << "Msg " << e.number() << ": " << e.what() << std::endl;
        return 1;
    } catch (const std::exception &e) {
        std::cerr << "vantiro-sql: " << e.what() << std::endl;
        return 1;
    }
}
