// The day's copy of the shop's database: at the first connect of a day the database QN_Principal
// is backed up with BACKUP DATABASE (the same statement on both providers) into the backup
// folder, on a connection and a thread of its own, so the clerk goes on working meanwhile.
// Copies are named QN_Principal_<yyyy-MM-dd>.bak; beyond the number to keep, the oldest of them
// are removed where the folder is reachable from this computer. A failed copy is shown once
// and tried again the next day.
#pragma once

#include "data/connection.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QThread;

namespace vantiro::data {

struct DailyBackupSettings {
    // Where the copies go. Empty: the SQL Server's own default backup folder.
    QString folder;
    // How many daily copies are kept.
    int keep = 30;

    // Optional keys of the configuration file, read with their defaults and never written:
    // PASTA_BACKUP (default <PASTA_BASE>/Backups/ on the embedded engine, the server's default
    // backup folder on SQL Server) and DIAS_BACKUP (default 30; a value that is not a whole number
    // of at least 1 counts as absent).
    static DailyBackupSettings fromConfig();
};

class DailyBackup : public QObject {
    Q_OBJECT
public:
    static inline const QString Database = QStringLiteral("QN_Principal");

    explicit DailyBackup(QObject *parent = nullptr);
    ~DailyBackup() override; // waits for a copy under way

    // Called after every successful connect. When this process has not tried today yet, starts
    // today's copy in the background on a connection made with `connection`'s settings and
    // returns true; otherwise does nothing.
    bool startIfDue(const Connection &connection, const DailyBackupSettings &settings);
    bool startIfDue(const Connection &connection) { return startIfDue(connection, DailyBackupSettings::fromConfig()); }

    bool running() const;
    void waitForFinished();

    // The date the copies are for; today unless a test holds the clock.
    std::function<QDate()> today = [] { return QDate::currentDate(); };

    // The copy itself, on the caller's thread, over `connection` (open). Returns the file written,
    // or an empty text when today's copy was there already or another program is making it.
    // Throws DbError or std::runtime_error on failure.
    static QString copyNow(Connection &connection, const DailyBackupSettings &settings, const QDate &day);

    // Names of the copies in `folder` (QN_Principal_<date>.bak only), newest first.
    static QStringList copiesIn(const QString &folder);

    // What the clerk is told when a copy fails.
    static QString failureMessage(const QString &folder, const QString &error);

signals:
    // From the copy's thread, delivered on this object's: the file made (empty when none was
    // needed) or the error text.
    void finished(const QString &file, const QString &error);

private:
    void onFinished(const QString &file, const QString &error);

    QDate lastTried_;
    QString folderShown_;
    QThread *worker_ = nullptr;
};

} // namespace vantiro::data
