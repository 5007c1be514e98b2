// Helper process for test_etiquetas_concorrentes: one station printing label sheets through the
// label routine, as fast as it can.
//
//   label_printer INSTANCE_FOLDER SHEETS QUANTITY
//
// Prints SHEETS sheets of QUANTITY labels from the stored counter of QN_Principal. For each sheet
// it prints "sheet <Ultima_Etiqueta> <Total_Etiqueta>" (the range the routine took), then one
// line "label <text>" per number the rendered sheet shows. An error ends it with status 1 and
// "error: <message>" on standard error.
#include "data/connection.h"
#include "reports/printing.h"
#include "reports/printroutines.h"
#include "reports/report.h"

#include <QApplication>

#include <cstdio>
#include <exception>

using namespace vantiro;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: label_printer INSTANCE_FOLDER SHEETS QUANTITY\n");
        return 2;
    }
    const int sheets = QString::fromLocal8Bit(argv[2]).toInt();
    const QString quantity = QString::fromLocal8Bit(argv[3]);
    try {
        data::Connection con;
        con.setServer(QString::fromLocal8Bit(argv[1]));
        con.setDatabase(QStringLiteral("QN_Principal"));
        con.setConnected(true);
        // The preview renders the sheet and lists what it shows instead of opening a window.
        reports::setPreviewHandler([](const reports::Report &r, data::Connection &c, bool) {
            for (const reports::Page &page : r.renderAll(c))
                for (const QString &text : page.texts())
                    std::printf("label %s\n", qPrintable(text));
        });
        for (int i = 0; i < sheets; ++i) {
            const reports::FaixaEtiquetas faixa = reports::imprimirFolhaEtiquetas(con, QString(), quantity);
            std::printf("sheet %d %d\n", faixa.ultima, faixa.total);
            std::fflush(stdout);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
