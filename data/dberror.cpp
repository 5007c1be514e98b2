#include "data/dberror.h"

namespace vantiro::data {

DbError::DbError(const QString &message, int number, int line)
    : std::runtime_error(message.toStdString()), number_(number), line_(line)
{
}

} // namespace vantiro::data
