// BACKUP DATABASE taken while two other processes record deliveries: the copy restores to a
// database that passes SQLite's integrity check, holds every delivery either process reported
// committed before the backup began, and holds each delivery whole; the writers go on meanwhile.
#include "mainwindowfixture.h"

#include "engine/runtime.h"

#include <sqlite3.h>

#include <QProcess>
#include <QSet>

#ifndef VANTIRO_DELIVERY_WRITER
#error "VANTIRO_DELIVERY_WRITER must name the delivery_writer helper"
#endif

using namespace vantiro;
using app::test::MainWindowFixture;

namespace {

struct Writer {
    QProcess process;
    QByteArray pending;  // the part of a line not yet ended
    QList<int> numbers;  // deliveries reported committed, in order

    const QList<int> &committed()
    {
        pending += process.readAllStandardOutput();
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(nl);
            pending.remove(0, nl + 1);
            if (line.startsWith("committed "))
                numbers << line.mid(10).toInt();
        }
        return numbers;
    }

    // Waits until the writer has reported `n` more deliveries than `since`.
    bool waitFor(qsizetype since, qsizetype n)
    {
        QDeadlineTimer deadline(300000);
        while (committed().size() < since + n) {
            if (deadline.hasExpired() || process.state() != QProcess::Running) {
                qWarning().noquote() << "writer stopped:" << process.readAllStandardError();
                return false;
            }
            process.waitForReadyRead(1000);
        }
        return true;
    }
};

QString integrityCheck(const QString &file)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("cannot open");
        sqlite3_close(db);
        return msg;
    }
    static engine::RuntimeContext runtime; // the collation the indexes of text columns name
    engine::registerRuntime(db, &runtime);
    QStringList out;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    else
        out << QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out.join('\n');
}

} // namespace

class TestBackupConcorrente : public QObject {
    Q_OBJECT
private slots:
    void backupWhileTwoProcessesRecord()
    {
        MainWindowFixture f;
        f.writeConfig();
        f.start();
        QVERIFY(f.window().conectado());
        VT_TRY(f.exec(QStringLiteral("Insert Into Vantiro_ValoresEncomendas (Descricao, Valor) Values ('CAIXA', 1234.5)")));
        const QString tipo = f.scalar(QStringLiteral("Select Max(Ordem) From Vantiro_ValoresEncomendas")).toString();
        f.stop();

        Writer writers[2];
        for (Writer &w : writers) {
            w.process.setProgram(QStringLiteral(VANTIRO_DELIVERY_WRITER));
            w.process.setArguments({f.instanceFolder(), tipo});
            w.process.start();
            QVERIFY(w.process.waitForStarted(30000));
        }
        for (Writer &w : writers)
            QVERIFY(w.waitFor(0, 5));

        // Everything reported so far was committed before the backup began.
        QSet<int> before;
        qsizetype seen[2];
        for (int i = 0; i < 2; ++i) {
            const QList<int> n = writers[i].committed();
            seen[i] = n.size();
            for (int k : n)
                before.insert(k);
        }
        const QString file = f.folder() + QStringLiteral("/durante.bak");
        data::Connection tecnico;
        tecnico.setServer(f.instanceFolder());
        VT_TRY(tecnico.open());
        VT_TRY(data::test::exec(tecnico, QStringLiteral("BACKUP DATABASE QN_Principal TO DISK = @F WITH INIT"),
                                {{QStringLiteral("F"), file}}));
        // the writers went on during the backup and go on after it
        for (int i = 0; i < 2; ++i)
            QVERIFY(writers[i].waitFor(seen[i], 3));
        for (Writer &w : writers) {
            w.process.kill();
            QVERIFY(w.process.waitForFinished(30000));
        }

        const QString copia = f.instanceFolder() + QStringLiteral("/QN_Copia.mdf");
        VT_TRY(data::test::exec(tecnico, QStringLiteral("RESTORE DATABASE QN_Copia FROM DISK = @F WITH MOVE 'QN_Principal' TO @M"),
                                {{QStringLiteral("F"), file}, {QStringLiteral("M"), copia}}));
        QCOMPARE(integrityCheck(copia), QStringLiteral("ok"));

        tecnico.selectDatabase(QStringLiteral("QN_Copia"));
        data::Query q(&tecnico);
        q.setSql(QStringLiteral("Select V.Ordem, V.Cliente, (Select Count(*) From Vantiro_Etiquetas E "
                                "Where E.Ordem_Vantiro = V.Ordem) N From Vantiro V Order By V.Ordem"));
        QSet<int> restored;
        VT_TRY(q.open());
        for (; !q.isEof(); q.next()) {
            const QString cliente = q.value(QStringLiteral("Cliente")).toString();
            QVERIFY2(cliente.startsWith(QStringLiteral("LOTE ")), qPrintable(cliente));
            QCOMPARE(q.value(QStringLiteral("N")).toInt(), cliente.mid(5).toInt());
            restored.insert(q.value(QStringLiteral("Ordem")).toInt());
        }
        q.close();
        QCOMPARE(data::test::scalar(tecnico, QStringLiteral("Select Count(*) From Vantiro_Etiquetas E Where Not Exists "
                                                            "(Select 1 From Vantiro V Where V.Ordem = E.Ordem_Vantiro)"))
                     .toInt(),
                 0);
        for (int n : before)
            QVERIFY2(restored.contains(n), qPrintable(QStringLiteral("delivery %1 was committed before the backup").arg(n)));
        // the copy is of one moment: the deliveries recorded after it are only in the original
        const int total = data::test::scalar(tecnico, QStringLiteral("Select Count(*) From QN_Principal..Vantiro")).toInt();
        QVERIFY2(restored.size() < total, qPrintable(QStringLiteral("%1 restored of %2").arg(restored.size()).arg(total)));
    }
};

QTEST_MAIN(TestBackupConcorrente)
#include "test_backupconcorrente.moc"
