/*
 * Wraps a certificate confirmation so that it runs on the application object's thread, and builds
 * the confirmation that asks the user through the message window; an empty hook always answers no.
 */
#include "ui/CertificateQuestion.h"

#include "common/Messages.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace vx {

CertificateConfirmation OnGuiThread(CertificateConfirmation confirm) {
    return [confirm = std::move(confirm)](const CertificateToConfirm& cert) {
        if (!confirm)
            return false;
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() == app->thread())
            return confirm(cert);
        bool accepted = false;
        // BlockingQueuedConnection holds the worker until the lambda has run, which is what keeps
        // the by-reference captures of accepted and cert valid.
        QMetaObject::invokeMethod(
            app,
            [&] {
                // An exception may not cross the threads: a question that failed is a no.
                try {
                    accepted = confirm(cert);
                } catch (...) {
                    accepted = false;
                }
            },
            Qt::BlockingQueuedConnection);
        return accepted;
    };
}

CertificateConfirmation AskAboutCertificate(Messages& messages) {
    return OnGuiThread([&messages](const CertificateToConfirm& cert) {
        return messages.cautiousQuestion(CertificateQuestionText(cert), captionQuestion());
    });
}

} // namespace vx
