#include "data/dailybackup.h"

#include "data/applock.h"
#include "data/dberror.h"
#include "data/inireader.h"
#include "data/notifier.h"
#include "data/query.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <exception>

namespace vantiro::data {

namespace {

const QString kSection = QStringLiteral("PARAMETROS");
const QString kVez = QStringLiteral("Vantiro.CopiaDiaria");
constexpr int kEsperaVez = 10 * 60 * 1000; // another program's copy of the same day is waited for

bool isSqlServer(const QString &provider)
{
    return provider.compare(QStringLiteral("SQL Server"), Qt::CaseInsensitive) == 0;
}

const QRegularExpression &copyName()
{
    static const QRegularExpression re(QStringLiteral("^QN_Principal_(\\d{4}-\\d{2}-\\d{2})\\.bak$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// True when `file` already holds a backup of the database (today's copy was made).
bool holdsCopy(Connection &connection, const QString &file)
{
    try {
        Query q(&connection);
        q.setSql(QStringLiteral("RESTORE HEADERONLY FROM DISK = @Arquivo"));
        q.bindValue(QStringLiteral("Arquivo"), file);
        for (q.open(); !q.isEof(); q.next())
            if (q.value(QStringLiteral("DatabaseName")).toString().compare(DailyBackup::Database, Qt::CaseInsensitive) == 0)
                return true;
    } catch (const DbError &) {
        // missing or unreadable: the copy is to be made
    }
    return false;
}

QString withSeparator(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    // a folder on a Windows server keeps its own separator
    return folder + (folder.contains(QLatin1Char('\\')) ? QLatin1Char('\\') : QLatin1Char('/'));
}

} // namespace

DailyBackupSettings DailyBackupSettings::fromConfig()
{
    const TIniReaderSingleton &ini = TIniReaderSingleton::GetInstance();
    DailyBackupSettings s;
    s.folder = ini.ReadValue(kSection, QStringLiteral("PASTA_BACKUP")).trimmed();
    if (s.folder == QLatin1String("~") || s.folder.startsWith(QLatin1String("~/")))
        s.folder = QDir::homePath() + s.folder.mid(1);
    if (s.folder.isEmpty() && !isSqlServer(ini.provider()))
        s.folder = ini.baseFolder() + QStringLiteral("Backups/");
    bool ok = false;
    const int keep = ini.ReadValue(kSection, QStringLiteral("DIAS_BACKUP")).trimmed().toInt(&ok);
    if (ok && keep >= 1)
        s.keep = keep;
    return s;
}

DailyBackup::DailyBackup(QObject *parent) : QObject(parent)
{
    connect(this, &DailyBackup::finished, this, &DailyBackup::onFinished);
    // The program ends after the copy's thread, not under it: a thread still at work while the
    // process takes its globals down (the main window is never deleted) corrupts the heap.
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &DailyBackup::waitForFinished);
}

DailyBackup::~DailyBackup()
{
    waitForFinished();
}

bool DailyBackup::running() const
{
    return worker_ && !worker_->isFinished();
}

void DailyBackup::waitForFinished()
{
    if (!worker_)
        return;
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
}

bool DailyBackup::startIfDue(const Connection &connection, const DailyBackupSettings &settings)
{
    const QDate day = today();
    if (lastTried_ == day || running())
        return false;
    waitForFinished(); // the thread of an earlier day's copy, long done
    lastTried_ = day;
    folderShown_ = settings.folder;

    // The copy's own connection is made on its thread from these settings.
    const QString provider = connection.providerName();
    const QString server = connection.server();
    const QString user = connection.userName();
    const QString password = connection.password();
    const QString encryption = connection.encryption();
    worker_ = QThread::create([=, this] {
        QString file, error;
        try {
            Connection own;
            own.setProviderName(provider);
            own.setServer(server);
            own.setUserName(user);
            own.setPassword(password);
            own.setEncryption(encryption);
            own.setDatabase(QStringLiteral("master"));
            own.open();
            file = copyNow(own, settings, day);
        } catch (const DbError &e) {
            error = e.message();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        emit finished(file, error);
    });
    worker_->start(QThread::LowPriority);
    return true;
}

QString DailyBackup::copyNow(Connection &connection, const DailyBackupSettings &settings, const QDate &day)
{
    const bool sqlServer = isSqlServer(connection.providerName());
    QString folder = settings.folder;
    if (folder.isEmpty() && sqlServer) {
        Query q(&connection);
        q.setSql(QStringLiteral("SELECT CAST(SERVERPROPERTY('InstanceDefaultBackupPath') AS nvarchar(400)) Pasta"));
        q.open();
        if (!q.isEof())
            folder = q.value(0).toString(); // NULL on servers before 2019: the bare name lands there too
    }
    folder = withSeparator(folder);
    if (!sqlServer && !QDir().mkpath(folder))
        throw std::runtime_error(QStringLiteral("Não foi possível criar a pasta %1.").arg(folder).toStdString());
    const QString file = folder + Database + QLatin1Char('_') + day.toString(QStringLiteral("yyyy-MM-dd")) +
                         QStringLiteral(".bak");

    {
        // Programs connecting together take turns; the later one finds the copy made.
        AppLock vez(connection, kVez, kEsperaVez);
        if (holdsCopy(connection, file))
            return QString();
        Query b(&connection);
        b.setSql(QStringLiteral("BACKUP DATABASE QN_Principal TO DISK = @Arquivo WITH INIT, NAME = @Nome"));
        b.bindValue(QStringLiteral("Arquivo"), file);
        b.bindValue(QStringLiteral("Nome"), QStringLiteral("Vantiro - cópia diária de ") +
                                                day.toString(QStringLiteral("dd/MM/yyyy")));
        b.execSql();
    }

    // The oldest copies beyond the number kept go, where this computer reaches the folder.
    if (!folder.isEmpty() && QDir(folder).exists()) {
        const QStringList copies = copiesIn(folder);
        for (qsizetype i = settings.keep; i < copies.size(); ++i)
            QFile::remove(QDir(folder).filePath(copies[i]));
    }
    return file;
}

QStringList DailyBackup::copiesIn(const QString &folder)
{
    QStringList copies;
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        if (copyName().match(name).hasMatch())
            copies << name;
    std::sort(copies.begin(), copies.end(), [](const QString &a, const QString &b) {
        return copyName().match(a).captured(1) > copyName().match(b).captured(1);
    });
    return copies;
}

QString DailyBackup::failureMessage(const QString &folder, const QString &error)
{
    const QString pasta = folder.isEmpty() ? QStringLiteral("a pasta de backups do SQL Server") : folder;
    return QStringLiteral("Não foi possível fazer a cópia de segurança diária da base QN_Principal:\n%1\n\n"
                          "Verifique se a pasta %2 existe, se o programa (ou o serviço do SQL Server) pode gravar "
                          "nela e se há espaço livre no disco. A pasta é a chave PASTA_BACKUP do Fenzora.Config.ini. "
                          "Uma nova tentativa será feita amanhã.")
        .arg(error, pasta);
}

void DailyBackup::onFinished(const QString &, const QString &error)
{
    if (!error.isEmpty())
        notifier().error(failureMessage(folderShown_, error));
}

} // namespace vantiro::data
