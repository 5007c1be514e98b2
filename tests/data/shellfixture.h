// What the tests of the application shell's data routines share: recorders of messages, of files
// handed to the system's program and of the batches sent, and a configuration folder of the test's own.
#pragma once

#include "data/inireader.h"
#include "data/notifier.h"
#include "data/statementlog.h"
#include "data/systemopen.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace vantiro::data::test {

// Keeps every message as "<kind>: <text>".
class RecordingNotifier : public Notifier {
public:
    void plain(const QString &text) override { messages << QStringLiteral("plain: ") + text; }
    void error(const QString &text) override { messages << QStringLiteral("error: ") + text; }
    void information(const QString &text) override { messages << QStringLiteral("information: ") + text; }
    void confirmation(const QString &text) override { messages << QStringLiteral("confirmation: ") + text; }

    QStringList messages;
};

// Records the batches sent while it lives.
class StatementRecorder {
public:
    StatementRecorder()
    {
        setStatementObserver([this](const QString &sql) { statements << sql; });
    }
    ~StatementRecorder() { setStatementObserver({}); }
    QStringList statements;
};

// Installs the recorders and points the configuration reader at a temporary folder for the life
// of the object; everything is put back when it goes.
class ShellFixture {
public:
    ShellFixture()
    {
        QVERIFY2(dir_.isValid(), qPrintable(dir_.errorString()));
        setNotifier(&notifier);
        setOpenWithSystemHook([this](const QString &path, bool minimized) {
            opened << path + (minimized ? QStringLiteral(" (minimised)") : QString());
        });
        TIniReaderSingleton::setFolderForTesting(dir_.path());
    }
    ~ShellFixture()
    {
        TIniReaderSingleton::setFolderForTesting(QString());
        setOpenWithSystemHook({});
        setNotifier(nullptr);
    }
    ShellFixture(const ShellFixture &) = delete;
    ShellFixture &operator=(const ShellFixture &) = delete;

    QString folder() const { return dir_.path(); }
    QString configPath() const { return dir_.filePath(QStringLiteral("Fenzora.Config.ini")); }

    // Replaces the configuration file with `text`.
    void writeConfig(const QByteArray &text) const
    {
        QFile f(configPath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(text), qint64(text.size()));
    }

    RecordingNotifier notifier;
    QStringList opened; // paths given to the system's program, " (minimised)" appended when asked

private:
    QTemporaryDir dir_;
};

} // namespace vantiro::data::test
