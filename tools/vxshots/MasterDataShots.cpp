#include "MasterDataShots.h"

#include "ui/AppContext.h"
#include "data/UnitDm.h"
#include "data/Categories.h"
#include "masterdata/LookupLists.h"
#include "ui/UnitBaseInput.h"
#include "ui/UnitBaseManager.h"
#include "ui/Unit_ClassSelect.h"
#include "masterdata/ui/Unit_Group.h"
#include "ui/Unit_SetCol.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>

namespace vx {

namespace {

QString S(const char16_t* s) { return QString::fromUtf16(s); }

// A goods-like list on the framework with a tree, as the concrete windows will look.
class ShotGoodsList : public TfrmBaseBaseInfoLeftManager {
public:
    explicit ShotGoodsList(AppContext& ctx)
        : TfrmBaseBaseInfoLeftManager(ctx, QStringLiteral("frmShotGoods"), S(u"商品资料管理"))
    {
        GridColumn state = MakeColumn(QStringLiteral("SPSTATE"), S(u"状态"), ColumnKind::Bool);
        state.trueText = S(u"启用");
        state.falseText = S(u"停用");
        GridColumn in = MakeColumn(QStringLiteral("SPINPRICE"), S(u"预设入库价"), ColumnKind::Price);
        in.footerSum = true;
        DBGrid->setColumns({MakeColumn(QStringLiteral("SPCODE"), S(u"商品编码")),
                            MakeColumn(QStringLiteral("SPNAME"), S(u"商品名称")),
                            MakeColumn(QStringLiteral("SPKG"), S(u"规格型号")),
                            MakeColumn(QStringLiteral("SPDW"), S(u"计量单位")), state,
                            MakeColumn(QStringLiteral("SPHI"), S(u"库存上限"), ColumnKind::Count), in,
                            MakeColumn(QStringLiteral("SPOUTPRICE"), S(u"预设出库价"), ColumnKind::Price)});
        setClassTable(ZlSpClassTable());
        DBGrid->setRowColor([](const GridQuery& q, int row) {
            return db::toBool(q.value(row, QStringLiteral("SPSTATE"))) ? QColor() : QColor(128, 128, 128);
        });
    }
    void RefreshRecord(const ListFilter& AFilter) override
    {
        const BoundSql where = ListWhere(AFilter, {});
        OpenList(QStringLiteral("SELECT * FROM ZLSPINFO") + where.sql + QStringLiteral(" ORDER BY SPCODE ASC"), where.params);
    }
};

class ShotStoreList : public TfrmBaseBaseInfoNotLeftManager {
public:
    explicit ShotStoreList(AppContext& ctx)
        : TfrmBaseBaseInfoNotLeftManager(ctx, QStringLiteral("frmShotStores"), S(u"仓库设置"))
    {
        DBGrid->setColumns({MakeColumn(QStringLiteral("CKNAME"), S(u"仓库名称")),
                            MakeColumn(QStringLiteral("ADDR"), S(u"所在位置")),
                            MakeColumn(QStringLiteral("CKMAN"), S(u"仓库员")),
                            MakeColumn(QStringLiteral("CKPHONE"), S(u"联系电话"))});
    }
    void RefreshRecord(const ListFilter&) override { OpenList(QStringLiteral("SELECT * FROM ZLCKINFO WHERE 1=2")); }
};

class ShotInput : public TfrmBaseBaseInfoInput {
public:
    explicit ShotInput(AppContext& ctx) : TfrmBaseBaseInfoInput(ctx, QStringLiteral("frmEditCkInfo"))
    {
        lblCode->setText(S(u"仓库名称"));
        addField(S(u"所在位置"), new QLineEdit(body()));
        addField(S(u"仓管员"), new QLineEdit(body()));
        auto* state = new QComboBox(body());
        state->addItems({S(u"启用"), S(u"停用")});
        addField(S(u"使用状态"), state);
        auto* note = new QPlainTextEdit(body());
        note->setFixedHeight(60);
        addField(S(u"备注说明"), note);
    }
};

void exec(Tdm& dm, const QString& sql)
{
    db::Transaction tr(dm.conn());
    db::Query q(dm.conn(), sql);
    q.execute(tr);
    tr.commit();
}

bool empty(Tdm& dm, const QString& table)
{
    db::Transaction tr(dm.conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(dm.conn(), QStringLiteral("SELECT FIRST 1 1 FROM ") + table);
    q.execute(tr);
    return !q.next();
}

void addSamples(Tdm& dm)
{
    if (empty(dm, QStringLiteral("ZLSPCLASS"))) {
        const QStringList rows = {S(u"0,'饮料'"), S(u"1,'果汁'"), S(u"1,'矿泉水'"), S(u"2,'苹果汁'"), S(u"0,'五金'"),
                                  S(u"5,'螺丝'"), S(u"0,'文具'")};
        for (const QString& r : rows)
            exec(dm, QStringLiteral("INSERT INTO ZLSPCLASS (PARENTID, CLASSNAME) VALUES (") + r + u')');
    }
    if (empty(dm, QStringLiteral("ZLTYPE"))) {
        for (const QString& n : {S(u"个"), S(u"箱"), S(u"瓶"), S(u"千克"), S(u"米")})
            LookupList(dm, LookupDW).add(n);
    }
    if (empty(dm, QStringLiteral("ZLSPINFO"))) {
        const QStringList names = {S(u"苹果汁 1L"), S(u"橙汁 500ml"), S(u"矿泉水 550ml"), S(u"十字螺丝 M4"),
                                   S(u"自攻螺丝 M6"), S(u"中性笔 0.5"), S(u"笔记本 A5")};
        const int classes[] = {4, 2, 3, 6, 6, 7, 7};
        for (int i = 0; i < names.size(); ++i)
            exec(dm, QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPKG, SPDW, CLASSID, SPSTATE, SPHI, "
                                    "SPINPRICE, SPOUTPRICE) VALUES ('S%1', '%2', '%3', '%4', %5, %6, %7, %8, %9)")
                         .arg(i + 1, 5, 10, QLatin1Char('0'))
                         .arg(names[i], names[i].section(u' ', 1), i < 3 ? S(u"瓶") : S(u"个"))
                         .arg(classes[i])
                         .arg(i == 4 ? QStringLiteral("FALSE") : QStringLiteral("TRUE"))
                         .arg(100 + i * 10)
                         .arg(QString::number(2.5 + i * 1.25, 'f', 2), QString::number(3.8 + i * 1.5, 'f', 2)));
    }
}

} // namespace

QStringList RenderMasterDataShots(AppContext& ctx, const QString& outDir)
{
    QDir().mkpath(outDir);
    addSamples(ctx.dm);
    QStringList written;
    const auto save = [&](QWidget* w, const QString& name) {
        w->show();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const QString file = QDir(outDir).filePath(name + QStringLiteral(".png"));
        // A palette of 256 colours keeps the files small; windows use few colours.
        const QImage image = w->grab().toImage().convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
        if (image.save(file, "PNG", 9))
            written.append(file);
        w->hide();
    };

    {
        ShotGoodsList list(ctx);
        list.resize(1100, 520);
        list.FormShow();
        save(&list, QStringLiteral("TfrmBaseBaseInfoLeftManager"));
        list.tvClass->selectClass(1);
        list.DBGrid->setSelection(DataGrid::Selection::MarkRows);
        list.DBGrid->view()->selectRow(1);
        list.DBGrid->view()->sortByColumn(6, Qt::DescendingOrder);
        save(&list, QStringLiteral("TfrmBaseBaseInfoLeftManager-marks"));

        TfrmSetCol set(ctx, &list);
        set.Prepare(list.DBGrid, QStringLiteral("ZLSPINFO"), true, list.formName());
        save(&set, QStringLiteral("TfrmSetCol"));
    }
    {
        ShotStoreList stores(ctx);
        stores.resize(900, 360);
        stores.FormShow();
        save(&stores, QStringLiteral("TfrmBaseBaseInfoNotLeftManager"));
    }
    {
        ShotInput input(ctx);
        input.btnAddClick();
        save(&input, QStringLiteral("TfrmBaseBaseInfoInput"));
        input.SetViewMode();
        save(&input, QStringLiteral("TfrmBaseBaseInfoInput-view"));
    }
    {
        TfrmClassSelect dlg(ctx);
        dlg.Prepare(ZlSpClassTable());
        dlg.TreeView1->selectClass(2);
        save(&dlg, QStringLiteral("TfrmClassSelect"));
    }
    {
        TfrmGroup group(ctx);
        group.Prepare(LookupDW);
        save(&group, QStringLiteral("TfrmGroup"));
        TfrmEditType edit(ctx, &group);
        edit.FType = LookupDW;
        edit.btnAddClick();
        edit.edtName->setText(S(u"打"));
        save(&edit, QStringLiteral("TfrmEditType"));
    }
    return written;
}

} // namespace vx
