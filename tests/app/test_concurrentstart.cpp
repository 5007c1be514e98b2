// Two copies of the application started at the same moment on one fresh embedded instance: both
// end connected, and the database holds everything once (no duplicate folders, stamps or rows).
#include "engine/session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#ifndef VANTIRO_EXE
#error "VANTIRO_EXE must name the vantiro executable"
#endif

using namespace vantiro::engine;

namespace {

std::string scalar(Session &s, const std::string &sql)
{
    auto b = s.execute(sql);
    std::vector<Value> row;
    if (!b->next() || !b->fetch(row) || row.empty()) return "<none>";
    return row[0].kind() == Value::Kind::Int ? std::to_string(row[0].asInt()) : row[0].asText();
}

} // namespace

class ConcurrentStartTest : public QObject {
    Q_OBJECT

private slots:
    void twoApplicationsOnAFreshInstance()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The configuration lies beside the executable: give the copy its own folder.
        const QString exe = dir.filePath(QStringLiteral("vantiro"));
        QVERIFY(QFile::copy(QStringLiteral(VANTIRO_EXE), exe));
        QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString base = dir.filePath(QStringLiteral("Quenor")) + QLatin1Char('/');
        QFile config(dir.filePath(QStringLiteral("Fenzora.Config.ini")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(("[PARAMETROS]\nSERVIDOR=localhost,1433\nUSUARIO=sa\nSENHA=\nPASTA_BASE=" + base.toUtf8() + "\n"));
        config.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess a, b;
        for (QProcess *p : {&a, &b}) {
            p->setProcessEnvironment(env);
            p->start(exe, {QStringLiteral("--quit-when-connected")});
        }
        for (QProcess *p : {&a, &b}) {
            QVERIFY(p->waitForFinished(120000));
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, p->readAllStandardError().constData());
        }

        Session s(Instance::open(base.toStdString()));
        QCOMPARE(scalar(s, "select count(*) from sys.databases where name = 'QN_Principal'"), std::string("1"));
        QCOMPARE(scalar(s, "select count(*) from QN_Principal..QN_Atualizacoes_Tabelas"), std::string("6"));
        QCOMPARE(scalar(s, "select count(distinct Tabela) from QN_Principal..QN_Atualizacoes_Tabelas"), std::string("6"));
        QCOMPARE(scalar(s, "select count(*) from QN_Principal..rb_folder"), std::string("2"));
        QCOMPARE(scalar(s, "select count(*) from QN_Principal..Vantiro_Parametros_Gerais"), std::string("1"));
    }

    // The running program holds the SQL Server password: it leaves no core file behind.
    void runningProgramLeavesNoCoreFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString exe = dir.filePath(QStringLiteral("vantiro"));
        QVERIFY(QFile::copy(QStringLiteral(VANTIRO_EXE), exe));
        QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile config(dir.filePath(QStringLiteral("Fenzora.Config.ini")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("[PARAMETROS]\nPROVEDOR=Embutido\nPASTA_BASE=" + dir.filePath(QStringLiteral("Quenor")).toUtf8() + "/\n");
        config.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(exe, {});
        QVERIFY(p.waitForStarted(30000));
        // once the instance folder is there the program runs its own code
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(dir.filePath(QStringLiteral("Quenor/master.mdf"))), 120000);
        QFile limits(QStringLiteral("/proc/%1/limits").arg(p.processId()));
        QVERIFY(limits.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(limits.readAll());
        p.kill();
        p.waitForFinished(30000);
        QString line;
        for (const QString &l : text.split(QLatin1Char('\n')))
            if (l.startsWith(QStringLiteral("Max core file size")))
                line = l;
        QCOMPARE(line.simplified(), QStringLiteral("Max core file size 0 0 bytes"));
    }
};

QTEST_GUILESS_MAIN(ConcurrentStartTest)
#include "test_concurrentstart.moc"
