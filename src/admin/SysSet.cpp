/*
 * Loads and saves three groups of settings: the company row of ZlCompany, the decimal formats of
 * the SectionFloatSet section, and the switches of the SectionSysSet section. Each save writes its
 * store first. It then logs only the values that differ from the session copy, as name to [before,
 * after] pairs, and finally copies the new values into the Tdm session fields. The company save
 * logs inside its database transaction, while the settings saves log through AppendOperationAlone
 * after the file write. The X-macro list makes the load, write, diff and session copy cover the
 * same nineteen integer keys.
 */
#include "admin/SysSet.h"

#include "common/Text.h"
#include "data/OperationLog.h"
#include "data/UnitDm.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <tuple>

namespace vx::admin {

// Position matters: SaveCompany's values, the before array and the session array are all indexed
// by place in this list.
QStringList CompanyColumns() {
    return {QStringLiteral("COMPANYNAME"),  QStringLiteral("COMPANYADDR"), QStringLiteral("COMPANYMAN"),
            QStringLiteral("COMPANYPHONE"), QStringLiteral("COMPANYFAX"),  QStringLiteral("COMPANYEMAIL"),
            QStringLiteral("COMPANYURL"),   QStringLiteral("COMPANYYB"),   QStringLiteral("COMPANYNOTE")};
}

QStringList LoadCompany(Tdm& dm) {
    QStringList out;
    db::Transaction tr(dm.conn(), db::Transaction::Mode::ReadOnly);
    db::Query q(dm.conn(), QStringLiteral("SELECT * FROM ZlCompany"));
    q.execute(tr);
    // Only the first row is read. With no row every entry is an empty string, so the list always
    // has one entry per column.
    const bool row = q.next();
    for (const QString& c : CompanyColumns())
        out << (row ? q.str(c) : QString());
    return out;
}

bool SaveCompany(Tdm& dm, const QStringList& values) {
    // value(0) yields an empty string for an empty list, so an empty list is refused here too.
    if (values.value(0).trimmed().isEmpty()) {
        dm.messages().warning(QStringLiteral("公司名称不能为空，这里将作为所有报表的标题信息打印。"),
                              captionWarning());
        return false;
    }
    const QStringList cols = CompanyColumns();
    QStringList v;
    for (qsizetype i = 0; i < cols.size(); ++i)
        v << values.value(i).trimmed();
    try {
        db::Transaction tr(dm.conn());
        db::Query count(dm.conn(), QStringLiteral("SELECT COUNT(*) FROM ZlCompany"));
        count.execute(tr);
        // The table counts as empty when the count gives no row or zero.
        const bool empty = !count.next() || db::toInt(count.value(0)) == 0;
        count.close();
        QStringList params;
        for (const QString& c : cols)
            params << u':' + c;
        QString sql;
        // For example "INSERT INTO ZlCompany (COMPANYNAME,...) VALUES (:COMPANYNAME,...)". The
        // UPDATE branch has no WHERE, so it rewrites every row present.
        if (empty) {
            sql = QStringLiteral("INSERT INTO ZlCompany (%1) VALUES (%2)")
                      .arg(cols.join(u','), params.join(u','));
        } else {
            QStringList sets;
            for (const QString& c : cols)
                sets << c + QStringLiteral(" = :") + c;
            sql = QStringLiteral("UPDATE ZlCompany SET ") + sets.join(u',');
        }
        db::Query q(dm.conn(), sql);
        for (qsizetype i = 0; i < cols.size(); ++i)
            q.bind(cols[i], v[i]);
        q.execute(tr);
        QJsonObject changed;
        // These session fields must follow CompanyColumns order, or the log pairs would name the
        // wrong columns.
        const QString before[] = {dm.CompanyName,  dm.CompanyAddr, dm.CompanyMan,
                                  dm.CompanyPhone, dm.CompanyFax,  dm.CompanyEmail,
                                  dm.CompanyURL,   dm.CompanyYB,   dm.CompanyNote};
        for (qsizetype i = 0; i < cols.size(); ++i)
            if (before[i] != v[i])
                changed.insert(cols[i], QJsonArray{before[i], v[i]});
        // A save with nothing changed still writes the row but adds no log entry.
        if (!changed.isEmpty())
            AppendOperation(dm, tr, {ops::SysParams, QStringLiteral("ZLCOMPANY"), changed});
        tr.commit();
    } catch (const std::exception& e) {
        dm.messages().error(QStringLiteral("保存失败，错误信息：") + ErrorText(e), captionError());
        return true;
    }
    // The session copy happens only after the commit, so a failed save leaves the session fields
    // as they were.
    QString* session[] = {&dm.CompanyName,  &dm.CompanyAddr, &dm.CompanyMan, &dm.CompanyPhone, &dm.CompanyFax,
                          &dm.CompanyEmail, &dm.CompanyURL,  &dm.CompanyYB,  &dm.CompanyNote};
    for (qsizetype i = 0; i < cols.size(); ++i)
        *session[i] = v[i];
    dm.messages().information(QStringLiteral("公司信息保存成功！"), captionInfo());
    return true;
}

int DecimalsOf(const QString& format) {
    const qsizetype dot = format.indexOf(u'.');
    // The count after the first dot is capped at 4: "0.00" gives 2, "0.000000" gives 4, and "0"
    // gives 0.
    return dot < 0 ? 0 : int(std::min<qsizetype>(format.size() - dot - 1, 4));
}

QString FormatWithDecimals(int places) {
    // Places are clamped to 0..4: 2 gives "0.00", 0 gives "0." and 7 gives "0.0000". DecimalsOf of
    // the result returns the clamped value.
    return QStringLiteral("0.") + QString(std::clamp(places, 0, 4), u'0');
}

Decimals LoadDecimals(Tdm& dm) {
    // Read from the file, not the session: a missing CountSet shows 0 places here.
    IniDocument doc;
    try {
        // A failed read leaves doc empty, so every key falls back to its default.
        doc = IniFile(dm.iniPath()).read();
    } catch (const std::exception&) {
        // Unreadable: the defaults.
    }
    auto key = [&](const char16_t* name, const char16_t* def) {
        const auto v = doc.find(SectionFloatSet(), S(name));
        return v ? *v : S(def);
    };
    // With the defaults, price and money get 2 places ("0.00") and count gets 0 ("0.").
    return {DecimalsOf(key(u"PriceSet", u"0.00")), DecimalsOf(key(u"CountSet", u"0.")),
            DecimalsOf(key(u"MoneySet", u"0.00"))};
}

void SaveDecimals(Tdm& dm, const Decimals& d) {
    dm.settings().write({{SectionFloatSet(), QStringLiteral("PriceSet"), FormatWithDecimals(d.price)},
                         {SectionFloatSet(), QStringLiteral("CountSet"), FormatWithDecimals(d.count)},
                         {SectionFloatSet(), QStringLiteral("MoneySet"), FormatWithDecimals(d.money)}});
    QJsonObject changed;
    // The new formats are compared with the session's current ones before those are overwritten
    // below.
    for (const auto& [key, was, now] : {std::tuple{"PriceSet", dm.Set.PriceSet, FormatWithDecimals(d.price)},
                                        std::tuple{"CountSet", dm.Set.CountSet, FormatWithDecimals(d.count)},
                                        std::tuple{"MoneySet", dm.Set.MoneySet, FormatWithDecimals(d.money)}})
        if (was != now)
            changed.insert(QLatin1String(key), QJsonArray{was, now});
    if (!changed.isEmpty())
        AppendOperationAlone(dm, {ops::SysParams, QStringLiteral("FloatSet"), changed});
    dm.Set.PriceSet = FormatWithDecimals(d.price);
    dm.Set.CountSet = FormatWithDecimals(d.count);
    dm.Set.MoneySet = FormatWithDecimals(d.money);
    dm.messages().information(QStringLiteral("小数点设置成功！"), captionInfo());
}

// clang-format off
#define VX_SYS_INT_KEYS(X)                                                                          \
    X(IfLogin) X(FontSize) X(AutoSpCode) X(AutoCusCode) X(AutoEmpCode) X(SavedPopPrint) X(SaveAndSh) \
    X(ManType) X(iOutPriceInCos) X(iInPriceInCos) X(iStockTip) X(iShowZero) X(iShowWarning) X(iPage) \
    X(PageCount) X(iDefaultUI) X(SpState) X(SameSpName) X(SameSpKg)
// clang-format on

SysParams LoadSysParams(Tdm& dm) {
    // Reloaded so the tab shows what the settings file holds now.
    dm.settings().reload();
    const SysSettings s = dm.settings().values();
    SysParams p;
#define X(k) p.k = s.k;
    VX_SYS_INT_KEYS(X)
#undef X
    p.IME = s.IME;
    p.AutoDir = s.AutoDir;
    return p;
}

void SaveSysParams(Tdm& dm, const SysParams& p) {
    QList<IniValue> values;
// Every key is written as decimal text, whether it changed or not.
#define X(k) values.append({SectionSysSet(), QStringLiteral(#k), QString::number(p.k)});
    VX_SYS_INT_KEYS(X)
#undef X
    values.append({SectionSysSet(), QStringLiteral("IME"), p.IME.trimmed()});
    values.append({SectionSysSet(), QStringLiteral("AutoDir"), p.AutoDir.trimmed()});
    dm.settings().write(values);
    // The workstation's parameters are in its settings file: the log says which changed.
    QJsonObject changed;
// Compared with the session values before the copy below replaces them. IME and AutoDir are
// compared in trimmed form, the same form that was written.
#define X(k)                                                                                                 \
    if (dm.Set.k != p.k)                                                                                     \
        changed.insert(QStringLiteral(#k), QJsonArray{dm.Set.k, p.k});
    VX_SYS_INT_KEYS(X)
#undef X
    if (dm.Set.IME != p.IME.trimmed())
        changed.insert(QStringLiteral("IME"), QJsonArray{dm.Set.IME, p.IME.trimmed()});
    if (dm.Set.AutoDir != p.AutoDir.trimmed())
        changed.insert(QStringLiteral("AutoDir"), QJsonArray{dm.Set.AutoDir, p.AutoDir.trimmed()});
    if (!changed.isEmpty())
        AppendOperationAlone(dm, {ops::SysParams, QStringLiteral("SysSet"), changed});
// The session copy comes last, after the file write and the log entry.
#define X(k) dm.Set.k = p.k;
    VX_SYS_INT_KEYS(X)
#undef X
    dm.Set.IME = p.IME.trimmed();
    dm.Set.AutoDir = p.AutoDir.trimmed();
    dm.messages().information(QStringLiteral("参数已更改成功！"), captionInfo());
}

} // namespace vx::admin
