#!/usr/bin/env python3
"""Turns the plain Markdown of docs/*.md (headings, paragraphs, lists, tables, fenced code,
`code`, **bold**, links) into a page of the manual: md2html.py IN.md OUT.html "TITLE" [INTRO]"""
import html
import re
import sys


def inline(text):
    parts = re.split(r"(`[^`]*`)", text)
    out = []
    for p in parts:
        if p.startswith("`") and p.endswith("`") and len(p) > 1:
            out.append("<code>" + html.escape(p[1:-1]) + "</code>")
        else:
            p = html.escape(p, quote=False)
            p = re.sub(r"\*\*([^*]+)\*\*", r"<b>\1</b>", p)
            p = re.sub(r"\[([^\]]+)\]\(([^)]+)\)", r'<a href="\2">\1</a>', p)
            out.append(p)
    return "".join(out)


def convert(lines):
    out, para, i = [], [], 0

    def flush():
        if para:
            out.append("<p>" + inline(" ".join(para)) + "</p>")
            para.clear()

    while i < len(lines):
        line = lines[i].rstrip("\n")
        if line.startswith("```"):
            flush()
            i += 1
            code = []
            while i < len(lines) and not lines[i].startswith("```"):
                code.append(lines[i].rstrip("\n"))
                i += 1
            out.append("<pre>" + html.escape("\n".join(code)) + "</pre>")
        elif m := re.match(r"(#+) (.*)", line):
            flush()
            n = min(len(m.group(1)) + 1, 6)
            out.append(f"<h{n}>{inline(m.group(2))}</h{n}>")
        elif line.startswith("|"):
            flush()
            rows = []
            while i < len(lines) and lines[i].startswith("|"):
                rows.append([c.strip() for c in lines[i].strip().strip("|").split("|")])
                i += 1
            i -= 1
            out.append("<table>")
            for n, row in enumerate(rows):
                if n == 1 and all(re.fullmatch(r":?-+:?", c) for c in row):
                    continue
                tag = "th" if n == 0 else "td"
                out.append("<tr>" + "".join(f"<{tag}>{inline(c)}</{tag}>" for c in row) + "</tr>")
            out.append("</table>")
        elif re.match(r"\s*[-*] ", line):
            flush()
            out.append("<ul>")
            while i < len(lines) and re.match(r"\s*[-*] ", lines[i]):
                item = [re.sub(r"\s*[-*] ", "", lines[i], count=1).strip()]
                i += 1
                while i < len(lines) and lines[i].startswith("  ") and lines[i].strip():
                    item.append(lines[i].strip())
                    i += 1
                out.append("<li>" + inline(" ".join(item)) + "</li>")
            i -= 1
            out.append("</ul>")
        elif not line.strip():
            flush()
        else:
            para.append(line.strip())
        i += 1
    flush()
    return "\n".join(out)


def main():
    src, dst, title = sys.argv[1:4]
    intro = sys.argv[4] if len(sys.argv) > 4 else ""
    with open(src, encoding="utf-8") as f:
        body = convert(f.readlines())
    page = f"""<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<title>{html.escape(title)}</title>
<link rel="stylesheet" href="manual.css">
</head>
<body>
<p><a href="index.html">← 操作说明</a></p>
<h1>{html.escape(title)}</h1>
{intro}
{body}
</body>
</html>
"""
    with open(dst, "w", encoding="utf-8") as f:
        f.write(page)


main()
