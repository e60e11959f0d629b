#pragma once

// Taking the pictures: a window as it is shown, and a modal window from inside its own event
// loop, opened the way the program opens it.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace vx::shots {

class Shooter {
public:
    explicit Shooter(QString outDir);

    // Shows the window, lets it settle and writes outDir/name.png.
    void shoot(QWidget* w, const QString& name);
    // Runs `open`, which opens a modal window; inside that window's event loop `prepare` (if
    // any) runs on it, then it is shot and closed. Nested calls from `prepare` shoot the windows
    // that window opens.
    void shootModal(const QString& name, const std::function<void()>& open,
                    const std::function<void(QWidget*)>& prepare = {});

    const QStringList& written() const { return m_written; }

private:
    QString m_outDir;
    QStringList m_written;
};

void Settle();

} // namespace vx::shots
