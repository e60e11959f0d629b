#pragma once

// What the print dialog and vxcli do with the account set: the templates of a kind in table
// Reports, the data sets and variables a printout gets, and marking a bill printed.

#include "data/ListFilter.h"
#include "printing/ReportKinds.h"
#include "printing/engine/Layout.h"

#include <QDate>

namespace vx {
class Tdm;
}

namespace vx::printing {

// Import and export files of templates: "报表格式文件|*.vxr".
inline constexpr char TemplateFileSuffix[] = ".vxr";

struct TemplateRow {
    QString name;
    bool visible = true;
    int order = 0;
    int kind = 0;
};

// The templates of a kind in list order; hidden ones only when `showHidden`.
QList<TemplateRow> LoadTemplates(Tdm& dm, TBillType kind, bool showHidden);
bool TemplateExists(Tdm& dm, const QString& name);
// The stored bytes; throws UserError when there is no such template.
QByteArray TemplateBytes(Tdm& dm, const QString& name);
// The kind (TYPE) of a template; throws UserError when there is no such template.
int TemplateKind(Tdm& dm, const QString& name);
// Reads the stored template; a file that is not one throws Error naming the template.
Template LoadTemplate(Tdm& dm, const QString& name);

// Adds a template (OrderNo 1, visible). Refuses a name used by any kind and bytes that are no
// template, so that nothing unprintable is stored.
void ImportTemplate(Tdm& dm, TBillType kind, const QString& name, const QByteArray& bytes);
// Replaces the bytes of a template, after checking that they read back.
void StoreTemplate(Tdm& dm, const QString& name, const QByteArray& bytes);
void RenameTemplate(Tdm& dm, const QString& name, const QString& newName);
void SetTemplateOrder(Tdm& dm, const QString& name, int order);
void SetTemplateVisible(Tdm& dm, const QString& name, bool visible);
void DeleteTemplate(Tdm& dm, const QString& name);

// What the opener hands over: the kind, the bill (empty for report kinds), the period of a
// report window, and for the entry window and report windows the two statements themselves.
struct PrintJob {
    TBillType kind = TBillType::btSXCH;
    QString billCode;
    QDate beginDate, endDate;
    std::optional<BoundSql> master, detail;
    // Rows handed over whole (labels): used when set, instead of statements.
    std::optional<DataSet> rows;
};

// The data sets "主表" and "从表", the variables (用户变量, 公司信息) and the functions
// SmallToBig and GetDepotName, as a template of the job's kind gets them.
ReportData BuildReportData(Tdm& dm, const PrintJob& job);
// Template + data -> pages; errors name the template.
Document PrepareReport(Tdm& dm, const QString& templateName, const ReportData& data);

// After printing has finished: bill kinds set ISPRINT of the bill; others do nothing.
void MarkPrinted(Tdm& dm, const PrintJob& job);
// A bill's printout written to a file, in the operation log (nothing for reports).
void LogBillExport(Tdm& dm, const PrintJob& job, const QString& file);

// A database result as a data set.
DataSet ToDataSet(const QString& name, const db::ResultTable& table);

} // namespace vx::printing
