// A transaction scoped to a block: begun on construction, rolled back on leaving the block
// unless commit() was called.
//
//   Transaction t(connection);
//   query.execSql();          // a DbError here leaves the block: rolled back
//   t.commit();
#pragma once

#include <QPointer>

namespace vantiro::data {

class Connection;

class Transaction {
public:
    // Begins a transaction on the connection's session; throws DbError when it cannot.
    explicit Transaction(Connection &connection);
    // Rolls back when neither commit() nor rollback() ran; never throws.
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();
    void rollback();
    bool isActive() const { return active_; }

private:
    QPointer<Connection> connection_;
    bool active_ = false;
};

} // namespace vantiro::data
