// Every batch a Query sends can be observed (tests count the statements a start-up sends).
#pragma once

#include <QString>

#include <functional>

namespace vantiro::data {

// Called with each batch's text just before a Query runs it; an empty function stops observing.
void setStatementObserver(std::function<void(const QString &sql)> observer);
void notifyStatement(const QString &sql); // used by Query

} // namespace vantiro::data
