#pragma once

#include <QString>

#include <functional>

namespace vx {

// The waiting strip shown while connecting and loading. Services only set its text;
// the window layer decides how it is drawn.
class Progress {
public:
    virtual ~Progress() = default;
    virtual void show(const QString& text) = 0;
    virtual void hide() = 0;
    // Offers a 取消 button calling `onCancel` while the strip shows; an empty one takes it away.
    virtual void offerCancel(std::function<void()> onCancel) { (void)onCancel; }
};

// Shows the strip for one scope and frees it whatever happens.
class ProgressScope {
public:
    ProgressScope(Progress* p, const QString& text) : m_p(p) {
        if (m_p)
            m_p->show(text);
    }
    ~ProgressScope() {
        if (m_p)
            m_p->hide();
    }
    void setText(const QString& text) {
        if (m_p)
            m_p->show(text);
    }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    Progress* m_p;
};

} // namespace vx
