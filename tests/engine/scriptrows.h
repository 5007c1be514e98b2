// Table-driven tests of scripts: each row runs its "script" on a new instance and session that has
// run the test's setup script, and compares the text the session answers with the row's "expected".
#pragma once

#include "engine/session.h"

#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
#include <string>

class ScriptRows {
public:
    // Runs a script and writes the session's answer as text (transcript::script, conformance::runScript).
    using Runner = std::string (*)(vantiro::engine::Session &, const std::string &);

    // `clock`, when given, is the sessions' GETDATE().
    ScriptRows(Runner run, std::string setup, std::function<std::string()> clock = {})
        : run_(run), setup_(std::move(setup)), clock_(std::move(clock))
    {
    }

    bool valid() const { return dir_.isValid(); }

    // The data columns every such test has, and one of its rows.
    static void columns()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
    }
    static void row(const char *name, const std::string &script, const std::string &expected)
    {
        QTest::newRow(name) << QString::fromStdString(script) << QString::fromStdString(expected);
    }

    // A new instance with a session that has run the setup script without an error.
    void freshSession()
    {
        session.reset();
        instance = vantiro::engine::Instance::open(dir_.path().toStdString() + "/i" + std::to_string(++fresh_));
        session = std::make_unique<vantiro::engine::Session>(instance);
        if (clock_) session->setClock(clock_);
        const std::string out = run_(*session, setup_);
        QVERIFY2(out.find('!') == std::string::npos, out.c_str());
    }

    // The current data row: its script on a fresh session answers its expected text.
    void runRow()
    {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        freshSession();
        QCOMPARE(QString::fromStdString(run_(*session, script.toStdString())), expected);
    }

    std::shared_ptr<vantiro::engine::Instance> instance;
    std::unique_ptr<vantiro::engine::Session> session;

private:
    QTemporaryDir dir_;
    int fresh_ = 0;
    Runner run_;
    std::string setup_;
    std::function<std::string()> clock_;
};
