// Helper for test_crash_recovery: writes into an instance and waits to be killed.
//
//   crash_writer DIR hold   commits a baseline, then opens a transaction, inserts rows in several
//                           statements, prints "ready" and sleeps with the transaction open
//   crash_writer DIR loop   commits a baseline, prints "ready", then runs transactions of
//                           many statements one after another, printing "committed N" after each
//
// Table Lote: baseline rows have Tx = 0; transaction N writes RowsPerTx rows with Tx = N and
// Seq 1..RowsPerTx, then marks every row whose Seq is a multiple of 7 with Texto = 'alterado'.
#include "engine/session.h"

#include <chrono>
#include <iostream>
#include <string>
#include <thread>

namespace eng = vantiro::engine;

namespace {

constexpr int BaselineRows = 50;
constexpr int RowsPerTx = 1000;
constexpr int RowsPerStatementBatch = 100;

std::string quoted(const std::string &s)
{
    std::string r = "'";
    for (char c : s) {
        r += c;
        if (c == '\'') r += '\'';
    }
    return r + "'";
}

std::string insertBatch(int tx, int firstSeq, int count)
{
    std::string sql;
    for (int seq = firstSeq; seq < firstSeq + count; ++seq) {
        sql += "INSERT INTO Lote (Tx, Seq, Texto) VALUES (" + std::to_string(tx) + ", " + std::to_string(seq) +
               ", 'linha " + std::to_string(seq) + " da transacao " + std::to_string(tx) + "');\n";
    }
    return sql;
}

void writeTransactionBody(eng::Session &s, int tx)
{
    for (int first = 1; first <= RowsPerTx; first += RowsPerStatementBatch)
        s.exec(insertBatch(tx, first, RowsPerStatementBatch));
    s.exec("UPDATE Lote SET Texto = 'alterado' WHERE Tx = " + std::to_string(tx) + " AND Seq % 7 = 0");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: crash_writer DIR hold|loop\n";
        return 2;
    }
    const std::string dir = argv[1];
    const std::string mode = argv[2];
    try {
        auto instance = eng::Instance::open(dir);
        eng::Session s(instance);
        s.exec("CREATE DATABASE Crash ON (NAME = Crash_dat, FILENAME = " + quoted(dir + "/Crash.mdf") +
               ") LOG ON (NAME = Crash_log, FILENAME = " + quoted(dir + "/Crash_Log.ldf") + ")");
        s.exec("USE Crash");
        s.exec("CREATE TABLE Lote (Ordem int identity(1,1) not null, Tx int, Seq int, Texto varchar(60))");
        for (int seq = 1; seq <= BaselineRows; ++seq) s.exec(insertBatch(0, seq, 1));

        if (mode == "hold") {
            s.exec("BEGIN TRAN");
            writeTransactionBody(s, 1);
            std::cout << "ready" << std::endl;
            for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
        }
        if (mode == "loop") {
            std::cout << "ready" << std::endl;
            for (int tx = 1;; ++tx) {
                s.exec("BEGIN TRAN");
                writeTransactionBody(s, tx);
                s.exec("COMMIT TRAN");
                std::cout << "committed " << tx << std::endl;
            }
        }
        std::cerr << "unknown mode " << mode << '\n';
        return 2;
    } catch (const eng::SqlError &e) {
        std::cerr << "Msg " << e.number() << ": " << e.what() << std::endl;
        return 1;
    }
}
