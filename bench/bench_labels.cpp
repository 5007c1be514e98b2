// A label sheet of 10,000 numbers to PDF: through the report engine (layout, pages, paintPage)
// against drawing the same frames, numbers and Code 128 bars straight with QPainter.
#include "data/connection.h"
#include "reports/layout.h"
#include "reports/report.h"
#include "reports/shipped.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace vantiro;

namespace {

constexpr int kLabels = 10'000;

QByteArray labelLayout()
{
    for (const auto &l : reports::shippedLayouts())
        if (l.name == QLatin1String("Etiqueta"))
            return l.bytes;
    return {};
}

void BM_LabelsThroughReport(benchmark::State &state)
{
    QTemporaryDir dir;
    data::Connection connection; // the sequence needs no database
    reports::Report report = reports::Report::load(labelLayout(), QStringLiteral("Etiqueta"));
    report.setParameter(QStringLiteral("Ultima_Etiqueta"), 100000);
    report.setParameter(QStringLiteral("Total_Etiqueta"), int(state.range(0)));
    for (auto _ : state)
        report.writePdf(connection, dir.filePath(QStringLiteral("report.pdf")));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same sheet: 3 across, 8 down, 65.7 x 35.5 mm cells from 6.35 mm margins.
void BM_LabelsStraightPainter(benchmark::State &state)
{
    QTemporaryDir dir;
    constexpr int kResolution = 600;
    const qreal mm = kResolution / 25.4;
    for (auto _ : state) {
        QPdfWriter writer(dir.filePath(QStringLiteral("painter.pdf")));
        writer.setResolution(kResolution);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter p(&writer);
        p.scale(mm, mm);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setBold(true);
        font.setPixelSize(qRound(28 * 25.4 / 72 * 100));
        for (int i = 0; i < int(state.range(0)); ++i) {
            const int onPage = i % 24;
            if (i > 0 && onPage == 0)
                writer.newPage();
            const QPointF cell(6.35 + (onPage % 3) * 65.7, 6.35 + (onPage / 3) * 35.5);
            const QString number = QString::number(100001 + i);
            p.setPen(QPen(Qt::black, 0.1));
            p.drawRect(QRectF(cell + QPointF(1, 1), QSizeF(63.7, 33.5)));
            p.save();
            p.translate(cell + QPointF(2, 2));
            p.scale(0.01, 0.01);
            p.setFont(font);
            p.drawText(QRectF(0, 0, 6170, 1300), Qt::AlignCenter, number);
            p.restore();
            const QRectF code(cell + QPointF(7, 17), QSizeF(51.7, 15));
            for (const QRectF &bar : reports::code128Bars(number))
                p.fillRect(QRectF(code.x() + bar.x() * code.width(), code.y(), bar.width() * code.width(), code.height()),
                           Qt::black);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_LabelsThroughReport)->Arg(kLabels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelsStraightPainter)->Arg(kLabels)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
