#include "backup.h"

#include "catalog.h"
#include "runtime.h"
#include "sqlerror.h"
#include "sqlite.h"
#include "textutil.h"

#include <QCryptographicHash>
#include <QUuid>

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

namespace vantiro::engine {

namespace fs = std::filesystem;
using Action = ast::BackupSpec::Action;

namespace {

constexpr char kMagic[8] = {'V', 'T', 'B', 'A', 'C', 'K', 'U', 'P'};
constexpr uint32_t kFormatVersion = 1;
constexpr size_t kHashSize = 32;
constexpr size_t kChunk = 1 << 20;
constexpr int kRestoreWaitMs = 2000; // how long a restore waits for another session's write to end

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// "BACKUP DATABASE successfully processed 25 pages in 0.010 seconds (19.531 MB/sec)."
std::string processedLine(const std::string &what, int64_t pages, int64_t bytes, double seconds)
{
    if (seconds < 0.001) seconds = 0.001;
    char buf[256];
    std::snprintf(buf, sizeof buf, "%s successfully processed %lld pages in %.3f seconds (%.3f MB/sec).", what.c_str(),
                  static_cast<long long>(pages), seconds, static_cast<double>(bytes) / 1048576.0 / seconds);
    return buf;
}

void putLe(std::string &out, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

uint64_t getLe(const unsigned char *p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

std::string escapeValue(const std::string &v)
{
    std::string out;
    for (char c : v) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

std::string unescapeValue(const std::string &v)
{
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size()) {
            char n = v[++i];
            out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else {
            out += v[i];
        }
    }
    return out;
}

using Header = std::map<std::string, std::string>;

std::string headerText(const Header &h)
{
    std::string out;
    for (const auto &[k, v] : h) out += k + "=" + escapeValue(v) + "\n";
    return out;
}

Header parseHeader(const std::string &text)
{
    Header h;
    size_t p = 0;
    while (p < text.size()) {
        size_t e = text.find('\n', p);
        if (e == std::string::npos) e = text.size();
        std::string line = text.substr(p, e - p);
        size_t eq = line.find('=');
        if (eq != std::string::npos) h[line.substr(0, eq)] = unescapeValue(line.substr(eq + 1));
        p = e + 1;
    }
    return h;
}

// One backup set found in a backup file.
struct BackupSet {
    int64_t position = 0;
    uint64_t start = 0;       // offset of its magic
    uint64_t imageOffset = 0; // offset of the database image
    uint64_t imageSize = 0;
    Header header;
    std::string field(const std::string &k) const
    {
        auto it = header.find(k);
        return it == header.end() ? std::string() : it->second;
    }
};

[[noreturn]] void cannotOpen(const std::string &disk, int osError)
{
    const char *text = osError == 3 ? "The system cannot find the path specified."
                       : osError == 5 ? "Access is denied."
                                      : "The system cannot find the file specified.";
    throw SqlError("Cannot open backup device '" + disk + "'. Operating system error " + std::to_string(osError) + "(" +
                       text + ").",
                   err::BackupDeviceUnavailable);
}

[[noreturn]] void badMedia(const std::string &disk)
{
    throw SqlError("The media family on device '" + disk +
                       "' is incorrectly formed. SQL Server cannot process this media family.",
                   err::MalformedMediaFamily);
}

[[noreturn]] void damaged(const std::string &what)
{
    throw SqlError("Damage to the backup set was detected. " + what, err::DamagedBackupSet);
}

// Reads the layout of every backup set of the file (headers only; images are not read).
std::vector<BackupSet> readSets(const std::string &disk)
{
    std::error_code ec;
    if (!fs::exists(disk, ec)) cannotOpen(disk, fs::is_directory(fs::path(disk).parent_path(), ec) ? 2 : 3);
    if (fs::is_directory(disk, ec)) cannotOpen(disk, 5);
    std::ifstream in(disk, std::ios::binary);
    if (!in) cannotOpen(disk, 5);
    uint64_t size = fs::file_size(disk, ec);
    std::vector<BackupSet> sets;
    uint64_t at = 0;
    while (at < size) {
        unsigned char fixed[16];
        in.seekg(static_cast<std::streamoff>(at));
        if (size - at < 16 + 8 + kHashSize || !in.read(reinterpret_cast<char *>(fixed), 16)) badMedia(disk);
        if (std::memcmp(fixed, kMagic, 8) != 0) badMedia(disk);
        uint32_t version = static_cast<uint32_t>(getLe(fixed + 8, 4));
        uint64_t headerSize = getLe(fixed + 12, 4);
        if (version != kFormatVersion || headerSize > (1u << 20) || at + 16 + headerSize + 8 > size) badMedia(disk);
        std::string text(headerSize, '\0');
        unsigned char len[8];
        if (!in.read(text.data(), static_cast<std::streamsize>(headerSize)) || !in.read(reinterpret_cast<char *>(len), 8))
            badMedia(disk);
        BackupSet s;
        s.position = static_cast<int64_t>(sets.size()) + 1;
        s.start = at;
        s.imageOffset = at + 16 + headerSize + 8;
        s.imageSize = getLe(len, 8);
        if (s.imageSize > size || s.imageOffset + s.imageSize + kHashSize > size) badMedia(disk);
        s.header = parseHeader(text);
        if (s.field("DatabaseName").empty()) badMedia(disk);
        at = s.imageOffset + s.imageSize + kHashSize;
        sets.push_back(std::move(s));
    }
    if (sets.empty()) badMedia(disk);
    return sets;
}

const BackupSet &setAt(const std::vector<BackupSet> &sets, int64_t position, const std::string &disk)
{
    if (position < 1 || position > static_cast<int64_t>(sets.size()))
        throw SqlError("Cannot find file ID " + std::to_string(position) + " on device '" + disk + "'.", err::BackupFileNotFound);
    return sets[static_cast<size_t>(position - 1)];
}

// A file that goes away when the work ends, unless kept.
struct ScratchFile {
    fs::path path;
    bool keep = false;
    explicit ScratchFile(fs::path p) : path(std::move(p)) {}
    ~ScratchFile()
    {
        if (keep) return;
        std::error_code ec;
        fs::remove(path, ec);
        fs::remove(path.string() + "-wal", ec);
        fs::remove(path.string() + "-shm", ec);
        fs::remove(path.string() + "-journal", ec);
    }
};

fs::path scratchBeside(const fs::path &file, const char *what)
{
    static int counter = 0;
    return file.parent_path() / ("." + file.filename().string() + "." + what + "-" + std::to_string(getpid()) + "-" +
                                 std::to_string(++counter));
}

// A connection of its own on a database file, with the engine's collation and functions, which
// the file's indexes and checks name.
void openSqlite(SqliteConnection &h, const fs::path &file, int flags)
{
    static RuntimeContext runtime{ConvContext{}, [] { return localNow(); }};
    int rc = h.open(file.string(), flags | SQLITE_OPEN_NOMUTEX);
    if (rc != SQLITE_OK) throwSqlite(h, rc);
    sqlite3_extended_result_codes(h, 1);
    registerRuntime(h, &runtime);
}

// Copies the whole of `from` into `to` inside one read transaction of the source, so the copy is
// the database as one moment left it while other connections go on writing (WAL readers never
// wait for writers). Returns the SQLite result code of the last step.
int copyDatabase(sqlite3 *to, sqlite3 *from)
{
    sqlite3_backup *b = sqlite3_backup_init(to, "main", from, "main");
    if (!b) return sqlite3_errcode(to);
    int rc = sqlite3_backup_step(b, -1);
    int fin = sqlite3_backup_finish(b);
    if (rc == SQLITE_DONE) rc = fin;
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// "ok", or the first problems PRAGMA integrity_check reports.
std::string integrityOf(const fs::path &file)
{
    SqliteConnection h;
    try {
        openSqlite(h, file, SQLITE_OPEN_READWRITE);
        SqliteStmt st(h, "PRAGMA integrity_check(5)");
        std::string out;
        while (st.step()) out += (out.empty() ? "" : "; ") + st.text(0);
        return out;
    } catch (const SqliteError &e) {
        return e.what();
    }
}

// Streams the image of `set` into `target` and checks the set's checksum on the way.
void extractImage(const std::string &disk, const BackupSet &set, const fs::path &target)
{
    std::ifstream in(disk, std::ios::binary);
    if (!in) cannotOpen(disk, 5);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<char> buf(kChunk);
    in.seekg(static_cast<std::streamoff>(set.start));
    uint64_t lead = set.imageOffset - set.start;
    std::string head(lead, '\0');
    if (!in.read(head.data(), static_cast<std::streamsize>(lead))) badMedia(disk);
    hash.addData(QByteArrayView(head.data(), static_cast<qsizetype>(head.size())));
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) cannotOpen(target.string(), 5);
    uint64_t left = set.imageSize;
    while (left > 0) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(left, kChunk));
        if (!in.read(buf.data(), static_cast<std::streamsize>(n))) badMedia(disk);
        hash.addData(QByteArrayView(buf.data(), static_cast<qsizetype>(n)));
        out.write(buf.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
    char stored[kHashSize];
    if (!in.read(stored, kHashSize)) badMedia(disk);
    out.flush();
    if (!out) throw SqlError("Write on \"" + target.string() + "\" failed: the disk may be full.", err::BackupWriteFailed);
    out.close();
    QByteArray sum = hash.result();
    if (sum.size() != static_cast<qsizetype>(kHashSize) || std::memcmp(sum.constData(), stored, kHashSize) != 0)
        damaged("The checksum of backup set " + std::to_string(set.position) + " on device '" + disk +
                "' does not match its contents.");
}

// Extracts and checks one set: checksum, then SQLite's integrity check, then that it is a
// database of this engine. The image is left at `target`.
void verifySet(const std::string &disk, const BackupSet &set, const fs::path &target)
{
    extractImage(disk, set, target);
    std::string integrity = integrityOf(target);
    if (integrity != "ok")
        damaged("The database in backup set " + std::to_string(set.position) + " fails the integrity check: " +
                integrity);
    SqliteConnection h;
    openSqlite(h, target, SQLITE_OPEN_READWRITE);
    SqliteStmt st(h, "SELECT count(*) FROM sqlite_schema WHERE name = '__vt_objects'");
    st.step();
    if (st.integer(0) == 0 && set.field("DatabaseName") != "master")
        damaged("Backup set " + std::to_string(set.position) + " does not hold a database of this server.");
}

std::string createDateOf(Catalog &catalog, const std::string &name)
{
    SqliteStmt st(catalog.db(), "SELECT create_date FROM main.__vt_databases WHERE name = ?1");
    st.bind(1, name);
    return st.step() ? st.text(0) : std::string();
}

void appendSet(std::ofstream &out, QCryptographicHash &hash, const std::string &bytes)
{
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    hash.addData(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

fs::path absoluteIn(const fs::path &folder, const std::string &file)
{
    fs::path p(file);
    return p.is_relative() ? folder / p : p;
}

ColumnInfo column(const char *name, const char *type, bool nullable = true)
{
    return ColumnInfo{name, *TypeSpec::parse(type), nullable};
}

Value textOrNull(const std::string &s) { return s.empty() ? Value::null() : Value::text(s); }

// ---- BACKUP DATABASE ---------------------------------------------------------------------------

BackupOutcome backupDatabase(const BackupContext &ctx, const BackupRequest &req)
{
    Catalog &catalog = ctx.catalog;
    std::string name = req.database;
    fs::path source;
    std::string logFile;
    if (iequals(name, "tempdb"))
        throw SqlError("Backup and restore operations are not allowed on database tempdb.", err::BackupOfTempdb);
    if (iequals(name, "master")) {
        name = "master";
        source = ctx.instance.masterFile();
    } else {
        auto info = catalog.findDatabase(name);
        if (!info)
            throw SqlError("Database '" + name + "' does not exist. Make sure that the name is entered correctly.",
                           err::DatabaseMissing);
        if (info->state != "ONLINE")
            throw SqlError("Database '" + info->name + "' cannot be opened because it is offline.", err::DatabaseOffline);
        name = info->name;
        source = info->fileName;
        logFile = info->logFileName;
    }
    fs::path disk = absoluteIn(ctx.instance.folder(), req.disk);
    std::error_code ec;
    if (!fs::is_directory(disk.parent_path(), ec)) cannotOpen(req.disk, 3);
    if (fs::is_directory(disk, ec)) cannotOpen(req.disk, 5);
    bool append = !req.init && fs::exists(disk, ec);
    int64_t position = 1;
    if (append) position = static_cast<int64_t>(readSets(disk.string()).size()) + 1;

    auto started = std::chrono::steady_clock::now();
    std::string startDate = localNow();
    ScratchFile image(scratchBeside(disk, "image"));
    {
        SqliteConnection from, to;
        try {
            openSqlite(from, source, SQLITE_OPEN_READWRITE);
            sqlite3_busy_timeout(from, 10000);
            openSqlite(to, image.path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        } catch (const SqliteError &e) {
            throw SqlError("Cannot open the database file \"" + source.string() + "\" to back it up: " + e.what(), err::BackupDeviceUnavailable);
        }
        int rc = copyDatabase(to, from);
        // the image stands alone: no write-ahead log beside it
        if (rc == SQLITE_OK) rc = sqlite3_exec(to, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_FULL || rc == SQLITE_IOERR || (rc & 0xff) == SQLITE_IOERR)
            throw SqlError("Write on \"" + req.disk + "\" failed: the disk may be full.", err::BackupWriteFailed);
        if (rc != SQLITE_OK)
            throw SqlError("BACKUP DATABASE is terminating abnormally: " + std::string(sqlite3_errstr(rc)) + ".", err::BackupFailed);
    }
    uint64_t imageSize = fs::file_size(image.path);
    int64_t pages = 0, pageSize = 4096;
    {
        SqliteConnection h;
        openSqlite(h, image.path, SQLITE_OPEN_READWRITE);
        SqliteStmt a(h, "PRAGMA page_count");
        if (a.step()) pages = a.integer(0);
        SqliteStmt b(h, "PRAGMA page_size");
        if (b.step()) pageSize = b.integer(0);
    }

    Header h;
    h["DatabaseName"] = name;
    h["BackupName"] = req.name;
    h["BackupDescription"] = req.description;
    h["BackupStartDate"] = startDate;
    h["BackupFinishDate"] = localNow();
    h["DatabaseCreationDate"] = name == "master" ? std::string() : createDateOf(catalog, name);
    h["ServerName"] = ctx.machineName;
    h["MachineName"] = ctx.machineName;
    h["UserName"] = ctx.userName;
    h["LogicalName"] = name;
    h["PhysicalName"] = source.string();
    h["LogLogicalName"] = name + "_log";
    h["LogPhysicalName"] = logFile;
    h["PageSize"] = std::to_string(pageSize);
    h["PageCount"] = std::to_string(pages);
    h["BackupSetGUID"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    std::string text = headerText(h);

    std::string lead(kMagic, sizeof kMagic);
    putLe(lead, kFormatVersion, 4);
    putLe(lead, text.size(), 4);
    lead += text;
    putLe(lead, imageSize, 8);

    // A new file is written beside its place and renamed over it only when whole, so a failed
    // backup never spoils the copy it would have replaced. Appending cuts back what it wrote on failure.
    ScratchFile fresh(scratchBeside(disk, "part"));
    fs::path target = append ? disk : fresh.path;
    uint64_t oldSize = append ? fs::file_size(disk) : 0;
    bool ok = false;
    {
        std::ofstream out(target, append ? std::ios::binary | std::ios::app : std::ios::binary | std::ios::trunc);
        if (!out) cannotOpen(req.disk, 5);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        appendSet(out, hash, lead);
        std::ifstream in(image.path, std::ios::binary);
        std::vector<char> buf(kChunk);
        uint64_t left = imageSize;
        while (left > 0 && in) {
            size_t n = static_cast<size_t>(std::min<uint64_t>(left, kChunk));
            if (!in.read(buf.data(), static_cast<std::streamsize>(n))) break;
            out.write(buf.data(), static_cast<std::streamsize>(n));
            hash.addData(QByteArrayView(buf.data(), static_cast<qsizetype>(n)));
            left -= n;
        }
        QByteArray sum = hash.result();
        out.write(sum.constData(), sum.size());
        out.flush();
        ok = left == 0 && static_cast<bool>(out);
    }
    if (ok) {
        // on disk before it counts as made
        if (FILE *f = std::fopen(target.c_str(), "rb")) {
            ok = ::fsync(fileno(f)) == 0;
            std::fclose(f);
        }
    }
    if (!ok) {
        if (append) fs::resize_file(disk, oldSize, ec);
        throw SqlError("Write on \"" + req.disk + "\" failed: the disk may be full.", err::BackupWriteFailed);
    }
    if (!append) {
        fs::rename(fresh.path, disk, ec);
        if (ec) cannotOpen(req.disk, 5);
        fresh.keep = true;
    }

    BackupOutcome out;
    out.messages.push_back("Processed " + std::to_string(pages) + " pages for database '" + name + "', file '" + name +
                           "' on file " + std::to_string(position) + ".");
    out.messages.push_back(processedLine("BACKUP DATABASE", pages, static_cast<int64_t>(imageSize), secondsSince(started)));
    return out;
}

// ---- RESTORE DATABASE --------------------------------------------------------------------------

BackupOutcome restoreDatabase(const BackupContext &ctx, const BackupRequest &req)
{
    Catalog &catalog = ctx.catalog;
    std::string disk = absoluteIn(ctx.instance.folder(), req.disk).string();
    if (iequals(req.database, "tempdb"))
        throw SqlError("Backup and restore operations are not allowed on database tempdb.", err::BackupOfTempdb);
    if (iequals(req.database, "master"))
        throw SqlError("To restore the master database, the server must be running in single-user mode.", err::RestoreMaster);
    auto sets = readSets(disk);
    const BackupSet &set = setAt(sets, req.position, req.disk);
    std::string held = set.field("DatabaseName");
    auto existing = catalog.findDatabase(req.database);
    std::string name = existing ? existing->name : req.database;

    if (iequals(name, ctx.currentDatabase))
        throw SqlError("RESTORE cannot process database '" + name +
                           "' because it is in use by this session. It is recommended that the master database be used "
                           "when performing this operation.",
                       err::RestoreDatabaseInUse);
    if (existing && !req.replace) {
        if (!iequals(held, name))
            throw SqlError("The backup set holds a backup of a database other than the existing '" + name +
                               "' database.",
                           err::BackupOfOtherDatabase);
        throw SqlError("The tail of the log for the database \"" + name +
                           "\" has not been backed up. Use BACKUP LOG WITH NORECOVERY to backup the log if it contains "
                           "work you do not want to lose. Use the WITH REPLACE or WITH STOPAT clause of the RESTORE "
                           "statement to just overwrite the contents of the log.",
                       err::TailLogNotBackedUp);
    }

    // Where the data file goes: MOVE, else the existing database's file, else where the backup came from.
    std::string logical = set.field("LogicalName"), logLogical = set.field("LogLogicalName");
    std::optional<std::string> movedData, movedLog;
    for (const auto &[from, to] : req.moves) {
        if (iequals(from, logical)) movedData = absoluteIn(ctx.instance.folder(), to).string();
        else if (iequals(from, logLogical)) movedLog = to;
        else
            throw SqlError("Logical file '" + from + "' is not part of database '" + name +
                               "'. Use RESTORE FILELISTONLY to list the logical file names.",
                           err::LogicalFileNotInDatabase);
    }
    fs::path file = movedData ? fs::path(*movedData)
                    : existing ? fs::path(existing->fileName)
                               : fs::path(set.field("PhysicalName"));
    if (file.empty()) file = ctx.instance.folder() / (name + ".mdf");
    std::string logFile = movedLog ? *movedLog : existing ? existing->logFileName : set.field("LogPhysicalName");
    std::error_code ec;
    bool inPlace = existing && fs::equivalent(file, existing->fileName, ec);
    for (const auto &other : catalog.databases()) {
        if (other.fileName.empty() || iequals(other.name, name)) continue;
        if (fs::equivalent(file, other.fileName, ec) || file == fs::path(other.fileName))
            throw SqlError("The file '" + file.string() + "' cannot be overwritten.  It is being used by database '" +
                               other.name + "'.",
                           err::FileInUse);
    }
    if (!inPlace && !req.replace && fs::exists(file, ec))
        throw SqlError("File '" + logical + "' cannot be restored over the existing '" + file.string() +
                           "'. Reissue the RESTORE statement using WITH REPLACE to overwrite pre-existing files, or "
                           "WITH MOVE to identify an alternate location.",
                       err::RestoreWithoutReplace);
    if (!fs::is_directory(file.parent_path(), ec))
        throw SqlError("Directory lookup for the file \"" + file.string() +
                           "\" failed with the operating system error 3(The system cannot find the path specified.).",
                       err::RestorePathMissing);

    // Nothing is replaced before the copy has proved whole.
    auto started = std::chrono::steady_clock::now();
    ScratchFile image(scratchBeside(file, "restore"));
    verifySet(disk, set, image.path);

    int64_t pages = 0;
    if (inPlace) {
        // The database stays where it is and other connections keep their handles on it: its pages
        // are replaced in one write transaction, which waits briefly for a writer to finish.
        catalog.releaseDatabase(name);
        SqliteConnection from, to;
        openSqlite(from, image.path, SQLITE_OPEN_READWRITE);
        openSqlite(to, file, SQLITE_OPEN_READWRITE);
        sqlite3_busy_timeout(to, kRestoreWaitMs);
        int rc = copyDatabase(to, from);
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
            throw SqlError("Exclusive access could not be obtained because the database is in use.", err::ExclusiveAccessDenied);
        if (rc != SQLITE_OK)
            throw SqlError("RESTORE DATABASE is terminating abnormally: " + std::string(sqlite3_errstr(rc)) + ".", err::BackupFailed);
        sqlite3_exec(to, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        SqliteStmt pc(to, "PRAGMA page_count");
        if (pc.step()) pages = pc.integer(0);
        if (existing->state != "ONLINE") catalog.setDatabaseState(name, "ONLINE");
    } else {
        {
            SqliteConnection h;
            openSqlite(h, image.path, SQLITE_OPEN_READWRITE);
            SqliteStmt pc(h, "PRAGMA page_count");
            if (pc.step()) pages = pc.integer(0);
        }
        if (existing) catalog.detachDatabase(name); // WITH MOVE: the database takes its new file
        // a file being replaced takes no stale write-ahead log with it
        fs::remove(file.string() + "-wal", ec);
        fs::remove(file.string() + "-shm", ec);
        fs::rename(image.path, file, ec);
        if (ec)
            throw SqlError("Cannot create the file \"" + file.string() + "\": " + ec.message() + ".", err::CreateFileFailed);
        image.keep = true;
        try {
            catalog.createDatabase(name, file.string(), logFile, true);
        } catch (...) {
            if (!existing) fs::remove(file, ec);
            throw;
        }
    }
    BackupOutcome out;
    out.messages.push_back("Processed " + std::to_string(pages) + " pages for database '" + name + "', file '" +
                           logical + "' on file " + std::to_string(set.position) + ".");
    out.messages.push_back(processedLine("RESTORE DATABASE", pages, static_cast<int64_t>(set.imageSize),
                                         secondsSince(started)));
    return out;
}

BackupOutcome verifyOnly(const BackupContext &ctx, const BackupRequest &req)
{
    std::string disk = absoluteIn(ctx.instance.folder(), req.disk).string();
    auto sets = readSets(disk);
    const BackupSet &set = setAt(sets, req.position, req.disk);
    fs::path folder = fs::temp_directory_path();
    ScratchFile image(folder / (".vt-verify-" + std::to_string(getpid()) + "-" + set.field("BackupSetGUID")));
    verifySet(disk, set, image.path);
    BackupOutcome out;
    out.messages.push_back("The backup set on file " + std::to_string(set.position) + " is valid.");
    return out;
}

BackupOutcome headerOnly(const BackupContext &ctx, const BackupRequest &req)
{
    std::string disk = absoluteIn(ctx.instance.folder(), req.disk).string();
    BackupOutcome out;
    out.columns = {
        column("BackupName", "nvarchar(128)"),         column("BackupDescription", "nvarchar(255)"),
        column("BackupType", "smallint"),              column("ExpirationDate", "datetime"),
        column("Compressed", "bit"),                   column("Position", "smallint"),
        column("DeviceType", "tinyint"),               column("UserName", "nvarchar(128)"),
        column("ServerName", "nvarchar(128)"),         column("DatabaseName", "nvarchar(128)"),
        column("DatabaseVersion", "int"),              column("DatabaseCreationDate", "datetime"),
        column("BackupSize", "numeric(20,0)"),         column("BackupStartDate", "datetime"),
        column("BackupFinishDate", "datetime"),        column("MachineName", "nvarchar(128)"),
        column("Collation", "nvarchar(128)"),          column("HasBackupChecksums", "bit"),
        column("IsDamaged", "bit"),                    column("IsCopyOnly", "bit"),
        column("RecoveryModel", "nvarchar(60)"),       column("BackupTypeDescription", "nvarchar(60)"),
        column("BackupSetGUID", "uniqueidentifier"),   column("CompressedBackupSize", "bigint"),
    };
    for (const auto &s : readSets(disk)) {
        Value size = Value::integer(static_cast<int64_t>(s.imageSize));
        out.rows.push_back({
            textOrNull(s.field("BackupName")),     textOrNull(s.field("BackupDescription")),
            Value::integer(1),                     Value::null(),
            Value::integer(0),                     Value::integer(s.position),
            Value::integer(2),                     textOrNull(s.field("UserName")),
            textOrNull(s.field("ServerName")),     Value::text(s.field("DatabaseName")),
            Value::integer(1),                     textOrNull(s.field("DatabaseCreationDate")),
            size,                                  textOrNull(s.field("BackupStartDate")),
            textOrNull(s.field("BackupFinishDate")), textOrNull(s.field("MachineName")),
            Value::text("Latin1_General_CI_AS"),   Value::integer(1),
            Value::integer(0),                     Value::integer(0),
            Value::text("FULL"),                   Value::text("Database"),
            textOrNull(s.field("BackupSetGUID")),  size,
        });
    }
    return out;
}

BackupOutcome fileListOnly(const BackupContext &ctx, const BackupRequest &req)
{
    std::string disk = absoluteIn(ctx.instance.folder(), req.disk).string();
    auto sets = readSets(disk);
    const BackupSet &set = setAt(sets, req.position, req.disk);
    BackupOutcome out;
    out.columns = {
        column("LogicalName", "nvarchar(128)"), column("PhysicalName", "nvarchar(260)"),
        column("Type", "char(1)"),              column("FileGroupName", "nvarchar(128)"),
        column("Size", "numeric(20,0)"),        column("MaxSize", "numeric(20,0)"),
        column("FileId", "bigint"),             column("BackupSizeInBytes", "numeric(20,0)"),
    };
    Value size = Value::integer(static_cast<int64_t>(set.imageSize));
    out.rows.push_back({Value::text(set.field("LogicalName")), Value::text(set.field("PhysicalName")), Value::text("D"),
                        Value::text("PRIMARY"), size, Value::integer(35184372080640), Value::integer(1), size});
    out.rows.push_back({Value::text(set.field("LogLogicalName")), textOrNull(set.field("LogPhysicalName")),
                        Value::text("L"), Value::null(), Value::integer(0), Value::integer(2199023255552),
                        Value::integer(2), Value::integer(0)});
    return out;
}

} // namespace

BackupOutcome runBackup(const BackupContext &context, const BackupRequest &request)
{
    if (context.inTransaction || !sqlite3_get_autocommit(context.catalog.db()))
        throw SqlError("Cannot perform a backup or restore operation within a transaction.", err::BackupInTransaction);
    try {
        switch (request.action) {
        case Action::Backup: return backupDatabase(context, request);
        case Action::Restore: return restoreDatabase(context, request);
        case Action::VerifyOnly: return verifyOnly(context, request);
        case Action::HeaderOnly: return headerOnly(context, request);
        case Action::FileListOnly: return fileListOnly(context, request);
        }
    } catch (const SqliteError &e) {
        throw SqlError(std::string(request.action == Action::Backup ? "BACKUP DATABASE" : "RESTORE") +
                           " is terminating abnormally: " + e.what(),
                       err::BackupFailed);
    } catch (const fs::filesystem_error &e) {
        throw SqlError(std::string(request.action == Action::Backup ? "BACKUP DATABASE" : "RESTORE") +
                           " is terminating abnormally: " + e.what(),
                       err::BackupFailed);
    }
    return {};
}

} // namespace vantiro::engine
