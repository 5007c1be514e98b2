// BACKUP DATABASE and RESTORE: copies of a database in backup files, and the way back.
//
// A backup file holds one or more backup sets, one after the other (WITH INIT starts the file
// anew, NOINIT appends). Each set is:
//
//   8 bytes   "VTBACKUP"
//   4 bytes   format version, little-endian (1)
//   4 bytes   length H of the header, little-endian
//   H bytes   header: UTF-8 lines "Key=Value" (DatabaseName, BackupName, BackupStartDate, ...)
//   8 bytes   length P of the image, little-endian
//   P bytes   the database image: a whole SQLite database file, copied with SQLite's online backup
//             API inside one read transaction, so it is the database as one moment left it
//  32 bytes   SHA-256 of every byte of the set before it (magic through image)
//
// A restore checks the checksum and runs PRAGMA integrity_check on the image before anything
// of the database it restores is replaced.
#pragma once

#include "ast.h"
#include "session.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vantiro::engine {

class Catalog;

namespace ast {

// What a BACKUP or RESTORE statement says; file names and option values may be literals or
// variables, evaluated when the statement runs.
struct BackupSpec {
    enum class Action { Backup, Restore, VerifyOnly, HeaderOnly, FileListOnly };
    Action action = Action::Backup;
    std::string database;              // BACKUP / RESTORE DATABASE name
    ExprPtr disk;                      // TO / FROM DISK = ...
    ExprPtr file;                      // WITH FILE = n (the backup set's position)
    ExprPtr name, description;         // WITH NAME = ..., DESCRIPTION = ...
    bool init = false, format = false, replace = false;
    std::vector<std::pair<ExprPtr, ExprPtr>> moves; // WITH MOVE 'logical' TO 'file'
};

} // namespace ast

// A BACKUP or RESTORE with its values worked out.
struct BackupRequest {
    ast::BackupSpec::Action action = ast::BackupSpec::Action::Backup;
    std::string database;
    std::string disk;
    int64_t position = 1;
    std::string name, description;
    bool init = false, format = false, replace = false;
    std::vector<std::pair<std::string, std::string>> moves;
};

// What the session needs to know about itself.
struct BackupContext {
    Catalog &catalog;
    const Instance &instance;
    std::string currentDatabase; // the session's; a database in use by it is not restored
    std::string userName;
    std::string machineName;
    bool inTransaction = false;
};

struct BackupOutcome {
    std::vector<std::string> messages;  // informational lines, as SQL Server prints them
    std::vector<ColumnInfo> columns;    // HEADERONLY / FILELISTONLY: the result set
    std::vector<std::vector<Value>> rows;
};

// Runs the request. Throws SqlError worded as SQL Server words it:
//   3201 the backup device cannot be opened; 3241 not a backup file (or a cut-off one);
//   4038 no backup set at that position; 3189 damage detected (checksum or integrity);
//   3101 another session is writing to the database; 3102 the session itself is in it;
//   3154 the set holds another database than the existing one; 3159 the database exists and
//   REPLACE was not given; 3142 a file that is no database's would be overwritten;
//   1834 the file belongs to another database; 3234 MOVE names a file the set does not hold;
//   3021 inside a transaction; 3147 tempdb; 3108 restoring master.
BackupOutcome runBackup(const BackupContext &context, const BackupRequest &request);

} // namespace vantiro::engine
