// Two stations print label sheets from the same counter at the same moment, through the label
// routine: the numbers they print never overlap, together they print every number once, and the
// stored counter ends at the sum of the quantities.
#include "provisionedfixture.h"

#include <QProcess>
#include <QSet>

#include <algorithm>

#include <memory>
#include <vector>

#ifndef VANTIRO_LABEL_PRINTER
#error "VANTIRO_LABEL_PRINTER must name the label_printer helper"
#endif

using namespace vantiro;
using reports::test::ProvisionedFixture;

class TestEtiquetasConcorrentes : public QObject {
    Q_OBJECT

private slots:
    void twoStationsPrintAtOnce_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("sheets");
        QTest::addColumn<int>("quantity");
        QTest::newRow("small sheets from zero") << 0 << 40 << 3;
        QTest::newRow("larger sheets from 5000") << 5000 << 15 << 24;
    }

    void twoStationsPrintAtOnce()
    {
        QFETCH(int, start);
        QFETCH(int, sheets);
        QFETCH(int, quantity);
        ProvisionedFixture f;
        VT_TRY(f.exec(QStringLiteral("Insert Into Vantiro_Parametros_Gerais (UltimaEtiqueta) Values (%1)").arg(start)));
        QCOMPARE(f.scalar(QStringLiteral("Select Count(*) From rb_item Where item_name = 'Etiqueta'")).toInt(), 1);

        std::vector<std::unique_ptr<QProcess>> stations;
        for (int i = 0; i < 2; ++i) {
            auto p = std::make_unique<QProcess>();
            p->start(QStringLiteral(VANTIRO_LABEL_PRINTER),
                     {f.instanceFolder(), QString::number(sheets), QString::number(quantity)});
            QVERIFY(p->waitForStarted(30000));
            stations.push_back(std::move(p));
        }
        QSet<int> printed;
        QList<QPair<int, int>> ranges;
        for (auto &p : stations) {
            QVERIFY(p->waitForFinished(600000));
            const QByteArray err = p->readAllStandardError();
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, err.constData());
            QVERIFY2(!err.contains("error"), err.constData());
            int labels = 0, sheetsSeen = 0;
            for (const QByteArray &line : p->readAllStandardOutput().split('\n')) {
                const QList<QByteArray> w = line.split(' ');
                if (w.value(0) == "sheet") {
                    QCOMPARE(w.value(2).toInt(), quantity);
                    ranges << qMakePair(w.value(1).toInt(), w.value(2).toInt());
                    ++sheetsSeen;
                } else if (w.value(0) == "label") {
                    const int n = w.value(1).toInt();
                    QVERIFY2(!printed.contains(n), qPrintable(QStringLiteral("label %1 printed twice").arg(n)));
                    printed.insert(n);
                    ++labels;
                }
            }
            QCOMPARE(sheetsSeen, sheets);
            QCOMPARE(labels, sheets * quantity);
        }
        // the ranges taken lie apart and cover start+1 .. start+total without a gap
        std::sort(ranges.begin(), ranges.end());
        int next = start;
        for (const auto &r : ranges) {
            QCOMPARE(r.first, next);
            next = r.first + r.second;
        }
        const int total = 2 * sheets * quantity;
        QCOMPARE(next, start + total);
        QCOMPARE(printed.size(), total);
        for (int n = start + 1; n <= start + total; ++n)
            QVERIFY2(printed.contains(n), qPrintable(QStringLiteral("label %1 never printed").arg(n)));
        QCOMPARE(f.scalar(QStringLiteral("Select UltimaEtiqueta From Vantiro_Parametros_Gerais")).toInt(), start + total);
    }
};

QTEST_MAIN(TestEtiquetasConcorrentes)
#include "test_etiquetas_concorrentes.moc"
