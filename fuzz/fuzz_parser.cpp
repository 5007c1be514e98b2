// Feeds arbitrary bytes to the T-SQL lexer and parser. Bad input must come back as SqlError;
// any other exception, a crash or a sanitizer report is a bug.
#include "engine/lexer.h"
#include "engine/parser.h"
#include "engine/sqlerror.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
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
