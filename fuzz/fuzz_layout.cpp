// Feeds arbitrary bytes to the report layout reader (and what its writer makes of an accepted
// layout back to it), to the expression language, and short texts to the barcode encoder. Bad
// input must come back as ReportError or ExpressionError; any other exception, a crash or a
// sanitizer report is a bug.
#include "reports/expression.h"
#include "reports/layout.h"
#include "reports/report.h"

#include <QByteArray>
#include <QDate>
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

namespace {

// Every field is the text of the input's first bytes; aggregates and parameters are numbers.
class AnyRow : public vantiro::reports::ExpressionContext {
public:
    explicit AnyRow(const QString &text) : text_(text) {}
    QVariant field(const QString &name) const override
    {
        return name.size() % 3 == 0 ? QVariant(text_) : name.size() % 3 == 1 ? QVariant(qint64(name.size())) : QVariant();
    }
    QVariant parameter(const QString &) const override { return QVariant(QDate(2026, 3, 10)); }
    int page() const override { return 1; }
    int pages() const override { return 2; }
    QVariant aggregate(const QString &, const QString &, const QString &) const override { return 2.5; }

private:
    QString text_;
};

} // namespace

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
            // The writer's form of an accepted layout is accepted and written again the same way.
            const QByteArray written = report.layout().toJson();
            if (vantiro::reports::Layout::parse(written, QStringLiteral("fuzz")).toJson() != written)
                std::abort();
        } catch (const vantiro::reports::ReportError &) {
            // rejected input: fine
        }
        try {
            const QString text = QString::fromUtf8(bytes.left(4096));
            const vantiro::reports::Expression e = vantiro::reports::Expression::parse(text);
            (void)vantiro::reports::formatValue(e.evaluate(AnyRow(text.left(20))), QStringLiteral("money"));
        } catch (const vantiro::reports::ExpressionError &) {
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
