#pragma once

// A thin layer over Firebird's object-oriented API: one connection, RAII transactions,
// prepared statements with :name parameters, exact NUMERIC through Currency.
// Not thread-safe: one Attachment (and everything made from it) per thread.

#include "common/Currency.h"
#include "common/Error.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVector>

#include <memory>
#include <stdexcept>
#include <variant>

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IMessageMetadata;
} // namespace Firebird

namespace vx::db {

// Engine error: the Firebird status code (gds code) and the engine's text.
class DbError : public Error {
public:
    DbError(QList<long> gdsCodes, const QString& text);
    explicit DbError(const QString& text) : DbError(QList<long>{}, text) {}
    long code() const { return m_codes.isEmpty() ? 0 : m_codes.first(); }
    const QList<long>& codes() const { return m_codes; }
    bool hasCode(long c) const { return m_codes.contains(c); }
    bool isLockConflict() const;    // concurrent update of the same row, or lock time-out
    bool isUniqueViolation() const; // primary key or unique constraint
    bool isDatabaseInUse() const;   // the file is held by another program or engine
    bool isFileMissing() const;     // the database file does not exist
    // The server went away (stopped, restarted, network down): the attachment is dead.
    bool isConnectionLost() const;
    // Stopped on purpose (取消, a signal).
    bool isCancelled() const;

private:
    QList<long> m_codes;
};

// What the user is told when the server connection was lost during a read, and during a write
// whose outcome the program cannot know.
QString ConnectionLostText();
// A statement cancelled on purpose (a signal, a 取消 button).
QString CancelledText();
QString ConnectionLostWriteText();

// A parameter or column value. Integers of scale 0 are Int; NUMERIC/DECIMAL with decimals are Currency.
struct Null {
    bool operator==(const Null&) const = default;
};
using Value =
    std::variant<Null, bool, qint64, double, Currency, QString, QDate, QTime, QDateTime, QByteArray>;

bool isNull(const Value& v);
QString toText(const Value& v);      // "" for NULL; numbers as plain text; dates yyyy-MM-dd
Currency toCurrency(const Value& v); // NULL -> 0; text parsed strictly (throws DbError on garbage)
qint64 toInt(const Value& v);        // NULL -> 0
bool toBool(const Value& v);         // NULL -> false

// Set before the first attachment; the engine's built-in lock folder belongs to root.
void PrepareEngineEnvironment(const QString& lockDir = QString());

struct ConnectParams {
    QString database; // file path (embedded) or "host/port:path" (remote)
    QString user = QStringLiteral("SYSDBA");
    QString password;
    bool embedded = true; // Providers=Engine12 (in-process) or Providers=Remote
    int lockTimeoutSeconds = 10;
    // Remote only: how long to wait for the server's port to answer (the engine's own is 180 s).
    int connectTimeoutSeconds = 15;
};

class Transaction;

class Attachment {
public:
    struct Impl;
    Attachment();
    ~Attachment();
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    void connect(const ConnectParams& params);
    // Creates a fresh database file (page size 16384, default character set UNICODE_FSS).
    void create(const ConnectParams& params);
    void disconnect();
    bool isConnected() const;
    // From any thread: the statement running on this connection stops with "操作已取消。".
    void cancelRunning();
    // After a call met a lost server connection, the next transaction connects afresh with the
    // same parameters.
    void reconnectIfLost();
    const ConnectParams& params() const { return m_params; }

    // Runs one statement without parameters in its own transaction (DDL, scripts).
    void executeImmediate(const QString& sql);

    // How the list grids read a statement on this connection: in batches of this many rows as
    // the view scrolls, or every row when it opens (0).
    void setGridBatch(int rows) { m_gridBatch = rows > 0 ? rows : 0; }
    int gridBatch() const { return m_gridBatch; }

    Firebird::IAttachment* handle() const;

private:
    // Marks the attachment lost and throws the user's text for a lost connection.
    [[noreturn]] void lost(const DbError& e, bool writing);
    std::unique_ptr<Impl> d;
    ConnectParams m_params;
    int m_gridBatch = 200;
    friend class Transaction;
    friend class Query;
};

// Stops what the engine runs for every attachment of the process (each such statement fails
// with CancelledText()). Safe from any thread: a signal's thread calls it.
void CancelAllStatements();
// CancelAllStatements, and every later statement of the process fails the same way: the
// process is ending.
void EndAllStatements();

// Read committed, record versions, waits for a lock up to the attachment's lock time-out.
// Rolls back on destruction unless committed.
class Transaction {
public:
    enum class Mode { ReadWrite, ReadOnly };
    explicit Transaction(Attachment& att, Mode mode = Mode::ReadWrite);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    void rollback();
    bool isActive() const { return m_tra != nullptr; }
    Attachment& attachment() const { return m_att; }
    Firebird::ITransaction* handle() const { return m_tra; }

private:
    friend class Attachment;
    friend class Query;
    Attachment& m_att;
    Firebird::ITransaction* m_tra = nullptr;
    bool m_wrote = false; // a statement other than a SELECT ran in it
};

// A statement with :name parameters, prepared once and reusable across transactions.
class Query {
public:
    Query(Attachment& att, const QString& sql);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    const QString& sql() const { return m_sql; }
    QStringList paramNames() const;

    Query& bind(const QString& name, const Value& v);
    Query& bindNull(const QString& name) { return bind(name, Null{}); }
    // Binds a BLOB parameter (written as a BLOB inside the transaction of the next execute).
    Query& bindBlob(const QString& name, const QByteArray& data);

    // Runs the statement. A SELECT opens a cursor (read it with next()); anything else executes
    // and returns at once (INSERT ... RETURNING fills the current row).
    void execute(Transaction& tr);
    bool next();
    void close();
    qint64 rowsAffected() const { return m_affected; }

    int columnCount() const;
    QStringList columnNames() const;
    int columnIndex(const QString& name) const; // case-insensitive; -1 when absent
    const Value& value(int column) const;
    const Value& value(const QString& name) const;
    // Hands the current row over without copying its values; value() has no row until next().
    QVector<Value> takeRow();
    bool isNull(const QString& name) const { return db::isNull(value(name)); }
    QString str(const QString& name) const { return toText(value(name)); }
    Currency money(const QString& name) const { return toCurrency(value(name)); }
    qint64 integer(const QString& name) const { return toInt(value(name)); }
    bool boolean(const QString& name) const { return toBool(value(name)); }
    QDate date(const QString& name) const;
    QByteArray blob(const QString& name) const; // BLOB columns are read whole at fetch

private:
    void run(Transaction& tr);
    void prepare(Transaction& tr);
    void fetchRow();
    struct Impl;
    std::unique_ptr<Impl> d;
    Attachment& m_att;
    QString m_sql;
    qint64 m_affected = 0;
};

// A whole result fetched into memory, for grids and small lookups.
struct ResultTable {
    QStringList columns;
    QList<QVector<Value>> rows;
    int columnIndex(const QString& name) const;
};
ResultTable FetchAll(Query& q, Transaction& tr);

// Splits a script into statements: ';' at a line end outside quotes ends a statement,
// whole lines starting with "--" are comments.
QStringList SplitSqlScript(const QString& script);

} // namespace vx::db
