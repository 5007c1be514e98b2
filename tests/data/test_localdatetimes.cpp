// Datetime values read from the embedded engine are the same local date-times that QDateTime
// builds from their parts, on days when the local offset changes (at midnight, as in Brazil until
// 2019, or in the small hours, as in Europe) as on every other day.
#include "data/embeddedvalues.h"
#include "data/localzone.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTest>
#include <QTime>

#include <cstdlib>
#include <cstring>
#include <ctime>

extern char **environ;

using namespace vantiro::data;
using vantiro::engine::TypeSpec;
using vantiro::engine::Value;

class TestLocalDateTimes : public QObject {
    Q_OBJECT

private slots:
    // With TZ unset, the zone is named once as /etc/localtime and put first in the environment,
    // where every look-up of TZ finds it at once; the local times it gives do not change.
    void zonePinnedFirstInTheEnvironment()
    {
        if (!QFile::exists(QStringLiteral("/etc/localtime")))
            QSKIP("no /etc/localtime");
        ::unsetenv("TZ");
        ::tzset();
        qputenv("VANTIRO_TEST_OTHER", "1"); // TZ does not start out first
        const QDateTime before(QDate(2024, 7, 1), QTime(10, 30));
        pinLocalTimeZone();
        QCOMPARE(qgetenv("TZ"), QByteArray(":/etc/localtime"));
        QVERIFY(environ && environ[0] && std::strncmp(environ[0], "TZ=", 3) == 0);
        QCOMPARE(qgetenv("VANTIRO_TEST_OTHER"), QByteArray("1"));
        QCOMPARE(QDateTime(QDate(2024, 7, 1), QTime(10, 30)).toMSecsSinceEpoch(), before.toMSecsSinceEpoch());
        // once only: a TZ set later is left as it is
        qputenv("TZ", "UTC");
        pinLocalTimeZone();
        QCOMPARE(qgetenv("TZ"), QByteArray("UTC"));
    }

    void sameAsBuiltFromParts_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<int>("days");
        // Each zone over its own dates: no day is read under two zones.
        QTest::newRow("Sao Paulo, DST from and to midnight") << QByteArray("America/Sao_Paulo") << QDate(2017, 10, 10) << 140;
        QTest::newRow("Lisbon, DST in the small hours") << QByteArray("Europe/Lisbon") << QDate(2021, 3, 20) << 230;
        QTest::newRow("no DST") << QByteArray("UTC") << QDate(2023, 1, 1) << 40;
    }

    void sameAsBuiltFromParts()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, first);
        QFETCH(int, days);
        if (!QFile::exists(QStringLiteral("/usr/share/zoneinfo/") + QString::fromLatin1(zone)))
            QSKIP("zone data not installed");
        qputenv("TZ", zone);
        ::tzset();
        const auto datetime = *TypeSpec::parse("datetime");
        int compared = 0;
        for (int day = 0; day < days; ++day) {
            const QDate date = first.addDays(day);
            for (int minutes = 0; minutes < 24 * 60; minutes += 7) {
                const QTime time = QTime(0, 0).addSecs(minutes * 60).addMSecs(day % 1000);
                const QDateTime expected(date, time);
                const std::string stored = date.toString(QStringLiteral("yyyy-MM-dd")).toStdString() + ' ' +
                                           time.toString(QStringLiteral("HH:mm:ss.zzz")).toStdString();
                const QVariant got = embedded::toVariant(Value::text(stored), datetime);
                const QDateTime dt = got.toDateTime();
                QVERIFY2(dt.isValid() == expected.isValid(), stored.c_str());
                if (!expected.isValid())
                    continue;
                QVERIFY2(dt.toMSecsSinceEpoch() == expected.toMSecsSinceEpoch(), stored.c_str());
                QVERIFY2(dt.date() == expected.date() && dt.time() == expected.time(), stored.c_str());
                QCOMPARE(dt.timeSpec(), Qt::LocalTime);
                QCOMPARE(got.toString(), QVariant(expected).toString());
                ++compared;
            }
            // a date alone is its midnight
            const std::string bare = date.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
            QCOMPARE(embedded::toVariant(Value::text(bare), datetime).toDateTime(), QDateTime(date, QTime(0, 0)));
        }
        QVERIFY(compared > days * 200);
    }
};

QTEST_GUILESS_MAIN(TestLocalDateTimes)
#include "test_localdatetimes.moc"
