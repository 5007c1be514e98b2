// Several stations record deliveries on one embedded instance at the same time, each as fast as it
// can, through the application's recording routine (one process per station): every delivery is
// stored with all its packages and no station sees an error (a lock is waited for, never refused
// at once).
#include "data/tablemanager.h"
#include "data/testinstance.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSet>

#include <memory>
#include <vector>

#ifndef VANTIRO_DELIVERY_WRITER
#error "VANTIRO_DELIVERY_WRITER must name the delivery_writer helper"
#endif

using namespace vantiro;
using data::test::TestInstance;

class TestGravarSaidaConcorrente : public QObject {
    Q_OBJECT

private slots:
    void stationsRecordAtOnce_data()
    {
        QTest::addColumn<int>("stations");
        QTest::addColumn<int>("deliveriesEach");
        QTest::addColumn<int>("packages");
        QTest::newRow("two stations, one package") << 2 << 100 << 1;
        QTest::newRow("four stations, 1000 deliveries of three packages") << 4 << 250 << 3;
    }

    void stationsRecordAtOnce()
    {
        QFETCH(int, stations);
        QFETCH(int, deliveriesEach);
        QFETCH(int, packages);
        TestInstance instance;
        QString tipo;
        {
            auto setup = instance.connect();
            VT_TRY(data::test::exec(*setup, QStringLiteral("CREATE DATABASE QN_Principal")));
            setup->selectDatabase(QStringLiteral("QN_Principal"));
            data::TTableManager tables(*setup);
            VT_TRY(tables.CreateValoresEncomendas());
            VT_TRY(tables.CreateFormasPagamento());
            VT_TRY(tables.CreateEntregas());
            VT_TRY(data::test::exec(
                *setup, QStringLiteral("Insert Into Vantiro_ValoresEncomendas (Descricao, Valor) Values ('CAIXA', 1234.5)")));
            tipo = data::test::scalar(*setup, QStringLiteral("Select Max(Ordem) From Vantiro_ValoresEncomendas")).toString();
        }

        std::vector<std::unique_ptr<QProcess>> writers;
        QElapsedTimer clock;
        clock.start();
        for (int w = 0; w < stations; ++w) {
            auto p = std::make_unique<QProcess>();
            p->setProgram(QStringLiteral(VANTIRO_DELIVERY_WRITER));
            p->setArguments({instance.folder(), tipo, QString::number(deliveriesEach), QString::number(packages),
                             QString::number(w)});
            p->start();
            QVERIFY(p->waitForStarted(30000));
            writers.push_back(std::move(p));
        }
        QSet<int> reported;
        for (auto &p : writers) {
            QVERIFY(p->waitForFinished(600000));
            const QByteArray err = p->readAllStandardError();
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, err.constData());
            QVERIFY2(err.isEmpty(), err.constData());
            int count = 0;
            for (const QByteArray &line : p->readAllStandardOutput().split('\n'))
                if (line.startsWith("committed ")) {
                    reported.insert(line.mid(10).toInt());
                    ++count;
                }
            QCOMPARE(count, deliveriesEach);
        }
        const qint64 ms = clock.elapsed();
        QCOMPARE(reported.size(), stations * deliveriesEach); // no delivery number handed out twice

        auto look = instance.connect(QStringLiteral("QN_Principal"));
        QCOMPARE(data::test::scalar(*look, QStringLiteral("Select Count(*) From Vantiro")).toInt(), stations * deliveriesEach);
        QCOMPARE(data::test::scalar(*look, QStringLiteral("Select Count(*) From Vantiro_Etiquetas")).toInt(),
                 stations * deliveriesEach * packages);
        // every delivery holds exactly its packages, and each package belongs to a stored delivery
        QCOMPARE(data::test::scalar(*look, QStringLiteral("Select Count(*) From Vantiro V Where (Select Count(*) From "
                                                          "Vantiro_Etiquetas E Where E.Ordem_Vantiro = V.Ordem) <> %1")
                                               .arg(packages))
                     .toInt(),
                 0);
        QCOMPARE(data::test::scalar(*look, QStringLiteral("Select Count(*) From Vantiro_Etiquetas E Where Not Exists "
                                                          "(Select 1 From Vantiro V Where V.Ordem = E.Ordem_Vantiro)"))
                     .toInt(),
                 0);
        QSet<int> stored;
        for (const QVariant &v : data::test::column(*look, QStringLiteral("Select Ordem From Vantiro")))
            stored.insert(v.toInt());
        QCOMPARE(stored, reported);
        qInfo("%d stations recorded %d deliveries of %d packages in %lld ms, no errors", stations,
              stations * deliveriesEach, packages, ms);
    }
};

QTEST_GUILESS_MAIN(TestGravarSaidaConcorrente)
#include "test_gravarsaida_concorrente.moc"
