// Runs a command tab's batch on a worker thread so the window keeps answering: the query is
// opened there and the whole batch read into memory (Query::readAhead), so the grid that shows
// it afterwards never waits for the server. A run can be cancelled from the window; the session
// is asked to stop (sqlite3_interrupt on the embedded engine, SQLCancel over ODBC).
#pragma once

#include "data/provider.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

class QTimer;

namespace vantiro::data {
class Query;
}

namespace vantiro::console {

class TCommandRun : public QObject {
    Q_OBJECT
public:
    explicit TCommandRun(QObject *parent = nullptr);
    ~TCommandRun() override; // cancels a run still going and waits for its thread

    // How a run ended.
    struct Outcome {
        bool ok = false;
        bool cancelled = false;
        QString error; // the server's text when it failed
        int number = 0;
        int line = 0;
    };

    // Opens `query` (connection and SQL already set) on a worker thread and reads the rest of its
    // batch. Until finished() the query belongs to the worker: nothing else may touch it or its
    // connection's session. Throws DbError (on this thread) when the connection is closed.
    void start(data::Query &query);
    bool isRunning() const { return thread_.joinable(); }

    // Asks the session to stop the batch; asked again every 100 ms until the run ends, so a
    // cancel that came before the batch reached the server is not lost.
    void cancel();
    bool cancelRequested() const { return cancelRequested_; }

    // Milliseconds since start(); the run's duration once it ended.
    qint64 elapsedMs() const;

    // Blocks until the worker has ended and delivers finished() at once.
    void wait();

    const Outcome &outcome() const { return outcome_; }

signals:
    void finished(const vantiro::console::TCommandRun::Outcome &outcome);

private:
    void conclude();

    std::thread thread_;
    std::shared_ptr<data::ProviderSession> session_;
    std::atomic_bool done_{false};
    std::atomic_bool cancelRequested_{false};
    QElapsedTimer clock_;
    qint64 duration_ = -1;
    Outcome outcome_;
    Outcome pending_; // written by the worker, read after it ended
    QTimer *repeatCancel_ = nullptr;
};

} // namespace vantiro::console
