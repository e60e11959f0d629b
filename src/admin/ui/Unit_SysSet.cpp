/*
 * The system settings dialog, with company, decimal-place and system-parameter tabs. loadTab fills
 * a tab from the database whenever that tab becomes current and is called by hand for the first
 * tab. save writes only the current tab and closes. The parameter check boxes are built from
 * kChecks into the checks map by key. field() maps the same keys to int members of SysParams, so
 * loading and saving both walk the map instead of naming each box. The backup-folder edit is
 * rechecked on every text change and shows a warning label when the folder is not usable.
 */
#include "admin/ui/Unit_SysSet.h"

#include "admin/SysSet.h"
#include "common/AppPaths.h"
#include "common/Text.h"
#include "data/UnitDm.h"
#include "ui/AppContext.h"
#include "ui/InputMethods.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx::admin {
namespace {

QLineEdit* edit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QComboBox* choice(QWidget* parent, const char* name, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    c->setEditable(false); // typing is ignored
    return c;
}

// Both ends are inclusive: numbers(100, 500, 50) gives nine entries, 100, 150 and so on up to 500.
QStringList numbers(int from, int to, int step = 1) {
    QStringList out;
    for (int i = from; i <= to; i += step)
        out << QString::number(i);
    return out;
}

struct CheckDef {
    const char* name;
    const char16_t* caption;
    const char* key;
};

// Each entry gives a box's object name, caption and the key used both in the checks map and by
// field().
const CheckDef kChecks[] = {
    {"btnUpUser", u"记住上次登陆的用户名", "IfLogin"},
    {"btnSpAutoCode", u"商品资料自动编码", "AutoSpCode"},
    {"btnCusAutoCode", u"客户供应商自动编码", "AutoCusCode"},
    {"btnEmpAutoCode", u"职员档案自动编码", "AutoEmpCode"},
    {"btnSavedPopPrint", u"单据保存成功后弹出打印窗口", "SavedPopPrint"},
    {"btnSaveAndSh", u"单据保存成功后自动执行审核过程", "SaveAndSh"},
    {"btnOpMan", u"经手人默认为当前操作员", "ManType"},
    {"btnOutPriceInCos", u"出库时使用平均成本价", "iOutPriceInCos"},
    {"btnInPriceInCos", u"入库时使用平均成本价", "iInPriceInCos"},
    {"btnStockTip", u"出库数量大于库存数量给出提示", "iStockTip"},
    {"btnShowZero", u"不显示库存数量为0的记录", "iShowZero"},
    {"btnShowWarning", u"显示库存上下限报警窗口", "iShowWarning"},
    {"btnPage", u"启用分批分页机制显示数据", "iPage"},
    {"btnState", u"库存窗口不显示已停用商品", "SpState"},
    {"btnSameName", u"录入商品时不允许商品名称相同", "SameSpName"},
    {"btnSameKg", u"录入商品时不允许规格型号相同", "SameSpKg"},
};

// The check boxes' fields of SysParams, by key.
int* field(SysParams& p, const QString& key) {
    // Built once on first use. Every key in kChecks needs an entry here, since load and save call
    // field() for each box.
    static const QMap<QString, int SysParams::*> fields = {
        {QStringLiteral("IfLogin"), &SysParams::IfLogin},
        {QStringLiteral("AutoSpCode"), &SysParams::AutoSpCode},
        {QStringLiteral("AutoCusCode"), &SysParams::AutoCusCode},
        {QStringLiteral("AutoEmpCode"), &SysParams::AutoEmpCode},
        {QStringLiteral("SavedPopPrint"), &SysParams::SavedPopPrint},
        {QStringLiteral("SaveAndSh"), &SysParams::SaveAndSh},
        {QStringLiteral("ManType"), &SysParams::ManType},
        {QStringLiteral("iOutPriceInCos"), &SysParams::iOutPriceInCos},
        {QStringLiteral("iInPriceInCos"), &SysParams::iInPriceInCos},
        {QStringLiteral("iStockTip"), &SysParams::iStockTip},
        {QStringLiteral("iShowZero"), &SysParams::iShowZero},
        {QStringLiteral("iShowWarning"), &SysParams::iShowWarning},
        {QStringLiteral("iPage"), &SysParams::iPage},
        {QStringLiteral("SpState"), &SysParams::SpState},
        {QStringLiteral("SameSpName"), &SysParams::SameSpName},
        {QStringLiteral("SameSpKg"), &SysParams::SameSpKg},
    };
    return &(p.*fields.value(key));
}

} // namespace

TfrmSysSet::TfrmSysSet(AppContext& ctx, QWidget* parent) : TfrmBase(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("frmSysSet"));
    setWindowTitle(QStringLiteral("系统设置"));
    auto* root = new QVBoxLayout(this);
    MainPage = new QTabWidget(this);
    MainPage->setObjectName(QStringLiteral("MainPage"));
    root->addWidget(MainPage);

    tbCompany = new QWidget;
    tbCompany->setObjectName(QStringLiteral("tbCompany"));
    auto* cf = new QFormLayout(tbCompany);
    cf->setContentsMargins(24, 18, 24, 12);
    edtName = edit(tbCompany, "edtName");
    edtAddr = edit(tbCompany, "edtAddr");
    edtMan = edit(tbCompany, "edtMan");
    edtPhone = edit(tbCompany, "edtPhone");
    edtFax = edit(tbCompany, "edtFax");
    edtEmail = edit(tbCompany, "edtEmail");
    edtYB = edit(tbCompany, "edtYB");
    edtURL = edit(tbCompany, "edtURL");
    edtNote = edit(tbCompany, "edtNote");
    cf->addRow(QStringLiteral("公司名称"), edtName);
    cf->addRow(QStringLiteral("联系地址"), edtAddr);
    cf->addRow(QStringLiteral("联系人"), edtMan);
    cf->addRow(QStringLiteral("联系电话"), edtPhone);
    cf->addRow(QStringLiteral("传真号码"), edtFax);
    cf->addRow(QStringLiteral("电子邮箱"), edtEmail);
    cf->addRow(QStringLiteral("邮政编码"), edtYB);
    cf->addRow(QStringLiteral("公司网址"), edtURL);
    cf->addRow(QStringLiteral("公司描述"), edtNote);
    MainPage->addTab(tbCompany, QStringLiteral("公司信息"));

    tbFloat = new QWidget;
    tbFloat->setObjectName(QStringLiteral("tbFloat"));
    auto* ff = new QFormLayout(tbFloat);
    ff->setContentsMargins(24, 18, 24, 12);
    // Items 0 to 4 mean the combo index equals the number of places, which loadTab and save rely
    // on by using indices, not text.
    cbbPrice = choice(tbFloat, "cbbPrice", numbers(0, 4));
    cbbCnt = choice(tbFloat, "cbbCnt", numbers(0, 4));
    cbbMoney = choice(tbFloat, "cbbMoney", numbers(0, 4));
    ff->addRow(QStringLiteral("单价小数位数 "), cbbPrice);
    ff->addRow(QStringLiteral("数量小数位数 "), cbbCnt);
    ff->addRow(QStringLiteral("金额小数位数 "), cbbMoney);
    auto* hint = new QLabel(QStringLiteral("提示：建议在系统正式开帐前设置好小数位数，使用过程中设置小数点\n"
                                           "位数会影响已录入单据的小数点位数。"),
                            tbFloat);
    hint->setStyleSheet(QStringLiteral("color:#B03030;"));
    ff->addRow(hint);
    MainPage->addTab(tbFloat, QStringLiteral("小数点设置"));

    tbSysSet = new QWidget;
    tbSysSet->setObjectName(QStringLiteral("tbSysSet"));
    auto* sg = new QGridLayout(tbSysSet);
    sg->setContentsMargins(18, 14, 18, 10);
    sg->setVerticalSpacing(6);
    for (const CheckDef& d : kChecks) {
        auto* c = new QCheckBox(S(d.caption), tbSysSet);
        c->setObjectName(QString::fromLatin1(d.name));
        // Keyed by the parameter name, which is what field() and the layout code below look up.
        checks.insert(QString::fromLatin1(d.key), c);
    }
    // Lays out a leading label, the widget, an optional trailing label and a stretch; an empty
    // after string adds no trailing label.
    auto row = [](QWidget* parent, const QString& before, QWidget* w, const QString& after) {
        auto* box = new QWidget(parent);
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new QLabel(before, box));
        h->addWidget(w);
        if (!after.isEmpty())
            h->addWidget(new QLabel(after, box));
        h->addStretch();
        return box;
    };
    cbbFontSize = choice(tbSysSet, "cbbFontSize", numbers(8, 22));
    cbbIme = new InputMethodBox(tbSysSet);
    cbbIme->setObjectName(QStringLiteral("cbbIme"));
    cbbIme->setMinimumWidth(160);
    cbbPage = choice(tbSysSet, "cbbPage", numbers(100, 500, 50));
    cbbDefaultUI =
        choice(tbSysSet, "cbbDefaultUI",
               {QStringLiteral("快速入门"), QStringLiteral("基础资料"), QStringLiteral("销售管理"),
                QStringLiteral("采购管理"), QStringLiteral("仓库管理"), QStringLiteral("系统管理")});
    edtAutoDir = edit(tbSysSet, "edtAutoDir");
    edtAutoDir->setMinimumWidth(260);
    SpeedButton1 = new QToolButton(tbSysSet);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("..."));
    auto* dirBox = row(tbSysSet, QStringLiteral("自动备份目录："), edtAutoDir, QString());
    // The row holds label, edit and stretch, so index 2 puts the browse button right after the
    // edit and before the stretch.
    static_cast<QHBoxLayout*>(dirBox->layout())->insertWidget(2, SpeedButton1);

    // Grid rows: 0 holds login and font size, 1 holds input method and start page, 2 the folder, 3
    // the warning, 4 to 10 the paired boxes, 11 paging. Row 12 takes the leftover height.
    int r = 0;
    sg->addWidget(checks.value(QStringLiteral("IfLogin")), r, 0);
    sg->addWidget(row(tbSysSet, QStringLiteral("设置表格中的字体为"), cbbFontSize, QStringLiteral("号")), r++,
                  1);
    sg->addWidget(row(tbSysSet, QStringLiteral("设置默认输入法 "), cbbIme, QString()), r, 0);
    sg->addWidget(row(tbSysSet, QStringLiteral("导航界面默认页"), cbbDefaultUI, QString()), r++, 1);
    sg->addWidget(dirBox, r++, 0, 1, 2);
    lblAutoDirWarning = new QLabel(
        QStringLiteral("该目录不存在且不能建立，或没有写入权限：备份退出将不能备份，请重新选择。"), tbSysSet);
    lblAutoDirWarning->setObjectName(QStringLiteral("lblAutoDirWarning"));
    lblAutoDirWarning->setStyleSheet(QStringLiteral("color: #c00000;"));
    lblAutoDirWarning->setVisible(false);
    sg->addWidget(lblAutoDirWarning, r++, 0, 1, 2);
    // With IfLogin and iPage placed separately, these 14 keys place each of the 16 kChecks boxes
    // exactly once. Both arrays must stay the length of the loop below.
    const char* left[] = {"AutoSpCode", "AutoCusCode", "AutoEmpCode",   "SavedPopPrint",
                          "SaveAndSh",  "ManType",     "iOutPriceInCos"};
    const char* right[] = {"iInPriceInCos", "iStockTip",  "iShowZero", "iShowWarning",
                           "SpState",       "SameSpName", "SameSpKg"};
    for (int i = 0; i < 7; ++i, ++r) {
        sg->addWidget(checks.value(QString::fromLatin1(left[i])), r, 0);
        sg->addWidget(checks.value(QString::fromLatin1(right[i])), r, 1);
    }
    sg->addWidget(checks.value(QStringLiteral("iPage")), r, 0);
    sg->addWidget(row(tbSysSet, QStringLiteral("每次每页显示"), cbbPage, QStringLiteral("条数据")), r++, 1);
    sg->setRowStretch(r, 1);
    MainPage->addTab(tbSysSet, QStringLiteral("系统参数"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnSave = new QPushButton(QStringLiteral("保存(&S)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton* b : {btnSave, btnClose}) {
        b->setMinimumSize(92, 30);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);
    resize(620, 470);

    // Switching tabs reloads that tab from the database, so unsaved edits on a tab are replaced
    // when it is shown again.
    connect(MainPage, &QTabWidget::currentChanged, this, &TfrmSysSet::loadTab);
    connect(btnSave, &QPushButton::clicked, this, &TfrmSysSet::save);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(SpeedButton1, &QToolButton::clicked, this, &TfrmSysSet::chooseAutoDir);
    connect(edtAutoDir, &QLineEdit::textChanged, this, &TfrmSysSet::checkAutoDir);
    // The first addTab already made index 0 current before the connection existed, so this emits
    // nothing and the first tab has to be loaded explicitly.
    MainPage->setCurrentIndex(0);
    loadTab(0);
}

void TfrmSysSet::loadTab(int index) {
    Tdm& dm = m_ctx.dm;
    if (index == 0) {
        QStringList v;
        try {
            // If loading fails, v stays empty and every field is blanked, because value(i) returns
            // an empty string past the end.
            v = LoadCompany(dm);
        } catch (const std::exception& e) {
            m_ctx.messages.error(ErrorText(e), captionError());
        }
        // The list order, with URL before postcode, differs from the on-screen order and must
        // match what LoadCompany returns and what save passes to SaveCompany.
        QLineEdit* edits[] = {edtName, edtAddr, edtMan, edtPhone, edtFax, edtEmail, edtURL, edtYB, edtNote};
        for (int i = 0; i < 9; ++i)
            edits[i]->setText(v.value(i));
    } else if (index == 1) {
        const Decimals d = LoadDecimals(dm);
        // Relies on index equal to the number of places, e.g. 2 selects the item "2".
        cbbPrice->setCurrentIndex(d.price);
        cbbCnt->setCurrentIndex(d.count);
        cbbMoney->setCurrentIndex(d.money);
    } else {
        SysParams p = LoadSysParams(dm);
        for (auto it = checks.begin(); it != checks.end(); ++it)
            it.value()->setChecked(*field(p, it.key()) == 1);
        // A stored value missing from the list makes findText return -1, which falls back to the
        // first item; e.g. FontSize 30 shows 8, and PageCount 120 shows 100.
        cbbFontSize->setCurrentIndex(std::max(0, cbbFontSize->findText(QString::number(p.FontSize))));
        cbbPage->setCurrentIndex(std::max(0, cbbPage->findText(QString::number(p.PageCount))));
        // Out-of-range stored pages are pulled into the list, e.g. 9 selects the last page and -1
        // the first.
        cbbDefaultUI->setCurrentIndex(std::clamp(p.iDefaultUI, 0, cbbDefaultUI->count() - 1));
        cbbIme->setChoice(p.IME);
        // An empty stored folder shows the program path followed by Backup; setting the text also
        // triggers checkAutoDir.
        edtAutoDir->setText(p.AutoDir.isEmpty() ? dm.AppPath + QStringLiteral("Backup") : p.AutoDir);
    }
}

void TfrmSysSet::save() {
    Tdm& dm = m_ctx.dm;
    switch (MainPage->currentIndex()) {
    case 0: {
        if (!SaveCompany(dm,
                         {edtName->text(), edtAddr->text(), edtMan->text(), edtPhone->text(), edtFax->text(),
                          edtEmail->text(), edtURL->text(), edtYB->text(), edtNote->text()})) {
            edtName->setFocus();
            return; // an empty name keeps the window open
        }
        break;
    }
    case 1:
        // Saves the indices, which equal the decimal places chosen.
        SaveDecimals(dm, {cbbPrice->currentIndex(), cbbCnt->currentIndex(), cbbMoney->currentIndex()});
        break;
    default: {
        SysParams p;
        for (auto it = checks.begin(); it != checks.end(); ++it)
            *field(p, it.key()) = it.value()->isChecked() ? 1 : 0;
        bool ok = false;
        // The fallback of 8 applies only if the text is not a number; the page count has no
        // fallback and toInt gives 0 in that case.
        p.FontSize = cbbFontSize->currentText().toInt(&ok);
        if (!ok)
            p.FontSize = 8;
        p.PageCount = cbbPage->currentText().toInt();
        p.iDefaultUI = cbbDefaultUI->currentIndex();
        p.IME = cbbIme->choice();
        p.AutoDir = edtAutoDir->text();
        SaveSysParams(dm, p);
        break;
    }
    }
    // Reached after any tab is saved; only a refused company save returns early and keeps the
    // window open.
    accept();
}

void TfrmSysSet::checkAutoDir() {
    const QString dir = edtAutoDir->text().trimmed();
    // A blank folder hides the warning; otherwise the warning shows whenever FolderUsable rejects
    // the path.
    lblAutoDirWarning->setVisible(!dir.isEmpty() && !FolderUsable(dir));
}

void TfrmSysSet::chooseAutoDir() {
    const QString dir =
        QFileDialog::getExistingDirectory(this, QStringLiteral("自动备份目录选择"), edtAutoDir->text())
            .trimmed();
    if (!dir.isEmpty())
        edtAutoDir->setText(dir);
}

} // namespace vx::admin
