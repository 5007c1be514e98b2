// A batch's whole conversation with the client, as a SQL Server client sees it: it reads on past
// an error that ends only its statement. Entries, one per line group:
//   rows of a result set ("a|b" per row; "-" for a result set without rows),
//   "!Msg <number>: <text>" for an error, "#<text>" for a PRINT or informational message.
// Scripts hold batches separated by lines "GO"; their transcripts are joined by "\n--\n".
#pragma once

#include "conformance.h"

#include "engine/session.h"

#include <string>
#include <vector>

namespace transcript {

inline std::string run(vantiro::engine::Session &s, const std::string &sql)
{
    using namespace vantiro::engine;
    std::vector<std::string> out;
    std::unique_ptr<Batch> b;
    try {
        b = s.execute(sql);
    } catch (const SqlError &e) {
        return "!Msg " + std::to_string(e.number()) + ": " + e.what();
    }
    size_t shown = 0;
    auto flushMessages = [&] {
        for (; shown < b->messages().size(); ++shown) out.push_back("#" + b->messages()[shown]);
    };
    auto error = [&](const SqlError &e) {
        flushMessages();
        out.push_back("!Msg " + std::to_string(e.number()) + ": " + e.what());
    };
    for (;;) {
        bool more = false;
        try {
            more = b->next();
        } catch (const SqlError &e) {
            error(e);
            if (!b->canContinue()) break;
            continue;
        }
        flushMessages();
        if (!more) break;
        std::string rows;
        bool any = false;
        std::vector<Value> row;
        try {
            while (b->fetch(row)) {
                if (any) rows += "\n";
                any = true;
                for (size_t i = 0; i < row.size(); ++i) rows += (i ? "|" : "") + conformance::formatValue(row[i]);
            }
        } catch (const SqlError &e) {
            out.push_back(any ? rows : "-");
            error(e);
            if (!b->canContinue()) break;
            continue;
        }
        out.push_back(any ? rows : "-");
    }
    std::string text;
    for (size_t i = 0; i < out.size(); ++i) text += (i ? "\n" : "") + out[i];
    return text;
}

inline std::string script(vantiro::engine::Session &s, const std::string &text)
{
    return conformance::runScriptWith(text, [&](const std::string &batch) { return run(s, batch); });
}

} // namespace transcript
