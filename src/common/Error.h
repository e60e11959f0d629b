#pragma once

// The one base of the program's errors: each carries the text a window shows the user.

#include <QString>

#include <stdexcept>

namespace vx {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// The text of any error for a message box: the user text of an Error, else what() as UTF-8.
inline QString ErrorText(const std::exception& e) {
    if (auto err = dynamic_cast<const Error*>(&e))
        return err->text();
    return QString::fromUtf8(e.what());
}

} // namespace vx
