// Builds a T-SQL expression from the fuzzer's bytes (long operator chains, runs of unary signs,
// deep nesting, functions, CASE, subqueries over a small table) and runs it through a real session.
// Any answer is fine as long as it is a row or a SqlError in SQL Server's words: a crash, a
// sanitizer report, another exception or an "Internal error" of the engine is a bug.
#include "engine/session.h"
#include "engine/sqlerror.h"
#include "fuzzsession.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace eng = vantiro::engine;

class Generator {
public:
    Generator(const uint8_t *data, size_t size) : p_(data), n_(size) {}

    // The statement the bytes describe.
    std::string statement()
    {
        switch (next() % 5) {
        case 0: return "SELECT " + expr(0) + " FROM t";
        case 1: return "SELECT id FROM t WHERE " + expr(0);
        case 2: return "SELECT " + expr(0) + " AS v, count(*) FROM t GROUP BY " + lastTerm_ + " ORDER BY 1";
        case 3: return "SELECT DISTINCT " + expr(0) + " FROM t UNION SELECT " + expr(0) + " FROM t";
        default: return "SELECT " + expr(0);
        }
    }

private:
    uint8_t next() { return i_ < n_ ? p_[i_++] : 0; }
    bool more() const { return i_ < n_; }

    std::string leaf()
    {
        static const char *const leaves[] = {
            "1", "0", "-1", "2147483647", "-2147483648", "9223372036854775807", "1.5", "0.10", "1e308", "$2.50",
            "'a'", "N'b'", "'A '", "''", "'12'", "'x1'", "NULL", "id", "name", "amount", "d", "t.id", "0x0F",
            "@@ROWCOUNT", "GETDATE()", "'2026-12-14'",
        };
        return leaves[next() % (sizeof leaves / sizeof leaves[0])];
    }

    std::string op()
    {
        static const char *const ops[] = {"+", "-", "*", "/", "%", "&", "|", "^", "=", "<>", "<", ">=",
                                          "AND", "OR", "+", "+"};
        return ops[next() % (sizeof ops / sizeof ops[0])];
    }

    std::string expr(int depth)
    {
        if (!more() || depth > 60) return lastTerm_ = leaf();
        std::string s;
        switch (next() % 12) {
        case 0:
        case 1: s = leaf(); break;
        case 2: { // a long chain of one operator over one kind of term
            const std::string o = " " + op() + " ";
            const size_t terms = 2 + (static_cast<size_t>(next()) * 37 + next()) % 6000;
            const std::string term = depth < 4 ? expr(depth + 1) : leaf();
            // a chain of chains stays within a statement a person could send (about 200 KB)
            const size_t count = std::min(terms, std::max<size_t>(2, 200000 / (term.size() + o.size())));
            s.reserve(count * (term.size() + o.size()));
            for (size_t k = 0; k < count; ++k) s += (k ? o : std::string()) + term;
            break;
        }
        case 3: { // a chain of mixed operators and terms
            const size_t count = 2 + next() % 200;
            s = expr(depth + 1);
            for (size_t k = 1; k < count && more(); ++k) s += " " + op() + " " + (next() % 2 ? leaf() : expr(depth + 1));
            break;
        }
        case 4: { // a run of unary operators
            static const char *const signs[] = {"-", "+", "~", "- ", "NOT "};
            const size_t count = next() % 600;
            for (size_t k = 0; k < count; ++k) s += signs[next() % 5];
            s += " " + expr(depth + 1);
            break;
        }
        case 5: { // parentheses
            const size_t count = next() % 600;
            s = std::string(count, '(') + expr(depth + 1) + std::string(count, ')');
            break;
        }
        case 6: s = "(" + expr(depth + 1) + " " + op() + " " + expr(depth + 1) + ")"; break;
        case 7: {
            static const char *const fns[] = {"ABS", "LEN", "LTRIM", "UPPER", "ISNULL", "COALESCE", "SUBSTRING",
                                              "STUFF", "EOMONTH", "FORMAT", "IIF", "ROUND", "NULLIF", "REPLACE",
                                              "MAX", "MIN", "SUM", "STRING_AGG", "CONCAT", "DATEADD"};
            static const int arity[] = {1, 1, 1, 1, 2, 3, 3, 4, 1, 2, 3, 2, 2, 3, 1, 1, 1, 2, 2, 3};
            const size_t f = next() % (sizeof fns / sizeof fns[0]);
            s = std::string(fns[f]) + "(";
            if (std::string(fns[f]) == "DATEADD") s += "day, ";
            for (int a = 0; a < arity[f] - (std::string(fns[f]) == "DATEADD" ? 1 : 0); ++a)
                s += (a ? ", " : "") + expr(depth + 1);
            s += ")";
            break;
        }
        case 8:
            s = "CASE WHEN " + expr(depth + 1) + " THEN " + expr(depth + 1) + " ELSE " + expr(depth + 1) + " END";
            break;
        case 9: s = "(SELECT TOP 1 " + expr(depth + 1) + " FROM t ORDER BY id)"; break;
        case 10: {
            static const char *const types[] = {"int", "bigint", "tinyint", "varchar(5)", "nvarchar(max)",
                                                "decimal(10,2)", "money", "float", "datetime", "date", "bit"};
            s = "CAST(" + expr(depth + 1) + " AS " + types[next() % (sizeof types / sizeof types[0])] + ")";
            break;
        }
        default: s = expr(depth + 1) + " IN (" + leaf() + ", " + leaf() + ")"; break;
        }
        lastTerm_ = s;
        return s;
    }

    const uint8_t *p_;
    size_t n_;
    size_t i_ = 0;
    std::string lastTerm_ = "id";
};

eng::Session &session()
{
    return vantiro::fuzz::fuzzSession({
        "CREATE TABLE t (id int NOT NULL PRIMARY KEY, name varchar(20), amount decimal(10,2), d datetime)",
        "INSERT INTO t VALUES (1, 'Ana', 10.5, '2026-12-14'), (2, 'ana ', NULL, NULL), (3, NULL, -2, '1900-01-01')",
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Generator g(data, size);
    const std::string sql = g.statement();
    try {
        auto batch = session().execute(sql);
        std::vector<eng::Value> row;
        while (batch->next())
            while (batch->fetch(row)) {}
    } catch (const eng::SqlError &e) {
        if (std::string(e.what()).find("Internal error") != std::string::npos) {
            std::fprintf(stderr, "internal error for: %.300s\n  %s\n", sql.c_str(), e.what());
            std::abort();
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "exception other than SqlError escaped: %s\n", e.what());
        std::abort();
    }
    return 0;
}
