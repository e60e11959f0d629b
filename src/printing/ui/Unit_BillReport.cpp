/*
 * Lists the templates of one printout kind and acts on the current one. ShowReport stores the
 * PrintJob, and reload fills m_rows and the grid from LoadTemplates. Each button then works on the
 * row currentName reads, calls the data module, and either patches m_rows and the grid cell in
 * place or reloads. Preview, printer choice, file choice, the printer list and the designer go
 * through std::function members the constructor fills, and each print outcome reaches afterPrint,
 * which marks the job printed. TfrmImPortReport only collects a name and a file and sets
 * FisSelect; btnInFRClick does the import itself.
 */
#include "printing/ui/Unit_BillReport.h"

#include "common/IniFile.h"
#include "common/Messages.h"
#include "common/Progress.h"
#include "common/Settings.h"
#include "common/Text.h"
#include "data/UnitDm.h"
#include "printing/engine/Render.h"
#include "printing/ui/Unit_Design.h"
#include "printing/ui/Unit_Preview.h"
#include "ui/AppContext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx::printing {

namespace {

// The printer combo's text when the settings name no printer. btnPrintClick does not treat it as
// empty, so unless a printer of that name is installed, printing falls through to the print
// dialog.
const QString& chooseText() {
    static const QString t = QStringLiteral("请选择打印机");
    return t;
}

// TemplateFileSuffix carries its leading dot, so "*" plus the suffix gives the usual wildcard;
// btnOutFRClick strips that dot with mid(1) when it compares suffixes.
QString fileFilter() {
    return QStringLiteral("报表格式文件 (*%1)").arg(QLatin1String(TemplateFileSuffix));
}

} // namespace

// Order matters here: the saved printer goes in as the combo's only item before fillPrinters runs,
// because fillPrinters keeps the current text as item 0. The hooks are set before any button can
// fire, so tests can replace them after construction.
TfrmBillReport::TfrmBillReport(AppContext& ctx, QWidget* parent) : TfrmBase(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("TfrmBillReport"));
    setWindowTitle(QStringLiteral("单据格式管理"));
    resize(640, 420);
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("当前打印机"), this));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setMinimumWidth(260);
    top->addWidget(ComboBox1, 1);
    root->addLayout(top);

    auto* middle = new QHBoxLayout;
    DBGrid = new QTableWidget(0, 3, this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setHorizontalHeaderLabels(
        {QStringLiteral("序号"), QStringLiteral("报表格式"), QStringLiteral("状态")});
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    DBGrid->verticalHeader()->hide();
    middle->addWidget(DBGrid, 1);
    // The label is a child of the grid's viewport with its own layout, so it stays centred over
    // the empty grid. Mouse transparency lets clicks and double clicks still reach the grid.
    lblEmpty = new QLabel(QStringLiteral("无格式数据"), DBGrid->viewport());
    lblEmpty->setObjectName(QStringLiteral("lblEmpty"));
    lblEmpty->setAlignment(Qt::AlignCenter);
    lblEmpty->setStyleSheet(QStringLiteral("color: #808080;"));
    lblEmpty->setAttribute(Qt::WA_TransparentForMouseEvents);
    (new QVBoxLayout(DBGrid->viewport()))->addWidget(lblEmpty);
    lblEmpty->hide();
    auto* side = new QVBoxLayout;
    // With autoDefault off, a button that takes focus does not become the dialog's default, so
    // Enter in the dialog does not fire it.
    const auto button = [&](const char* name, const char16_t* text) {
        auto* b = new QPushButton(S(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        side->addWidget(b);
        return b;
    };
    btnYes = button("btnYes", u"打印预览");
    btnPrint = button("btnPrint", u"直接打印");
    btnDes = button("btnDes", u"修改格式");
    btnDel = button("btnDel", u"删除格式");
    btnEditSN = button("btnEditSN", u"更改序号");
    btnOutFR = button("btnOutFR", u"导出格式");
    btnInFR = button("btnInFR", u"导入格式");
    btnEditName = button("btnEditName", u"更改名称");
    btnShow = button("btnShow", u"显示该格式");
    btnHi = button("btnHi", u"隐藏该格式");
    side->addStretch();
    middle->addLayout(side);
    root->addLayout(middle, 1);
    auto* bottom = new QHBoxLayout;
    btnCloseFrm = new QCheckBox(QStringLiteral("打印不关闭本窗口"), this);
    btnCloseFrm->setObjectName(QStringLiteral("btnCloseFrm"));
    btnState = new QCheckBox(QStringLiteral("显示隐藏报表"), this);
    btnState->setObjectName(QStringLiteral("btnState"));
    bottom->addWidget(btnCloseFrm);
    bottom->addWidget(btnState);
    bottom->addStretch();
    root->addLayout(bottom);

    // What the dialog asks of the user outside itself; tests replace these.
    preview = [this](const Document& doc) {
        // The default preview offers page setup over the current template and logs any export from
        // the preview against the job. It returns whether the preview window printed, which
        // btnYesClick passes to afterPrint.
        TfrmPreview p(doc, m_ctx.messages, this);
        allowPageSetup(p);
        p.exported = [this](const QString& file) { LogBillExport(m_ctx.dm, m_job, file); };
        p.exec();
        return p.printed();
    };
    // Used only when the printer named in the combo is not installed; a cancelled dialog returns
    // false and nothing is printed.
    choosePrinter = [this](QPrinter& printer) {
        return QPrintDialog(&printer, this).exec() == QDialog::Accepted;
    };
    chooseFile = [this](bool save) {
        return save ? QFileDialog::getSaveFileName(this, QStringLiteral("导出格式"), QString(), fileFilter())
                    : QFileDialog::getOpenFileName(this, QStringLiteral("选择格式文件"), QString(),
                                                   fileFilter());
    };
    installedPrinters = [] { return QPrinterInfo::availablePrinterNames(); };
    // The designer gets report data built for this dialog's job, so its preview shows the same
    // bill that would print.
    editTemplate = [this](const QString& name, const QByteArray& bytes,
                          const std::function<void(const QByteArray&)>& store) {
        TfrmDesign designer(name, bytes, BuildReportData(m_ctx.dm, m_job), m_ctx.messages, store, this);
        designer.exec();
    };

    const SysSettings& set = m_ctx.dm.Set;
    // Flags are stored as integers and count as on only when they equal 1; any other value leaves
    // the box unchecked.
    ComboBox1->addItem(set.Printer.isEmpty() ? chooseText() : set.Printer);
    printfclosefrm = set.printfclosefrm;
    btnCloseFrm->setChecked(printfclosefrm == 1);
    btnState->setChecked(set.reportsstate == 1);

    // A double click on a row does the same as the preview button.
    connect(DBGrid, &QTableWidget::cellDoubleClicked, this, [this] { btnYesClick(); });
    connect(btnYes, &QPushButton::clicked, this, &TfrmBillReport::btnYesClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmBillReport::btnPrintClick);
    connect(btnDes, &QPushButton::clicked, this, &TfrmBillReport::btnDesClick);
    connect(btnDel, &QPushButton::clicked, this, &TfrmBillReport::btnDelClick);
    connect(btnEditSN, &QPushButton::clicked, this, &TfrmBillReport::btnEditSNClick);
    connect(btnOutFR, &QPushButton::clicked, this, &TfrmBillReport::btnOutFRClick);
    connect(btnInFR, &QPushButton::clicked, this, &TfrmBillReport::btnInFRClick);
    connect(btnEditName, &QPushButton::clicked, this, &TfrmBillReport::btnEditNameClick);
    connect(btnShow, &QPushButton::clicked, this, [this] { setVisibleClick(true); });
    connect(btnHi, &QPushButton::clicked, this, [this] { setVisibleClick(false); });
    // The setting is written and mirrored into dm.Set before reload, because reload reads the box
    // to decide whether hidden templates are listed. A reload error is reported here since no
    // caller catches it.
    connect(btnState, &QCheckBox::toggled, this, [this](bool on) {
        m_ctx.dm.settings().write({{QStringLiteral("SysSet"), QStringLiteral("reportsstate"),
                                    on ? QStringLiteral("1") : QStringLiteral("0")}});
        m_ctx.dm.Set.reportsstate = on ? 1 : 0;
        try {
            reload();
        } catch (const std::exception& e) {
            m_ctx.messages.error(QStringLiteral("载入报表数据出错：") + ErrorText(e), captionError());
        }
    });
    connect(btnCloseFrm, &QCheckBox::toggled, this, [this](bool on) {
        m_ctx.dm.settings().write({{QStringLiteral("SysSet"), QStringLiteral("printfClosefrm"),
                                    on ? QStringLiteral("1") : QStringLiteral("0")}});
        printfclosefrm = on ? 1 : 0;
        m_ctx.dm.Set.printfclosefrm = printfclosefrm;
    });
    // activated fires only on a user's choice, not on programmatic changes. An empty or blank name
    // is ignored rather than stored.
    connect(ComboBox1, &QComboBox::activated, this, [this] {
        const QString name = ComboBox1->currentText().trimmed();
        if (name.isEmpty())
            return;
        m_ctx.dm.settings().write({{QStringLiteral("SysSet"), QStringLiteral("Printer"), name}});
        m_ctx.dm.Set.Printer = name;
    });
    fillPrinters();
}

// Keeps the current text as item 0, then adds every other installed printer without repeating it.
// Example: current "A" and installed B, A, C give A, B, C. If installedPrinters throws, the combo
// is untouched, because clear() runs only after the list has been read.
void TfrmBillReport::fillPrinters() {
    const QString current = ComboBox1->currentText();
    try {
        const QStringList names = installedPrinters();
        ComboBox1->clear();
        ComboBox1->addItem(current);
        for (const QString& n : names)
            if (n != current)
                ComboBox1->addItem(n);
        ComboBox1->setCurrentIndex(0);
    } catch (const std::exception& e) {
        m_ctx.messages.error(QStringLiteral("获取打印机失败：") + ErrorText(e), captionError());
    }
}

// The job must be stored before reload, which loads templates for m_job.kind; every later button
// also reads m_job.
bool TfrmBillReport::ShowReport(const PrintJob& job) {
    m_job = job;
    try {
        reload();
    } catch (const std::exception& e) {
        m_ctx.messages.error(QStringLiteral("载入报表数据出错：") + ErrorText(e), captionError());
        return false;
    }
    return true;
}

// The inner block ends the progress scope as soon as loading is done, before the grid is filled.
// Selecting row 0 gives currentName a row without a click, and the empty label shows exactly when
// there are no rows.
void TfrmBillReport::reload() {
    {
        ProgressScope progress(m_ctx.progress, QStringLiteral("正在载入模版文件..."));
        m_rows = LoadTemplates(m_ctx.dm, m_job.kind, btnState->isChecked());
    }
    DBGrid->setRowCount(int(m_rows.size()));
    for (int i = 0; i < m_rows.size(); ++i) {
        DBGrid->setItem(i, 0, new QTableWidgetItem(QString::number(m_rows[i].order)));
        DBGrid->setItem(i, 1, new QTableWidgetItem(m_rows[i].name));
        DBGrid->setItem(
            i, 2, new QTableWidgetItem(m_rows[i].visible ? QStringLiteral("显示") : QStringLiteral("隐藏")));
    }
    if (!m_rows.isEmpty())
        DBGrid->selectRow(0);
    lblEmpty->setVisible(m_rows.isEmpty());
}

// Returns an empty name when no row is current or the grid's row lies outside m_rows.
QString TfrmBillReport::currentName() const {
    const int row = DBGrid->currentRow();
    return row >= 0 && row < m_rows.size() ? m_rows[row].name : QString();
}

// needName also rejects a current row whose name is blank; btnEditSNClick passes false because it
// works by row index, not by name.
bool TfrmBillReport::haveRow(bool needName) {
    if (m_rows.isEmpty()) {
        m_ctx.messages.information(QStringLiteral("没有报表记录"), captionInfo());
        return false;
    }
    if (needName && currentName().trimmed().isEmpty()) {
        m_ctx.messages.information(QStringLiteral("请选择报表"), captionInfo());
        return false;
    }
    return true;
}

// The template is loaded once and captured by value, so each page setup tried in the preview
// starts from that same base, not from the previous try. Re-layout rebuilds the report data on
// every call. The store callback writes the base with the chosen page setup under the same name.
// If loading throws, the preview opens without page setup.
void TfrmBillReport::allowPageSetup(TfrmPreview& preview) {
    const QString name = currentName();
    try {
        // Read once: each new page setup is laid over the same template.
        const Template base = LoadTemplate(m_ctx.dm, name);
        const auto withSetup = [base](const PageSetup& setup) {
            Template t = base;
            t.page = setup;
            return t;
        };
        preview.allowPageSetup(
            base.page,
            [this, withSetup](const PageSetup& s) {
                return LayOut(withSetup(s), BuildReportData(m_ctx.dm, m_job));
            },
            [this, name, withSetup](const PageSetup& s) {
                StoreTemplate(m_ctx.dm, name, WriteTemplate(withSetup(s)));
            });
    } catch (const std::exception&) {
        // A template that cannot be read again offers the preview without page setup.
    }
}

// Lays out the current row's template over freshly built report data for the job; the caller shows
// or prints the result.
Document TfrmBillReport::prepare() {
    return PrepareReport(m_ctx.dm, currentName(), BuildReportData(m_ctx.dm, m_job));
}

// A false result means nothing was printed and leaves the job unmarked; a marking failure is
// swallowed so the print still counts.
void TfrmBillReport::afterPrint(bool printed) {
    if (printed) {
        try {
            MarkPrinted(m_ctx.dm, m_job);
        } catch (const std::exception&) {
            // Marking is a convenience; the paper is out either way.
        }
    }
}

// The dialog closes after the attempt whether or not it raised an error, unless printfclosefrm is
// 1.
void TfrmBillReport::btnYesClick() {
    if (!haveRow(true))
        return;
    try {
        afterPrint(preview(prepare()));
    } catch (const std::exception& e) {
        m_ctx.messages.error(QStringLiteral("错误信息：") + ErrorText(e), captionError());
    }
    if (printfclosefrm != 1)
        accept();
}

// The printer name is checked before anything is loaded; when it is blank, the combo opens for a
// choice and nothing else happens.
void TfrmBillReport::btnPrintClick() {
    if (!haveRow(true))
        return;
    const QString name = ComboBox1->currentText().trimmed();
    if (name.isEmpty()) {
        m_ctx.messages.warning(QStringLiteral("请选择打印机。"), captionWarning());
        ComboBox1->showPopup();
        return;
    }
    try {
        // The list is refreshed and read again, so a printer added or removed since the dialog
        // opened is seen. The document is prepared before any print dialog, so a template error
        // shows before the user is asked for a printer.
        fillPrinters();
        const QStringList installed = installedPrinters();
        const Document doc = prepare();
        QPrinter printer(QPrinter::HighResolution);
        bool go = true;
        // An installed name is selected without asking; any other name, including the placeholder
        // text, goes through choosePrinter.
        if (installed.contains(name))
            SelectPrinter(printer, name);
        else
            go = choosePrinter(printer);
        if (go) {
            PrintDocument(doc, printer);
            afterPrint(true);
        }
    } catch (const std::exception& e) {
        m_ctx.messages.error(QStringLiteral("错误信息：") + ErrorText(e), captionError());
    }
    if (printfclosefrm != 1)
        accept();
}

// The store callback captures the local name by reference; this is fine only because editTemplate
// runs modally and returns before name goes out of scope. Every save in the designer writes
// straight to the data module.
void TfrmBillReport::btnDesClick() {
    if (!haveRow(true))
        return;
    const QString name = currentName();
    try {
        editTemplate(name, TemplateBytes(m_ctx.dm, name),
                     [&](const QByteArray& bytes) { StoreTemplate(m_ctx.dm, name, bytes); });
    } catch (const std::exception& e) {
        m_ctx.messages.error(QStringLiteral("错误信息：") + ErrorText(e), captionError());
    }
    if (printfclosefrm != 1)
        accept();
}

// Deletes only after the user confirms, then reloads so the grid and m_rows match again.
void TfrmBillReport::btnDelClick() {
    if (!haveRow(true))
        return;
    if (!m_ctx.messages.question(QStringLiteral("是否要删除？"), captionQuestion()))
        return;
    try {
        DeleteTemplate(m_ctx.dm, currentName());
        reload();
    } catch (const std::exception& e) {
        m_ctx.messages.error(QStringLiteral("删除失败：") + ErrorText(e), captionError());
    }
}

// The input must parse as a whole integer after trimming. An unchanged number is skipped. On
// success only m_rows and the grid cell change, so the row keeps its place in the grid until the
// next reload.
void TfrmBillReport::btnEditSNClick() {
    if (!haveRow(false))
        return;
    const int row = DBGrid->currentRow();
    if (row < 0)
        return;
    bool ok = false;
    const QString text =
        m_ctx.messages.textInput(QStringLiteral("更改序号"), QStringLiteral("请输入序号数字："),
                                 QString::number(m_rows[row].order), &ok);
    if (!ok || text.trimmed().isEmpty())
        return;
    bool isInt = false;
    const int order = text.trimmed().toInt(&isInt);
    if (!isInt) {
        m_ctx.messages.information(QStringLiteral("不是合法的数字，请输入数字。"), captionInfo());
        return;
    }
    if (order == m_rows[row].order)
        return;
    try {
        SetTemplateOrder(m_ctx.dm, m_rows[row].name, order);
        m_rows[row].order = order;
        DBGrid->item(row, 0)->setText(QString::number(order));
    } catch (const std::exception& e) {
        m_ctx.messages.error(QStringLiteral("修改失败：") + ErrorText(e), captionError());
    }
}

// The suffix is compared without case and appended when missing. Example: "a.TXT" becomes "a.TXT"
// plus the template suffix. A failed open, a short write or a failed flush all throw with QFile's
// error text.
void TfrmBillReport::btnOutFRClick() {
    if (!haveRow(true))
        return;
    QString path = chooseFile(true).trimmed();
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().toLower() != QLatin1String(TemplateFileSuffix).mid(1))
        path += QLatin1String(TemplateFileSuffix);
    try {
        const QByteArray bytes = TemplateBytes(m_ctx.dm, currentName());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
            throw Error(f.errorString());
        m_ctx.messages.information(QStringLiteral("已成功导出到：") + path, captionInfo());
    } catch (const std::exception& e) {
        m_ctx.messages.error(QStringLiteral("导出失败：") + ErrorText(e), captionError());
    }
}

// The import dialog's file choice is routed through this dialog's chooseFile, so a test's
// replacement covers the import too. FisSelect is set only when BitBtn1Click accepts, so closing
// or cancelling imports nothing.
void TfrmBillReport::btnInFRClick() {
    TfrmImPortReport dlg(m_ctx, this);
    dlg.chooseFile = [this] { return chooseFile(false); };
    dlg.exec();
    if (!dlg.FisSelect)
        return;
    try {
        QFile f(dlg.edtFileName->text());
        if (!f.open(QIODevice::ReadOnly))
            throw Error(f.errorString());
        // The template is imported under the job's kind and the trimmed name, then the list is
        // reloaded so the new row appears.
        ImportTemplate(m_ctx.dm, m_job.kind, dlg.edtName->text().trimmed(), f.readAll());
        m_ctx.messages.information(QStringLiteral("导入成功，如需更改显示顺序，可点击更改序号进行排序"),
                                   captionInfo());
        reload();
    } catch (const std::exception& e) {
        m_ctx.messages.error(QStringLiteral("导入失败：") + ErrorText(e), captionError());
    }
}

// An empty, blank or unchanged name is skipped. After the rename, m_rows and the grid are patched
// in place at the current row.
void TfrmBillReport::btnEditNameClick() {
    if (!haveRow(true))
        return;
    const QString name = currentName();
    bool ok = false;
    const QString text =
        m_ctx.messages.textInput(QStringLiteral("更改名称"), QStringLiteral("请输入报表名称："), name, &ok);
    if (!ok || text.trimmed().isEmpty() || text.trimmed() == name)
        return;
    try {
        RenameTemplate(m_ctx.dm, name, text.trimmed());
        const int row = DBGrid->currentRow();
        m_rows[row].name = text.trimmed();
        DBGrid->item(row, 1)->setText(text.trimmed());
    } catch (const std::exception& e) {
        m_ctx.messages.error(QStringLiteral("更改失败：") + ErrorText(e), captionError());
    }
}

// Patches the current row in place. A row just hidden therefore stays in the grid, marked 隐藏,
// until the next reload.
void TfrmBillReport::setVisibleClick(bool visible) {
    if (!haveRow(true))
        return;
    try {
        SetTemplateVisible(m_ctx.dm, currentName(), visible);
        const int row = DBGrid->currentRow();
        m_rows[row].visible = visible;
        DBGrid->item(row, 2)->setText(visible ? QStringLiteral("显示") : QStringLiteral("隐藏"));
    } catch (const std::exception& e) {
        m_ctx.messages.error(QStringLiteral("修改失败：") + ErrorText(e), captionError());
    }
}

// The file field is read-only, so only the browse button fills it. 关闭 rejects, which leaves
// FisSelect false.
TfrmImPortReport::TfrmImPortReport(AppContext& ctx, QWidget* parent) : TfrmBase(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("TfrmImPortReport"));
    setWindowTitle(QStringLiteral("导入报表格式"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("输入格式名称"), this), 0, 0);
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    grid->addWidget(edtName, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("选择格式文件"), this), 1, 0);
    edtFileName = new QLineEdit(this);
    edtFileName->setObjectName(QStringLiteral("edtFileName"));
    edtFileName->setReadOnly(true);
    grid->addWidget(edtFileName, 1, 1);
    auto* browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    grid->addWidget(browse, 1, 2);
    auto* buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("导入"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("关闭"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    grid->addLayout(buttons, 2, 0, 1, 3);
    chooseFile = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("选择格式文件"), QString(), fileFilter());
    };
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString path = chooseFile().trimmed();
        if (!path.isEmpty())
            edtFileName->setText(path);
    });
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmImPortReport::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

// The checks run in a fixed order: a name is present, a file is chosen, the name is not already
// used, and the file still exists. Only when all pass is FisSelect set before accept.
void TfrmImPortReport::BitBtn1Click() {
    if (edtName->text().trimmed().isEmpty()) {
        m_ctx.messages.information(QStringLiteral("请输入报表格式名称。"), captionInfo());
        edtName->setFocus();
        return;
    }
    if (edtFileName->text().trimmed().isEmpty()) {
        m_ctx.messages.information(QStringLiteral("请选择格式文件。"), captionInfo());
        return;
    }
    try {
        if (TemplateExists(m_ctx.dm, edtName->text())) {
            m_ctx.messages.information(QStringLiteral("已存在该格式名称，请重新输入另外一个名称。"),
                                       captionInfo());
            edtName->setFocus();
            return;
        }
    } catch (const std::exception& e) {
        m_ctx.messages.error(QStringLiteral("导入失败：") + ErrorText(e), captionError());
        return;
    }
    if (!QFileInfo::exists(edtFileName->text().trimmed())) {
        m_ctx.messages.information(QStringLiteral("选择的格式文件已不存在，请重新选择。"), captionInfo());
        return;
    }
    FisSelect = true;
    accept();
}

// An unknown kind is reported with its text, and no dialog opens. The same optional query is given
// as both the master and the detail rows. The dialog opens only when its template list loaded.
void OpenBillReport(AppContext& ctx, QWidget* parent, const QString& kind, const QString& billCode,
                    const QDate& beginDate, const QDate& endDate, const std::optional<BoundSql>& rows) {
    const auto k = FindKind(kind);
    if (!k) {
        ctx.messages.error(QStringLiteral("载入报表数据出错：") + kind, captionError());
        return;
    }
    PrintJob job;
    job.kind = *k;
    job.billCode = billCode;
    job.beginDate = beginDate;
    job.endDate = endDate;
    job.master = rows;
    job.detail = rows;
    TfrmBillReport dlg(ctx, parent);
    if (dlg.ShowReport(job))
        dlg.exec();
}

} // namespace vx::printing
