/*
 * A report window built entirely from a ReportDef, shared by every declared report. The
 * constructor turns the declaration into left-panel controls (period presets, grouping combo,
 * filter pairs, state choice, notes) and sets the opening period. RefreshRecord reads those
 * controls back through currentParams, hands them to BuildReport, and opens the grid on the bound
 * statement. The grid columns are set again only when the grouping changes. ViewRecord opens the
 * current row's bill, AfterLayout refits columns and applies field captions, and
 * CreateReportWindow finds a declaration by kind.
 */
#include "reports/ui/UnitQueryReport.h"

#include "bills/ui/BillEntry.h"
#include "common/Error.h"
#include "common/Text.h"
#include "data/UnitDm.h"
#include "masterdata/ui/Unit_Group.h"
#include "masterdata/ui/Unit_SelectCustom.h"
#include "masterdata/ui/Unit_SelectEmp.h"
#include "masterdata/ui/Unit_SelectSp.h"
#include "ui/AppContext.h"
#include "ui/Unit_ClassSelect.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx::reports {

namespace {

// The combos whose value has to come from their picker or list.
bool chooseOnly(const ReportDef& def, const ReportFilter& f) {
    // Category, department and warehouse combos are choose-only in every report, whatever its
    // state or period settings.
    if (f.pick == PickKind::SpClass || f.pick == PickKind::Dept || f.pick == PickKind::Warehouse)
        return true;
    // The balances and the profit take picked values only; the month and year windows their
    // customers and handlers.
    if (def.stateChoice == StateChoice::None)
        return true;
    // Past the two checks above, only the period windows restrict their customer and employee
    // combos; their other filters, and every filter of the remaining stateful reports, can be
    // typed.
    return def.periodChoice != PeriodChoice::None &&
           (f.pick == PickKind::Unit || f.pick == PickKind::Employee);
}

QLabel* optionLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    return l;
}

// The kind of printout a report's print button asks for: the receivable and payable statements
// and the profit by goods print under names of their own.
QString printKindOf(const QString& reportKind) {
    // Three kinds print under names of their own; any other kind prints as "bt" plus the kind,
    // e.g. "SXCHDetail" gives "btSXCHDetail".
    if (reportKind == u"YsGetCount")
        return QStringLiteral("btNotGetMoney");
    if (reportKind == u"YfGetCount")
        return QStringLiteral("btNotPayMoney");
    if (reportKind == u"SpLR")
        return QStringLiteral("btSpLRSum");
    return QStringLiteral("bt") + reportKind;
}

} // namespace

// Maps a declared column format to the grid's column kind; Text breaks out of the switch to the
// shared Text return.
ColumnKind GridKind(ColumnFormat f) {
    switch (f) {
    case ColumnFormat::Count:
        return ColumnKind::Count;
    case ColumnFormat::Price:
        return ColumnKind::Price;
    case ColumnFormat::Discount:
        return ColumnKind::Discount;
    case ColumnFormat::Money:
        return ColumnKind::Money;
    case ColumnFormat::Date:
        return ColumnKind::Date;
    case ColumnFormat::Bool:
        return ColumnKind::Bool;
    case ColumnFormat::Text:
        break;
    }
    return ColumnKind::Text;
}

// The caption table set here follows the same choice AfterLayout makes: BUSBILL for detail reports
// with a caption flag and for BillLRSum, ZLSPINFO for reports with goods captions, none otherwise.
TfrmQueryReport::TfrmQueryReport(AppContext& ctx, const ReportDef& def, QWidget* parent)
    : TfrmBaseQueryLeftManager(ctx, QStringLiteral("frm") + def.kind, def.caption, parent), m_def(def) {
    setRightsModule(def.rightsModule);
    if (!def.captionFlag.isEmpty() || def.kind == QLatin1String("BillLRSum"))
        setTableName(QStringLiteral("BUSBILL"));
    else if (def.goodsCaptions)
        setTableName(QStringLiteral("ZLSPINFO"));

    // For long plain listings the footer sums come from one SUM over the statement rather than
    // from reading the rows.
    if (def.sumsByStatement)
        DBGrid->setFooterTotalsByStatement();
    // "查看" shows only when there is a bill to open, matching the guard at the top of ViewRecord.
    btnView->setVisible(!def.billType.isEmpty());
    btnPrint->setVisible(def.printable);
    if (def.printable)
        setPrintKind(printKindOf(def.kind));

    if (def.periodChoice != PeriodChoice::None) {
        auto* row = new QHBoxLayout;
        const bool month = def.periodChoice == PeriodChoice::Month;
        auto* combo = new FilterComboBox(tsLeft);
        combo->setEditable(false);
        combo->setTypable(false);
        combo->setObjectName(month ? QStringLiteral("cbbMonth") : QStringLiteral("cbbYear"));
        combo->addItems(month ? MonthPresetItems() : YearPresetItems());
        row->addWidget(optionLabel(month ? QStringLiteral("月份选择") : QStringLiteral("年份选择"), tsLeft));
        row->addWidget(combo, 1);
        optionsLayout()->addLayout(row);
        (month ? cbbMonth : cbbYear) = combo;
        // Only a change of the choice acts; it sets the dates and does not recompute.
        connect(combo, &QComboBox::currentTextChanged, this, [this, month](const QString& item) {
            // The month presets are computed from today and the end date currently shown; the year
            // presets need only today.
            const QPair<QDate, QDate> p =
                month ? MonthPreset(item, today, dDate2->date()) : YearPreset(item, today);
            dDate1->setDate(p.first);
            dDate2->setDate(p.second);
        });
    }
    // The first grouping is current at opening, so the first refresh sends it as params.group.
    if (!def.groups.isEmpty()) {
        auto* row = new QHBoxLayout;
        auto* combo = new FilterComboBox(tsLeft);
        combo->setEditable(false);
        combo->setTypable(false);
        combo->setObjectName(QStringLiteral("cbbType"));
        combo->addItems(def.groups);
        row->addWidget(optionLabel(QStringLiteral("统计类型"), tsLeft));
        row->addWidget(combo, 1);
        optionsLayout()->addLayout(row);
        cbbType = combo;
    }
    // Filters come before the state controls in the panel; the notes then go below them in the
    // bottom layout.
    addFilters();
    addStateControls();
    for (const QString& note : def.notes) {
        auto* l = new QLabel(note, tsLeft);
        l->setWordWrap(true);
        l->setStyleSheet(QStringLiteral("color: #B03A2E;"));
        bottomLayout()->addWidget(l);
    }

    // The opening dates are set directly, without going through the preset combo, so no preset
    // handler runs here.
    const QPair<QDate, QDate> p = OpeningPeriod(def, today);
    dDate1->setDate(p.first);
    dDate2->setDate(p.second);
    // Fixed columns are applied now and mark the columns set, so RefreshRecord leaves them alone;
    // without them the first refresh applies the builder's columns.
    if (!def.columns.isEmpty())
        applyColumns(def.columns);
}

// Each filter gets a check box and combo pair, kept in m_filters under its vxcli key for
// currentParams. Warehouse combos list the names in ZlCKInfo through the window's data module;
// every other combo offers pick(), with the filter captured by value.
void TfrmQueryReport::addFilters() {
    for (const ReportFilter& f : m_def.filters) {
        FilterPair p = addFilterPair(f.control, f.caption, !chooseOnly(m_def, f));
        if (f.pick == PickKind::Warehouse) {
            p.combo->items = [this] {
                QStringList names;
                const db::ResultTable t =
                    FetchBound(dm(), BoundSql{QStringLiteral("SELECT CKName FROM ZlCKInfo"), {}});
                for (const auto& r : t.rows)
                    names << db::toText(r.value(0));
                return names;
            };
        } else {
            p.combo->picker = [this, f] { return pick(f); };
        }
        m_filters.append({f.key, p});
    }
}

// The audit combo starts with no item selected, which currentParams reads as all states until the
// user chooses one.
void TfrmQueryReport::addStateControls() {
    if (m_def.stateChoice == StateChoice::ShCombo) {
        m_sh = addFilterPair(QStringLiteral("btnSh"), QStringLiteral("审核状态"), false);
        cbbSh = m_sh.combo;
        cbbSh->setEditable(false);
        cbbSh->addItems({QStringLiteral("未审核"), QStringLiteral("已审核")});
        cbbSh->setCurrentIndex(-1);
        return;
    }
    if (m_def.stateChoice != StateChoice::Radio)
        return;
    auto* box = new QGroupBox(QStringLiteral("状态选项"), tsLeft);
    box->setObjectName(QStringLiteral("RadioGroup1"));
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(8, 4, 8, 4);
    auto* group = new QButtonGroup(this);
    const auto radio = [&](const char* name, const QString& text) {
        auto* r = new QRadioButton(text, box);
        r->setObjectName(QLatin1String(name));
        l->addWidget(r);
        group->addButton(r);
        // Any click on a state button recomputes at once.
        connect(r, &QRadioButton::clicked, this, [this] { RefreshRecord(); });
        return r;
    };
    RadioButton1 = radio("RadioButton1", QStringLiteral("统计已审核单据"));
    RadioButton2 = radio("RadioButton2", QStringLiteral("统计未审核单据"));
    RadioButton3 = radio("RadioButton3", QStringLiteral("统计全部单据"));
    RadioButton1->setChecked(true);
    bottomLayout()->addWidget(box);
}

// Returns the picked text, or nullopt when the dialog is cancelled or returns nothing. For goods
// it is the column named by the filter's key, taken from the dialog grid's current row.
std::optional<QString> TfrmQueryReport::pick(const ReportFilter& f) {
    switch (f.pick) {
    case PickKind::Unit:
        if (const auto c = masterdata::PickCustom(m_ctx, this))
            return c->name;
        return std::nullopt;
    case PickKind::Employee:
        if (const auto e = masterdata::PickEmployee(m_ctx, this))
            return e->name;
        return std::nullopt;
    case PickKind::Goods: {
        masterdata::TfrmSelectSp dlg(m_ctx, this);
        dlg.ShowSpInfo(QString());
        if (!dlg.FIsSelect || dlg.gdGrid->currentRow() < 0)
            return std::nullopt;
        return dlg.gdGrid->text(f.key);
    }
    case PickKind::Lookup: {
        const QString v = masterdata::PickLookup(m_ctx, f.lookupType, this);
        return v.isEmpty() ? std::nullopt : std::optional<QString>(v);
    }
    case PickKind::SpClass:
    case PickKind::Dept: {
        const QString v = PickClass(m_ctx,
                                    f.pick == PickKind::SpClass ? QStringLiteral("ZlSpClass")
                                                                : QStringLiteral("ZlEmployeeClass"),
                                    this);
        return v.isEmpty() ? std::nullopt : std::optional<QString>(v);
    }
    // Warehouse combos get a list in addFilters instead of a picker, so this case is never asked
    // for.
    case PickKind::Warehouse:
        break;
    }
    return std::nullopt;
}

// Blank filter values are left out of params.filters, so BuildReport adds no condition for them.
ReportParams TfrmQueryReport::currentParams() const {
    ReportParams p;
    p.from = dDate1->date();
    p.to = dDate2->date();
    for (const auto& [key, pair] : m_filters) {
        const QString v = pair.value();
        if (!v.isEmpty())
            p.filters.insert(key, v);
    }
    if (cbbType)
        p.group = cbbType->currentText();
    if (m_def.stateChoice == StateChoice::Radio) {
        // Draft when the second button is checked, All for the third, otherwise Confirmed.
        p.state = RadioButton2->isChecked()   ? ReportState::Draft
                  : RadioButton3->isChecked() ? ReportState::All
                                              : ReportState::Confirmed;
    } else if (m_def.stateChoice == StateChoice::ShCombo) {
        // Anything other than the two item texts, such as an empty value, counts as all states.
        const QString sh = m_sh.value();
        p.state = sh == QStringLiteral("已审核")   ? ReportState::Confirmed
                  : sh == QStringLiteral("未审核") ? ReportState::Draft
                                                   : ReportState::All;
    }
    return p;
}

void TfrmQueryReport::applyColumns(const QList<ReportColumn>& columns) {
    QList<GridColumn> grid;
    for (const ReportColumn& c : columns) {
        GridColumn g = MakeColumn(c.field, c.title, GridKind(c.format));
        g.footerSum = c.summed;
        // Field names are compared upper-cased, so "IsSh" and "ISSH" both get the audit texts.
        const QString f = c.field.toUpper();
        if (f == QLatin1String("ISSH")) {
            g.trueText = QStringLiteral("已审核");
            g.falseText = QStringLiteral("未审核");
        } else if (f == QLatin1String("ISPRINT")) {
            g.trueText = QStringLiteral("已打印");
            g.falseText = QStringLiteral("未打印");
        } else if (f == QLatin1String("ISOVER")) {
            g.trueText = QStringLiteral("已结算");
            g.falseText = QStringLiteral("未结算");
        }
        grid.append(g);
    }
    DBGrid->setColumns(grid);
    m_columnsSet = true;
}

// The statement is built before the grid is touched, so an unknown grouping or a bad category
// throws before anything changes.
void TfrmQueryReport::RefreshRecord() {
    try {
        const ReportParams params = currentParams();
        const ReportStatement st = BuildReport(m_def, params);
        // Columns are set on the first run, and again when the grouping differs from the one
        // shown; switching the "统计类型" item therefore rebuilds the grid's columns.
        if (!m_columnsSet || (!m_def.groups.isEmpty() && params.group != m_shownGroup)) {
            applyColumns(st.columns);
            m_shownGroup = params.group;
        }
        runWithProgress([&] { DBGrid->open(st.sql.sql, st.sql.params); });
        if (m_def.fitColumns)
            fitColumns();
    } catch (const db::DbError& e) {
        DBGrid->close();
        if (!e.isCancelled())
            showFailure(e);
    } catch (const std::exception& e) {
        DBGrid->close();
        showFailure(e);
    }
}

// Reports with groupings show a warning and the others an error box, both prefixed with the
// report's errorPrefix.
void TfrmQueryReport::showFailure(const std::exception& e) {
    // The bill statistics warn; the other reports show an error box.
    if (!m_def.groups.isEmpty())
        messages().warning(m_def.errorPrefix + ErrorText(e), captionWarning());
    else
        messages().error(m_def.errorPrefix + ErrorText(e), captionError());
}

void TfrmQueryReport::fitColumns() {
    // The first rows give the fit; measuring thousands of rows would cost more than the query.
    DBGrid->view()->horizontalHeader()->setResizeContentsPrecision(200);
    // Each column is sized to its contents, then widened by 20 pixels.
    for (int c = 0; c < DBGrid->columnCount(); ++c) {
        DBGrid->view()->resizeColumnToContents(c);
        DBGrid->setColumnWidth(c, DBGrid->view()->columnWidth(c) + 20);
    }
}

void TfrmQueryReport::ViewRecord() {
    if (m_def.billType.isEmpty())
        return;
    // The current row's BILLCODE, trimmed; a blank code opens nothing.
    const QString code = DBGrid->text(QStringLiteral("BILLCODE")).trimmed();
    if (code.isEmpty())
        return;
    try {
        // Opened read-only in view mode; a failure to open is reported and leaves the report as it
        // was.
        bills::OpenBillEntry(m_ctx, this, m_def.billType, bills::EntryMode::View, code);
    } catch (const std::exception& e) {
        messages().error(QStringLiteral("打开窗体失败。") + ErrorText(e), captionError());
    }
}

void TfrmQueryReport::AfterLayout() {
    // The statistics are fitted to their rows at every recomputation, over any saved widths.
    if (m_def.fitColumns && DBGrid->isOpen())
        fitColumns();
    // Reports with a caption flag take the goods captions first and then the bill captions under
    // that flag.
    if (!m_def.captionFlag.isEmpty()) {
        DBGrid->applyFieldCaptions(QStringLiteral("ZLSPINFO"));
        DBGrid->applyFieldCaptions(QStringLiteral("BUSBILL"), m_def.captionFlag);
    } else if (m_def.goodsCaptions) {
        DBGrid->applyFieldCaptions(QStringLiteral("ZLSPINFO"));
    } else if (m_def.kind == QLatin1String("BillLRSum")) {
        DBGrid->applyFieldCaptions(QStringLiteral("BUSBILL"));
    }
}

// Returns null when no report has this kind; FindReport ignores letter case.
TfrmQueryReport* CreateReportWindow(AppContext& ctx, const QString& kind, QWidget* parent) {
    const ReportDef* def = FindReport(kind);
    return def ? new TfrmQueryReport(ctx, *def, parent) : nullptr;
}

} // namespace vx::reports
