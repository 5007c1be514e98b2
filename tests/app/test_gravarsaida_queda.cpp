// A process recording deliveries is killed with SIGKILL at random moments: afterwards every
// delivery in the database has all its packages, no package belongs to a delivery that is not
// there, and every delivery the writer reported as committed is stored.
#include "mainwindowfixture.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#ifndef VANTIRO_DELIVERY_WRITER
#error "VANTIRO_DELIVERY_WRITER must name the delivery_writer helper"
#endif

using namespace vantiro;
using app::test::MainWindowFixture;

class TestGravarSaidaQueda : public QObject {
    Q_OBJECT

    static bool startWriter(QProcess &p, const QString &folder, const QString &tipo, QByteArray &out)
    {
        p.setProgram(QStringLiteral(VANTIRO_DELIVERY_WRITER));
        p.setArguments({folder, tipo});
        p.start();
        if (!p.waitForStarted(30000))
            return false;
        QDeadlineTimer deadline(300000);
        while (!out.contains("ready\n")) {
            if (deadline.hasExpired() || p.state() != QProcess::Running) {
                out += p.readAllStandardOutput();
                qWarning().noquote() << "writer did not get ready:" << p.readAllStandardError();
                return out.contains("ready\n");
            }
            p.waitForReadyRead(1000);
            out += p.readAllStandardOutput();
        }
        return true;
    }

    static QList<int> committed(const QByteArray &out)
    {
        QList<int> numbers;
        for (const QByteArray &line : out.split('\n'))
            if (line.startsWith("committed "))
                numbers << line.mid(10).toInt();
        return numbers;
    }

private slots:
    void killedWhileRecording_data()
    {
        QTest::addColumn<int>("minDelayMs");
        QTest::addColumn<int>("maxDelayMs");
        QTest::newRow("early") << 0 << 200;
        QTest::newRow("middle") << 200 << 1200;
        QTest::newRow("late") << 1200 << 3000;
    }

    void killedWhileRecording()
    {
        QFETCH(int, minDelayMs);
        QFETCH(int, maxDelayMs);
        MainWindowFixture f;
        f.writeConfig();
        f.start();
        QVERIFY(f.window().conectado());
        VT_TRY(f.exec(QStringLiteral("Insert Into Vantiro_ValoresEncomendas (Descricao, Valor) Values ('CAIXA', 1234.5)")));
        const QString tipo = f.scalar(QStringLiteral("Select Max(Ordem) From Vantiro_ValoresEncomendas")).toString();
        f.stop();

        // Several kills in a row on the same instance: each run starts from what the last one left.
        QList<int> reported;
        for (int round = 0; round < 3; ++round) {
            QProcess writer;
            QByteArray out;
            QVERIFY(startWriter(writer, f.instanceFolder(), tipo, out));
            const int delay = minDelayMs + int(QRandomGenerator::global()->bounded(maxDelayMs - minDelayMs + 1));
            QThread::msleep(delay);
            writer.kill();
            QVERIFY(writer.waitForFinished(30000));
            out += writer.readAllStandardOutput();
            QVERIFY2(writer.exitStatus() == QProcess::CrashExit,
                     qPrintable(QStringLiteral("writer ended by itself: ") + QString::fromUtf8(writer.readAllStandardError())));
            reported += committed(out);
        }

        // Every delivery carries as many packages as its name says, and nothing else is stored.
        data::Query q(&f.look());
        q.setSql(QStringLiteral("Select V.Ordem, V.Cliente, (Select Count(*) From Vantiro_Etiquetas E "
                                "Where E.Ordem_Vantiro = V.Ordem) N From Vantiro V Order By V.Ordem"));
        QSet<int> stored;
        VT_TRY(q.open());
        for (; !q.isEof(); q.next()) {
            const QString cliente = q.value(QStringLiteral("Cliente")).toString();
            QVERIFY2(cliente.startsWith(QStringLiteral("LOTE ")), qPrintable(cliente));
            QCOMPARE(q.value(QStringLiteral("N")).toInt(), cliente.mid(5).toInt());
            stored.insert(q.value(QStringLiteral("Ordem")).toInt());
        }
        q.close();
        QCOMPARE(f.scalar(QStringLiteral("Select Count(*) From Vantiro_Etiquetas E Where Not Exists "
                                         "(Select 1 From Vantiro V Where V.Ordem = E.Ordem_Vantiro)"))
                     .toInt(),
                 0);
        for (int n : reported)
            QVERIFY2(stored.contains(n), qPrintable(QStringLiteral("delivery %1 was reported committed").arg(n)));
        qInfo("%lld deliveries stored, %lld reported committed", qlonglong(stored.size()), qlonglong(reported.size()));
    }
};

QTEST_MAIN(TestGravarSaidaQueda)
#include "test_gravarsaida_queda.moc"
