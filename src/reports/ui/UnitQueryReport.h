#pragma once

// The report windows: one window over a report declaration (src/reports/ReportQueries.h),
// and one thin class per report that names its declaration.

#include "reports/ReportQueries.h"
#include "ui/UnitBaseQueryManager.h"

class QButtonGroup;
class QLabel;
class QRadioButton;

namespace vx::reports {

// How the grid shows a report column of this format.
ColumnKind GridKind(ColumnFormat f);

class TfrmQueryReport : public TfrmBaseQueryLeftManager {
    Q_OBJECT
public:
    TfrmQueryReport(AppContext& ctx, const ReportDef& def, QWidget* parent = nullptr);

    // Recomputes from the left panel; an error shows the report's prefix and the error text.
    void RefreshRecord() override;
    // "查看": the bill of the current row, read-only.
    void ViewRecord() override;

    const ReportDef& definition() const { return m_def; }
    // What the left panel asks for now (period, ticked filters, grouping, state).
    ReportParams currentParams() const;

    // Present where the report offers them, else null.
    QComboBox* cbbType = nullptr;  // "统计类型"
    QComboBox* cbbMonth = nullptr; // "月份选择"
    QComboBox* cbbYear = nullptr;  // "年份选择"
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    FilterComboBox* cbbSh = nullptr;

protected:
    void AfterLayout() override;

private:
    void addStateControls();
    void addFilters();
    void applyColumns(const QList<ReportColumn>& columns);
    void fitColumns();
    void showFailure(const std::exception& e);
    std::optional<QString> pick(const ReportFilter& f);

    const ReportDef& m_def;
    QList<QPair<QString, FilterPair>> m_filters; // by filter key
    FilterPair m_sh;
    QString m_shownGroup;
    bool m_columnsSet = false;
};

// The reports by their window class names.
#define VX_REPORT_WINDOW(Name)                                                                               \
    class Tfrm##Name : public TfrmQueryReport {                                                              \
    public:                                                                                                  \
        explicit Tfrm##Name(AppContext& ctx, QWidget* parent = nullptr)                                      \
            : TfrmQueryReport(ctx, *FindReport(QStringLiteral(#Name)), parent) {}                            \
    };

VX_REPORT_WINDOW(SXCHDetail)
VX_REPORT_WINDOW(SXTHDetail)
VX_REPORT_WINDOW(CKJHDetail)
VX_REPORT_WINDOW(CKTHDetail)
VX_REPORT_WINDOW(SPRKDetail)
VX_REPORT_WINDOW(SPCKDetail)
VX_REPORT_WINDOW(LRCHDetail)
VX_REPORT_WINDOW(LRTHDetail)
VX_REPORT_WINDOW(SCRKDetail)
VX_REPORT_WINDOW(KCPDDetail)
VX_REPORT_WINDOW(CKDBDetail)
VX_REPORT_WINDOW(YsGetCount)
VX_REPORT_WINDOW(YfGetCount)
VX_REPORT_WINDOW(CKCount)
VX_REPORT_WINDOW(XSCount)
VX_REPORT_WINDOW(LRCount)
VX_REPORT_WINDOW(OtherCount)
VX_REPORT_WINDOW(SCCount)
VX_REPORT_WINDOW(SpLR)
VX_REPORT_WINDOW(BillLRSum)
VX_REPORT_WINDOW(DaySale)
VX_REPORT_WINDOW(MonthSale)
VX_REPORT_WINDOW(YearSale)
VX_REPORT_WINDOW(DaySaleBill)
VX_REPORT_WINDOW(MonthSaleBill)
VX_REPORT_WINDOW(YearSaleBill)
VX_REPORT_WINDOW(KhSum)
VX_REPORT_WINDOW(EmpSum)
VX_REPORT_WINDOW(InOutSum)
VX_REPORT_WINDOW(InOutDetail)
VX_REPORT_WINDOW(InOutDetailByUnit)
VX_REPORT_WINDOW(InOutDetailByDept)

#undef VX_REPORT_WINDOW

// The window of a report by its declaration (vxshots, tests).
TfrmQueryReport* CreateReportWindow(AppContext& ctx, const QString& kind, QWidget* parent = nullptr);

} // namespace vx::reports
