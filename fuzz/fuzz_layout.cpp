// Feeds arbitrary bytes to the report layout reader, and short texts to the barcode encoder. Bad
// input must come back as ReportError; any other exception, a crash or a sanitizer report is a bug.
#include "reports/layout.h"
#include "reports/report.h"

#include <QByteArray>
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_layout";
    static char *argv[] = {name, nullptr};
    static const auto app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        try {
            const vantiro::reports::Report report = vantiro::reports::Report::load(bytes, QStringLiteral("fuzz"));
            if (report.save() != bytes)
                std::abort(); // a loaded layout is stored back unchanged
        } catch (const vantiro::reports::ReportError &) {
            // rejected input: fine
        }
        try {
            (void)vantiro::reports::code128Bars(QString::fromUtf8(bytes.left(80)));
        } catch (const vantiro::reports::ReportError &) {
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "exception other than ReportError escaped: %s\n", e.what());
        std::abort();
    }
    return 0;
}
