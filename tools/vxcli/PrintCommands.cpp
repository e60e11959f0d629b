/*
 * Turns the print, labels and templates command words into print jobs and their output.
 * RunPrintCommand matches the word list by command and word count, checks the operator's right for
 * the print kind through the options' requireRight hook, picks a template, builds the report data
 * and hands the prepared document to output. output either writes exactly one file export or sends
 * the pages to a named printer. Label rows come from a JSON file whose objects start from the
 * goods record and override its fields. A return of -1 tells the caller the words matched none of
 * these forms.
 */
#include "PrintCommands.h"

#include "ReportCommands.h"

#include "common/Text.h"
#include "common/UserError.h"
#include "data/UnitDm.h"
#include "printing/Labels.h"
#include "printing/PrintExport.h"
#include "printing/PrintService.h"
#include "printing/engine/Export.h"
#include "printing/engine/Render.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPrinter>
#include <QPrinterInfo>

#include <cstdio>

namespace vx::cli {

using namespace vx::printing;

namespace {

// Each written path or confirmation goes to stdout as one UTF-8 line, so a script can read what
// was produced.
void say(const QString& text) {
    std::fprintf(stdout, "%s\n", text.toUtf8().constData());
}

// An unknown word throws rather than falling back to some default kind.
TBillType kindOf(const QString& word) {
    const auto k = FindKind(word);
    if (!k)
        throw Error(QStringLiteral("没有这种打印类型：") + word);
    return *k;
}

// A named template must appear in the kind's list loaded with the flag set; without a name, the
// first row of the list loaded with the flag clear is used, and an empty list throws.
QString chooseTemplate(Tdm& dm, TBillType kind, const QString& name) {
    if (!name.isEmpty()) {
        for (const auto& r : LoadTemplates(dm, kind, true))
            if (r.name == name)
                return name;
        throw Error(QStringLiteral("没有这个报表格式：") + name);
    }
    const auto rows = LoadTemplates(dm, kind, false);
    if (rows.isEmpty())
        throw Error(QStringLiteral("没有报表记录"));
    return rows.first().name;
}

// What the window whose print button reaches a kind needs: a bill list's print control, a
// report window's, or the goods list's label button.
void requireKindRight(const PrintOptions& o, TBillType kind) {
    // With no hook set, every kind passes unchecked.
    if (!o.requireRight)
        return;
    if (const auto bill = BillOfKind(kind)) {
        o.requireRight(bills::BillType(*bill).module, QStringLiteral("btnPrint"));
    } else if (kind == TBillType::btBarCodeBySn) {
        o.requireRight(QStringLiteral("mmSpInfo"), QStringLiteral("btnPrintBarCode"));
    } else {
        const QString window = ReportWindowOfKind(kind);
        // No window prints the others: nothing of the account set reaches their data sets.
        if (!window.isEmpty())
            o.requireRight(ReportRightsModule(window), QStringLiteral("btnPrint"));
    }
}

QDate dateOption(const QString& text) {
    if (text.isEmpty())
        return {};
    const QDate d = CliDate(text);
    if (!d.isValid())
        throw Error(QStringLiteral("日期格式应为 YYYY-MM-DD：") + text);
    return d;
}

// Writes or prints the pages; a printer marks the job printed afterwards, a file does not.
void output(Tdm& dm, const Document& doc, const PrintJob& job, const PrintOptions& o) {
    const QStringList files = {o.pdf, o.png, o.xlsx, o.html, o.rtf};
    // Counts the non-empty export paths plus one for a printer name. Example: --pdf a.pdf with
    // --printer P gives 1 + 1 = 2 and throws; no option gives 0 and also throws.
    const int targets = int(files.size() - files.count(QString())) + int(!o.printer.isEmpty());
    if (targets != 1)
        throw Error(QStringLiteral("one of --pdf FILE, --png FILE, --xlsx FILE, --html FILE, --rtf FILE or "
                                   "--printer NAME is needed"));
    // Warnings go to stderr so stdout carries only the written paths.
    for (const QString& w : doc.warnings)
        std::fprintf(stderr, "%s\n", w.toUtf8().constData());
    if (!o.pdf.isEmpty()) {
        WritePdf(doc, o.pdf);
        say(o.pdf);
    } else if (!o.png.isEmpty()) {
        // The PNG export can produce several files, each printed; a dpi of zero or below falls
        // back to DefaultImageDpi.
        for (const QString& f : WriteImages(doc, o.png, o.dpi > 0 ? o.dpi : DefaultImageDpi))
            say(f);
    } else if (!o.xlsx.isEmpty()) {
        WriteDocumentXlsx(doc, o.xlsx);
        say(o.xlsx);
    } else if (!o.html.isEmpty()) {
        WriteHtml(doc, o.html);
        say(o.html);
    } else if (!o.rtf.isEmpty()) {
        WriteRtf(doc, o.rtf);
        say(o.rtf);
    } else {
        // The name must match one of the system's available printers exactly.
        if (!QPrinterInfo::availablePrinterNames().contains(o.printer))
            throw Error(QStringLiteral("打印机“%1”不存在").arg(o.printer));
        QPrinter printer(QPrinter::HighResolution);
        SelectPrinter(printer, o.printer);
        PrintDocument(doc, printer);
        // Only printing marks the job printed; the return then skips the export logging below.
        MarkPrinted(dm, job);
        say(QStringLiteral("已打印到：") + o.printer);
        return;
    }
    // Exactly one target was allowed, so this logs the single file that was written.
    for (const QString& f : files)
        if (!f.isEmpty())
            LogBillExport(dm, job, f);
}

QList<LabelItem> labelItems(Tdm& dm, const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取文件：") + path);
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    // Both a parse failure and a valid document that is not an array land here; in the second case
    // the parse error text is empty of any fault.
    if (!doc.isArray())
        throw Error(QStringLiteral("标签文件应为 JSON 数组：") + err.errorString());
    QList<LabelItem> items;
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject o = v.toObject();
        QJsonObject upper;
        // Keys are upper-cased so any letter case works; two keys differing only in case collapse
        // into one entry.
        for (auto it = o.begin(); it != o.end(); ++it)
            upper.insert(it.key().toUpper(), it.value());
        const auto text = [&](const char* key, QString* field) {
            if (upper.contains(QLatin1String(key)))
                *field = upper.value(QLatin1String(key)).toVariant().toString();
        };
        // Starts from the goods record found by SPCODE; each field below overrides it only when
        // the key is present, so an absent key keeps the stored value.
        LabelItem l = GoodsLabel(dm, upper.value(QStringLiteral("SPCODE")).toVariant().toString());
        text("SPNAME", &l.spName);
        text("SPKG", &l.spKg);
        text("SPPINPAI", &l.spPinPai);
        text("SPCOLOR", &l.spColor);
        text("SPDW", &l.spDw);
        text("SPSN", &l.spSn);
        text("SPNOTE", &l.spNote);
        if (upper.contains(QStringLiteral("SPOUTPRICE"))) {
            const auto p = Currency::parse(upper.value(QStringLiteral("SPOUTPRICE")).toVariant().toString());
            if (!p)
                throw Error(QStringLiteral("价格不是数字：") +
                            upper.value(QStringLiteral("SPOUTPRICE")).toVariant().toString());
            l.spOutPrice = *p;
        }
        const QJsonValue qty = upper.value(QStringLiteral("QTY"));
        // QTY absent means one copy; a string such as "3" is not a JSON number and is refused just
        // below.
        l.qty = qty.isUndefined() ? 1 : qty.toInt(-1);
        if (!qty.isUndefined() && !qty.isDouble())
            throw Error(QStringLiteral("打印份数应为整数：") + l.spCode);
        items.append(l);
    }
    return items;
}

} // namespace

bool IsPrintCommand(const QString& word) {
    return word == u"print" || word == u"labels" || word == u"templates";
}

// Scans every argument, not only the first word, so a print word or --chart anywhere starts the
// GUI.
bool NeedsGui(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QString word = QString::fromLocal8Bit(argv[i]);
        // A report drawn as a chart is laid out like a page.
        if (IsPrintCommand(word) || word == QLatin1String("--chart"))
            return true;
    }
    return false;
}

int RunPrintCommand(Tdm& dm, const QStringList& w, const PrintOptions& o) {
    const QString cmd = w.value(0);
    // print takes the kind and an optional bill code.
    if (cmd == u"print" && (w.size() == 2 || w.size() == 3)) {
        PrintJob job;
        job.kind = kindOf(w[1]);
        job.billCode = w.value(2);
        job.beginDate = dateOption(o.from);
        job.endDate = dateOption(o.to);
        if (BillOfKind(job.kind) && job.billCode.isEmpty())
            throw Error(QStringLiteral("请给出单据编号"));
        requireKindRight(o, job.kind);
        // ReportStatementFor takes the job's dates by reference, so empty dates become the
        // window's opening period in the job itself.
        if (const QString window = ReportWindowOfKind(job.kind); !window.isEmpty()) {
            // Both data sets are the rows the report window shows for the period.
            job.master = ReportStatementFor(window, job.beginDate, job.endDate, QDate::currentDate());
            job.detail = job.master;
        }
        const QString name = chooseTemplate(dm, job.kind, o.templateName);
        const ReportData data = BuildReportData(dm, job);
        // For bill kinds an empty first data set means no bill has that code.
        if (BillOfKind(job.kind) && data.dataSets[0].rows.isEmpty())
            throw Error(QStringLiteral("没有这张单据：") + job.billCode);
        output(dm, PrepareReport(dm, name, data), job, o);
        return 0;
    }
    if (cmd == u"labels" && w.size() == 2) {
        PrintJob job;
        job.kind = TBillType::btBarCodeBySn;
        requireKindRight(o, job.kind);
        // Rights are checked before the label file is read.
        job.rows = LabelRows(labelItems(dm, w[1]));
        const QString name = chooseTemplate(dm, job.kind, o.templateName);
        output(dm, PrepareReport(dm, name, BuildReportData(dm, job)), job, o);
        return 0;
    }
    // Only the bare list form has two or fewer words, so the import and export forms below never
    // reach this branch.
    if (cmd == u"templates" && w.size() <= 2) {
        QList<TBillType> kinds;
        if (w.size() == 2)
            kinds.append(kindOf(w[1]));
        else
            for (int k = 0; k < ReportKindCount; ++k)
                kinds.append(TBillType(k));
        for (TBillType k : kinds) {
            // A single named kind reports a missing right as an error; the full list silently
            // skips it.
            if (w.size() == 2) {
                requireKindRight(o, k);
            } else {
                // The whole list shows only the kinds the operator can print.
                try {
                    requireKindRight(o, k);
                } catch (...) {
                    continue;
                }
            }
            for (const auto& r : LoadTemplates(dm, k, true))
                say(QStringLiteral("%1\t%2\t%3\t%4")
                        .arg(r.name, KindName(k))
                        .arg(r.order)
                        .arg(r.visible ? QStringLiteral("visible") : QStringLiteral("hidden")));
        }
        return 0;
    }
    // templates import KIND NAME FILE: the file's bytes are stored as the named template of that
    // kind.
    if (cmd == u"templates" && w.value(1) == u"import" && w.size() == 5) {
        const TBillType kind = kindOf(w[2]);
        requireKindRight(o, kind);
        QFile f(w[4]);
        if (!f.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("无法读取文件：") + w[4]);
        ImportTemplate(dm, kind, w[3], f.readAll());
        say(QStringLiteral("导入成功"));
        return 0;
    }
    if (cmd == u"templates" && w.value(1) == u"export" && w.size() == 4) {
        // The template is looked up by name first, because its kind decides which right is
        // checked.
        const QByteArray bytes = TemplateBytes(dm, w[2]);
        requireKindRight(o, TBillType(TemplateKind(dm, w[2])));
        QFile f(w[3]);
        // Failing to open, a short write or a failed flush all throw with the file's error text.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
            throw Error(QStringLiteral("导出失败：") + f.errorString());
        say(QStringLiteral("已成功导出到：") + w[3]);
        return 0;
    }
    return -1;
}

} // namespace vx::cli
