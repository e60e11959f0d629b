#include "printing/MoneyToChinese.h"

namespace vx::printing {

QString MoneyToChinese(Currency amount) {
    static const QString digits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    // Units of the positions -2 .. 11.
    static const QString units = QStringLiteral("分角元拾佰仟万拾佰仟亿拾佰仟");
    const QString text = amount.abs().format(2); // "1005.20"
    QString out;
    int position = -2;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (c == u'.')
            continue;
        if (position + 2 >= units.size())
            return {};
        out.prepend(units.at(position + 2));
        out.prepend(digits.at(c.unicode() - u'0'));
        ++position;
    }
    // A value that rounds to zero is no debt.
    if (amount.isNegative() && amount.roundHalfUp(2) != Currency())
        out.prepend(QStringLiteral("负"));
    return out;
}

} // namespace vx::printing
