// What the main-window tests share: a temporary folder per test holding the configuration file and
// the embedded instance, the dialog service in scripted mode, a recorder of files handed to the
// system's program, and a connection of the test's own to look into the instance.
#pragma once

#include "data/testinstance.h" // VT_TRY
#include "app/dmrbuilder.h"
#include "app/frmprincipal.h"
#include "data/connection.h"
#include "data/connectionsingleton.h"
#include "data/dailybackup.h"
#include "data/dberror.h"
#include "data/inireader.h"
#include "data/notifier.h"
#include "data/query.h"
#include "data/statementlog.h"
#include "data/systemopen.h"
#include "ui/dialogservice.h"
#include "ui/scriptedboxes.h" // tests/ui

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace vantiro::app::test {

using ui::DialogService;

class MainWindowFixture {
public:
    MainWindowFixture()
    {
        QVERIFY2(dir_.isValid(), qPrintable(dir_.errorString()));
        // The default base folder lies under the home folder: keep it inside the test's folder too.
        savedHome_ = qgetenv("HOME");
        qputenv("HOME", dir_.path().toUtf8());
        data::TIniReaderSingleton::setFolderForTesting(dir_.path());
        DialogService::instance().setScripted(true);
        data::setNotifier(&DialogService::instance());
        data::setOpenWithSystemHook([this](const QString &path, bool minimized) {
            opened << path;
            openedMinimised << minimized;
        });
    }

    ~MainWindowFixture()
    {
        window_.reset();
        dm_.reset();
        look_.reset();
        if (data::Conexao)
            data::Conexao->close(); // the instance folder goes with the test
        data::setStatementObserver({});
        data::setOpenWithSystemHook({});
        data::setNotifier(nullptr);
        DialogService::instance().setScripted(false);
        data::TIniReaderSingleton::setFolderForTesting(QString());
        qputenv("HOME", savedHome_);
    }

    MainWindowFixture(const MainWindowFixture &) = delete;
    MainWindowFixture &operator=(const MainWindowFixture &) = delete;

    QString folder() const { return dir_.path(); }
    QString configPath() const { return dir_.filePath(QStringLiteral("Fenzora.Config.ini")); }
    QString instanceFolder() const { return dir_.filePath(QStringLiteral("instancia")); }

    // Writes the configuration file with the embedded instance in `base` (instanceFolder() by default).
    void writeConfig(const QString &base = QString()) const
    {
        const QString text = QStringLiteral("[PARAMETROS]\nPROVEDOR=Embutido\nPASTA_BASE=%1/\n")
                                 .arg(base.isEmpty() ? instanceFolder() : base);
        QFile f(configPath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

    // Creates the report module and the main window, whose creation runs the connect sequence.
    TFrmPrincipal &start()
    {
        window_.reset();
        dm_ = std::make_unique<TDMRBuilder>();
        window_ = std::make_unique<TFrmPrincipal>(*dm_);
        // The day's copy starts with the first connect on a thread of its own; let it end, so its
        // statements never mix with the ones a test looks at.
        if (auto *copia = window_->findChild<data::DailyBackup *>())
            copia->waitForFinished();
        return *window_;
    }
    // Closes the window and its connection, as the end of a run does.
    void stop()
    {
        window_.reset();
        dm_.reset();
        look_.reset();
        if (data::Conexao)
            data::Conexao->close();
    }
    TFrmPrincipal &window() { return *window_; }
    TDMRBuilder &dm() { return *dm_; }

    // Boxes shown since the last call, as "<kind>: <text>".
    QStringList takeBoxes() { return ui::test::takeBoxes(); }

    // A connection of the test's own to QN_Principal of the instance.
    data::Connection &look()
    {
        if (!look_)
            look_ = data::test::connectTo(instanceFolder(), QStringLiteral("QN_Principal"));
        return *look_;
    }
    QVariant scalar(const QString &sql)
    {
        data::Query q(&look());
        q.setSql(sql);
        q.open();
        return q.isEof() ? QVariant() : q.value(0);
    }
    int count(const QString &table) { return scalar(QStringLiteral("Select Count(*) From ") + table).toInt(); }
    void exec(const QString &sql)
    {
        data::Query q(&look());
        q.setSql(sql);
        q.execSql();
    }

    QStringList opened;         // paths handed to the system's program
    QList<bool> openedMinimised;

private:
    QTemporaryDir dir_;
    QByteArray savedHome_;
    std::unique_ptr<TDMRBuilder> dm_;
    std::unique_ptr<TFrmPrincipal> window_;
    std::unique_ptr<data::Connection> look_;
};

} // namespace vantiro::app::test

