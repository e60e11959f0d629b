/*
 * Switches a database file's forced writes through short embedded attachments: the constructor
 * turns them off, and finish() turns them on again and syncs the file. If finish() was never
 * called, the destructor turns them back on. Each switch attaches as SYSDBA through the Engine12
 * provider, passes isc_dpb_force_write and detaches at once.
 */
#include "data/BulkLoad.h"

#include "data/FbDatabase.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace vx::db {

using namespace Firebird;

namespace {

// Attaches once with isc_dpb_force_write, which the engine stores in the file's header.
void setForcedWrites(const QString& path, bool on) {
    PrepareEngineEnvironment();
    IMaster* master = fb_get_master_interface();
    IStatus* st = master->getStatus();
    ThrowStatusWrapper status(st);
    IXpbBuilder* dpb = nullptr;
    IAttachment* att = nullptr;
    try {
        dpb = master->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
        dpb->insertTag(&status, isc_dpb_utf8_filename);
        dpb->insertString(&status, isc_dpb_config, "Providers=Engine12");
        // 1 asks for synchronous writes and 0 turns them off; the value stays in the file's header
        // after the detach below.
        dpb->insertInt(&status, isc_dpb_force_write, on ? 1 : 0);
        IProvider* prov = master->getDispatcher();
        att = prov->attachDatabase(&status, path.toUtf8().constData(), dpb->getBufferLength(&status),
                                   dpb->getBuffer(&status));
        prov->release();
        att->detach(&status);
        att = nullptr;
        dpb->dispose();
        st->dispose();
    } catch (const FbException& e) {
        // The engine's message is formatted into a 2048-byte buffer before the objects are
        // released, and DbError carries it with surrounding white space trimmed.
        char buf[2048];
        master->getUtilInterface()->formatStatus(buf, sizeof buf, e.getStatus());
        if (att)
            att->release();
        if (dpb)
            dpb->dispose();
        st->dispose();
        throw DbError(QString::fromUtf8(buf).trimmed());
    }
}

} // namespace

BulkLoadWrites::BulkLoadWrites(const QString& path) : m_path(path) {
    setForcedWrites(m_path, false);
}

void BulkLoadWrites::finish() {
    setForcedWrites(m_path, true);
    // m_finished is set before the sync, so a file that cannot be opened below is skipped silently
    // and the destructor still does nothing.
    m_finished = true;
    // The sync runs after forced writes are back on, so pages the engine wrote while they were off
    // are flushed to disk before the run counts as done.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

BulkLoadWrites::~BulkLoadWrites() {
    if (m_finished)
        return;
    // A destructor must not throw, so a failure to restore is swallowed and the file keeps
    // whatever setting it has.
    try {
        setForcedWrites(m_path, true);
    } catch (...) {
    }
}

} // namespace vx::db
