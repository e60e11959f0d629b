// vxcli: a command-line front end over the same services as the windows, for scripted imports,
// automation and checks. Logs in like the login window and refuses what the operator's rights
// refuse there.

#include "CliJson.h"

#include "admin/Login.h"
#include "bills/BillService.h"
#include "common/AppPaths.h"
#include "common/Settings.h"
#include "common/UserError.h"
#include "data/AccountSets.h"
#include "data/Rights.h"
#include "masterdata/MasterRows.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace vx;

namespace {

QString S(const char16_t* s) { return QString::fromUtf16(s); }

const char* Usage =
    "usage:\n"
    "  vxcli [--app-path DIR] create NAME [NOTE]\n"
    "  vxcli [--app-path DIR] -d NAME [--user U] [--password P] put TABLE FILE.json\n"
    "  vxcli [--app-path DIR] -d NAME bill save TYPE FILE.json\n"
    "  vxcli [--app-path DIR] -d NAME bill confirm|cancel|delete|show BILLCODE\n"
    "  vxcli [--app-path DIR] -d NAME stock [--ck NAME] [--sp CODE]\n"
    "  vxcli [--app-path DIR] -d NAME goods [--key TEXT]\n"
    "TABLE: ZLCKINFO ZLSPINFO ZLCUSTOM ZLEMPLOYEE; TYPE: XS XT JH TH LR LT SC RK CK DB PD\n"
    "The password may also come from the environment variable VX_PASSWORD.\n";

struct Failure {
    QString text;
    int code = 1;
};

void out(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
}

// Options before the command; the rest are the command's words.
struct Args {
    QString appPath, db, user = QStringLiteral("admin"), password, ck, sp, key;
    bool havePassword = false;
    QStringList words;
};

Args parse(const QStringList& argv)
{
    Args a;
    auto value = [&](int& i) -> QString {
        if (i + 1 >= argv.size())
            throw Failure{QStringLiteral("missing value after ") + argv[i], 2};
        return argv[++i];
    };
    for (int i = 1; i < argv.size(); ++i) {
        const QString& w = argv[i];
        if (w == QLatin1String("--app-path"))
            a.appPath = value(i);
        else if (w == QLatin1String("-d"))
            a.db = value(i);
        else if (w == QLatin1String("--user"))
            a.user = value(i);
        else if (w == QLatin1String("--password")) {
            a.password = value(i);
            a.havePassword = true;
        } else if (w == QLatin1String("--ck"))
            a.ck = value(i);
        else if (w == QLatin1String("--sp"))
            a.sp = value(i);
        else if (w == QLatin1String("--key"))
            a.key = value(i);
        else if (w == QLatin1String("-h") || w == QLatin1String("--help"))
            throw Failure{QString::fromLatin1(Usage), 0};
        else
            a.words.append(w);
    }
    if (!a.havePassword)
        a.password = qEnvironmentVariable("VX_PASSWORD");
    if (a.words.isEmpty())
        throw Failure{QString::fromLatin1(Usage), 2};
    return a;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Failure{S(u"无法读取文件：") + path};
    return f.readAll();
}

// Refuses what the windows refuse this operator: the module's menu item, then its button.
void requireRight(Tdm& dm, const QString& module, const QString& control)
{
    if (IsAdminCode(dm.CurUserCode))
        return;
    const auto menu = dm.MenuPop({module});
    const bool menuDenied = menu.contains(module) && !menu.value(module);
    const bool controlDenied = !control.isEmpty() && !dm.ModuleIfTrue(module, {control}).isEmpty();
    if (menuDenied || controlDenied)
        throw Failure{S(u"没有该功能的操作权限，请在系统管理-操作员选项分配操作权限。")};
}

int run(const Args& a)
{
    const QString appPath = a.appPath.isEmpty() ? ResolveAppPath(QCoreApplication::arguments())
                                                : WithTrailingSlash(QDir(a.appPath).absolutePath());
    SilentMessages messages;
    const QString cmd = a.words[0];

    if (cmd == QLatin1String("create")) {
        if (a.words.size() < 2)
            throw Failure{QString::fromLatin1(Usage), 2};
        EnsureDataFiles(appPath);
        db::Attachment list;
        ConnectLocalList(list, appPath);
        CreateAccountSet(list, appPath, a.words[1], a.words.value(2), DefaultPassword(SysSetIniPath(appPath)));
        out(S(u"建立账套成功。").toUtf8());
        return 0;
    }

    if (a.db.isEmpty())
        throw Failure{QStringLiteral("-d NAME is required\n") + QString::fromLatin1(Usage), 2};
    Tdm dm(appPath, messages);
    dm.DBType = ReadDBType(SysSetIniPath(appPath));
    dm.CurDBName = a.db.trimmed();
    dm.DataModuleCreate();
    if (!CheckLogin(dm, a.user, a.password))
        throw Failure{S(u"操作员或密码不正确。")};

    if (cmd == QLatin1String("put") && a.words.size() == 3) {
        const MasterTable* t = FindMasterTable(a.words[1]);
        if (!t)
            throw Failure{S(u"不能写入这个表：") + a.words[1], 2};
        requireRight(dm, t->module, QString());
        const QList<Row> rows = cli::RowsFromJson(readFile(a.words[2]));
        for (const Row& r : rows) {
            const QString key = RowText(r, t->key).trimmed();
            const bool exists = !key.isEmpty() && dm.HaveValue(t->table, t->key, key);
            requireRight(dm, t->module, exists ? QStringLiteral("btnMod") : QStringLiteral("btnAdd"));
        }
        const PutResult r = PutMasterRows(dm, *t, rows);
        out(QStringLiteral("inserted %1, updated %2").arg(r.inserted).arg(r.updated).toUtf8());
        return 0;
    }

    if (cmd == QLatin1String("stock") && a.words.size() == 1) {
        requireRight(dm, QStringLiteral("mmViewStock"), QString());
        out(cli::StockJson(dm, a.ck, a.sp));
        return 0;
    }

    if (cmd == QLatin1String("goods") && a.words.size() == 1) {
        requireRight(dm, QStringLiteral("mmSpInfo"), QString());
        out(cli::GoodsJson(dm, a.key));
        return 0;
    }

    if (cmd == QLatin1String("bill") && a.words.size() >= 3) {
        BillService svc(dm);
        const QString verb = a.words[1];
        if (verb == QLatin1String("save") && a.words.size() == 4) {
            const BillTypeInfo* t = FindBillType(a.words[2]);
            if (!t || a.words[2].trimmed().size() != 2)
                throw Failure{S(u"没有这个单据类型：") + a.words[2], 2};
            requireRight(dm, t->module, QStringLiteral("btnAdd"));
            BillDocument doc = cli::BillFromJson(readFile(a.words[3]));
            doc.type = t->code;
            try {
                out(svc.saveNew(doc).billCode().toUtf8());
            } catch (const db::DbError& e) {
                throw Failure{S(u"提示：") + e.text()};
            }
            return 0;
        }
        if (a.words.size() != 3)
            throw Failure{QString::fromLatin1(Usage), 2};
        const QString code = a.words[2].trimmed();
        const BillTypeInfo* t = FindBillType(code);
        if (!t)
            throw Failure{S(u"单据不存在，原因：没保存或已被删除。")};
        if (verb == QLatin1String("show")) {
            requireRight(dm, t->module, QString());
            out(cli::BillToJson(svc.load(code)));
            return 0;
        }
        struct Verb {
            const char* name;
            const char* control;
            const char16_t* failure;
        };
        const Verb verbs[] = {{"confirm", "btnSh", u"单据审核失败。"},
                              {"cancel", "btnNoSh", u"单据去审失败。"},
                              {"delete", "btnDel", u"单据删除失败。错误信息："}};
        for (const Verb& v : verbs) {
            if (verb != QLatin1String(v.name))
                continue;
            requireRight(dm, t->module, QString::fromLatin1(v.control));
            try {
                if (verb == QLatin1String("confirm")) {
                    svc.confirm(code);
                    out(S(u"审核成功").toUtf8());
                } else if (verb == QLatin1String("cancel")) {
                    svc.cancel(code);
                    out(S(u"去审成功。").toUtf8());
                } else {
                    svc.remove(code);
                    out(S(u"删除成功。").toUtf8());
                }
            } catch (const db::DbError& e) {
                throw Failure{S(v.failure) + e.text()};
            }
            return 0;
        }
    }
    throw Failure{QString::fromLatin1(Usage), 2};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        return run(parse(QCoreApplication::arguments()));
    } catch (const Failure& f) {
        std::fputs(f.text.toUtf8().constData(), f.code == 0 ? stdout : stderr);
        std::fputc('\n', f.code == 0 ? stdout : stderr);
        return f.code;
    } catch (const UserError& e) {
        std::fprintf(stderr, "%s\n", e.text().toUtf8().constData());
    } catch (const ConnectError& e) {
        std::fprintf(stderr, "%s\n", e.text().toUtf8().constData());
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "%s\n", e.text().toUtf8().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
}
