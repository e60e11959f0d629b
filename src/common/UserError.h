/*
 * Carries a failure meant for the user as an exception. Its kind picks both the default caption
 * and which Messages box showIn opens. An empty caption given at construction is replaced by the
 * kind's default there, so caption() returns what will actually be shown.
 */
#pragma once

#include "common/Error.h"
#include "common/Messages.h"

#include <stdexcept>

namespace vx {

// An operation refused or failed with a text for the user; the window layer shows it
// in the box of its kind.
class UserError : public Error {
public:
    UserError(MessageKind kind, const QString& text, const QString& caption = QString())
        : Error(text), m_kind(kind), m_caption(caption.isEmpty() ? defaultCaption(kind) : caption) {}
    MessageKind kind() const { return m_kind; }
    QString caption() const { return m_caption; }
    void showIn(Messages& m) const {
        switch (m_kind) {
        case MessageKind::Warning:
            m.warning(text(), m_caption);
            break;
        case MessageKind::Error:
            m.error(text(), m_caption);
            break;
        case MessageKind::Notice:
            m.notice(text(), m_caption);
            break;
        // Any kind not listed above, Question included, is shown as information.
        default:
            m.information(text(), m_caption);
            break;
        }
    }
    // Notice has no case here and falls to captionInfo, as does every other kind not listed.
    static QString defaultCaption(MessageKind k) {
        switch (k) {
        case MessageKind::Warning:
            return captionWarning();
        case MessageKind::Error:
            return captionError();
        case MessageKind::Question:
            return captionQuestion();
        default:
            return captionInfo();
        }
    }

private:
    MessageKind m_kind;
    QString m_caption;
};

} // namespace vx
