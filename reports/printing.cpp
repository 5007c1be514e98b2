#include "reports/printing.h"

#include "data/systemopen.h"
#include "reports/previewwindow.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>

namespace vantiro::reports {

namespace {

PreviewHandler &handler()
{
    static PreviewHandler h;
    return h;
}

} // namespace

void setPreviewHandler(PreviewHandler h) { handler() = std::move(h); }

void showPreview(const Report &report, data::Connection &connection, bool printDialog)
{
    if (handler()) {
        handler()(report, connection, printDialog);
        return;
    }
    auto *window = new TPreviewWindow(report, connection);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->open(printDialog);
}

void previewAsPdf(const Report &report, data::Connection &connection)
{
    // The system's PDF viewer offers printing, so the print dialog is its own.
    QString base = report.name();
    base.replace(QRegularExpression(QStringLiteral(R"([^\w\-]+)")), QStringLiteral("_"));
    if (base.isEmpty())
        base = QStringLiteral("relatorio");
    const QString path = QDir(QDir::tempPath())
                             .filePath(QStringLiteral("vantiro-%1-%2.pdf")
                                           .arg(base, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"))));
    report.writePdf(connection, path);
    data::openWithSystem(path);
}

} // namespace vantiro::reports
