// The one exception type the data layer throws: a database error as the server worded it.
#pragma once

#include <QString>

#include <stdexcept>

namespace vantiro::data {

class DbError : public std::runtime_error {
public:
    // `message` is kept exactly as the server gave it; `number` is the server's error number
    // (0 for errors raised by the data layer itself, such as using a closed connection).
    explicit DbError(const QString &message, int number = 0, int line = 0);

    QString message() const { return QString::fromUtf8(what()); }
    int number() const { return number_; }
    int line() const { return line_; }

private:
    int number_;
    int line_;
};

} // namespace vantiro::data
