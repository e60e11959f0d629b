#pragma once

#include <QString>

namespace vx {

// How services talk to the user. The program passes the real message window,
// tests pass a scripted one that records every message.
enum class MessageKind { Information, Warning, Error, Question, Notice, TextInput };

class Messages {
public:
    virtual ~Messages() = default;
    virtual void information(const QString& text, const QString& caption) = 0;
    virtual void warning(const QString& text, const QString& caption) = 0;
    virtual void error(const QString& text, const QString& caption) = 0;
    // True for Yes.
    virtual bool question(const QString& text, const QString& caption) = 0;
    // A question whose Yes trusts something from outside (a server's certificate): the message
    // window takes Enter as No there, so that a reflex keystroke does not say yes.
    virtual bool cautiousQuestion(const QString& text, const QString& caption) {
        return question(text, caption);
    }
    virtual void notice(const QString& text, const QString& caption) = 0;
    // A cancelled prompt yields an empty text and *ok = false.
    virtual QString textInput(const QString& caption, const QString& prompt, const QString& initial,
                              bool* ok = nullptr) = 0;
};

// The captions the program uses with each kind.
inline QString captionInfo() {
    return QStringLiteral("友情提示");
}
inline QString captionWarning() {
    return QStringLiteral("系统警告");
}
inline QString captionError() {
    return QStringLiteral("错误提示");
}
inline QString captionQuestion() {
    return QStringLiteral("系统询问");
}

// Messages that go nowhere, for batch use (vxcli) where there is nobody to ask.
class SilentMessages : public Messages {
public:
    void information(const QString&, const QString&) override {}
    void warning(const QString&, const QString&) override {}
    void error(const QString&, const QString&) override {}
    bool question(const QString&, const QString&) override { return false; }
    void notice(const QString&, const QString&) override {}
    QString textInput(const QString&, const QString&, const QString&, bool* ok) override {
        if (ok)
            *ok = false;
        return {};
    }
};

} // namespace vx
