/*
 * Edits one template: the field tree, the DesignCanvas and the property tabs all read and change
 * m_t and the selection m_sel. Each change goes through apply, which edits a copy, drops selection
 * refs that no longer resolve, skips edits that change nothing, and pushes a TemplateCommand with
 * full before and after snapshots. beginGesture and endGesture instead bracket changes made to m_t
 * directly and push one step at the end. Panel editors write through forSelected, forBand and
 * forPage, which stay idle while loadPanel fills them under m_loading. save validates and re-reads
 * the bytes before the store callback, keeping the original bytes when the model is unchanged.
 */
#include "printing/ui/Unit_Design.h"

#include "common/Messages.h"
#include "common/Text.h"
#include "printing/engine/Expression.h"
#include "printing/ui/DesignCanvas.h"
#include "printing/ui/Unit_Preview.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>
#include <QVBoxLayout>

#include <QSet>

#include <algorithm>
#include <cmath>

namespace vx::printing {

namespace {

// Steps of the same kind in a row on the same selection merge into one undo step.
enum Merge {
    // Zero becomes id -1 in TemplateCommand, which QUndoStack never merges. Every other value is
    // its own id, and a step only merges with the step before it when both carry the same value.
    MergeNone = 0,
    MergeNudge = 1,
    MergeNudgeSize,
    MergeText,
    MergeName,
    MergeFormat,
    MergeX,
    MergeY,
    MergeW,
    MergeH,
    MergeSize,
    MergeLineWidth,
    MergeBandName,
    MergeBandHeight,
    MergeCondition,
    MergePadTo,
    MergeRowsPerPage,
    MergeDataSet,
    MergePage,
};

// Each step holds whole copies of the template and the selection before and after, so undo and
// redo simply restore a snapshot instead of replaying an edit.
class TemplateCommand : public QUndoCommand {
public:
    TemplateCommand(TfrmDesign* d, Template before, DesignSelection selBefore, Template after,
                    DesignSelection selAfter, const QString& what, int merge)
        : QUndoCommand(what), m_d(d), m_before(std::move(before)), m_after(std::move(after)),
          m_selBefore(std::move(selBefore)), m_selAfter(std::move(selAfter)), m_merge(merge) {}
    void undo() override { m_d->restore(m_before, m_selBefore); }
    void redo() override {
        // The designer has already made the change when it pushes the step.
        if (m_first) {
            m_first = false;
            return;
        }
        m_d->restore(m_after, m_selAfter);
    }
    int id() const override { return m_merge > 0 ? m_merge : -1; }
    // QUndoStack calls this only for steps with the same id. The merge is refused when the new
    // step starts from a different selection than this one ended with. Otherwise this step keeps
    // its own before snapshot and takes the other's after. Example: typing "a" then "b" in 名称 on
    // one object becomes a single step that undoes both.
    bool mergeWith(const QUndoCommand* other) override {
        const auto* c = static_cast<const TemplateCommand*>(other);
        if (c->m_selBefore != m_selAfter)
            return false;
        m_after = c->m_after;
        m_selAfter = c->m_selAfter;
        return true;
    }

private:
    TfrmDesign* m_d;
    Template m_before, m_after;
    DesignSelection m_selBefore, m_selAfter;
    int m_merge;
    bool m_first = true;
};

// The tree's items drag their field as plain text, which text editors and the canvas take.
class FieldTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    // Only plain text is offered, so any text editor that accepts drops can take a field.
    QStringList mimeTypes() const override { return {QStringLiteral("text/plain")}; }
    // Only the first dragged item counts. Group items carry no field, so they return no data and
    // cannot be dragged.
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override {
        if (items.isEmpty() || items.first()->data(0, Qt::UserRole).toString().isEmpty())
            return nullptr;
        auto* m = new QMimeData;
        m->setText(items.first()->data(0, Qt::UserRole).toString());
        return m;
    }
};

// The one order of band kinds, used for the 添加区域 menu, the band type combo, and where addBand
// places a new band.
const BandType bandOrder[] = {BandType::ReportTitle, BandType::PageHeader, BandType::ColumnHeader,
                              BandType::GroupHeader, BandType::MasterData, BandType::DetailData,
                              BandType::GroupFooter, BandType::Summary,    BandType::PageFooter};

// A kind missing from bandOrder counts as position 0, the first kind.
int orderOf(BandType t) {
    for (int i = 0; i < int(std::size(bandOrder)); ++i)
        if (bandOrder[i] == t)
            return i;
    return 0;
}

QString objectKindText(ObjectType t) {
    switch (t) {
    case ObjectType::Text:
        return QStringLiteral("文本");
    case ObjectType::Line:
        return QStringLiteral("线条");
    case ObjectType::Rect:
        return QStringLiteral("矩形");
    case ObjectType::Image:
        return QStringLiteral("图片");
    case ObjectType::Barcode:
        return QStringLiteral("条码");
    case ObjectType::Chart:
        return QStringLiteral("图表");
    }
    return {};
}

// Font families under the names a Chinese user knows them by.
QString fontText(const QString& family) {
    static const std::pair<const char16_t*, const char16_t*> names[] = {
        {u"WenQuanYi Micro Hei", u"文泉驿微米黑"},
        {u"WenQuanYi Micro Hei Mono", u"文泉驿等宽微米黑"},
        {u"WenQuanYi Zen Hei", u"文泉驿正黑"},
        {u"WenQuanYi Zen Hei Mono", u"文泉驿等宽正黑"},
        {u"WenQuanYi Zen Hei Sharp", u"文泉驿点阵正黑"},
        {u"Noto Sans CJK SC", u"思源黑体"},
        {u"Noto Serif CJK SC", u"思源宋体"},
        {u"AR PL UMing CN", u"文鼎明体"},
        {u"AR PL UKai CN", u"文鼎楷体"},
        {u"SimSun", u"宋体"},
        {u"SimHei", u"黑体"},
        {u"KaiTi", u"楷体"},
        {u"Microsoft YaHei", u"微软雅黑"},
        {u"FangSong", u"仿宋"}};
    // Names match without regard to case; an unknown family is shown under its own name.
    for (const auto& [en, zh] : names)
        if (family.compare(QStringView(en), Qt::CaseInsensitive) == 0)
            return S(zh);
    return family;
}

// Rows of the object page without a widget of their own to name them by.
constexpr int StyleRow = 9, BorderRow = 12, ImageRow = 18;

// What the common columns and variables hold, shown beside their names in the field tree.
QString fieldCaption(const QString& name) {
    static const std::pair<const char16_t*, const char16_t*> captions[] = {{u"BILLCODE", u"单据编号"},
                                                                           {u"DDATE", u"业务日期"},
                                                                           {u"BILLMAN", u"经手人"},
                                                                           {u"CUSCODE", u"单位编码"},
                                                                           {u"CUSNAME", u"往来单位"},
                                                                           {u"CUSADDR", u"联系地址"},
                                                                           {u"CUSPHONE", u"联系电话"},
                                                                           {u"CUSMAN", u"联系人"},
                                                                           {u"DBILLCODE", u"订单号"},
                                                                           {u"BILLMONEY", u"单据金额"},
                                                                           {u"BILLQTY", u"单据数量"},
                                                                           {u"YSMONEY", u"应结金额"},
                                                                           {u"GETEDMONEY", u"已结金额"},
                                                                           {u"NOGET", u"未结金额"},
                                                                           {u"BILLNOTE", u"摘要说明"},
                                                                           {u"ISSH", u"审核状态"},
                                                                           {u"ISPRINT", u"打印状态"},
                                                                           {u"OPERMAN", u"操作员"},
                                                                           {u"INPUTDATE", u"录入时间"},
                                                                           {u"LASTDATE", u"最后修改时间"},
                                                                           {u"FPCODE", u"发票号码"},
                                                                           {u"SHMAN", u"审核人"},
                                                                           {u"MONEYTYPE", u"结算方式"},
                                                                           {u"SHTYPE", u"送货方式"},
                                                                           {u"WLMONEY", u"物流费用"},
                                                                           {u"BILLTYPE", u"单据类型"},
                                                                           {u"ISOVER", u"结算状态"},
                                                                           {u"MYBILLCODE", u"自定义单号"},
                                                                           {u"CARNO", u"送货车号"},
                                                                           {u"CKNAME", u"仓库"},
                                                                           {u"INCK", u"调入仓库"},
                                                                           {u"OUTCK", u"调出仓库"},
                                                                           {u"YHMONEY", u"优惠金额"},
                                                                           {u"SPCODE", u"商品编码"},
                                                                           {u"SPNAME", u"商品名称"},
                                                                           {u"SPKG", u"规格型号"},
                                                                           {u"SPDW", u"计量单位"},
                                                                           {u"SPPINPAI", u"品牌"},
                                                                           {u"SPCOLOR", u"颜色"},
                                                                           {u"SPSN", u"条形码"},
                                                                           {u"SPPRICE", u"单价"},
                                                                           {u"SPQTY", u"数量"},
                                                                           {u"JK", u"折扣"},
                                                                           {u"JKPRICE", u"折后价"},
                                                                           {u"SPMONEY", u"金额"},
                                                                           {u"SH", u"序号"},
                                                                           {u"SPNOTE", u"备注"},
                                                                           {u"SPINPRICE", u"成本价"},
                                                                           {u"SPINMONEY", u"成本金额"},
                                                                           {u"SPSYSQTY", u"系统库存"},
                                                                           {u"SPPDQTY", u"实际库存"},
                                                                           {u"QTY", u"数量"},
                                                                           {u"SumRow", u"明细补足行数"},
                                                                           {u"RecordCount", u"明细行数"},
                                                                           {u"dBeginDate", u"起始日期"},
                                                                           {u"dEndDate", u"截止日期"},
                                                                           {u"CompanyName", u"公司名称"},
                                                                           {u"CompanyPhone", u"电话"},
                                                                           {u"CompanyFax", u"传真"},
                                                                           {u"CompanyMan", u"联系人"},
                                                                           {u"CompanyEmail", u"电子邮件"},
                                                                           {u"CompanyAddress", u"地址"},
                                                                           {u"CompanyURL", u"网址"},
                                                                           {u"ComPanyYB", u"邮政编码"},
                                                                           {u"CompanyNote", u"备注"}};
    // Keys match without regard to case; any name starting with FIELD gets the custom-item
    // caption, and anything else gets none.
    for (const auto& [key, text] : captions)
        if (name.compare(QStringView(key), Qt::CaseInsensitive) == 0)
            return S(text);
    if (name.startsWith(u"FIELD", Qt::CaseInsensitive))
        return QStringLiteral("自定义项");
    return {};
}

QString withCaption(const QString& name) {
    const QString caption = fieldCaption(name);
    return caption.isEmpty() ? name : name + QStringLiteral("　") + caption;
}

// Rounds to hundredths of a millimetre. Example: 12.3456 becomes 12.35.
double round2(double v) {
    return std::round(v * 100) / 100;
}

// Band attributes hold one expression, with or without brackets.
QString bareExpression(const QString& attribute) {
    // Brackets are stripped only when the text both starts and ends with one. Example: "[SumRow]"
    // becomes "SumRow", while "[SumRow" stays as it is.
    QString text = attribute.trimmed();
    if (text.startsWith(u'[') && text.endsWith(u']'))
        text = text.mid(1, text.size() - 2);
    return text;
}

// What the layout would refuse to read, found before the template is stored.
void CheckFields(const Template& t, const QString& name) {
    // Throws on the first problem found, naming the template and the band or object. An unnamed
    // band is named by its kind and an unnamed object by its text. Only band conditions, padTo
    // attributes and the texts of Text and Barcode objects are parsed; blank attributes are
    // skipped.
    for (const Band& b : t.bands) {
        const QString bandName = b.name.isEmpty() ? BandKindText(b.type) : b.name;
        for (const QString& attr : {b.condition, b.padTo}) {
            if (attr.trimmed().isEmpty())
                continue;
            try {
                Expression::parse(bareExpression(attr));
            } catch (const ExpressionError& e) {
                throw TemplateError(
                    QStringLiteral("报表格式“%1”的区域“%2”：%3").arg(name, bandName, e.text()));
            }
        }
        for (const ReportObject& o : b.objects) {
            if (o.type != ObjectType::Text && o.type != ObjectType::Barcode)
                continue;
            try {
                FieldText::parse(o.text);
            } catch (const ExpressionError& e) {
                throw TemplateError(QStringLiteral("报表格式“%1”的对象“%2”：%3")
                                        .arg(name, o.name.isEmpty() ? o.text : o.name, e.text()));
            }
        }
    }
}

// Keeps refs in their order and drops duplicates and refs whose band or object no longer exists. A
// band ref, with object -1, passes as long as its band exists. Every path that sets m_sel goes
// through this, so later code can index bands and objects from the selection directly.
DesignSelection sanitized(const Template& t, const DesignSelection& sel) {
    DesignSelection out;
    for (const DesignRef& r : sel)
        if (r.band >= 0 && r.band < t.bands.size() && r.object < t.bands[r.band].objects.size() &&
            !out.contains(r))
            out.append(r);
    return out;
}

} // namespace

QString BandKindText(BandType t) {
    switch (t) {
    case BandType::ReportTitle:
        return QStringLiteral("报表标题");
    case BandType::PageHeader:
        return QStringLiteral("页眉");
    case BandType::ColumnHeader:
        return QStringLiteral("列标题");
    case BandType::MasterData:
        return QStringLiteral("主表数据");
    case BandType::DetailData:
        return QStringLiteral("明细数据");
    case BandType::GroupHeader:
        return QStringLiteral("分组头");
    case BandType::GroupFooter:
        return QStringLiteral("分组尾");
    case BandType::Summary:
        return QStringLiteral("汇总");
    case BandType::PageFooter:
        return QStringLiteral("页脚");
    }
    return {};
}

// m_stored keeps the bytes exactly as read, and m_storedModel their re-serialized form. save and
// editSource compare the current model to m_storedModel to tell whether anything changed. A
// ReadTemplate error leaves the constructor by exception, so the caller must catch it.
TfrmDesign::TfrmDesign(const QString& name, const QByteArray& bytes, ReportData data, Messages& messages,
                       std::function<void(const QByteArray&)> store, QWidget* parent)
    : QDialog(parent), m_name(name), m_stored(bytes), m_data(std::move(data)), m_messages(messages),
      m_store(std::move(store)) {
    setObjectName(QStringLiteral("TfrmDesign"));
    // The [*] mark shows while the window is modified, which the undo stack's clean state drives.
    setWindowTitle(QStringLiteral("修改格式 - %1[*]").arg(name));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(1280, 760);
    m_t = ReadTemplate(bytes);
    m_storedModel = WriteTemplate(m_t);
    m_undo = new QUndoStack(this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("toolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    root->addWidget(bar);
    // Each action is added to the dialog as well as the toolbar, so its shortcut works wherever
    // focus is inside the dialog.
    const auto action = [&](const char* objectName, const char16_t* text, const QKeySequence& key = {}) {
        auto* a = new QAction(S(text), this);
        a->setObjectName(QString::fromLatin1(objectName));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setToolTip(S(text) + QStringLiteral("（%1）").arg(key.toString(QKeySequence::NativeText)));
        }
        bar->addAction(a);
        addAction(a);
        return a;
    };
    actSave = action("actSave", u"保存", QKeySequence::Save);
    actPreview = action("actPreview", u"预览");
    bar->addSeparator();
    actUndo = action("actUndo", u"撤销", QKeySequence::Undo);
    actRedo = action("actRedo", u"重做", QKeySequence::Redo);
    bar->addSeparator();
    actText = action("actText", u"文本");
    actLine = action("actLine", u"线条");
    actRect = action("actRect", u"矩形");
    actImage = action("actImage", u"图片");
    actBarcode = action("actBarcode", u"条码");
    auto* bandButton = new QToolButton(this);
    bandButton->setText(QStringLiteral("添加区域"));
    bandButton->setPopupMode(QToolButton::InstantPopup);
    auto* bandMenu = new QMenu(bandButton);
    for (BandType t : bandOrder)
        connect(bandMenu->addAction(BandKindText(t)), &QAction::triggered, this, [this, t] { addBand(t); });
    bandButton->setMenu(bandMenu);
    bar->addWidget(bandButton);
    bar->addSeparator();
    actDelete = action("actDelete", u"删除");
    actCopy = action("actCopy", u"复制");
    actPaste = action("actPaste", u"粘贴");
    bar->addSeparator();
    bar->addWidget(new QLabel(QStringLiteral(" 显示比例 "), this));
    cmbZoom = new QComboBox(this);
    cmbZoom->setObjectName(QStringLiteral("cmbZoom"));
    // The value 0 stands for 适合宽度: applyZoom and eventFilter treat any value of 0 or less as
    // fit-to-width.
    cmbZoom->addItem(QStringLiteral("适合宽度"), 0.0);
    for (int z : {50, 75, 100, 125, 150, 200})
        cmbZoom->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    bar->addWidget(cmbZoom);
    bar->addSeparator();
    actSource = action("actSource", u"编辑源文本");
    auto* actClose = action("actClose", u"关闭");

    auto* split = new QSplitter(Qt::Horizontal, this);
    root->addWidget(split, 1);
    fieldTree = new FieldTree(split);
    fieldTree->setObjectName(QStringLiteral("fieldTree"));
    fieldTree->setHeaderLabel(QStringLiteral("数据字段（双击或拖入文本）"));
    fieldTree->setDragEnabled(true);
    fieldTree->setDragDropMode(QAbstractItemView::DragOnly);
    buildTree();

    m_scroll = new QScrollArea(split);
    m_scroll->setObjectName(QStringLiteral("canvasScroll"));
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_canvas = new DesignCanvas(this);
    m_scroll->setWidget(m_canvas);
    // The viewport's resize events reach eventFilter, which keeps the fit-width zoom following the
    // visible room.
    m_scroll->viewport()->installEventFilter(this);

    props = new QTabWidget(split);
    props->setObjectName(QStringLiteral("props"));
    buildPanel();
    split->addWidget(fieldTree);
    split->addWidget(m_scroll);
    split->addWidget(props);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setStretchFactor(2, 0);
    fieldTree->setMaximumWidth(360);
    props->setMaximumWidth(400);
    split->setSizes({230, 800, 310});

    connect(actSave, &QAction::triggered, this, [this] { save(); });
    connect(actPreview, &QAction::triggered, this, &TfrmDesign::preview);
    connect(actUndo, &QAction::triggered, m_undo, &QUndoStack::undo);
    connect(actRedo, &QAction::triggered, m_undo, &QUndoStack::redo);
    connect(m_undo, &QUndoStack::canUndoChanged, actUndo, &QAction::setEnabled);
    connect(m_undo, &QUndoStack::canRedoChanged, actRedo, &QAction::setEnabled);
    // The stack's clean state is the saved state, so undoing back to the last save clears the
    // modified mark again.
    connect(m_undo, &QUndoStack::cleanChanged, this, [this](bool clean) { setWindowModified(!clean); });
    // The stack only signals changes, so both actions start disabled to match an empty stack.
    actUndo->setEnabled(false);
    actRedo->setEnabled(false);
    connect(actText, &QAction::triggered, this, [this] { addObject(ObjectType::Text); });
    connect(actLine, &QAction::triggered, this, [this] { addObject(ObjectType::Line); });
    connect(actRect, &QAction::triggered, this, [this] { addObject(ObjectType::Rect); });
    connect(actImage, &QAction::triggered, this, [this] { addObject(ObjectType::Image); });
    connect(actBarcode, &QAction::triggered, this, [this] { addObject(ObjectType::Barcode); });
    connect(actDelete, &QAction::triggered, this, &TfrmDesign::deleteSelection);
    connect(actCopy, &QAction::triggered, this, &TfrmDesign::copySelection);
    connect(actPaste, &QAction::triggered, this, &TfrmDesign::paste);
    connect(actSource, &QAction::triggered, this, &TfrmDesign::editSource);
    connect(actClose, &QAction::triggered, this, &TfrmDesign::reject);
    connect(cmbZoom, &QComboBox::currentIndexChanged, this, [this] { applyZoom(); });
    // Group items carry an empty field and are ignored.
    connect(fieldTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const QString field = item->data(0, Qt::UserRole).toString();
        if (!field.isEmpty())
            insertField(field);
    });

    // The canvas is laid out before refresh so it has its size for the model; refresh(true) then
    // fills the panel from the loaded template.
    m_canvas->relayout();
    refresh(true);
    m_canvas->setFocus();
}

TfrmDesign::~TfrmDesign() {
    // The stack's steps point back at the window; they go before it.
    m_undo->clear();
}

// 主表 and 从表 always come first, even with no data set of that name; other sets follow in the data's
// order. Sets match by name without regard to case, and fields are written with the tree's name
// for the set. A column that is empty or holds a space, dot or double quote is quoted. Example:
// column unit price gives [主表."unit price"].
void TfrmDesign::buildTree() {
    const auto add = [&](QTreeWidgetItem* parent, const QString& text, const QString& field,
                         const QString& tip = {}) {
        auto* item = new QTreeWidgetItem(parent, {text});
        item->setData(0, Qt::UserRole, field);
        item->setToolTip(0, tip.isEmpty() ? field : tip + QStringLiteral("\n") + field);
        return item;
    };
    QStringList sets{QStringLiteral("主表"), QStringLiteral("从表")};
    for (const DataSet& ds : m_data.dataSets)
        if (!sets.contains(ds.name, Qt::CaseInsensitive))
            sets.append(ds.name);
    for (const QString& set : sets) {
        auto* top = new QTreeWidgetItem(fieldTree, {set});
        for (const DataSet& ds : m_data.dataSets)
            if (ds.name.compare(set, Qt::CaseInsensitive) == 0)
                for (const QString& c : ds.columns) {
                    const bool plain =
                        !c.isEmpty() && !c.contains(u' ') && !c.contains(u'.') && !c.contains(u'"');
                    add(top, withCaption(c), QStringLiteral("[%1.%2]").arg(set, plain ? c : u'"' + c + u'"'));
                }
    }
    // 用户变量 and 公司信息 come first, then any other categories the variables report, each once.
    QStringList categories{QStringLiteral("用户变量"), QStringLiteral("公司信息")};
    for (const QString& c : m_data.variables.categories())
        if (!categories.contains(c))
            categories.append(c);
    for (const QString& category : categories) {
        auto* top = new QTreeWidgetItem(fieldTree, {category});
        for (const QString& v : m_data.variables.names(category))
            add(top, withCaption(v), QStringLiteral("[%1.%2]").arg(category, v));
    }
    // Function fields are inserted with empty brackets; insertField puts the cursor between them.
    auto* functions = new QTreeWidgetItem(fieldTree, {QStringLiteral("函数")});
    const struct {
        const char16_t *name, *field, *tip;
    } fns[] = {
        {u"SmallToBig　金额大写", u"[SmallToBig()]", u"金额的中文大写，如 SmallToBig(SUM(从表.金额列))"},
        {u"GetDepotName　部门名称", u"[GetDepotName()]", u"按部门编号取部门名称"},
        {u"SUM　合计", u"[SUM()]", u"明细行（或分组、本页）的合计"},
        {u"COUNT　行数", u"[COUNT()]", u"明细行数"},
        {u"AVG　平均值", u"[AVG()]", u"明细行的平均值"},
        {u"MIN　最小值", u"[MIN()]", u"明细行的最小值"},
        {u"MAX　最大值", u"[MAX()]", u"明细行的最大值"},
        {u"Page　页码", u"[Page]", u"当前页码"},
        {u"TotalPages　总页数", u"[TotalPages]", u"总页数"},
        {u"Line　行号", u"[Line]", u"明细行的行号"},
    };
    for (const auto& f : fns)
        add(functions, S(f.name), S(f.field), S(f.tip));
    fieldTree->expandAll();
}

// Tabs are added in a fixed order, object 0, band 1, page 2, which loadPanel, select and the add
// methods rely on. Spin boxes have keyboard tracking off, so valueChanged fires when a value is
// committed, not on each keystroke, and each commit is one undo step that may merge with the last.
void TfrmDesign::buildPanel() {
    const auto page = [&](const QString& title, QFormLayout** form) {
        auto* scroll = new QScrollArea(props);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* w = new QWidget(scroll);
        auto* column = new QVBoxLayout(w);
        *form = new QFormLayout;
        (*form)->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        column->addLayout(*form);
        column->addStretch();
        scroll->setWidget(w);
        props->addTab(scroll, title);
        return w;
    };
    const auto spin = [&](QWidget* parent, double min, double max, double step, const QString& suffix) {
        auto* s = new QDoubleSpinBox(parent);
        s->setRange(min, max);
        s->setDecimals(2);
        s->setSingleStep(step);
        s->setSuffix(suffix);
        s->setKeyboardTracking(false);
        return s;
    };
    const QString mm = QStringLiteral(" 毫米");

    QWidget* ow = page(QStringLiteral("对象"), &m_objForm);
    edtName = new QLineEdit(ow);
    m_objForm->addRow(QStringLiteral("名称"), edtName);
    edtX = spin(ow, -1000, 2000, 1, mm);
    edtY = spin(ow, -1000, 2000, 1, mm);
    edtW = spin(ow, -2000, 2000, 1, mm);
    edtH = spin(ow, -2000, 2000, 1, mm);
    m_objForm->addRow(QStringLiteral("左"), edtX);
    m_objForm->addRow(QStringLiteral("上"), edtY);
    m_objForm->addRow(QStringLiteral("宽"), edtW);
    m_objForm->addRow(QStringLiteral("高"), edtH);
    edtText = new QPlainTextEdit(ow);
    edtText->setObjectName(QStringLiteral("edtText"));
    edtText->setFixedHeight(90);
    m_objForm->addRow(QStringLiteral("内容"), edtText);
    edtFormat = new QLineEdit(ow);
    edtFormat->setPlaceholderText(QStringLiteral("如 0.00、#,##0.00、yyyy-MM-dd"));
    m_objForm->addRow(QStringLiteral("显示格式"), edtFormat);
    cmbFont = new QComboBox(ow);
    // The default family is put first when the system lacks it, so a template's default font
    // always has an entry.
    QStringList families = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    if (!families.contains(S(DefaultFontFamily)))
        families.prepend(S(DefaultFontFamily));
    for (const QString& f : families)
        cmbFont->addItem(fontText(f), f);
    m_objForm->addRow(QStringLiteral("字体"), cmbFont);
    edtSize = spin(ow, 1, 200, 0.5, QStringLiteral(" 磅"));
    m_objForm->addRow(QStringLiteral("字号"), edtSize);
    auto* style = new QHBoxLayout;
    chkBold = new QCheckBox(QStringLiteral("粗体"), ow);
    chkItalic = new QCheckBox(QStringLiteral("斜体"), ow);
    chkUnderline = new QCheckBox(QStringLiteral("下划线"), ow);
    for (auto* c : {chkBold, chkItalic, chkUnderline})
        style->addWidget(c);
    m_objForm->addRow(QStringLiteral("字形"), style);
    cmbAlign = new QComboBox(ow);
    cmbAlign->addItems({QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")});
    m_objForm->addRow(QStringLiteral("水平对齐"), cmbAlign);
    cmbVAlign = new QComboBox(ow);
    cmbVAlign->addItems({QStringLiteral("顶端"), QStringLiteral("居中"), QStringLiteral("底端")});
    m_objForm->addRow(QStringLiteral("垂直对齐"), cmbVAlign);
    auto* borders = new QHBoxLayout;
    const char16_t* borderNames[] = {u"左", u"上", u"右", u"下"};
    for (int i = 0; i < 4; ++i) {
        chkBorder[i] = new QCheckBox(S(borderNames[i]), ow);
        borders->addWidget(chkBorder[i]);
    }
    m_objForm->addRow(QStringLiteral("边框"), borders);
    edtLineWidth = spin(ow, 0.05, 5, 0.1, mm);
    m_objForm->addRow(QStringLiteral("线宽"), edtLineWidth);
    chkWrap = new QCheckBox(QStringLiteral("文字过长时换行"), ow);
    m_objForm->addRow(QStringLiteral("换行"), chkWrap);
    chkAutoHeight = new QCheckBox(QStringLiteral("随内容增高"), ow);
    m_objForm->addRow(QStringLiteral("自动高度"), chkAutoHeight);
    cmbSymbology = new QComboBox(ow);
    cmbSymbology->addItem(QStringLiteral("EAN-13 商品条码"), QStringLiteral("ean13"));
    cmbSymbology->addItem(QStringLiteral("128 码"), QStringLiteral("code128"));
    cmbSymbology->addItem(QStringLiteral("QR 二维码"), QStringLiteral("qr"));
    m_objForm->addRow(QStringLiteral("条码类型"), cmbSymbology);
    chkShowText = new QCheckBox(QStringLiteral("条码下显示号码"), ow);
    m_objForm->addRow(QStringLiteral("显示号码"), chkShowText);
    auto* imageButton = new QPushButton(QStringLiteral("选择图片…"), ow);
    m_objForm->addRow(QStringLiteral("图片"), imageButton);

    QWidget* bw = page(QStringLiteral("区域"), &m_bandForm);
    cmbBandType = new QComboBox(bw);
    for (BandType t : bandOrder)
        cmbBandType->addItem(BandKindText(t), int(t));
    m_bandForm->addRow(QStringLiteral("区域类型"), cmbBandType);
    edtBandName = new QLineEdit(bw);
    m_bandForm->addRow(QStringLiteral("名称"), edtBandName);
    edtBandHeight = spin(bw, 0, 1000, 1, mm);
    m_bandForm->addRow(QStringLiteral("高度"), edtBandHeight);
    cmbDataSet = new QComboBox(bw);
    cmbDataSet->setEditable(true);
    cmbDataSet->addItems({QStringLiteral("主表"), QStringLiteral("从表")});
    m_bandForm->addRow(QStringLiteral("数据集"), cmbDataSet);
    edtCondition = new QLineEdit(bw);
    edtCondition->setPlaceholderText(QStringLiteral("如 [从表.SPTYPE]"));
    m_bandForm->addRow(QStringLiteral("分组条件"), edtCondition);
    edtPadTo = new QLineEdit(bw);
    edtPadTo->setPlaceholderText(QStringLiteral("如 [SumRow]"));
    m_bandForm->addRow(QStringLiteral("补足空行到"), edtPadTo);
    edtRowsPerPage = new QSpinBox(bw);
    edtRowsPerPage->setRange(0, 10000);
    edtRowsPerPage->setSpecialValueText(QStringLiteral("不限"));
    edtRowsPerPage->setKeyboardTracking(false);
    m_bandForm->addRow(QStringLiteral("每页行数"), edtRowsPerPage);
    chkNewPage = new QCheckBox(QStringLiteral("打印后换页"), bw);
    m_bandForm->addRow(QStringLiteral("换页"), chkNewPage);

    QFormLayout* pf = nullptr;
    QWidget* pw = page(QStringLiteral("页面"), &pf);
    cmbPaper = new QComboBox(pw);
    const std::pair<const char16_t*, const char16_t*> papers[] = {{u"A3", u"A3"},
                                                                  {u"A4", u"A4"},
                                                                  {u"A5", u"A5"},
                                                                  {u"A6", u"A6"},
                                                                  {u"B5", u"B5"},
                                                                  {u"Letter", u"美式信纸"},
                                                                  {u"Legal", u"美式法律纸"},
                                                                  {u"Custom", u"自定义"}};
    for (const auto& [key, text] : papers)
        cmbPaper->addItem(S(text), S(key));
    pf->addRow(QStringLiteral("纸张"), cmbPaper);
    edtPaperW = spin(pw, 10, 2000, 1, mm);
    edtPaperH = spin(pw, 10, 5000, 1, mm);
    pf->addRow(QStringLiteral("纸宽"), edtPaperW);
    pf->addRow(QStringLiteral("纸高"), edtPaperH);
    cmbOrientation = new QComboBox(pw);
    cmbOrientation->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});
    pf->addRow(QStringLiteral("方向"), cmbOrientation);
    const char16_t* marginNames[] = {u"左边距", u"上边距", u"右边距", u"下边距"};
    for (int i = 0; i < 4; ++i) {
        edtMargin[i] = spin(pw, 0, 500, 1, mm);
        pf->addRow(S(marginNames[i]), edtMargin[i]);
    }
    edtColumns = new QSpinBox(pw);
    edtColumns->setRange(1, 50);
    edtColumns->setKeyboardTracking(false);
    pf->addRow(QStringLiteral("标签列数"), edtColumns);
    edtColumnGap = spin(pw, 0, 500, 1, mm);
    pf->addRow(QStringLiteral("列间距"), edtColumnGap);

    // Every editor writes through one undoable step.
    const auto onSpin = [this](QDoubleSpinBox* s, const QString& what, int merge,
                               double ReportObject::*field) {
        connect(s, &QDoubleSpinBox::valueChanged, this, [this, what, merge, field](double v) {
            forSelected(what, merge, [&](ReportObject& o) { o.*field = v; });
        });
    };
    onSpin(edtX, QStringLiteral("修改位置"), MergeX, &ReportObject::x);
    onSpin(edtY, QStringLiteral("修改位置"), MergeY, &ReportObject::y);
    onSpin(edtW, QStringLiteral("修改大小"), MergeW, &ReportObject::w);
    onSpin(edtH, QStringLiteral("修改大小"), MergeH, &ReportObject::h);
    onSpin(edtLineWidth, QStringLiteral("修改线宽"), MergeLineWidth, &ReportObject::lineWidth);
    connect(edtName, &QLineEdit::textEdited, this, [this](const QString& v) {
        forSelected(QStringLiteral("修改名称"), MergeName, [&](ReportObject& o) { o.name = v; });
    });
    // textChanged also fires when loadPanel calls setPlainText; m_loading makes forSelected ignore
    // that call. Only Text and Barcode objects take the text.
    connect(edtText, &QPlainTextEdit::textChanged, this, [this] {
        const QString v = edtText->toPlainText();
        forSelected(QStringLiteral("修改内容"), MergeText, [&](ReportObject& o) {
            if (o.type == ObjectType::Text || o.type == ObjectType::Barcode)
                o.text = v;
        });
    });
    connect(edtFormat, &QLineEdit::textEdited, this, [this](const QString& v) {
        forSelected(QStringLiteral("修改显示格式"), MergeFormat, [&](ReportObject& o) { o.format = v; });
    });
    connect(cmbFont, &QComboBox::currentIndexChanged, this, [this] {
        const QString family = cmbFont->currentData().toString();
        forSelected(QStringLiteral("修改字体"), MergeNone, [&](ReportObject& o) { o.font.family = family; });
    });
    connect(edtSize, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        forSelected(QStringLiteral("修改字号"), MergeSize, [&](ReportObject& o) { o.font.size = v; });
    });
    const auto onCheck = [this](QCheckBox* c, const QString& what,
                                const std::function<void(ReportObject&, bool)>& f) {
        connect(c, &QCheckBox::toggled, this, [this, what, f](bool on) {
            forSelected(what, MergeNone, [&](ReportObject& o) { f(o, on); });
        });
    };
    onCheck(chkBold, QStringLiteral("修改字形"), [](ReportObject& o, bool on) { o.font.bold = on; });
    onCheck(chkItalic, QStringLiteral("修改字形"), [](ReportObject& o, bool on) { o.font.italic = on; });
    onCheck(chkUnderline, QStringLiteral("修改字形"),
            [](ReportObject& o, bool on) { o.font.underline = on; });
    onCheck(chkWrap, QStringLiteral("修改换行"), [](ReportObject& o, bool on) { o.wordWrap = on; });
    onCheck(chkAutoHeight, QStringLiteral("修改自动高度"),
            [](ReportObject& o, bool on) { o.autoHeight = on; });
    onCheck(chkShowText, QStringLiteral("修改条码"), [](ReportObject& o, bool on) { o.showText = on; });
    // Each box sets or clears only its own bit and leaves the other borders as they are.
    const int bits[] = {BorderLeft, BorderTop, BorderRight, BorderBottom};
    for (int i = 0; i < 4; ++i) {
        const int bit = bits[i];
        onCheck(chkBorder[i], QStringLiteral("修改边框"),
                [bit](ReportObject& o, bool on) { o.borders = on ? (o.borders | bit) : (o.borders & ~bit); });
    }
    // Only the horizontal bits are replaced, and the vertical ones are kept. qBound turns an index
    // of -1 from a cleared combo into left alignment.
    connect(cmbAlign, &QComboBox::currentIndexChanged, this, [this](int i) {
        const Qt::Alignment h[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        forSelected(QStringLiteral("修改对齐"), MergeNone, [&](ReportObject& o) {
            o.align = (o.align & Qt::AlignVertical_Mask) | h[qBound(0, i, 2)];
        });
    });
    connect(cmbVAlign, &QComboBox::currentIndexChanged, this, [this](int i) {
        const Qt::Alignment v[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
        forSelected(QStringLiteral("修改对齐"), MergeNone, [&](ReportObject& o) {
            o.align = (o.align & Qt::AlignHorizontal_Mask) | v[qBound(0, i, 2)];
        });
    });
    connect(cmbSymbology, &QComboBox::currentIndexChanged, this, [this] {
        const QString s = cmbSymbology->currentData().toString();
        forSelected(QStringLiteral("修改条码"), MergeNone, [&](ReportObject& o) { o.symbology = s; });
    });
    connect(imageButton, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("选择图片"), QString(),
                                                          QStringLiteral("图片文件 (*.png *.jpg *.jpeg)"));
        if (path.isEmpty())
            return;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            m_messages.error(QStringLiteral("无法读取文件“%1”：%2").arg(path, f.errorString()),
                             captionError());
            return;
        }
        const QByteArray image = f.readAll();
        forSelected(QStringLiteral("更换图片"), MergeNone, [&](ReportObject& o) {
            if (o.type == ObjectType::Image)
                o.image = image;
        });
    });

    // The band editors act on currentBand, which is the first selected ref's band, not on every
    // selected band.
    connect(cmbBandType, &QComboBox::currentIndexChanged, this, [this] {
        const auto t = BandType(cmbBandType->currentData().toInt());
        forBand(QStringLiteral("修改区域类型"), MergeNone, [&](Band& b) { b.type = t; });
    });
    connect(edtBandName, &QLineEdit::textEdited, this, [this](const QString& v) {
        forBand(QStringLiteral("修改区域名称"), MergeBandName, [&](Band& b) { b.name = v; });
    });
    connect(edtBandHeight, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        forBand(QStringLiteral("改变区域高度"), MergeBandHeight, [&](Band& b) { b.height = v; });
    });
    // The combo is editable, so this fires on each keystroke; steps merge through MergeDataSet.
    // Only master and detail bands store the trimmed name.
    connect(cmbDataSet, &QComboBox::currentTextChanged, this, [this](const QString& v) {
        forBand(QStringLiteral("修改数据集"), MergeDataSet, [&](Band& b) {
            if (b.type == BandType::MasterData || b.type == BandType::DetailData)
                b.dataSet = v.trimmed();
        });
    });
    connect(edtCondition, &QLineEdit::textEdited, this, [this](const QString& v) {
        forBand(QStringLiteral("修改分组条件"), MergeCondition, [&](Band& b) { b.condition = v; });
    });
    connect(edtPadTo, &QLineEdit::textEdited, this, [this](const QString& v) {
        forBand(QStringLiteral("修改补足空行"), MergePadTo, [&](Band& b) { b.padTo = v; });
    });
    connect(edtRowsPerPage, &QSpinBox::valueChanged, this, [this](int v) {
        forBand(QStringLiteral("修改每页行数"), MergeRowsPerPage, [&](Band& b) { b.rowsPerPage = v; });
    });
    connect(chkNewPage, &QCheckBox::toggled, this, [this](bool on) {
        forBand(QStringLiteral("修改换页"), MergeNone, [&](Band& b) { b.newPageAfter = on; });
    });

    connect(cmbPaper, &QComboBox::currentIndexChanged, this, [this] {
        const QString paper = cmbPaper->currentData().toString();
        // A named paper also resets the width and height through PaperSize in the same step.
        forPage(QStringLiteral("修改纸张"), MergeNone, [&](PageSetup& p) {
            p.paper = paper;
            PaperSize(paper, &p.width, &p.height);
        });
    });
    // Typing a width or height switches the paper to Custom, so loadPanel afterwards shows 自定义.
    connect(edtPaperW, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        forPage(QStringLiteral("修改纸张"), MergePage, [&](PageSetup& p) {
            p.paper = QStringLiteral("Custom");
            p.width = v;
        });
    });
    connect(edtPaperH, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        forPage(QStringLiteral("修改纸张"), MergePage, [&](PageSetup& p) {
            p.paper = QStringLiteral("Custom");
            p.height = v;
        });
    });
    connect(cmbOrientation, &QComboBox::currentIndexChanged, this, [this](int i) {
        forPage(QStringLiteral("修改方向"), MergeNone, [&](PageSetup& p) { p.landscape = i == 1; });
    });
    double PageSetup::*margins[] = {&PageSetup::marginLeft, &PageSetup::marginTop, &PageSetup::marginRight,
                                    &PageSetup::marginBottom};
    for (int i = 0; i < 4; ++i) {
        const auto field = margins[i];
        // Margins, columns and gap all merge under MergePage, so a run of page edits on the same
        // selection undoes as one step.
        connect(edtMargin[i], &QDoubleSpinBox::valueChanged, this, [this, field](double v) {
            forPage(QStringLiteral("修改页边距"), MergePage, [&](PageSetup& p) { p.*field = v; });
        });
    }
    connect(edtColumns, &QSpinBox::valueChanged, this, [this](int v) {
        forPage(QStringLiteral("修改标签列数"), MergePage, [&](PageSetup& p) { p.columns = v; });
    });
    connect(edtColumnGap, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        forPage(QStringLiteral("修改列间距"), MergePage, [&](PageSetup& p) { p.columnGap = v; });
    });
}

// m_loading stays set until the end, so every editor's change signal during the fill is ignored
// rather than written back. The first selected object feeds the object page; with none, a default
// ReportObject fills the disabled page.
void TfrmDesign::loadPanel() {
    m_loading = true;
    const ReportObject* o = nullptr;
    for (const DesignRef& r : m_sel)
        if (r.object >= 0) {
            o = &m_t.bands[r.band].objects[r.object];
            break;
        }
    props->widget(0)->setEnabled(o != nullptr);
    const ReportObject none;
    const ReportObject& v = o ? *o : none;
    edtName->setText(v.name);
    edtX->setValue(v.x);
    edtY->setValue(v.y);
    edtW->setValue(v.w);
    edtH->setValue(v.h);
    // The text is only reset when it differs, so the editor keeps its cursor when the panel
    // reloads after its own edit.
    if (edtText->toPlainText() != v.text) {
        edtText->setPlainText(v.text);
        edtText->moveCursor(QTextCursor::End);
    }
    edtFormat->setText(v.format);
    // A family missing from the list is added under its display name, so the combo can show any
    // font a template names.
    int font = cmbFont->findData(v.font.family);
    if (font < 0) {
        cmbFont->addItem(fontText(v.font.family), v.font.family);
        font = cmbFont->count() - 1;
    }
    cmbFont->setCurrentIndex(font);
    edtSize->setValue(v.font.size);
    chkBold->setChecked(v.font.bold);
    chkItalic->setChecked(v.font.italic);
    chkUnderline->setChecked(v.font.underline);
    // Centre is tested before right, and a missing vertical bit shows as centred. Example:
    // AlignRight|AlignBottom shows index 2 in both combos.
    cmbAlign->setCurrentIndex((v.align & Qt::AlignHCenter) ? 1 : (v.align & Qt::AlignRight) ? 2 : 0);
    cmbVAlign->setCurrentIndex((v.align & Qt::AlignTop) ? 0 : (v.align & Qt::AlignBottom) ? 2 : 1);
    const int bits[] = {BorderLeft, BorderTop, BorderRight, BorderBottom};
    for (int i = 0; i < 4; ++i)
        chkBorder[i]->setChecked(v.borders & bits[i]);
    edtLineWidth->setValue(v.lineWidth);
    chkWrap->setChecked(v.wordWrap);
    chkAutoHeight->setChecked(v.autoHeight);
    cmbSymbology->setCurrentIndex(qMax(0, cmbSymbology->findData(v.symbology)));
    chkShowText->setChecked(v.showText);
    const bool text = v.type == ObjectType::Text, barcode = v.type == ObjectType::Barcode;
    const bool hasFont = text || barcode;
    // Rows are shown by the object's kind: text settings for Text, font rows for Text and Barcode,
    // line width for Line, Rect and Text, barcode rows for Barcode and the image row for Image.
    const auto show = [&](QWidget* w, bool on) { m_objForm->setRowVisible(w, on); };
    show(edtText, hasFont);
    for (QWidget* w :
         {static_cast<QWidget*>(edtFormat), static_cast<QWidget*>(cmbAlign), static_cast<QWidget*>(cmbVAlign),
          static_cast<QWidget*>(chkWrap), static_cast<QWidget*>(chkAutoHeight)})
        show(w, text);
    show(cmbFont, hasFont);
    show(edtSize, hasFont);
    m_objForm->setRowVisible(StyleRow, hasFont);
    m_objForm->setRowVisible(BorderRow, text);
    show(edtLineWidth, v.type == ObjectType::Line || v.type == ObjectType::Rect || text);
    show(cmbSymbology, barcode);
    show(chkShowText, barcode);
    m_objForm->setRowVisible(ImageRow, v.type == ObjectType::Image);

    const int band = currentBand();
    // currentBand can return a band even with nothing selected, but the band page is enabled only
    // when something is selected.
    const bool haveBand = band >= 0 && m_sel.size() > 0;
    props->widget(1)->setEnabled(haveBand);
    const Band noBand;
    const Band& b = haveBand ? m_t.bands[band] : noBand;
    cmbBandType->setCurrentIndex(qMax(0, cmbBandType->findData(int(b.type))));
    edtBandName->setText(b.name);
    edtBandHeight->setValue(b.height);
    const bool data = b.type == BandType::MasterData || b.type == BandType::DetailData;
    // A data band with no data set shows 主表 or 從表 by its kind. Because m_loading is set, the
    // combo's text signal writes nothing back.
    cmbDataSet->setCurrentText(
        b.dataSet.isEmpty() && data
            ? (b.type == BandType::MasterData ? QStringLiteral("主表") : QStringLiteral("从表"))
            : b.dataSet);
    edtCondition->setText(b.condition);
    edtPadTo->setText(b.padTo);
    edtRowsPerPage->setValue(b.rowsPerPage);
    chkNewPage->setChecked(b.newPageAfter);
    m_bandForm->setRowVisible(cmbDataSet, data);
    m_bandForm->setRowVisible(edtPadTo, data);
    m_bandForm->setRowVisible(edtRowsPerPage, data);
    m_bandForm->setRowVisible(edtCondition, b.type == BandType::GroupHeader);

    const PageSetup& p = m_t.page;
    double w = 0, h = 0;
    // A paper name that PaperSize does not know shows as 自定义; the lookup ignores case.
    const bool named = PaperSize(p.paper, &w, &h);
    cmbPaper->setCurrentIndex(qMax(0, cmbPaper->findData(named ? p.paper : QStringLiteral("Custom"),
                                                         Qt::UserRole, Qt::MatchFixedString)));
    edtPaperW->setValue(p.width);
    edtPaperH->setValue(p.height);
    cmbOrientation->setCurrentIndex(p.landscape ? 1 : 0);
    const double margins[] = {p.marginLeft, p.marginTop, p.marginRight, p.marginBottom};
    for (int i = 0; i < 4; ++i)
        edtMargin[i]->setValue(margins[i]);
    edtColumns->setValue(p.columns);
    edtColumnGap->setValue(p.columnGap);
    m_loading = false;
}

// The canvas is relaid out on every call. panel is false when the change came from the panel
// itself, so the editor in use is not reloaded. Copy needs a selected object, delete any
// selection, and paste a filled clipboard.
void TfrmDesign::refresh(bool panel) {
    m_canvas->relayout();
    if (panel)
        loadPanel();
    bool objects = false;
    for (const DesignRef& r : m_sel)
        objects = objects || r.object >= 0;
    actDelete->setEnabled(!m_sel.isEmpty());
    actCopy->setEnabled(objects);
    actPaste->setEnabled(!m_clipboard.isEmpty());
}

// An unchanged selection does nothing. Otherwise the tab switches to the object page when the
// first ref is an object, else to the band page.
void TfrmDesign::select(const DesignSelection& sel) {
    const DesignSelection s = sanitized(m_t, sel);
    if (s == m_sel)
        return;
    m_sel = s;
    refresh(true);
    if (!m_sel.isEmpty())
        props->setCurrentIndex(m_sel.first().object >= 0 ? 0 : 1);
}

bool TfrmDesign::isModified() const {
    return !m_undo->isClean();
}

// Templates are compared by their serialized bytes, so an edit that writes the same values, such
// as a spin set to its current number with the same selection, pushes no step. The model and
// selection are updated before push, which TemplateCommand's skipped first redo relies on.
void TfrmDesign::apply(const QString& what, const std::function<void(Template&, DesignSelection&)>& edit,
                       int merge, bool fromPanel) {
    Template t = m_t;
    DesignSelection s = m_sel;
    edit(t, s);
    s = sanitized(t, s);
    if (s == m_sel && WriteTemplate(t) == WriteTemplate(m_t))
        return;
    auto* step = new TemplateCommand(this, m_t, m_sel, t, s, what, merge);
    m_t = std::move(t);
    m_sel = std::move(s);
    m_undo->push(step);
    refresh(!fromPanel);
}

// Snapshots for a change made straight to m_t, which endGesture turns into one undo step.
void TfrmDesign::beginGesture() {
    m_gestureStart = m_t;
    m_gestureSel = m_sel;
}

// No step is pushed when the template's bytes did not change, even if the selection did. The panel
// is always reloaded.
void TfrmDesign::endGesture(const QString& what) {
    if (WriteTemplate(m_t) != WriteTemplate(m_gestureStart))
        m_undo->push(new TemplateCommand(this, m_gestureStart, m_gestureSel, m_t, m_sel, what, MergeNone));
    refresh(true);
}

// The selection is sanitized against the restored template; refresh(true) reloads the panel, which
// is why the first redo must not run.
void TfrmDesign::restore(const Template& t, const DesignSelection& sel) {
    m_t = t;
    m_sel = sanitized(m_t, sel);
    refresh(true);
}

// Applies f to every selected object and ignores band refs. The canvas repaints here because
// apply, called with fromPanel set, skips the panel reload.
void TfrmDesign::forSelected(const QString& what, int merge, const std::function<void(ReportObject&)>& f) {
    if (m_loading)
        return;
    apply(
        what,
        [&](Template& t, DesignSelection& s) {
            for (const DesignRef& r : s)
                if (r.object >= 0)
                    f(t.bands[r.band].objects[r.object]);
        },
        merge, true);
    m_canvas->update();
}

// The band index is taken before the edit, so a band type change applies to the band the panel
// shows.
void TfrmDesign::forBand(const QString& what, int merge, const std::function<void(Band&)>& f) {
    const int band = currentBand();
    if (m_loading || band < 0)
        return;
    apply(
        what, [&](Template& t, DesignSelection&) { f(t.bands[band]); }, merge, true);
}

// After any page edit the panel is reloaded, so an editor whose value was refused shows the kept
// value again.
void TfrmDesign::forPage(const QString& what, int merge, const std::function<void(PageSetup&)>& f) {
    if (m_loading)
        return;
    apply(
        what,
        [&](Template& t, DesignSelection&) {
            f(t.page);
            // A page with no room left would not read back: the change stays out.
            if (t.page.bodyWidth() <= 1 ||
                t.page.pageHeight() - t.page.marginTop - t.page.marginBottom <= 1 ||
                t.page.columnWidth() <= 1)
                t.page = m_t.page;
        },
        merge, true);
    loadPanel();
}

// The first selected ref's band wins. With nothing selected, the first master or detail band is
// used, then band 0, and -1 only when there are no bands.
int TfrmDesign::currentBand() const {
    if (!m_sel.isEmpty())
        return m_sel.first().band;
    for (int i = 0; i < m_t.bands.size(); ++i)
        if (m_t.bands[i].type == BandType::DetailData || m_t.bands[i].type == BandType::MasterData)
            return i;
    return m_t.bands.isEmpty() ? -1 : 0;
}

// Non-null only for a single selected Text or Barcode object, the kinds whose text a field can go
// into.
ReportObject* TfrmDesign::selectedObject() {
    if (m_sel.size() != 1 || m_sel.first().object < 0)
        return nullptr;
    ReportObject& o = m_t.bands[m_sel.first().band].objects[m_sel.first().object];
    return o.type == ObjectType::Text || o.type == ObjectType::Barcode ? &o : nullptr;
}

void TfrmDesign::addObject(ObjectType type) {
    const int band = currentBand();
    if (band < 0) {
        m_messages.information(QStringLiteral("请先添加区域。"), captionInfo());
        return;
    }
    addObjectAt(type, band, QPointF(0, 0));
}

// Sizes are in millimetres per kind; a Line has height 0. The name is the kind's text with the
// lowest unused number across all bands. Example: with 文本1 and 文本2 taken, the new text is 文本3. The
// new object becomes the only selection.
void TfrmDesign::addObjectAt(ObjectType type, int band, QPointF at, const QString& text) {
    if (band < 0 || band >= m_t.bands.size())
        return;
    ReportObject o;
    o.type = type;
    o.x = at.x();
    o.y = at.y();
    switch (type) {
    case ObjectType::Text:
        o.w = 30;
        o.h = 6;
        break;
    case ObjectType::Line:
        o.w = 30;
        o.h = 0;
        break;
    case ObjectType::Rect:
        o.w = 30;
        o.h = 10;
        break;
    case ObjectType::Image:
        o.w = o.h = 20;
        break;
    case ObjectType::Barcode:
        o.w = 40;
        o.h = 12;
        break;
    case ObjectType::Chart:
        o.w = 120;
        o.h = 70;
        o.font.size = 7;
        break;
    }
    o.text = text;
    QSet<QString> names;
    for (const Band& b : m_t.bands)
        for (const ReportObject& x : b.objects)
            names.insert(x.name);
    for (int n = 1;; ++n)
        if (!names.contains(o.name = objectKindText(type) + QString::number(n)))
            break;
    apply(QStringLiteral("添加%1").arg(objectKindText(type)), [&](Template& t, DesignSelection& s) {
        t.bands[band].objects.append(o);
        s = {DesignRef{band, int(t.bands[band].objects.size()) - 1}};
    });
    props->setCurrentIndex(0);
}

// Report title, page header, summary and page footer may appear once; a second one is refused with
// a message.
void TfrmDesign::addBand(BandType type) {
    const bool single = type == BandType::ReportTitle || type == BandType::PageHeader ||
                        type == BandType::Summary || type == BandType::PageFooter;
    if (single)
        for (const Band& b : m_t.bands)
            if (b.type == type) {
                m_messages.information(QStringLiteral("已经有%1区域了。").arg(BandKindText(type)),
                                       captionInfo());
                return;
            }
    Band b;
    b.type = type;
    b.height = 10;
    // After the selected band, else where the kind belongs among the others.
    int at = 0;
    // A repeatable kind goes after the selected band. Otherwise it goes after the last band whose
    // kind comes no later in bandOrder. Example: bands [页眉, 主表数据] and a new 列标题 give index 1,
    // between them. A page footer always goes last.
    if (!m_sel.isEmpty() && !single) {
        at = m_sel.first().band + 1;
    } else {
        for (int i = 0; i < m_t.bands.size(); ++i)
            if (orderOf(m_t.bands[i].type) <= orderOf(type))
                at = i + 1;
    }
    if (type == BandType::PageFooter)
        at = int(m_t.bands.size());
    apply(QStringLiteral("添加%1区域").arg(BandKindText(type)), [&](Template& t, DesignSelection& s) {
        t.bands.insert(at, b);
        s = {DesignRef{at, -1}};
    });
    props->setCurrentIndex(1);
}

void TfrmDesign::deleteSelection() {
    if (m_sel.isEmpty())
        return;
    // When any object is selected, only object refs are deleted and selected bands stay. Bands are
    // deleted only when no object is selected.
    const bool objects =
        std::any_of(m_sel.begin(), m_sel.end(), [](const DesignRef& r) { return r.object >= 0; });
    apply(objects ? QStringLiteral("删除对象") : QStringLiteral("删除区域"),
          [&](Template& t, DesignSelection& s) {
              DesignSelection gone = s;
              // Refs are removed from the end of the sorted list, so with refs ordered by band and
              // then object, each removal leaves the indices still to come pointing at the same
              // items.
              std::sort(gone.begin(), gone.end());
              for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
                  if (objects && it->object >= 0)
                      t.bands[it->band].objects.removeAt(it->object);
                  else if (!objects)
                      t.bands.removeAt(it->band);
              }
              s.clear();
          });
}

// The clipboard is inside this window and holds copies of the objects. The band of the first
// copied object is kept so paste can offset copies dropped back into it. refresh(false) only
// updates the actions.
void TfrmDesign::copySelection() {
    m_clipboard.clear();
    for (const DesignRef& r : m_sel)
        if (r.object >= 0) {
            if (m_clipboard.isEmpty())
                m_clipboardBand = r.band;
            m_clipboard.append(m_t.bands[r.band].objects[r.object]);
        }
    refresh(false);
}

// Pastes into currentBand and selects the pasted objects. Copies into their own band move 2 mm
// right and down. A clashing name gets a suffix, for example 文本1 then 文本1_2, 文本1_3. Pasted names
// join the set, so several copies stay distinct, and empty names stay empty.
void TfrmDesign::paste() {
    const int band = currentBand();
    if (m_clipboard.isEmpty() || band < 0)
        return;
    // Into the band they came from, a copy is set off so that it can be seen and taken.
    const double offset = band == m_clipboardBand ? 2 : 0;
    QSet<QString> names;
    for (const Band& b : m_t.bands)
        for (const ReportObject& x : b.objects)
            names.insert(x.name);
    apply(QStringLiteral("粘贴"), [&](Template& t, DesignSelection& s) {
        s.clear();
        for (ReportObject o : m_clipboard) {
            o.x += offset;
            o.y += offset;
            if (!o.name.isEmpty() && names.contains(o.name)) {
                const QString base = o.name;
                for (int n = 2; names.contains(o.name); ++n)
                    o.name = base + u'_' + QString::number(n);
            }
            names.insert(o.name);
            t.bands[band].objects.append(o);
            s.append(DesignRef{band, int(t.bands[band].objects.size()) - 1});
        }
    });
}

void TfrmDesign::nudge(double dx, double dy, bool resize) {
    // A step of exactly one grid unit snaps to the grid; any other step moves by its raw amount.
    // Example: x 3.4 moved by 1 becomes 4, while moved by 0.1 it becomes 3.5. Sizes stay at least
    // 1 mm, or 0 for lines, and positions never go below 0. Repeated nudges on the same selection
    // merge into one step.
    const bool onGrid = std::abs(std::abs(dx + dy) - DesignCanvas::GridMm) < 1e-9;
    const auto place = [&](double v, double d) {
        return round2(onGrid ? std::round((v + d) / DesignCanvas::GridMm) * DesignCanvas::GridMm : v + d);
    };
    apply(
        resize ? QStringLiteral("改变对象大小") : QStringLiteral("移动对象"),
        [&](Template& t, DesignSelection& s) {
            for (const DesignRef& r : s) {
                if (r.object < 0)
                    continue;
                ReportObject& o = t.bands[r.band].objects[r.object];
                const double least = o.type == ObjectType::Line ? 0 : 1;
                if (resize) {
                    if (dx != 0)
                        o.w = qMax(least, place(o.w, dx));
                    if (dy != 0)
                        o.h = qMax(least, place(o.h, dy));
                } else {
                    if (dx != 0)
                        o.x = qMax(0.0, place(o.x, dx));
                    if (dy != 0)
                        o.y = qMax(0.0, place(o.y, dy));
                }
            }
        },
        resize ? MergeNudgeSize : MergeNudge);
}

// With a single Text or Barcode selected, the field goes into the 内容 editor at its cursor, and the
// editor's change signal writes it to the object. Otherwise a new Text object holding the field is
// added at the origin of currentBand.
void TfrmDesign::insertField(const QString& field) {
    if (ReportObject* o = selectedObject()) {
        if (edtText->isVisible() || o->type == ObjectType::Text) {
            props->setCurrentIndex(0);
            edtText->insertPlainText(field);
            // A function is put in with the cursor between its brackets.
            if (field.endsWith(QStringLiteral("()]")))
                for (int i = 0; i < 2; ++i)
                    edtText->moveCursor(QTextCursor::PreviousCharacter);
            edtText->setFocus();
        }
        return;
    }
    const int band = currentBand();
    if (band < 0) {
        m_messages.information(QStringLiteral("请先添加区域。"), captionInfo());
        return;
    }
    addObjectAt(ObjectType::Text, band, QPointF(0, 0), field);
}

// A copy carries the template's name. CheckFields runs first, so a bad expression is reported with
// its band or object before the layout reads it.
void TfrmDesign::preview() {
    Template t = m_t;
    t.name = m_name;
    try {
        CheckFields(t, m_name);
        TfrmPreview p(LayOut(t, m_data), m_messages, this);
        p.exec();
    } catch (const std::exception& e) {
        m_messages.error(QStringLiteral("错误信息：") + ErrorText(e), captionError());
    }
}

// ReadTemplate on the exact bytes proves they read back before the store callback sees them. Only
// after the store succeeds do the stored bytes, their model and the clean state move, so a refused
// save leaves the window modified.
bool TfrmDesign::save() {
    QByteArray bytes = WriteTemplate(m_t);
    // Nothing changed: the stored bytes stay as they are, to the byte.
    if (bytes == m_storedModel)
        bytes = m_stored;
    try {
        CheckFields(m_t, m_name);
        ReadTemplate(bytes);
        m_store(bytes);
    } catch (const std::exception& e) {
        m_messages.error(QStringLiteral("保存失败：") + ErrorText(e), captionError());
        return false;
    }
    m_stored = bytes;
    m_storedModel = WriteTemplate(m_t);
    m_undo->setClean();
    return true;
}

// When nothing changed, the source editor shows the stored bytes as they were. The edited text
// replaces the whole template as one undo step and clears the selection; text that does not read
// is reported and changes nothing.
void TfrmDesign::editSource() {
    QByteArray bytes = WriteTemplate(m_t);
    if (bytes == m_storedModel)
        bytes = m_stored;
    if (!EditTemplateSource(this, m_messages, m_name, m_data, &bytes))
        return;
    try {
        Template edited = ReadTemplate(bytes);
        apply(QStringLiteral("编辑源文本"), [&](Template& t, DesignSelection& s) {
            t = edited;
            s.clear();
        });
    } catch (const std::exception& e) {
        m_messages.error(QStringLiteral("错误信息：") + ErrorText(e), captionError());
    }
}

// Closes when nothing is modified, when the user declines to save, or when the save succeeds; a
// failed save keeps the window open.
void TfrmDesign::reject() {
    if (isModified() &&
        m_messages.question(QStringLiteral("格式已修改，尚未保存，是否保存？"), captionQuestion()) && !save())
        return;
    QDialog::reject();
}

// Fit width divides the viewport's width minus 52 px by the page width in pixels at 96 per inch,
// bounded to 0.5 to 2. Example: a 210 mm page is about 793.7 px, so a viewport 852 px wide gives a
// zoom of about 1.01.
void TfrmDesign::applyZoom() {
    double zoom = cmbZoom->currentData().toDouble();
    if (zoom <= 0) {
        const double room = m_scroll->viewport()->width() - 52;
        zoom = qBound(0.5, room / (m_t.page.pageWidth() * 96 / 25.4), 2.0);
    }
    m_canvas->setZoom(zoom);
}

bool TfrmDesign::eventFilter(QObject* watched, QEvent* e) {
    // "适合宽度" follows the room the page has.
    if (watched == m_scroll->viewport() && e->type() == QEvent::Resize &&
        cmbZoom->currentData().toDouble() <= 0)
        applyZoom();
    return QDialog::eventFilter(watched, e);
}

// Edits the template's text in a modal dialog. check reads the text, names the template and runs
// CheckFields, reporting any error. 确定 accepts only when check passes, and only then is *bytes
// replaced. Cancel, or closing the dialog, returns false and leaves *bytes as it was.
bool EditTemplateSource(QWidget* parent, Messages& messages, const QString& name, const ReportData& data,
                        QByteArray* bytes) {
    QDialog dlg(parent);
    dlg.setObjectName(QStringLiteral("TfrmDesignSource"));
    dlg.setWindowTitle(QStringLiteral("编辑源文本 - ") + name);
    dlg.resize(900, 700);
    auto* root = new QVBoxLayout(&dlg);
    auto* edit = new QPlainTextEdit(&dlg);
    edit->setObjectName(QStringLiteral("memTemplate"));
    edit->setPlainText(QString::fromUtf8(*bytes));
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    root->addWidget(edit, 1);
    auto* buttons = new QHBoxLayout;
    auto* preview = new QPushButton(QStringLiteral("预览"), &dlg);
    auto* ok = new QPushButton(QStringLiteral("确定"), &dlg);
    auto* cancel = new QPushButton(QStringLiteral("取消"), &dlg);
    buttons->addStretch();
    for (auto* b : {preview, ok, cancel})
        buttons->addWidget(b);
    root->addLayout(buttons);
    const auto check = [&]() -> std::optional<Template> {
        try {
            Template t = ReadTemplate(edit->toPlainText().toUtf8());
            t.name = name;
            CheckFields(t, name);
            return t;
        } catch (const std::exception& e) {
            messages.error(QStringLiteral("错误信息：") + ErrorText(e), captionError());
            return std::nullopt;
        }
    };
    QObject::connect(preview, &QPushButton::clicked, &dlg, [&] {
        if (const auto t = check()) {
            try {
                TfrmPreview(LayOut(*t, data), messages, &dlg).exec();
            } catch (const std::exception& e) {
                messages.error(QStringLiteral("错误信息：") + ErrorText(e), captionError());
            }
        }
    });
    QObject::connect(ok, &QPushButton::clicked, &dlg, [&] {
        if (check())
            dlg.accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    *bytes = edit->toPlainText().toUtf8();
    return true;
}

} // namespace vx::printing
