// Helper for test_gravarsaida_queda: records deliveries one after another until it is killed.
//
//   delivery_writer INSTANCE_FOLDER TYPE_KEY
//
// Delivery i carries 20 + i % 17 packages and the name "LOTE <that count>", so that whoever
// reads the database afterwards knows how many packages each delivery must have. After each
// delivery it prints "committed <number>"; before the first one it prints "ready".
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
    if (argc != 3) {
        std::fprintf(stderr, "usage: delivery_writer INSTANCE_FOLDER TYPE_KEY\n");
        return 2;
    }
    const QString tipo = QString::fromLocal8Bit(argv[2]);
    try {
        data::Connection con;
        con.setServer(QString::fromLocal8Bit(argv[1]));
        con.setDatabase(QStringLiteral("QN_Principal"));
        con.setConnected(true);
        std::printf("ready\n");
        std::fflush(stdout);
        for (int i = 0;; ++i) {
            const int pacotes = 20 + i % 17;
            std::vector<deliveries::PacoteSaida> linhas;
            for (int k = 0; k < pacotes; ++k)
                linhas.push_back({tipo, QStringLiteral("CAIXA"), QStringLiteral("1.234,50"),
                                  QString::number(1000000 + i * 100 + k)});
            const int numero = deliveries::gravarSaida(con, linhas, QStringLiteral("LOTE %1").arg(pacotes),
                                                       QStringLiteral("O'FONE"), i % 2 ? QStringLiteral("-1") : tipo);
            std::printf("committed %d\n", numero);
            std::fflush(stdout);
        }
    } catch (const data::DbError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
