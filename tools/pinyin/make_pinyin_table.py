#!/usr/bin/env python3
"""Writes src/masterdata/PinyinTable.inc: the syllable table and the GBK character index
that MakeIMCode uses.

The readings come from the Unihan database as Debian's unicode-data package ships it
(/usr/share/unicode/Unihan_Readings.txt.bz2). Each character gets one reading: the first
of kMandarin, kHanyuPinlu, kXHC1983, kTGHZ2013, kHanyuPinyin whose syllable is in the
table; then the fixed readings below are laid on top.

Usage: make_pinyin_table.py [Unihan_Readings.txt(.bz2)] [output.inc]
The output is committed; run this again only to change the table.
"""

import bz2
import os
import re
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_UNIHAN = "/usr/share/unicode/Unihan_Readings.txt.bz2"
DEFAULT_OUT = os.path.join(HERE, "..", "..", "src", "masterdata", "PinyinTable.inc")

# Entries 1..393: alphabetical, except that "ji", "qiao" and "yao" stand where the
# program has always had them (after "ge", after "jiang", after "nue").
MAIN_SYLLABLES = """
a ai an ang ao
ba bai ban bang bao bei ben beng bi bian biao bie bin bing bo bu
ca cai can cang cao ce ceng cha chai chan chang chao che chen cheng chi chong chou chu
chuai chuan chuang chui chun chuo ci cong cou cu cuan cui cun cuo
da dai dan dang dao de deng di dian diao die ding diu dong dou du duan dui dun duo
e en er
fa fan fang fei fen feng fou fu
ga gai gan gang gao ge ji gen geng gong gou gu gua guai guan guang gui gun guo
ha hai han hang hao he hei hen heng hong hou hu hua huai huan huang hui hun huo
jia jian jiang qiao jiao jie jin jing jiong jiu ju juan jue jun
ka kai kan kang kao ke ken keng kong kou ku kua kuai kuan kuang kui kun kuo
la lai lan lang lao le lei leng li lia lian liang liao lie lin ling liu long lou lu luan lue lun luo
ma mai man mang mao me mei men meng mi mian miao mie min ming miu mo mou mu
na nai nan nang nao ne nei nen neng ni nian niang niao nie nin ning niu nong nu nuan nue yao nuo
o ou
pa pai pan pang pao pei pen peng pi pian piao pie pin ping po pou pu
qi qia qian qiang qie qin qing qiong qiu qu quan que qun
ran rang rao re ren reng ri rong rou ru ruan rui run ruo
sa sai san sang sao se sen seng sha shai shan shang shao she shen sheng shi shou shu shua
shuai shuan shuang shui shun shuo si song sou su suan sui sun suo
ta tai tan tang tao te teng ti tian tiao tie ting tong tou tu tuan tui tun tuo
wa wai wan wang wei wen weng wo wu
xi xia xian xiang xiao xie xin xing xiong xiu xu xuan xue xun
ya yan yang ye yi yin ying yo yong you yu yuan yue yun
za zai zan zang zao ze zei zen zeng zha zhai zhan zhang zhao zhe zhen zheng zhi zhong zhou
zhu zhua zhuai zhuan zhuang zhui zhun zhuo zi zong zou zu zuan zui zun zuo
""".split()

# 394 is empty; 395..405 were added later.
EXTRA_SYLLABLES = ["", "ei", "m", "n", "dia", "cen", "nou", "jv", "qv", "xv", "lv", "nv"]

SYLLABLES = MAIN_SYLLABLES + EXTRA_SYLLABLES

# Readings a shop expects for names, where the dictionaries lead with another one.
FIXED = {
    "行": "hang", "长": "zhang", "重": "zhong", "还": "huan", "都": "dou", "藏": "cang",
    "乐": "le", "吕": "lv", "绿": "lv", "略": "lue", "嗲": "dia", "诶": "ei", "嘸": "m",
    "咹": "n", "岑": "cen", "涔": "cen",
}
# GB2312 characters the program has never had a reading for.
NO_READING = [(0xB7, 0xF0), (0xB8, 0xF8), (0xF7, 0xD4)]  # 佛 给 髟

FIELDS = ["kMandarin", "kHanyuPinlu", "kXHC1983", "kTGHZ2013", "kHanyuPinyin"]

LEAD_FIRST, LEAD_LAST = 0x81, 0xFE
TRAIL_FIRST, TRAIL_LAST = 0x40, 0xFE
COLUMNS = TRAIL_LAST - TRAIL_FIRST + 1


def toneless(reading):
    """lǚ -> lv, lüè -> lue, zhōng -> zhong; None for anything that is not a plain syllable."""
    s = unicodedata.normalize("NFD", reading.strip().lower())
    s = s.replace("u\u0308", "\u00fc")  # keep ü apart from u while tones go
    s = "".join(c for c in s if not unicodedata.combining(c))
    s = unicodedata.normalize("NFC", s)
    if s in ("l\u00fce", "n\u00fce"):
        s = s.replace("\u00fc", "u")
    s = s.replace("\u00fc", "v")
    return s if re.fullmatch(r"[a-z]{1,6}", s) else None


def readings(field, value):
    """The readings of one Unihan field, most usual first."""
    out = []
    for token in value.split():
        if field in ("kXHC1983", "kTGHZ2013", "kHanyuPinyin"):
            token = token.split(":", 1)[-1]
        token = re.sub(r"\(\d+\)$", "", token)
        out.extend(t for t in token.split(",") if t)
    return out


def load_unihan(path):
    opener = bz2.open if path.endswith(".bz2") else open
    data, version = {}, "?"
    with opener(path, "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("# Unicode version:"):
                version = line.split(":", 1)[1].strip()
            if not line.startswith("U+"):
                continue
            cp, field, value = line.rstrip("\n").split("\t", 2)
            if field in FIELDS:
                data.setdefault(int(cp[2:], 16), {})[field] = value
    return data, version


def pick(entry, numbers):
    for field in FIELDS:
        for r in readings(field, entry.get(field, "")):
            s = toneless(r)
            if s in numbers:
                return numbers[s]
    return 0


def build(unihan):
    numbers = {}
    for i, s in enumerate(SYLLABLES, start=1):
        if s and s not in numbers:
            numbers[s] = i
    index = [0] * ((LEAD_LAST - LEAD_FIRST + 1) * COLUMNS)
    fixed = {ord(ch): numbers[s] for ch, s in FIXED.items()}
    for b1 in range(LEAD_FIRST, LEAD_LAST + 1):
        if 0xA1 <= b1 <= 0xA9:
            continue  # symbol rows
        for b2 in range(TRAIL_FIRST, TRAIL_LAST + 1):
            try:
                ch = bytes([b1, b2]).decode("gbk")
            except UnicodeDecodeError:
                continue
            if len(ch) != 1 or unicodedata.category(ch) != "Lo":
                continue
            cp = ord(ch)
            n = fixed.get(cp) or pick(unihan.get(cp, {}), numbers)
            if not n:  # a compatibility ideograph reads as the character it stands for
                n = pick(unihan.get(ord(unicodedata.normalize("NFC", ch)[0]), {}), numbers)
            index[(b1 - LEAD_FIRST) * COLUMNS + (b2 - TRAIL_FIRST)] = n
    for b1, b2 in NO_READING:
        index[(b1 - LEAD_FIRST) * COLUMNS + (b2 - TRAIL_FIRST)] = 0
    return index


def write(index, version, out):
    lines = [
        "// Generated by tools/pinyin/make_pinyin_table.py from Unihan_Readings.txt",
        "// (Unicode %s, Debian package unicode-data). Do not edit by hand." % version,
        "",
        "static constexpr int kSyllableCount = %d;" % len(SYLLABLES),
        "static const char *const kSyllables[kSyllableCount + 1] = {",
        '    "",',
    ]
    for i in range(0, len(SYLLABLES), 10):
        lines.append("    " + " ".join('"%s",' % s for s in SYLLABLES[i:i + 10]))
    lines += [
        "};",
        "",
        "// Syllable number per two-byte GBK code, lead 0x%02X..0x%02X by trail 0x%02X..0x%02X."
        % (LEAD_FIRST, LEAD_LAST, TRAIL_FIRST, TRAIL_LAST),
        "static constexpr int kIndexColumns = %d;" % COLUMNS,
        "static const unsigned short kCharIndex[%d] = {" % len(index),
    ]
    for r in range(LEAD_LAST - LEAD_FIRST + 1):
        row = index[r * COLUMNS:(r + 1) * COLUMNS]
        lines.append("    // 0x%02X" % (LEAD_FIRST + r))
        for i in range(0, COLUMNS, 24):
            lines.append("    " + ",".join(str(v) for v in row[i:i + 24]) + ",")
    lines.append("};")
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_UNIHAN
    out = sys.argv[2] if len(sys.argv) > 2 else DEFAULT_OUT
    assert len(MAIN_SYLLABLES) == 393, len(MAIN_SYLLABLES)
    assert len(SYLLABLES) == 405, len(SYLLABLES)
    unihan, version = load_unihan(src)
    index = build(unihan)
    write(index, version, out)
    gb_hanzi = sum(1 for b1 in range(0xB0, 0xF8) for b2 in range(0xA1, 0xFF)
                   if index[(b1 - LEAD_FIRST) * COLUMNS + (b2 - TRAIL_FIRST)])
    print("%s: %d entries, %d with a reading, %d of the GB2312 hanzi"
          % (os.path.normpath(out), len(index), sum(1 for v in index if v), gb_hanzi))


if __name__ == "__main__":
    main()
