#include "printing/MoneyToChinese.h"

namespace vx::printing {

QString MoneyToChinese(Currency amount) {
    static const QString digits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    static const QString inGroup = QStringLiteral("仟佰拾"); // "" for the last digit of a group
    static const QString groups = QStringLiteral("亿万");    // "" for the last group
    const QString text = amount.abs().format(2);             // "1005.20"
    const qsizetype point = text.indexOf(u'.');
    const QString whole = text.left(point);
    const int jiao = text.at(point + 1).unicode() - u'0';
    const int fen = text.at(point + 2).unicode() - u'0';
    if (whole.size() > 12)
        return {};

    // A run of zeros inside the number reads as one 零, and only when a digit follows it;
    // a group of four zeros loses its 万 or 亿 as well.
    QString out;
    const QString padded = QString(12 - whole.size(), u'0') + whole;
    bool pendingZero = false;
    for (int g = 0; g < 3; ++g) {
        bool groupHasDigit = false;
        for (int i = 0; i < 4; ++i) {
            const int d = padded.at(g * 4 + i).unicode() - u'0';
            if (d == 0) {
                pendingZero = !out.isEmpty();
                continue;
            }
            if (pendingZero)
                out += u'零';
            pendingZero = false;
            out += digits.at(d);
            if (i < 3)
                out += inGroup.at(i);
            groupHasDigit = true;
        }
        if (groupHasDigit && g < 2)
            out += groups.at(g);
    }
    const bool hasYuan = !out.isEmpty();
    if (hasYuan)
        out += u'元';
    if (jiao == 0 && fen == 0) {
        out += hasYuan ? QStringLiteral("整") : QStringLiteral("零元整");
    } else {
        if (jiao != 0)
            out += digits.at(jiao) + QStringLiteral("角");
        else if (hasYuan)
            out += u'零';
        if (fen != 0)
            out += digits.at(fen) + QStringLiteral("分");
    }
    // A value that rounds to zero is no debt.
    if (amount.isNegative() && amount.roundHalfUp(2) != Currency())
        out.prepend(QStringLiteral("负"));
    return out;
}

} // namespace vx::printing
