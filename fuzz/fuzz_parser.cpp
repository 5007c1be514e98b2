// Feeds arbitrary bytes to the T-SQL lexer and parser. Bad input must come back as SqlError;
// any other exception, a crash or a sanitizer report is a bug. The same bytes read as UTF-16 go
// through the scanner from every state a line can start in: its pieces must cover the text.
#include "engine/lexer.h"
#include "engine/parser.h"
#include "engine/sqlerror.h"
#include "engine/sqlscanner.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

void scanWide(const uint8_t *data, size_t size)
{
    using namespace vantiro::engine;
    std::vector<char16_t> text(size / 2);
    if (!text.empty()) std::memcpy(text.data(), data, text.size() * 2);
    const ScanState starts[] = {{}, {ScanState::InString, 0}, {ScanState::InBracketName, 0},
                                {ScanState::InQuotedName, 0}, {ScanState::InComment, 1}, {ScanState::InComment, 3}};
    for (const ScanState &start : starts) {
        SqlScanner<char16_t> scanner(text.data(), text.size(), start);
        size_t at = 0;
        Piece p;
        while (scanner.next(p)) {
            if (p.offset != at || p.length == 0 || p.end() > text.size()) {
                std::fprintf(stderr, "piece at %zu (%zu long) after %zu\n", p.offset, p.length, at);
                std::abort();
            }
            at = p.end();
        }
        if (at != text.size()) {
            std::fprintf(stderr, "pieces end at %zu of %zu\n", at, text.size());
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    scanWide(data, size);
    const std::string_view sql(reinterpret_cast<const char *>(data), size);
    try {
        try {
            (void)vantiro::engine::tokenize(sql);
        } catch (const vantiro::engine::SqlError &) {
            // rejected input: fine
        }
        try {
            (void)vantiro::engine::parseBatch(sql);
        } catch (const vantiro::engine::SqlError &) {
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "exception other than SqlError escaped: %s\n", e.what());
        std::abort();
    }
    return 0;
}
