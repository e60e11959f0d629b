#pragma once

#include "common/UserError.h"

namespace vx {

// A refused input: the text to show and the control (by objectName) that gets the focus.
class FieldError : public UserError {
public:
    FieldError(MessageKind kind, const QString& text, const QString& field = QString())
        : UserError(kind, text), m_field(field) {}
    QString field() const { return m_field; }

private:
    QString m_field;
};

// What a dialog's CheckData step decided: ok, or refused with the control to focus
// (empty when the user declined a question).
struct InputCheck {
    bool ok = true;
    QString field;
};

} // namespace vx
