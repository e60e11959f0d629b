#pragma once

// The real companion server on 127.0.0.1 (a free port), serving `dataDir`, with its own event
// loop on a thread, so that a test may call it from blocking code on the main thread.

#include "CompanionServer.h"

#include <QThread>

namespace vx::test {

class CompanionThread {
public:
    explicit CompanionThread(const QString& dataDir) : CompanionThread(openOn(dataDir)) {}
    explicit CompanionThread(CompanionServer::Options options) {
        options.bindAddress = QHostAddress(QHostAddress::LocalHost);
        options.port = 0;
        m_server = new CompanionServer(options);
        m_server->moveToThread(&m_thread);
        m_thread.start();
        bool listening = false;
        QMetaObject::invokeMethod(
            m_server, [s = m_server] { return s->listen(); }, Qt::BlockingQueuedConnection, &listening);
        if (listening)
            m_port = m_server->serverPort();
    }
    ~CompanionThread() {
        QMetaObject::invokeMethod(
            m_server, [s = m_server] { delete s; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    quint16 port() const { return m_port; }

private:
    static CompanionServer::Options openOn(const QString& dataDir) {
        CompanionServer::Options options;
        options.dataDir = dataDir;
        return options;
    }
    QThread m_thread;
    CompanionServer* m_server = nullptr;
    quint16 m_port = 0;
};

} // namespace vx::test
