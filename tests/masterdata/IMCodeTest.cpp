#include "common/IMCode.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using namespace vx;

struct CodeCase {
    const char* name; // UTF-8
    int flags;
    const char* code;
};

void PrintTo(const CodeCase& c, std::ostream* os) {
    *os << c.name << " / " << c.flags;
}

class IMCodeCases : public ::testing::TestWithParam<CodeCase> {};

TEST_P(IMCodeCases, GivesTheCode) {
    const CodeCase& c = GetParam();
    EXPECT_EQ(MakeIMCode(QString::fromUtf8(c.name), c.flags, 255), QString::fromUtf8(c.code))
        << c.name << " flags " << c.flags;
}

INSTANTIATE_TEST_SUITE_P(
    NamesOfTheShop, IMCodeCases,
    ::testing::Values(CodeCase{"可口可乐 500ml", 2, "KKKL500ML"}, CodeCase{"银行卡", 2, "YHK"},
                      CodeCase{"重庆长城", 2, "ZQZC"}, CodeCase{"绿茶", 2, "LC"},
                      CodeCase{"佛山给力", 2, "?S?L"}, CodeCase{"ａｂｃ１２３ＡＢ", 2, "abc123AB"},
                      CodeCase{"①号仓库", 2, "1HCK"}, CodeCase{"苹果【大】", 2, "PG?D?"},
                      CodeCase{"（大）", 2, "D"}, CodeCase{"αβγ", 2, "ABG"}, CodeCase{"T恤-XL", 2, "TXXL"},
                      CodeCase{"", 2, ""}, CodeCase{"可口可乐 500ml", 3, "KEKOUKELE500ML"},
                      // Without flag 2 a character without a reading leaves nothing.
                      CodeCase{"佛山给力", 0, "SL"},
                      // Flag 4 keeps punctuation, blanks and full-width ASCII as they are.
                      CodeCase{"a-b c（大）", 6, "A-B C(D)"},
                      // A character code page 936 cannot hold arrives as '?', which is punctuation.
                      CodeCase{"茶😀", 2, "C"}, CodeCase{"茶😀", 6, "C?"},
                      // Number row 0xA2 and the Greek row 0xA6.
                      CodeCase{"ⅰⅹ⒛⑴⑩㈩Ⅻ", 2, "110201101012"}, CodeCase{"ΘΦΧΨω", 2, "THPHKHPSO"},
                      // Symbol rows hold no readings.
                      CodeCase{"あ№", 2, "??"}, CodeCase{"-1", 2, "1"}, CodeCase{"-1", -1, ""}));

// The readings a shop expects, where dictionaries lead with another one.
TEST(IMCode, TellingCharactersReadAsTheShopExpects) {
    const QStringList pairs = {
        QStringLiteral("行HANG"), QStringLiteral("长ZHANG"), QStringLiteral("重ZHONG"),
        QStringLiteral("还HUAN"), QStringLiteral("都DOU"),   QStringLiteral("藏CANG"),
        QStringLiteral("乐LE"),   QStringLiteral("吕LV"),    QStringLiteral("绿LV"),
        QStringLiteral("略LUE"),  QStringLiteral("嗲DIA"),   QStringLiteral("诶EI"),
        QStringLiteral("嘸M"),    QStringLiteral("咹N"),     QStringLiteral("岑CEN"),
        QStringLiteral("涔CEN"),  QStringLiteral("女NV"),    QStringLiteral("庄ZHUANG")};
    for (const QString& p : pairs)
        EXPECT_EQ(MakeIMCode(p.left(1), IMFullPinyin | IMMarkUnknown, 255), p.mid(1)) << p.toStdString();
}

TEST(IMCode, CutToTheMaximumLength) {
    EXPECT_EQ(MakeIMCode(QString(300, u'a')), QString(255, u'A'));
    EXPECT_EQ(MakeIMCode(QStringLiteral("可口可乐"), 2, 3), QStringLiteral("KKK"));
    EXPECT_EQ(MakeIMCode(QStringLiteral("可口可乐"), 3, 5), QStringLiteral("KEKOU"));
}

// Every GB2312 hanzi has a reading except the three the program never had; the only other
// codes of the area without one are the five unassigned places at the end of row 0xD7.
TEST(IMCode, EveryGb2312HanziHasAReadingButThree) {
    QStringList without;
    for (int b1 = 0xB0; b1 <= 0xF7; ++b1) {
        for (int b2 = 0xA1; b2 <= 0xFE; ++b2) {
            QByteArray gbk;
            gbk.append(char(b1)).append(char(b2));
            const QString code = MakeIMCodeFromGbk(gbk, IMMarkUnknown, 255);
            if (code == QStringLiteral("?"))
                without.append(QString::number(b1 << 8 | b2, 16).toUpper());
            else
                EXPECT_TRUE(code.size() == 1 && code.at(0).isUpper()) << b1 << ',' << b2;
        }
    }
    EXPECT_EQ(without, (QStringList{QStringLiteral("B7F0"), QStringLiteral("B8F8"), QStringLiteral("D7FA"),
                                    QStringLiteral("D7FB"), QStringLiteral("D7FC"), QStringLiteral("D7FD"),
                                    QStringLiteral("D7FE"), QStringLiteral("F7D4")}));
}

TEST(IMCode, ToGbkMarksWhatCodePage936CannotHold) {
    EXPECT_EQ(ToGbk(QStringLiteral("A可😀")), QByteArray("A\xBF\xC9?"));
}

} // namespace
