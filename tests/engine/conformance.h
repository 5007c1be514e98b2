// Helpers for running T-SQL through a session and writing what comes back as compact text:
// rows on lines, fields joined by '|', NULL as "NULL", reals with four decimals, result sets
// joined by "\n;\n", an error as "!" and its message. Scripts hold several batches separated by
// lines "GO"; their outputs are joined by "\n--\n".
#pragma once

#include "engine/session.h"

#include <cstdio>
#include <sstream>
#include <string>

namespace conformance {

inline std::string formatValue(const vantiro::engine::Value &v)
{
    using K = vantiro::engine::Value::Kind;
    switch (v.kind()) {
    case K::Null: return "NULL";
    case K::Int: return std::to_string(v.asInt());
    case K::Real: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.4f", v.asReal());
        return buf;
    }
    case K::Text: return v.asText();
    case K::Blob: return "<" + std::to_string(v.asBlob().size()) + " bytes>";
    }
    return "?";
}

inline std::string runBatch(vantiro::engine::Session &s, const std::string &sql,
                            const vantiro::engine::Params &params = {})
{
    std::string out;
    try {
        auto b = s.execute(sql, params);
        bool firstSet = true;
        std::vector<vantiro::engine::Value> row;
        while (b->next()) {
            if (!firstSet) out += "\n;\n";
            firstSet = false;
            bool firstRow = true;
            while (b->fetch(row)) {
                if (!firstRow) out += "\n";
                firstRow = false;
                for (size_t i = 0; i < row.size(); ++i) out += (i ? "|" : "") + formatValue(row[i]);
            }
        }
    } catch (const vantiro::engine::SqlError &e) {
        return "!" + std::string(e.what());
    }
    return out;
}

// Runs the batches of `script` (lines "GO" separate them) one by one through `runBatch`, which
// turns one batch into its text; the outputs are joined by "\n--\n".
template <class RunBatch>
std::string runScriptWith(const std::string &script, RunBatch runBatch)
{
    std::string out, batch, line;
    std::istringstream in(script);
    bool first = true;
    auto flush = [&] {
        if (!first) out += "\n--\n";
        first = false;
        out += runBatch(batch);
        batch.clear();
    };
    while (std::getline(in, line)) {
        if (line == "GO") {
            flush();
            continue;
        }
        batch += line + "\n";
    }
    flush();
    return out;
}

inline std::string runScript(vantiro::engine::Session &s, const std::string &script)
{
    return runScriptWith(script, [&s](const std::string &batch) { return runBatch(s, batch); });
}

} // namespace conformance
