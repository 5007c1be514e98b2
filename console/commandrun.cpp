#include "console/commandrun.h"

#include "data/connection.h"
#include "data/dberror.h"
#include "data/query.h"

#include <QTimer>

#include <exception>

namespace vantiro::console {

TCommandRun::TCommandRun(QObject *parent) : QObject(parent)
{
    repeatCancel_ = new QTimer(this);
    repeatCancel_->setInterval(100);
    connect(repeatCancel_, &QTimer::timeout, this, [this] {
        if (session_ && !done_)
            session_->cancel();
    });
}

TCommandRun::~TCommandRun()
{
    if (thread_.joinable()) {
        cancelRequested_ = true;
        while (!done_) {
            if (session_)
                session_->cancel();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        thread_.join();
    }
}

void TCommandRun::start(data::Query &query)
{
    Q_ASSERT(!isRunning());
    if (!query.connection())
        throw data::DbError(QStringLiteral("A consulta não tem conexão."));
    session_ = query.connection()->session(); // throws when closed
    done_ = false;
    cancelRequested_ = false;
    duration_ = -1;
    outcome_ = {};
    pending_ = {};
    clock_.start();
    data::Query *q = &query;
    thread_ = std::thread([this, q] {
        Outcome o;
        try {
            q->open();
            q->readAhead();
            o.ok = true;
        } catch (const data::DbError &e) {
            o.error = e.message();
            o.number = e.number();
            o.line = e.line();
        } catch (const std::exception &e) {
            o.error = QString::fromUtf8(e.what());
        }
        pending_ = o;
        done_ = true;
        QMetaObject::invokeMethod(this, [this] { conclude(); }, Qt::QueuedConnection);
    });
}

void TCommandRun::conclude()
{
    if (!thread_.joinable())
        return; // already delivered by wait()
    thread_.join();
    repeatCancel_->stop();
    duration_ = clock_.elapsed();
    outcome_ = pending_;
    outcome_.cancelled = !outcome_.ok && cancelRequested_;
    session_.reset();
    emit finished(outcome_);
}

void TCommandRun::cancel()
{
    if (!isRunning() || done_)
        return;
    cancelRequested_ = true;
    if (session_)
        session_->cancel();
    repeatCancel_->start();
}

qint64 TCommandRun::elapsedMs() const
{
    if (duration_ >= 0)
        return duration_;
    return clock_.isValid() ? clock_.elapsed() : 0;
}

void TCommandRun::wait()
{
    if (!thread_.joinable())
        return;
    while (!done_)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    conclude();
}

} // namespace vantiro::console
