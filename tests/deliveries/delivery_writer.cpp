// Helper process that records deliveries through the application's recording routine.
//
//   delivery_writer INSTANCE_FOLDER TYPE_KEY
//       records deliveries one after another until it is killed (test_gravarsaida_queda).
//       Delivery i carries 20 + i % 17 packages and the name "LOTE <that count>", so that whoever
//       reads the database afterwards knows how many packages each delivery must have.
//   delivery_writer INSTANCE_FOLDER TYPE_KEY COUNT PACKAGES WRITER
//       records COUNT deliveries of PACKAGES packages each, named "LOTE <PACKAGES>", as fast as it
//       can, then ends with status 0 (test_gravarsaida_concorrente). WRITER (0..99) keeps the
//       labels of several writers apart. The first error ends it with status 1.
//
// After each delivery it prints "committed <number>"; before the first one it prints "ready".
// An error is printed on standard error as "error: <message>".
#include "data/connection.h"
#include "data/dberror.h"
#include "deliveries/gravarsaida.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <vector>

using namespace vantiro;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3 && argc != 6) {
        std::fprintf(stderr, "usage: delivery_writer INSTANCE_FOLDER TYPE_KEY [COUNT PACKAGES WRITER]\n");
        return 2;
    }
    const QString tipo = QString::fromLocal8Bit(argv[2]);
    const bool contado = argc == 6;
    const int total = contado ? QString::fromLocal8Bit(argv[3]).toInt() : 0;
    const int pacotesFixos = contado ? QString::fromLocal8Bit(argv[4]).toInt() : 0;
    const int escritor = contado ? QString::fromLocal8Bit(argv[5]).toInt() : 0;
    try {
        data::Connection con;
        con.setServer(QString::fromLocal8Bit(argv[1]));
        con.setDatabase(QStringLiteral("QN_Principal"));
        con.setConnected(true);
        std::printf("ready\n");
        std::fflush(stdout);
        for (int i = 0; !contado || i < total; ++i) {
            const int pacotes = contado ? pacotesFixos : 20 + i % 17;
            std::vector<deliveries::PacoteSaida> linhas;
            for (int k = 0; k < pacotes; ++k)
                linhas.push_back({tipo, QStringLiteral("CAIXA"), QStringLiteral("1.234,50"),
                                  QString::number(qint64(escritor + 1) * 100000000 + 1000000 + qint64(i) * 100 + k)});
            const int numero = deliveries::gravarSaida(con, linhas, QStringLiteral("LOTE %1").arg(pacotes),
                                                       QStringLiteral("O'FONE"), i % 2 ? QStringLiteral("-1") : tipo);
            std::printf("committed %d\n", numero);
            std::fflush(stdout);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
