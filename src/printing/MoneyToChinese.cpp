#include "printing/MoneyToChinese.h"

#include <cmath>

namespace vx {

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

QString MoneyToChinese(double amount) {
    if (!std::isfinite(amount))
        return {};
    // Round as the amount is written, to fifteen significant digits, and only then to cents:
    // 1.005 is stored as 1.00499... but prints as 1.01.
    const QString sci = QString::number(std::fabs(amount), 'e', 14); // "1.00500000000000e+00"
    const qsizetype e = sci.indexOf(u'e');
    const int exponent = sci.mid(e + 1).toInt();
    if (exponent >= 12)
        return {};
    QString digits = sci.left(e);
    digits.remove(u'.');
    const int keep = exponent + 3; // the digits from 10^exponent down to 10^-2
    qint64 cents = 0;
    for (int i = 0; i < keep; ++i)
        cents = cents * 10 + (i < digits.size() ? digits.at(i).unicode() - u'0' : 0);
    if (keep >= 0 && keep < digits.size() && digits.at(keep) >= u'5')
        ++cents;
    const Currency value = Currency::fromRaw(cents * (Currency::Scale / 100));
    return MoneyToChinese(amount < 0 ? -value : value);
}

} // namespace vx
