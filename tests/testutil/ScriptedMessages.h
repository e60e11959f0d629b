/*
 * Tests fill answers and inputs before running the code under test, then inspect log or last().
 * Each question or textInput call takes the front of its queue, so the queued values are used in
 * call order.
 */
#pragma once

#include "common/Messages.h"

#include <QList>
#include <QStringList>

namespace vx::test {

struct RecordedMessage {
    MessageKind kind;
    QString caption;
    QString text;
};

// Records every message; answers questions and prompts from queues
// (questions default to Yes, prompts to a cancelled empty answer).
class ScriptedMessages : public Messages {
public:
    QList<RecordedMessage> log;
    QList<bool> answers;
    QStringList inputs;

    void information(const QString& t, const QString& c) override {
        log.append({MessageKind::Information, c, t});
    }
    void warning(const QString& t, const QString& c) override { log.append({MessageKind::Warning, c, t}); }
    void error(const QString& t, const QString& c) override { log.append({MessageKind::Error, c, t}); }
    bool question(const QString& t, const QString& c) override {
        log.append({MessageKind::Question, c, t});
        // Once the answers queue is empty, every further question returns true.
        return answers.isEmpty() ? true : answers.takeFirst();
    }
    void notice(const QString& t, const QString& c) override { log.append({MessageKind::Notice, c, t}); }
    // The default-text argument is ignored, and the log entry stores the prompt p in its text
    // field.
    QString textInput(const QString& c, const QString& p, const QString&, bool* ok) override {
        log.append({MessageKind::TextInput, c, p});
        if (inputs.isEmpty()) {
            // ok may be null, so it is written only when a pointer is given.
            if (ok)
                *ok = false;
            return {};
        }
        if (ok)
            *ok = true;
        return inputs.takeFirst();
    }
    // The pointer points into log and is valid only until log is changed again.
    const RecordedMessage* last() const { return log.isEmpty() ? nullptr : &log.last(); }
};

} // namespace vx::test
