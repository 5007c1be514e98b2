// One batch running on an ODBC statement, read a result set and a row at a time.
#pragma once

#include "data/bufferedresult.h"
#include "data/provider.h"
#include "data/sqlserver/odbchandle.h"

#include <QByteArray>

#include <deque>
#include <memory>
#include <vector>

namespace vantiro::data {

class OdbcSession;

class OdbcResult : public ProviderResult {
public:
    explicit OdbcResult(std::shared_ptr<OdbcSession> session);
    ~OdbcResult() override;
    OdbcResult(const OdbcResult &) = delete;
    OdbcResult &operator=(const OdbcResult &) = delete;

    // Binds the parameters and sends the batch; throws DbError when the first statement fails.
    void start(const QString &sql, const Parameters &params);

    bool nextResultSet() override;
    const FieldList &fields() const override;
    bool fetch(QVariantList &row) override;
    qint64 rowsAffected() const override;
    QStringList messages() const override;

    // Reads everything still pending into memory and frees the statement, so that the session
    // can run another batch while this result is still being read.
    void detach();

private:
    struct Column {
        SQLSMALLINT sqlType = 0;
        QMetaType metaType;
    };
    struct ParameterBuffer {
        QByteArray data;
        SQLLEN indicator = 0;
    };

    void bind(SQLUSMALLINT position, const QVariant &value);
    void describe(SQLSMALLINT count);
    QVariant read(SQLUSMALLINT column);
    QString readText(SQLUSMALLINT column, bool &isNull);
    QByteArray readBinary(SQLUSMALLINT column, bool &isNull);
    void check(SQLRETURN rc, const char *what);
    void collectInformation(SQLRETURN rc);
    void release(); // the batch is over (ended, failed or detached)

    std::shared_ptr<OdbcSession> session_;
    odbc::Handle stmt_;
    std::deque<ParameterBuffer> parameters_; // bound by address: must not move
    std::unique_ptr<BufferedResult> buffer_; // after detach()
    bool pending_ = false; // positioned on a result of the batch not yet looked at
    bool onSet_ = false;
    bool setDone_ = false;
    FieldList fields_;
    std::vector<Column> columns_;
    qint64 rowsAffected_ = -1;
    QStringList messages_;
};

} // namespace vantiro::data
