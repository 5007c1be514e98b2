// Thin helpers over the ODBC C API: owned handles, UTF-16 text in and out, and the diagnostic
// records a call leaves behind.
#pragma once

#include <QList>
#include <QString>

#include <sql.h>
#include <sqlext.h>

#include <memory>

namespace vantiro::data::odbc {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the ODBC wide calls are used with UTF-16 text");

// One diagnostic record: SQLSTATE, the native (server) error number and the text as the driver
// gave it, prefixes included.
struct DiagRecord {
    QString state;
    int native = 0;
    QString text;

    bool isInformation() const { return state.startsWith(QLatin1String("01")); }
};

QList<DiagRecord> diagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

inline bool succeeded(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// The text of a QString as the wide ODBC calls take it (valid while `s` lives and is unchanged).
inline SQLWCHAR *wide(const QString &s)
{
    return reinterpret_cast<SQLWCHAR *>(const_cast<char16_t *>(reinterpret_cast<const char16_t *>(s.utf16())));
}

inline QString fromWide(const SQLWCHAR *text, qsizetype length)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text), length);
}

// An allocated handle, freed with SQLFreeHandle when the last owner lets go.
class Handle {
public:
    Handle() = default;
    Handle(SQLSMALLINT type, SQLHANDLE handle) : type_(type), handle_(handle) {}
    ~Handle() { reset(); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    Handle(Handle &&other) noexcept : type_(other.type_), handle_(other.handle_) { other.handle_ = SQL_NULL_HANDLE; }
    Handle &operator=(Handle &&other) noexcept
    {
        if (this != &other) {
            reset();
            type_ = other.type_;
            handle_ = other.handle_;
            other.handle_ = SQL_NULL_HANDLE;
        }
        return *this;
    }

    SQLHANDLE get() const { return handle_; }
    SQLSMALLINT type() const { return type_; }
    explicit operator bool() const { return handle_ != SQL_NULL_HANDLE; }
    void reset()
    {
        if (handle_ != SQL_NULL_HANDLE)
            SQLFreeHandle(type_, handle_);
        handle_ = SQL_NULL_HANDLE;
    }

private:
    SQLSMALLINT type_ = 0;
    SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

// The process's ODBC environment (ODBC 3 behaviour), shared by every connection that uses it.
std::shared_ptr<Handle> environment();

} // namespace vantiro::data::odbc
