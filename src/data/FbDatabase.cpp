/*
 * Wraps the Firebird OO API for the rest of the program. Attachment opens or creates a database
 * and keeps prepared statements pooled per connection. Transaction starts read-committed work that
 * is rolled back unless it is committed. Query turns :name placeholders into '?', types the input
 * message after the bound values, runs the statement and decodes each row into Value variants.
 * Every engine call goes through call(), which gives it a fresh status and turns a failure into
 * DbError with the engine's codes. A broken connection marks the attachment as lost, and the next
 * Transaction reconnects with the saved parameters.
 */
#include "data/FbDatabase.h"

#include "data/EngineLockFolder.h"
#include "data/TerminationSignals.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMultiHash>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <mutex>
#include <set>
#include <unistd.h>

using namespace Firebird;

namespace vx::db {

namespace {

// Firebird's character set id for UTF8, used for text parameters; byte arrays use OCTETS (1)
// instead.
constexpr unsigned CharsetUtf8 = 4;

IMaster* master() {
    // The master interface is fetched once, on first use, in a thread-safe static and is never
    // released.
    static IMaster* m = fb_get_master_interface();
    return m;
}

IUtil* util() {
    return master()->getUtilInterface();
}

[[noreturn]] void raiseStatus(IStatus* status) {
    // Formats the status as text (cut at the 4096-byte buffer) and collects each isc_arg_gds code
    // from the error vector. Each vector entry is a tag and one value, except isc_arg_cstring,
    // which carries a length and a pointer; that is why it steps by 3.
    char buf[4096];
    util()->formatStatus(buf, sizeof buf, status);
    const intptr_t* v = status->getErrors();
    QList<long> codes;
    while (v && *v != isc_arg_end) {
        const intptr_t arg = v[0];
        if (arg == isc_arg_gds)
            codes.append(static_cast<long>(v[1]));
        v += (arg == isc_arg_cstring) ? 3 : 2;
    }
    // A statement stopped on purpose (a signal, 取消) says so in words the user reads.
    if (codes.contains(isc_cancelled))
        throw DbError(codes, CancelledText());
    throw DbError(codes, QString::fromUtf8(buf).trimmed());
}

// The engine's shared-file opening retries fstat while errno says EINTR, without looking at
// fstat's result: an errno left over from a call a signal interrupted earlier on this thread
// spins it for ever (seen in the detach after SIGTERM, and possible in any attach).
void clearStaleErrno() {
    errno = 0;
}

// Runs one API call with a fresh status, turning an engine error into DbError.
template <class F> auto call(F&& f) {
    clearStaleErrno();
    // Each call gets its own status from the master and disposes of it on every path: after
    // success, or after raiseStatus has built the DbError, where the inner catch disposes of the
    // status and rethrows.
    IStatus* st = master()->getStatus();
    ThrowStatusWrapper status(st);
    try {
        // if constexpr lets the same wrapper serve calls that return void and calls that return a
        // value.
        if constexpr (std::is_void_v<decltype(f(&status))>) {
            f(&status);
            st->dispose();
        } else {
            auto r = f(&status);
            st->dispose();
            return r;
        }
    } catch (const FbException& e) {
        // raiseStatus always throws, so this inner try exists only to dispose of the status before
        // the DbError leaves.
        try {
            raiseStatus(e.getStatus());
        } catch (...) {
            st->dispose();
            throw;
        }
    }
}

// Releases an interface without letting an error escape (destructors, cleanup paths).
template <class F> void quietly(F&& f) noexcept {
    clearStaleErrno();
    // Handles the status as call() does, but swallows every exception. Callers learn whether f
    // succeeded only through a flag set inside it, as the release paths below do.
    IStatus* st = master()->getStatus();
    ThrowStatusWrapper status(st);
    try {
        f(&status);
    } catch (...) {
    }
    st->dispose();
}

QByteArray utf8(const QString& s) {
    return s.toUtf8();
}

// Lets unique_ptr dispose of XPB builders, so a throw while one is being filled does not leak it.
struct XpbDeleter {
    void operator()(IXpbBuilder* b) const { b->dispose(); }
};
using Xpb = std::unique_ptr<IXpbBuilder, XpbDeleter>;

Xpb makeDpb(const ConnectParams& p, bool creating) {
    // Builds the attachment parameter block. The password tag is left out when the password is
    // empty, and the config string chooses the embedded engine or the remote provider. A connect
    // timeout is added only for remote attachments with a positive value. Creating a database adds
    // the page size, a UNICODE_FSS default charset and dialect 3.
    Xpb dpb(
        call([](ThrowStatusWrapper* s) { return util()->getXpbBuilder(s, IXpbBuilder::DPB, nullptr, 0); }));
    call([&](ThrowStatusWrapper* s) {
        dpb->insertString(s, isc_dpb_user_name, utf8(p.user).constData());
        if (!p.password.isEmpty())
            dpb->insertString(s, isc_dpb_password, utf8(p.password).constData());
        dpb->insertString(s, isc_dpb_lc_ctype, "UTF8");
        // File names are handed over as UTF-8 whatever the process locale is.
        dpb->insertTag(s, isc_dpb_utf8_filename);
        dpb->insertString(s, isc_dpb_config, p.embedded ? "Providers=Engine12" : "Providers=Remote");
        if (!p.embedded && p.connectTimeoutSeconds > 0)
            dpb->insertInt(s, isc_dpb_connect_timeout, p.connectTimeoutSeconds);
        if (creating) {
            dpb->insertInt(s, isc_dpb_page_size, 16384);
            dpb->insertString(s, isc_dpb_set_db_charset, "UNICODE_FSS");
            dpb->insertInt(s, isc_dpb_sql_dialect, 3);
        }
    });
    return dpb;
}

// Firebird's date and time encodings.
ISC_DATE encodeDate(const QDate& d) {
    return util()->encodeDate(d.year(), d.month(), d.day());
}
QDate decodeDate(ISC_DATE v) {
    unsigned y, m, d;
    util()->decodeDate(v, &y, &m, &d);
    return QDate(int(y), int(m), int(d));
}
ISC_TIME encodeTime(const QTime& t) {
    // Firebird time fractions are in units of 100 microseconds, so milliseconds are multiplied by
    // 10 here and divided by 10 on decode; anything below a millisecond is lost. Example:
    // 12:00:00.250 is stored with fraction 2500.
    return util()->encodeTime(t.hour(), t.minute(), t.second(), t.msec() * 10);
}
QTime decodeTime(ISC_TIME v) {
    unsigned h, m, s, f;
    util()->decodeTime(v, &h, &m, &s, &f);
    return QTime(int(h), int(m), int(s), int(f / 10));
}

// :name placeholders to '?', skipping quoted text and comments.
void parseParams(const QString& sql, QString& out, QStringList& names) {
    // Placeholder names are collected in order of appearance and upper-cased, one entry per
    // occurrence, so a name used twice takes two positions.
    out.clear();
    names.clear();
    const int n = sql.size();
    for (int i = 0; i < n;) {
        const QChar c = sql[i];
        // Quoted strings and quoted identifiers are copied as they stand. A doubled quote
        // character inside them is an escaped quote and does not end them. A quote that is never
        // closed runs to the end of the text: j stops at n, and mid clips the extra character.
        if (c == u'\'' || c == u'"') {
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            int j = sql.indexOf(u'\n', i);
            if (j < 0)
                j = n;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            int j = sql.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == u':' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == u'_')) {
            int j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == u'_' || sql[j] == u'$'))
                ++j;
            names.append(sql.mid(i + 1, j - i - 1).toUpper());
            out += u'?';
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
}

} // namespace

// ---------------------------------------------------------------- errors and values

DbError::DbError(QList<long> gdsCodes, const QString& text) : Error(text), m_codes(std::move(gdsCodes)) {}

bool DbError::isLockConflict() const {
    // Any one of these codes anywhere in the status counts as a lock conflict.
    return hasCode(isc_deadlock) || hasCode(isc_lock_conflict) || hasCode(isc_update_conflict) ||
           hasCode(isc_lock_timeout) || hasCode(isc_concurrent_transaction);
}

bool DbError::isUniqueViolation() const {
    return hasCode(isc_unique_key_violation) || hasCode(isc_no_dup);
}

bool DbError::isDatabaseInUse() const {
    // Falls back to the message text when the code is not in the status vector.
    return hasCode(isc_already_opened) ||
           text().contains(QStringLiteral("already opened"), Qt::CaseInsensitive);
}

bool DbError::isFileMissing() const {
    // Needs both an I/O error (by code or by text) and the 'No such file' text, so other I/O
    // failures do not count as a missing file.
    return (hasCode(isc_io_error) || text().contains(QStringLiteral("I/O error"), Qt::CaseInsensitive)) &&
           text().contains(QStringLiteral("No such file"), Qt::CaseInsensitive);
}

bool DbError::isCancelled() const {
    return hasCode(isc_cancelled);
}

bool DbError::isConnectionLost() const {
    // Network, shutdown and lost-connection codes count as a lost connection, and so does the
    // remote provider's read or write message text. This test decides whether the lost() and
    // reconnect paths apply.
    for (long c : {isc_network_error, isc_net_read_err, isc_net_write_err, isc_net_connect_err, isc_conn_lost,
                   isc_lost_db_connection, isc_att_shutdown, isc_net_server_shutdown})
        if (hasCode(c))
            return true;
    return text().contains(QStringLiteral("Error writing data to the connection"), Qt::CaseInsensitive) ||
           text().contains(QStringLiteral("Error reading data from the connection"), Qt::CaseInsensitive);
}

QString ConnectionLostText() {
    return QStringLiteral("与数据库服务器的连接已断开（服务器可能已停止或重新启动）。"
                          "程序会在下一次操作时自动重新连接，请稍后再试。");
}

QString ConnectionLostWriteText() {
    return QStringLiteral("与数据库服务器的连接已断开（服务器可能已停止或重新启动），刚才的保存可能没有完成。"
                          "请先检查数据是否已经保存，再决定是否重新操作；程序会在下一次操作时自动重新连接。");
}

QString CancelledText() {
    return QStringLiteral("操作已取消。");
}

bool isNull(const Value& v) {
    return std::holds_alternative<Null>(v);
}

QString toText(const Value& v) {
    // Turns any Value into display text. Null gives an empty string and bools give True or False.
    // Doubles keep 17 significant digits, so the text reads back as the same number. Dates and
    // times use fixed formats, and any other alternative goes through QString::fromUtf8.
    return std::visit(
        [](const auto& x) -> QString {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, Null>)
                return {};
            else if constexpr (std::is_same_v<T, bool>)
                return x ? QStringLiteral("True") : QStringLiteral("False");
            else if constexpr (std::is_same_v<T, qint64>)
                return QString::number(x);
            else if constexpr (std::is_same_v<T, double>)
                return QString::number(x, 'g', 17);
            else if constexpr (std::is_same_v<T, Currency>)
                return x.toString();
            else if constexpr (std::is_same_v<T, QString>)
                return x;
            else if constexpr (std::is_same_v<T, QDate>)
                return x.toString(QStringLiteral("yyyy-MM-dd"));
            else if constexpr (std::is_same_v<T, QTime>)
                return x.toString(QStringLiteral("hh:mm:ss"));
            else if constexpr (std::is_same_v<T, QDateTime>)
                return x.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            else
                return QString::fromUtf8(x);
        },
        v);
}

Currency toCurrency(const Value& v) {
    // Accepts Currency, integers (taken as whole units), Null, blank strings (both give zero) and
    // strings that parse. Anything else, doubles included, throws DbError with the value's text.
    if (auto c = std::get_if<Currency>(&v))
        return *c;
    if (auto i = std::get_if<qint64>(&v))
        return Currency::fromInt(*i);
    if (db::isNull(v))
        return Currency();
    if (auto s = std::get_if<QString>(&v)) {
        if (s->trimmed().isEmpty())
            return Currency();
        if (auto c = Currency::parse(*s))
            return *c;
    }
    throw DbError(QStringLiteral("不是有效的数值：") + toText(v));
}

qint64 toInt(const Value& v) {
    // Currency is cut toward zero by integer division by Scale. Strings are trimmed; a blank
    // string gives 0 and text that does not parse throws. Every other type, including Null, double
    // and dates, gives 0.
    if (auto i = std::get_if<qint64>(&v))
        return *i;
    if (auto b = std::get_if<bool>(&v))
        return *b ? 1 : 0;
    if (auto c = std::get_if<Currency>(&v))
        return c->raw() / Currency::Scale;
    if (auto s = std::get_if<QString>(&v)) {
        bool ok = false;
        const qint64 r = s->trimmed().toLongLong(&ok);
        if (ok)
            return r;
        if (s->trimmed().isEmpty())
            return 0;
        throw DbError(QStringLiteral("不是有效的整数：") + *s);
    }
    return 0;
}

bool toBool(const Value& v) {
    // Only bool and integer values are read; any other value, the text 'True' included, gives
    // false.
    if (auto b = std::get_if<bool>(&v))
        return *b;
    if (auto i = std::get_if<qint64>(&v))
        return *i != 0;
    return false;
}

void PrepareEngineEnvironment(const QString& lockDir) {
    // Runs only once per process. The lock folder comes from the argument, else from
    // FIREBIRD_LOCK, else from a per-user folder under the temp path. FIREBIRD_LOCK and
    // FIREBIRD_TMP are set only when they are empty, so an existing environment wins over the
    // argument. The dead trace file check then runs against the folder the engine will actually
    // use.
    static bool done = false;
    if (done)
        return;
    done = true;
    // The engine turns UTF-8 file names into the locale's character set: make that UTF-8.
    const char* loc = std::setlocale(LC_CTYPE, "");
    // setlocale with "" adopts the environment's locale; when that fails or its codeset is not
    // UTF-8, C.UTF-8 is forced, for LC_CTYPE only.
    if (!loc || std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
    QString base = lockDir;
    if (base.isEmpty()) {
        base = qEnvironmentVariable("FIREBIRD_LOCK");
        if (base.isEmpty())
            base = QDir::tempPath() + QStringLiteral("/vxck-firebird-") + QString::number(getuid());
    }
    QDir().mkpath(base);
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        qputenv("FIREBIRD_LOCK", QFile::encodeName(base));
    if (qEnvironmentVariableIsEmpty("FIREBIRD_TMP"))
        qputenv("FIREBIRD_TMP", QFile::encodeName(base));
    SetAsideDeadTraceFile(qEnvironmentVariable("FIREBIRD_LOCK"));
}

// ---------------------------------------------------------------- attachment

namespace {

struct Binding {
    // A bound parameter value; isBlob makes a QByteArray go in as a blob instead of a VARYING
    // OCTETS field.
    Value value;
    bool isBlob = false;
};

struct Column {
    // Output column layout, copied from the metadata at prepare time so that fetchRow can read the
    // message buffer without further engine calls. offset and nullOffset index into Query's
    // outBuf.
    QString name;
    unsigned type = 0;
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    unsigned charset = 0;
};

// A prepared statement with its metadata, kept by the attachment for reuse.
struct Prepared {
    IStatement* stmt = nullptr;
    IMessageMetadata* inMeta = nullptr;
    IMessageMetadata* outMeta = nullptr;
    unsigned stmtType = 0;
    QVector<Column> cols;
    unsigned outLength = 0;

    ~Prepared() {
        // Releases the metadata, then frees the statement; when free fails, release still drops
        // the reference.
        if (inMeta)
            inMeta->release();
        if (outMeta)
            outMeta->release();
        if (stmt) {
            IStatement* st = stmt;
            bool freed = false;
            quietly([&](ThrowStatusWrapper* s) {
                st->free(s);
                freed = true;
            });
            if (!freed)
                st->release();
        }
    }
};

} // namespace

// Every live attachment of the process, for cancelling their statements from another thread.
std::mutex& liveMutex() {
    static std::mutex m;
    return m;
}
// The set holds Impl pointers, not Attachments. Entries are added in the constructor and removed
// in the destructor, both under liveMutex.
std::set<Attachment::Impl*>& liveAttachments() {
    static std::set<Attachment::Impl*> s;
    return s;
}

struct Attachment::Impl {
    // att is read by other threads under liveMutex, so every write to it here takes that lock too.
    IAttachment* att = nullptr;
    quint64 generation = 0; // bumped at every disconnect: older statements are dead
    // Prepared statements left idle by Queries, keyed by the '?' SQL text. It is a multi-hash
    // because several Queries with the same text may each return a statement. pooled counts them,
    // and ~Query caps the count at 256.
    QMultiHash<QString, Prepared*> pool;
    int pooled = 0;
    bool lost = false; // the server connection broke; connect again before the next transaction

    void clearPool() {
        // disconnect calls this before detaching, so the statements are freed while the attachment
        // is still live.
        for (Prepared* p : std::as_const(pool))
            delete p;
        pool.clear();
        pooled = 0;
    }
};

Attachment::Attachment() : d(std::make_unique<Impl>()) {
    // Registers the implementation in the live set for CancelAllStatements; the destructor
    // disconnects first and then deregisters.
    std::lock_guard lock(liveMutex());
    liveAttachments().insert(d.get());
}

Attachment::~Attachment() {
    disconnect();
    std::lock_guard lock(liveMutex());
    liveAttachments().erase(d.get());
}

// Set by EndAllStatements and never cleared. From then on every execute and next throws a
// cancellation, so work started after the cancel stops as well.
static std::atomic<bool> g_ending{false};

void EndAllStatements() {
    g_ending = true;
    CancelAllStatements();
}

void CancelAllStatements() {
    // Cancels the running statement on each attached connection, holding liveMutex so that none is
    // detached meanwhile; quietly swallows any failure.
    std::lock_guard lock(liveMutex());
    for (Attachment::Impl* a : liveAttachments()) {
        if (!a->att)
            continue;
        quietly([&](ThrowStatusWrapper* s) { a->att->cancelOperation(s, fb_cancel_raise); });
    }
}

void Attachment::connect(const ConnectParams& params) {
    // Drops any previous connection first, which clears the pool and bumps the generation. The
    // parameters are saved before attaching so reconnectIfLost can repeat them. If attaching
    // throws, d->att stays null.
    disconnect();
    PrepareEngineEnvironment();
    m_params = params;
    Xpb dpb = makeDpb(params, false);
    const QByteArray path = params.database.toUtf8();
    IAttachment* opened = call([&](ThrowStatusWrapper* s) {
        IProvider* prov = master()->getDispatcher();
        IAttachment* a =
            prov->attachDatabase(s, path.constData(), dpb->getBufferLength(s), dpb->getBuffer(s));
        prov->release();
        return a;
    });
    ReclaimTerminationSignals();
    // The lock is taken only to store att, not during the slow attach, so a thread that cancels
    // never waits on it.
    std::lock_guard lock(liveMutex());
    d->att = opened;
}

void Attachment::create(const ConnectParams& params) {
    disconnect();
    PrepareEngineEnvironment();
    m_params = params;
    // The same as connect, but the block carries the creation tags and the call is createDatabase.
    Xpb dpb = makeDpb(params, true);
    const QByteArray path = params.database.toUtf8();
    IAttachment* opened = call([&](ThrowStatusWrapper* s) {
        IProvider* prov = master()->getDispatcher();
        IAttachment* a =
            prov->createDatabase(s, path.constData(), dpb->getBufferLength(s), dpb->getBuffer(s));
        prov->release();
        return a;
    });
    ReclaimTerminationSignals();
    std::lock_guard lock(liveMutex());
    d->att = opened;
}

void Attachment::cancelRunning() {
    std::lock_guard lock(liveMutex());
    // Cancels only this connection's statement; quietly hides a failure to cancel.
    if (d->att)
        quietly([&](ThrowStatusWrapper* s) { d->att->cancelOperation(s, fb_cancel_raise); });
}

void Attachment::disconnect() {
    // Clears the lost flag even when not attached. The order matters. The pool is freed while att
    // is still valid. The generation bump makes every Query's cached statement stale. att is set
    // to null under the lock before detaching, so a cancel running at the same time never touches
    // a handle that is being detached. A failed detach falls back to release.
    d->lost = false;
    if (!d->att)
        return;
    d->clearPool();
    ++d->generation;
    IAttachment* a = d->att;
    {
        std::lock_guard lock(liveMutex());
        d->att = nullptr;
    }
    bool detached = false;
    quietly([&](ThrowStatusWrapper* s) {
        a->detach(s);
        detached = true;
    });
    if (!detached)
        a->release();
}

bool Attachment::isConnected() const {
    return d->att != nullptr;
}

void Attachment::lost(const DbError& e, bool writing) {
    // Marks the connection as lost and always throws a DbError that keeps the engine codes but
    // replaces the text; `writing` picks the message that warns the save may not have finished.
    d->lost = true;
    throw DbError(e.codes(), writing ? ConnectionLostWriteText() : ConnectionLostText());
}

void Attachment::reconnectIfLost() {
    // Reconnects with the saved parameters only when lost is set. The parameters are copied first
    // because connect overwrites m_params from its argument. On failure, lost is set again, since
    // connect's disconnect cleared it, so the next transaction tries again. The thrown text is the
    // lost-connection message, followed by the engine's text when the cause was something else.
    if (!d->lost)
        return;
    const ConnectParams p = m_params;
    try {
        connect(p);
    } catch (const DbError& e) {
        d->lost = true;
        if (e.isConnectionLost())
            throw DbError(e.codes(), ConnectionLostText());
        throw DbError(e.codes(), ConnectionLostText() + u'\n' + e.text());
    }
}

IAttachment* Attachment::handle() const {
    // Throws instead of returning null, so every engine call made through it fails with a DbError
    // when there is no connection.
    if (!d->att)
        throw DbError(QStringLiteral("数据库未连接。"));
    return d->att;
}

void Attachment::executeImmediate(const QString& sql) {
    // Runs one SQL text without preparing or pooling it, inside its own transaction that is
    // committed here. m_wrote is set first, so a lost connection is reported as a possibly unsaved
    // write. Any other error leaves the transaction to be rolled back in its destructor.
    Transaction tr(*this);
    const QByteArray text = utf8(sql);
    tr.m_wrote = true;
    try {
        call([&](ThrowStatusWrapper* s) {
            handle()->execute(s, tr.handle(), 0, text.constData(), SQL_DIALECT_V6, nullptr, nullptr, nullptr,
                              nullptr);
        });
    } catch (const DbError& e) {
        if (!e.isConnectionLost())
            throw;
        lost(e, true);
    }
    tr.commit();
}

// ---------------------------------------------------------------- transaction

Transaction::Transaction(Attachment& att, Mode mode) : m_att(att) {
    // Read committed with record versions, waiting on locks for up to the attachment's lock
    // timeout; only the read or write tag depends on the mode.
    Xpb tpb(
        call([](ThrowStatusWrapper* s) { return util()->getXpbBuilder(s, IXpbBuilder::TPB, nullptr, 0); }));
    call([&](ThrowStatusWrapper* s) {
        tpb->insertTag(s, mode == Mode::ReadOnly ? isc_tpb_read : isc_tpb_write);
        tpb->insertTag(s, isc_tpb_read_committed);
        tpb->insertTag(s, isc_tpb_rec_version);
        tpb->insertTag(s, isc_tpb_wait);
        tpb->insertInt(s, isc_tpb_lock_timeout, att.params().lockTimeoutSeconds);
    });
    // The parameter block is built before reconnecting; reconnectIfLost throws if the server still
    // cannot be reached.
    att.reconnectIfLost();
    auto start = [&] {
        IAttachment* a = att.handle();
        return call([&](ThrowStatusWrapper* s) {
            return a->startTransaction(s, tpb->getBufferLength(s), tpb->getBuffer(s));
        });
    };
    try {
        m_tra = start();
    } catch (const DbError& e) {
        if (!e.isConnectionLost())
            throw;
        // Nothing has been sent for this work yet, so connecting afresh and starting once
        // more is safe whether it reads or writes.
        att.d->lost = true;
        att.reconnectIfLost();
        try {
            m_tra = start();
        } catch (const DbError& again) {
            if (!again.isConnectionLost())
                throw;
            att.lost(again, false);
        }
    }
}

Transaction::~Transaction() {
    // A transaction that was not committed is rolled back on destruction, with errors swallowed;
    // release is the fallback when the rollback fails.
    if (m_tra) {
        ITransaction* t = m_tra;
        m_tra = nullptr;
        bool done = false;
        quietly([&](ThrowStatusWrapper* s) {
            t->rollback(s);
            done = true;
        });
        if (!done)
            t->release();
    }
}

void Transaction::commit() {
    if (!m_tra)
        throw DbError(QStringLiteral("事务已经结束。"));
    // m_tra is cleared only after a successful commit. When the commit fails, for a lost
    // connection or any other error, the handle stays set and the destructor later attempts the
    // rollback.
    try {
        call([&](ThrowStatusWrapper* s) { m_tra->commit(s); });
    } catch (const DbError& e) {
        if (!e.isConnectionLost())
            throw;
        m_att.lost(e, m_wrote);
    }
    m_tra = nullptr;
}

void Transaction::rollback() {
    if (!m_tra)
        return;
    // m_tra is cleared before the call, so the transaction counts as ended and the destructor does
    // nothing even when this rollback throws.
    ITransaction* t = m_tra;
    m_tra = nullptr;
    call([&](ThrowStatusWrapper* s) { t->rollback(s); });
}

// ---------------------------------------------------------------- query

struct Query::Impl {
    // The SQL with '?' placeholders; it is also the key into the attachment's pool.
    QString dsql;
    QStringList names;                // per position
    QHash<QString, Binding> bindings; // by upper-case name
    // Taken from the pool or newly prepared, and held by this Query until its destructor returns
    // it to the pool or deletes it. It is valid only while generation equals the attachment's.
    Prepared* prep = nullptr;
    quint64 generation = 0;
    IResultSet* rs = nullptr;
    // The transaction that produced the cursor or the returned row; fetchRow opens blob columns in
    // it.
    ITransaction* rsTra = nullptr;
    QByteArray outBuf;
    QVector<Value> row;
    // A row delivered by an execute that has output, such as an INSERT with RETURNING, which
    // next() has not handed out yet.
    bool hasRow = false;

    void closeCursor() {
        // Closing releases the cursor, and a failed close falls back to release. Any pending row
        // is dropped as well.
        if (rs) {
            IResultSet* r = rs;
            rs = nullptr;
            bool closed = false;
            quietly([&](ThrowStatusWrapper* s) {
                r->close(s);
                closed = true;
            });
            if (!closed)
                r->release();
        }
        hasRow = false;
    }
};

Query::Query(Attachment& att, const QString& sql) : d(std::make_unique<Impl>()), m_att(att), m_sql(sql) {
    parseParams(sql, d->dsql, d->names);
}

Query::~Query() {
    // The cursor is closed before the statement goes back to the pool or is deleted.
    d->closeCursor();
    if (!d->prep)
        return;
    Attachment::Impl& a = *m_att.d;
    // Statements go back to the pool of a connection still open; the rest are let go, those of
    // a connection that has since closed too (their interfaces only need releasing).
    if (a.att && a.generation == d->generation && a.pooled < 256) {
        // The cap of 256 keeps the pool from growing without bound; statements above it are
        // deleted.
        a.pool.insert(d->dsql, d->prep);
        ++a.pooled;
    } else {
        delete d->prep;
    }
    d->prep = nullptr;
}

QStringList Query::paramNames() const {
    // Names without repeats, in order of first appearance; d->names keeps the repeats, one per
    // position.
    QStringList r;
    for (const QString& n : d->names)
        if (!r.contains(n))
            r.append(n);
    return r;
}

Query& Query::bind(const QString& name, const Value& v) {
    // Accepts the name with or without the leading colon, in any case, and throws for a name that
    // is not in the SQL. Binding again replaces the value, and one value serves every position
    // with that name.
    const QString key = name.startsWith(u':') ? name.mid(1).toUpper() : name.toUpper();
    if (!d->names.contains(key))
        throw DbError(QStringLiteral("语句中没有参数 :") + name);
    d->bindings[key] = Binding{v, false};
    return *this;
}

Query& Query::bindBlob(const QString& name, const QByteArray& data) {
    // bind stores the data as a plain byte value with the flag cleared, and the flag is set
    // afterwards; a later plain bind of the same name clears it again.
    bind(name, data);
    d->bindings[name.startsWith(u':') ? name.mid(1).toUpper() : name.toUpper()].isBlob = true;
    return *this;
}

void Query::prepare(Transaction& tr) {
    Attachment::Impl& a = *m_att.d;
    // Keeps the held statement while its generation is current; otherwise it takes one with the
    // same text from the pool or prepares it anew. Every pooled entry belongs to the current
    // generation, because disconnect empties the pool as it bumps the count.
    if (d->prep && d->generation == a.generation)
        return;
    d->prep = nullptr;
    d->generation = a.generation;
    auto it = a.pool.find(d->dsql);
    if (it != a.pool.end()) {
        d->prep = it.value();
        a.pool.erase(it);
        --a.pooled;
    } else {
        auto p = std::make_unique<Prepared>();
        const QByteArray text = utf8(d->dsql);
        IAttachment* att = m_att.handle();
        // Column names take the alias when there is one, else the field name, upper-cased. If
        // reading the metadata throws, the unique_ptr deletes p.
        p->stmt = call([&](ThrowStatusWrapper* s) {
            return att->prepare(s, tr.handle(), 0, text.constData(), SQL_DIALECT_V6,
                                IStatement::PREPARE_PREFETCH_METADATA);
        });
        call([&](ThrowStatusWrapper* s) {
            p->stmtType = p->stmt->getType(s);
            p->inMeta = p->stmt->getInputMetadata(s);
            p->outMeta = p->stmt->getOutputMetadata(s);
            const unsigned n = p->outMeta->getCount(s);
            for (unsigned i = 0; i < n; ++i) {
                Column c;
                const char* alias = p->outMeta->getAlias(s, i);
                c.name = QString::fromUtf8(alias && *alias ? alias : p->outMeta->getField(s, i)).toUpper();
                c.type = p->outMeta->getType(s, i);
                c.subType = p->outMeta->getSubType(s, i);
                c.scale = p->outMeta->getScale(s, i);
                c.length = p->outMeta->getLength(s, i);
                c.offset = p->outMeta->getOffset(s, i);
                c.nullOffset = p->outMeta->getNullOffset(s, i);
                c.charset = p->outMeta->getCharSet(s, i);
                p->cols.append(c);
            }
            p->outLength = p->outMeta->getMessageLength(s);
        });
        // The placeholder count must match the statement's input count. On a mismatch this throws
        // before the statement is kept, and the unique_ptr frees it.
        if (unsigned(d->names.size()) != call([&](ThrowStatusWrapper* s) { return p->inMeta->getCount(s); }))
            throw DbError(QStringLiteral("参数个数与语句不符：") + m_sql);
        d->prep = p.release();
    }
    // Sizes the buffer for the output message that fetchRow decodes and that execute fills for
    // statements with output.
    d->outBuf.resize(int(d->prep->outLength));
}

void Query::execute(Transaction& tr) {
    // Refuses a transaction that has ended, and refuses every execution after EndAllStatements.
    if (!tr.isActive())
        throw DbError(QStringLiteral("事务已经结束。"));
    if (g_ending)
        throw DbError(QList<long>{isc_cancelled}, CancelledText());
    try {
        run(tr);
    } catch (const DbError& e) {
        if (!e.isConnectionLost())
            throw;
        // A statement that changes data may or may not have reached the server: it is never
        // sent again here, and the user is told to check.
        const bool select = d->prep && (d->prep->stmtType == isc_info_sql_stmt_select ||
                                        d->prep->stmtType == isc_info_sql_stmt_select_for_upd);
        // A lost read in a transaction that has not written yet gets the plain message; every
        // other case warns that data may not have been saved. Example: a SELECT run after an
        // UPDATE in the same transaction still gets the warning for writes.
        m_att.lost(e, !select || tr.m_wrote);
    }
}

void Query::run(Transaction& tr) {
    // Each run closes the previous cursor and rebuilds the input message from the current
    // bindings, so bound values may change between runs.
    d->closeCursor();
    m_affected = 0;
    prepare(tr);

    // Input message: one field per placeholder, typed after the bound value.
    const unsigned count = unsigned(d->names.size());
    IMessageMetadata* inMsgMeta = nullptr;
    QByteArray inBuf;
    if (count > 0) {
        // Every placeholder must be bound, with Null if need be, before any metadata is built.
        for (const QString& n : d->names)
            if (!d->bindings.contains(n))
                throw DbError(QStringLiteral("参数 :") + n + QStringLiteral(" 没有赋值。"));
        QVector<QByteArray> texts(static_cast<int>(count));
        // The builder starts from the statement's own input metadata, so a Null binding keeps the
        // declared type while every other value overrides it.
        IMetadataBuilder* b = call([&](ThrowStatusWrapper* s) { return d->prep->inMeta->getBuilder(s); });
        try {
            call([&](ThrowStatusWrapper* s) {
                for (unsigned i = 0; i < count; ++i) {
                    const Binding& bd = d->bindings[d->names[int(i)]];
                    const Value& v = bd.value;
                    if (db::isNull(v)) {
                        continue; // keep the statement's own type
                    } else if (bd.isBlob) {
                        // A blob parameter travels as its ISC_QUAD id; subtype 0 is binary.
                        b->setType(s, i, SQL_BLOB);
                        b->setSubType(s, i, 0);
                        b->setLength(s, i, sizeof(ISC_QUAD));
                    } else if (std::holds_alternative<bool>(v)) {
                        b->setType(s, i, SQL_BOOLEAN);
                        b->setLength(s, i, 1);
                    } else if (std::holds_alternative<qint64>(v)) {
                        b->setType(s, i, SQL_INT64);
                        b->setScale(s, i, 0);
                        b->setLength(s, i, 8);
                    } else if (std::holds_alternative<Currency>(v)) {
                        // Currency travels as its raw integer declared with scale -4, so raw 12345
                        // reaches the server as 1.2345.
                        b->setType(s, i, SQL_INT64);
                        b->setScale(s, i, -4);
                        b->setLength(s, i, 8);
                    } else if (std::holds_alternative<double>(v)) {
                        b->setType(s, i, SQL_DOUBLE);
                        b->setLength(s, i, 8);
                    } else if (std::holds_alternative<QDate>(v)) {
                        b->setType(s, i, SQL_TYPE_DATE);
                        b->setLength(s, i, sizeof(ISC_DATE));
                    } else if (std::holds_alternative<QTime>(v)) {
                        b->setType(s, i, SQL_TYPE_TIME);
                        b->setLength(s, i, sizeof(ISC_TIME));
                    } else if (std::holds_alternative<QDateTime>(v)) {
                        b->setType(s, i, SQL_TIMESTAMP);
                        b->setLength(s, i, sizeof(ISC_TIMESTAMP));
                    } else {
                        // Text goes as UTF-8 and byte arrays as OCTETS. The declared length is the
                        // actual byte size, but at least 1, so an empty value still gets a field.
                        texts[int(i)] = std::holds_alternative<QString>(v) ? utf8(std::get<QString>(v))
                                                                           : std::get<QByteArray>(v);
                        b->setType(s, i, SQL_VARYING);
                        b->setCharSet(s, i,
                                      std::holds_alternative<QString>(v) ? CharsetUtf8 : 1 /* OCTETS */);
                        b->setLength(s, i, unsigned(std::max<qsizetype>(1, texts[int(i)].size())));
                    }
                }
                inMsgMeta = b->getMetadata(s);
            });
        } catch (...) {
            b->release();
            throw;
        }
        b->release();
        try {
            call([&](ThrowStatusWrapper* s) {
                // The buffer is zero-filled to the length of the built message, and each field's
                // offset and null indicator come from that metadata, not from the statement's.
                inBuf.fill('\0', int(inMsgMeta->getMessageLength(s)));
                char* base = inBuf.data();
                for (unsigned i = 0; i < count; ++i) {
                    const Binding& bd = d->bindings[d->names[int(i)]];
                    const Value& v = bd.value;
                    char* p = base + inMsgMeta->getOffset(s, i);
                    auto* nullFlag = reinterpret_cast<short*>(base + inMsgMeta->getNullOffset(s, i));
                    *nullFlag = db::isNull(v) ? -1 : 0;
                    if (db::isNull(v))
                        continue;
                    if (bd.isBlob) {
                        // The bytes are written into a new blob in this transaction, 32768 bytes
                        // per segment, and only the resulting id goes into the message. An empty
                        // array gives an empty blob.
                        const QByteArray& data = std::get<QByteArray>(v);
                        ISC_QUAD id;
                        IBlob* blob = m_att.handle()->createBlob(s, tr.handle(), &id, 0, nullptr);
                        for (qsizetype off = 0; off < data.size(); off += 32768) {
                            const qsizetype len = std::min<qsizetype>(32768, data.size() - off);
                            blob->putSegment(s, unsigned(len), data.constData() + off);
                        }
                        blob->close(s);
                        std::memcpy(p, &id, sizeof id);
                    } else if (auto bv = std::get_if<bool>(&v)) {
                        *reinterpret_cast<FB_BOOLEAN*>(p) = *bv ? FB_TRUE : FB_FALSE;
                    } else if (auto iv = std::get_if<qint64>(&v)) {
                        std::memcpy(p, iv, 8);
                    } else if (auto cv = std::get_if<Currency>(&v)) {
                        const qint64 raw = cv->raw();
                        std::memcpy(p, &raw, 8);
                    } else if (auto dv = std::get_if<double>(&v)) {
                        std::memcpy(p, dv, 8);
                    } else if (auto dt = std::get_if<QDate>(&v)) {
                        const ISC_DATE x = encodeDate(*dt);
                        std::memcpy(p, &x, sizeof x);
                    } else if (auto tm = std::get_if<QTime>(&v)) {
                        const ISC_TIME x = encodeTime(*tm);
                        std::memcpy(p, &x, sizeof x);
                    } else if (auto ts = std::get_if<QDateTime>(&v)) {
                        ISC_TIMESTAMP x;
                        x.timestamp_date = encodeDate(ts->date());
                        x.timestamp_time = encodeTime(ts->time());
                        std::memcpy(p, &x, sizeof x);
                    } else {
                        const QByteArray& t = texts[int(i)];
                        // A 2-byte length prefix followed by the bytes: the VARYING layout.
                        const auto len = static_cast<unsigned short>(t.size());
                        std::memcpy(p, &len, 2);
                        std::memcpy(p + 2, t.constData(), size_t(t.size()));
                    }
                }
            });
        } catch (...) {
            inMsgMeta->release();
            throw;
        }
    }

    // Only SELECT statements open a cursor. Every other statement runs at once and marks the
    // transaction as written, which later decides the message shown for a lost connection.
    const bool isSelect = d->prep->stmtType == isc_info_sql_stmt_select ||
                          d->prep->stmtType == isc_info_sql_stmt_select_for_upd;
    try {
        call([&](ThrowStatusWrapper* s) {
            if (isSelect) {
                d->rs = d->prep->stmt->openCursor(s, tr.handle(), inMsgMeta,
                                                  inMsgMeta ? inBuf.data() : nullptr, d->prep->outMeta, 0);
                d->rsTra = tr.handle();
            } else {
                tr.m_wrote = true;
                ITransaction* t = tr.handle();
                d->prep->stmt->execute(s, t, inMsgMeta, inMsgMeta ? inBuf.data() : nullptr, d->prep->outMeta,
                                       d->prep->cols.isEmpty() ? nullptr : d->outBuf.data());
                m_affected = qint64(d->prep->stmt->getAffectedRecords(s));
            }
        });
        // Such a single row is decoded at once and kept in hasRow, with no cursor, for the next
        // call to next().
        if (!isSelect && !d->prep->cols.isEmpty()) {
            d->rsTra = tr.handle();
            fetchRow();
            d->hasRow = true;
        }
    } catch (...) {
        // The built input metadata is released on every path, success or failure.
        if (inMsgMeta)
            inMsgMeta->release();
        throw;
    }
    if (inMsgMeta)
        inMsgMeta->release();
}

bool Query::next() {
    // With no cursor, the held row is handed out once: the first call returns whether there was
    // one, and later calls return false. With a cursor, reaching the end of the data closes it,
    // and later calls take the no-cursor path.
    if (!d->rs)
        return std::exchange(d->hasRow, false);
    if (g_ending)
        throw DbError(QList<long>{isc_cancelled}, CancelledText());
    try {
        const int r = call([&](ThrowStatusWrapper* s) { return d->rs->fetchNext(s, d->outBuf.data()); });
        if (r != IStatus::RESULT_OK) {
            d->closeCursor();
            return false;
        }
        fetchRow();
    } catch (const DbError& e) {
        if (!e.isConnectionLost())
            throw;
        // A lost connection while fetching is always reported as a read.
        m_att.lost(e, false);
    }
    return true;
}

void Query::fetchRow() {
    // Decodes outBuf into row with the column layout cached at prepare time; a nonzero null
    // indicator gives Null.
    const char* base = d->outBuf.constData();
    const QVector<Column>& cols = d->prep->cols;
    d->row.resize(cols.size());
    for (int i = 0; i < cols.size(); ++i) {
        const Column& c = cols[i];
        Value& out = d->row[i];
        if (*reinterpret_cast<const short*>(base + c.nullOffset)) {
            out = Null{};
            continue;
        }
        const char* p = base + c.offset;
        // Integers with a nonzero scale go through BcdToMoney; scale 0 stays a plain qint64.
        auto integer = [&](qint64 v) {
            if (c.scale == 0)
                out = v;
            else
                out = BcdToMoney(v, c.scale);
        };
        switch (c.type) {
        case SQL_TEXT: {
            // CHAR columns are fixed width and padded with spaces, which are stripped. Charset 1
            // (OCTETS) is read as Latin-1 so each byte becomes one character.
            QString s =
                c.charset == 1 ? QString::fromLatin1(p, int(c.length)) : QString::fromUtf8(p, int(c.length));
            while (s.endsWith(u' '))
                s.chop(1);
            out = s;
            break;
        }
        case SQL_VARYING: {
            unsigned short len;
            std::memcpy(&len, p, 2);
            // VARYING OCTETS stays as bytes; any other charset is read as UTF-8.
            if (c.charset == 1)
                out = QByteArray(p + 2, len);
            else
                out = QString::fromUtf8(p + 2, len);
            break;
        }
        case SQL_SHORT: {
            qint16 v;
            std::memcpy(&v, p, 2);
            integer(v);
            break;
        }
        case SQL_LONG: {
            qint32 v;
            std::memcpy(&v, p, 4);
            integer(v);
            break;
        }
        case SQL_INT64: {
            qint64 v;
            std::memcpy(&v, p, 8);
            integer(v);
            break;
        }
        case SQL_FLOAT: {
            float v;
            std::memcpy(&v, p, 4);
            out = double(v);
            break;
        }
        case SQL_DOUBLE: {
            double v;
            std::memcpy(&v, p, 8);
            out = v;
            break;
        }
        case SQL_BOOLEAN:
            out = *reinterpret_cast<const FB_BOOLEAN*>(p) != FB_FALSE;
            break;
        case SQL_TYPE_DATE: {
            ISC_DATE v;
            std::memcpy(&v, p, sizeof v);
            out = decodeDate(v);
            break;
        }
        case SQL_TYPE_TIME: {
            ISC_TIME v;
            std::memcpy(&v, p, sizeof v);
            out = decodeTime(v);
            break;
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP v;
            std::memcpy(&v, p, sizeof v);
            out = QDateTime(decodeDate(v.timestamp_date), decodeTime(v.timestamp_time));
            break;
        }
        case SQL_BLOB: {
            // The blob is read whole, in the row's transaction, up to 32768 bytes per segment.
            // Subtype 1 (text) becomes a QString, and any other subtype stays as bytes.
            ISC_QUAD id;
            std::memcpy(&id, p, sizeof id);
            QByteArray data;
            call([&](ThrowStatusWrapper* s) {
                IBlob* blob = m_att.handle()->openBlob(s, d->rsTra, &id, 0, nullptr);
                char buf[32768];
                for (;;) {
                    unsigned got = 0;
                    const int r = blob->getSegment(s, sizeof buf, buf, &got);
                    if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT)
                        data.append(buf, int(got));
                    else
                        break;
                }
                blob->close(s);
            });
            if (c.subType == 1)
                out = QString::fromUtf8(data);
            else
                out = data;
            break;
        }
        default:
            // Any SQL type not handled above throws with its numeric code.
            throw DbError(QStringLiteral("不支持的字段类型：") + QString::number(c.type));
        }
    }
}

void Query::close() {
    d->closeCursor();
}

int Query::columnCount() const {
    // 0 before the first execute, because the columns come from the prepared statement.
    return d->prep ? d->prep->cols.size() : 0;
}

QStringList Query::columnNames() const {
    QStringList r;
    if (d->prep)
        for (const Column& c : d->prep->cols)
            r.append(c.name);
    return r;
}

int Query::columnIndex(const QString& name) const {
    // Case-insensitive, and the first match wins; -1 when nothing is prepared or the name is not
    // found.
    if (!d->prep)
        return -1;
    for (int i = 0; i < d->prep->cols.size(); ++i)
        if (d->prep->cols[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const Value& Query::value(int column) const {
    // Throws when no row has been fetched, and also after takeRow has emptied the row.
    if (column < 0 || column >= d->row.size())
        throw DbError(QStringLiteral("没有当前记录或字段序号超出范围。"));
    return d->row[column];
}

QVector<Value> Query::takeRow() {
    // Moves the current row out and leaves it empty, so value() throws until the next fetch.
    return std::exchange(d->row, QVector<Value>());
}

const Value& Query::value(const QString& name) const {
    const int i = columnIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("查询结果中没有字段 ") + name);
    return value(i);
}

QDate Query::date(const QString& name) const {
    // A timestamp gives its date part; Null or any other type gives an invalid QDate.
    const Value& v = value(name);
    if (auto d = std::get_if<QDate>(&v))
        return *d;
    if (auto t = std::get_if<QDateTime>(&v))
        return t->date();
    return {};
}

QByteArray Query::blob(const QString& name) const {
    // A text column comes back as its UTF-8 bytes; anything else, Null included, gives an empty
    // array.
    const Value& v = value(name);
    if (auto b = std::get_if<QByteArray>(&v))
        return *b;
    if (auto s = std::get_if<QString>(&v))
        return s->toUtf8();
    return {};
}

int ResultTable::columnIndex(const QString& name) const {
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

ResultTable FetchAll(Query& q, Transaction& tr) {
    // Runs the query and copies every row. Column names are read after execute, once the statement
    // has been prepared.
    ResultTable t;
    q.execute(tr);
    t.columns = q.columnNames();
    while (q.next()) {
        QVector<Value> row(q.columnCount());
        for (int i = 0; i < row.size(); ++i)
            row[i] = q.value(i);
        t.rows.append(std::move(row));
    }
    return t;
}

QStringList SplitSqlScript(const QString& script) {
    // Splits a script into statements that end with ';' at the end of a line. Outside quotes,
    // lines starting with -- are dropped, and so are blank lines before a statement. Single quotes
    // are tracked across lines, so a ';' inside a string does not split. A last statement without
    // ';' is kept. Example: "A;\n\nB" gives ["A", "B"].
    QStringList out;
    QString cur;
    bool inQuote = false;
    const QStringList lines = script.split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        // Only single quotes switch the in-string state, and a -- that does not start the line
        // stays part of the statement.
        if (!inQuote &&
            (line.trimmed().startsWith(QStringLiteral("--")) || (cur.isEmpty() && line.trimmed().isEmpty())))
            continue;
        for (QChar c : line)
            if (c == u'\'')
                inQuote = !inQuote;
        cur += line;
        const QString t = line.trimmed();
        // The ';' must end the trimmed line; one in the middle of a line does not split.
        if (!inQuote && t.endsWith(u';')) {
            cur = cur.trimmed();
            cur.chop(1);
            if (!cur.trimmed().isEmpty())
                out.append(cur.trimmed());
            cur.clear();
        } else {
            cur += u'\n';
        }
    }
    if (!cur.trimmed().isEmpty())
        out.append(cur.trimmed());
    return out;
}

} // namespace vx::db
