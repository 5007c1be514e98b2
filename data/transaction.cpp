#include "data/transaction.h"

#include "data/connection.h"
#include "data/dberror.h"

#include <QtGlobal>

namespace vantiro::data {

Transaction::Transaction(Connection &connection) : connection_(&connection)
{
    connection.beginTransaction();
    active_ = true;
}

Transaction::~Transaction()
{
    if (!active_)
        return;
    try {
        // A failed statement may already have ended the transaction on the server.
        if (connection_ && connection_->inTransaction())
            connection_->rollback();
    } catch (const DbError &e) {
        qWarning("Falha ao desfazer transação: %s", e.what());
    }
}

void Transaction::commit()
{
    if (!active_)
        throw DbError(QStringLiteral("A transação já foi encerrada."));
    if (!connection_)
        throw DbError(QStringLiteral("A conexão da transação não existe mais."));
    connection_->commit(); // on failure the destructor still rolls back
    active_ = false;
}

void Transaction::rollback()
{
    if (!active_)
        throw DbError(QStringLiteral("A transação já foi encerrada."));
    active_ = false;
    if (connection_ && connection_->inTransaction())
        connection_->rollback();
}

} // namespace vantiro::data
