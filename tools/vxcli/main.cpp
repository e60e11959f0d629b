// vxcli: a command-line front end over the same services as the windows, for scripted imports,
// automation and checks. Logs in like the login window and refuses what the operator's rights
// refuse there.

#include "AdminCommands.h"
#include "CliJson.h"
#include "DemoCommands.h"
#include "MasterCommands.h"
#include "PrintCommands.h"
#include "ReportCommands.h"
#include "SettingsCommands.h"
#include "StockCommands.h"
#include "common/Text.h"

#include "admin/Backup.h"
#include "admin/Login.h"
#include "bills/BillList.h"
#include "bills/BillService.h"
#include "common/AppPaths.h"
#include "common/Common.h"
#include "common/Settings.h"
#include "common/UserError.h"
#include "data/AccountSets.h"
#include "data/OperationLog.h"
#include "data/Rights.h"
#include "data/TableInfo.h"
#include "data/TerminationSignals.h"
#include "masterdata/ImportService.h"
#include "masterdata/MasterRows.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include <termios.h>
#include <unistd.h>

using namespace vx;
using namespace vx::admin;
using namespace vx::bills;
using namespace vx::masterdata;

namespace {

// Printed on standard output with exit code 0 for -h or --help. Otherwise it is the text of a code
// 2 failure on standard error, for missing command words, unknown commands or wrong word counts.
const char* Usage =
    "usage:\n"
    "  vxcli [--app-path DIR] create NAME [NOTE]\n"
    "  vxcli [--app-path DIR] demo NAME [--goods N] [--days N]   a new account set with a demo firm\n"
    "  vxcli [--app-path DIR] settings show | local | cloud --key FILE\n"
    "  vxcli [--app-path DIR] settings network --server HOST [--port N] [--user U] --password-file F\n"
    "        [--companion-port N] [--tls auto|on|off]\n"
    "  vxcli [--app-path DIR] -d NAME [--user U] [--password-file FILE] [--wait SECONDS]\n"
    "        [--trust-certificate SHA256] COMMAND ...\n"
    "commands:\n"
    "  put TABLE FILE.json\n"
    "  bill save TYPE FILE.json [--confirm]\n"
    "  bill confirm|cancel|delete|show BILLCODE\n"
    "  stock [--ck NAME] [--sp CODE]\n"
    "  stock recompute [--ck NAME] [--sp CODE]\n"
    "  stock set-cost --ck NAME --sp CODE (--price X | --from-goods | --from-last-purchase)\n"
    "  goods [--key TEXT]\n"
    "  bills TYPE [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--state all|confirmed|draft] [--settled yes|no]\n"
    "        [--field COLUMN --key TEXT [--exact]]\n"
    "  report KIND [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--filter COLUMN=VALUE ...] [--group TEXT]\n"
    "        [--state confirmed|draft|all] [--xlsx FILE] [--chart FILE.png|FILE.pdf [--chart-kind "
    "bar|line|pie]]\n"
    "  log [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--operator CODE|NAME] [--op OPERATION] [--object TEXT]\n"
    "  log --verify   checks the log's chain; names the first row that does not fit\n"
    "  batch FILE     the commands above, one a line, in one attachment\n"
    "  import goods|units|employees FILE.xls|FILE.xlsx --class ID|NAME --state STATE [--sex SEX]\n"
    "  print KIND [BILLCODE] [--template NAME] [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
    "        (--pdf FILE | --png FILE [--dpi N] | --xlsx FILE | --html FILE | --rtf FILE | --printer NAME)\n"
    "  labels FILE.json [--template NAME] (--pdf FILE | --png FILE [--dpi N] | --xlsx FILE | --html FILE\n"
    "        | --rtf FILE | --printer NAME)\n"
    "  templates [KIND] | templates import KIND NAME FILE | templates export NAME FILE\n"
    "  backup [FILE.fbz]   default Backup/NAME-yyyymmdd-hhmmss.fbz; prints the file written\n"
    "  clear business|all|TABLE...\n"
    "  sql --query|--update FILE.sql   a query prints its rows as JSON\n"
    "  vxcli [--app-path DIR] restore NAME FILE.fbz|FILE.fdb   local mode only\n"
    "TABLE: ZLCKINFO ZLSPINFO ZLCUSTOM ZLEMPLOYEE; TYPE: XS XT JH TH LR LT SC RK CK DB PD\n"
    "The password comes from VX_PASSWORD, from --password-file, or from a prompt on a terminal.\n";

// Where the services talk to the user: warnings and errors on standard error. A script has
// nobody to answer a question, so it is answered yes and shown as a warning.
class CliMessages : public Messages {
public:
    // Information, warnings and errors all go to standard error unchanged; the title argument is
    // dropped.
    void information(const QString& text, const QString&) override { print(text); }
    void warning(const QString& text, const QString&) override { print(text); }
    void error(const QString& text, const QString&) override { print(text); }
    bool question(const QString& text, const QString&) override {
        print(QStringLiteral("警告：") + text);
        return true;
    }
    // Notices are dropped entirely, not even written to standard error.
    void notice(const QString&, const QString&) override {}
    // Any request for typed text comes back as cancelled, with ok set to false and an empty
    // result. The service then sees the user declining.
    QString textInput(const QString&, const QString&, const QString&, bool* ok) override {
        if (ok)
            *ok = false;
        return {};
    }

private:
    // One message per line, in UTF-8.
    static void print(const QString& text) { std::fprintf(stderr, "%s\n", text.toUtf8().constData()); }
};

// Thrown from parsing and commands, and turned into output by guarded. Code 0 means the text is
// normal output (help). Code 2 marks a wrong command line, and the default 1 a refused or failed
// operation.
struct Failure {
    QString text;
    int code = 1;
};

// The byte count is passed explicitly, so the bytes are written as they are and one newline is
// added.
void out(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
}

// Options before the command; the rest are the command's words.
struct Args {
    // The operator defaults to admin when --user is not given.
    QString appPath, db, user = QStringLiteral("admin"), password, passwordFile, ck, sp, key;
    // importState holds --state for every command that reads it: the import's state, the bill
    // list's state filter and the report's state.
    QString importClass, importState, importSex;
    QString from, to, settled, field;
    QStringList reportFilters;
    QString reportGroup, reportXlsx, reportChart, reportChartKind;
    QString templateName, pdf, png, printer, html, rtf;
    // Zero means no --dpi was given; parse only stores values from 72 to 2400.
    double dpi = 0;
    QString stockPrice;
    QString logOperator, logOperation, logObject;
    bool logVerify = false;
    bool fromGoods = false, fromLastPurchase = false;
    bool exact = false, confirm = false, query = false, update = false;
    // Tells an explicit --password "" apart from none, so even an empty password on the command
    // line wins over the file, the environment and the prompt.
    bool havePassword = false;
    bool entryOption = false; // any of the options that say where and as whom to log in
    // With 0 there is no polling, and each connection is tried once, failing at once if the set is
    // held.
    int waitSeconds = 30;
    QString trustCertificate; // the companion certificate to accept and pin
    // Every argument that is not a known option, in order, so options may stand anywhere among the
    // command words. For example, "vxcli stock --ck A recompute" gives the words stock and
    // recompute.
    QStringList words;
};

Args parse(const QStringList& argv) {
    Args a;
    // Takes the next argument whatever it looks like, so "--user --wait" makes "--wait" the user
    // name. An option in the last place throws a code 2 failure.
    auto value = [&](int& i) -> QString {
        if (i + 1 >= argv.size())
            throw Failure{QStringLiteral("missing value after ") + argv[i], 2};
        return argv[++i];
    };
    // Starts at 1 because index 0 is the program name; runBatch prepends one for that reason. An
    // unknown "--x" becomes a word and later fails command matching.
    for (int i = 1; i < argv.size(); ++i) {
        const QString& w = argv[i];
        // Marked before the value is read. The prefix test covers both --password and
        // --password-file. runBatch uses this flag to refuse login options on its lines.
        if (w == QLatin1String("--app-path") || w == QLatin1String("-d") || w == QLatin1String("--user") ||
            w.startsWith(QLatin1String("--password")) || w == QLatin1String("--wait") ||
            w == QLatin1String("--trust-certificate"))
            a.entryOption = true;
        if (w == QLatin1String("--app-path"))
            a.appPath = value(i);
        else if (w == QLatin1String("-d"))
            a.db = value(i);
        else if (w == QLatin1String("--user"))
            a.user = value(i);
        else if (w == QLatin1String("--password")) {
            a.password = value(i);
            a.havePassword = true;
            // The warning is written at parse time, before any login, once for each --password
            // given.
            std::fprintf(
                stderr, "%s\n",
                QStringLiteral(
                    "警告：--password 的密码在进程列表中对本机其他用户可见，请改用环境变量 VX_PASSWORD "
                    "或 --password-file。")
                    .toUtf8()
                    .constData());
        } else if (w == QLatin1String("--password-file"))
            a.passwordFile = value(i);
        else if (w == QLatin1String("--trust-certificate"))
            a.trustCertificate = value(i);
        else if (w == QLatin1String("--wait")) {
            bool ok = false;
            // toInt refuses "1.5" or "abc"; negative numbers are refused too, while 0 is accepted.
            a.waitSeconds = value(i).toInt(&ok);
            if (!ok || a.waitSeconds < 0)
                throw Failure{QStringLiteral("--wait takes a number of seconds"), 2};
        } else if (w == QLatin1String("--ck"))
            a.ck = value(i);
        else if (w == QLatin1String("--sp"))
            a.sp = value(i);
        else if (w == QLatin1String("--key"))
            a.key = value(i);
        else if (w == QLatin1String("--class"))
            a.importClass = value(i);
        else if (w == QLatin1String("--state"))
            a.importState = value(i);
        else if (w == QLatin1String("--sex"))
            a.importSex = value(i);
        else if (w == QLatin1String("--from"))
            a.from = value(i);
        else if (w == QLatin1String("--to"))
            a.to = value(i);
        else if (w == QLatin1String("--settled"))
            a.settled = value(i);
        else if (w == QLatin1String("--field"))
            a.field = value(i);
        else if (w == QLatin1String("--template"))
            a.templateName = value(i);
        else if (w == QLatin1String("--pdf"))
            a.pdf = value(i);
        else if (w == QLatin1String("--png"))
            a.png = value(i);
        else if (w == QLatin1String("--dpi")) {
            bool ok = false;
            a.dpi = value(i).toDouble(&ok);
            if (!ok || a.dpi < 72 || a.dpi > 2400)
                throw Failure{QStringLiteral("--dpi takes a number from 72 to 2400"), 2};
        } else if (w == QLatin1String("--printer"))
            a.printer = value(i);
        else if (w == QLatin1String("--html"))
            a.html = value(i);
        else if (w == QLatin1String("--rtf"))
            a.rtf = value(i);
        else if (w == QLatin1String("--exact"))
            a.exact = true;
        else if (w == QLatin1String("--filter"))
            a.reportFilters.append(value(i));
        else if (w == QLatin1String("--group"))
            a.reportGroup = value(i);
        else if (w == QLatin1String("--xlsx"))
            a.reportXlsx = value(i);
        else if (w == QLatin1String("--chart"))
            a.reportChart = value(i);
        else if (w == QLatin1String("--chart-kind"))
            a.reportChartKind = value(i);
        else if (w == QLatin1String("--price"))
            a.stockPrice = value(i);
        else if (w == QLatin1String("--from-goods"))
            a.fromGoods = true;
        else if (w == QLatin1String("--from-last-purchase"))
            a.fromLastPurchase = true;
        else if (w == QLatin1String("--confirm"))
            a.confirm = true;
        else if (w == QLatin1String("--operator"))
            a.logOperator = value(i);
        else if (w == QLatin1String("--op"))
            a.logOperation = value(i);
        else if (w == QLatin1String("--object"))
            a.logObject = value(i);
        else if (w == QLatin1String("--verify"))
            a.logVerify = true;
        else if (w == QLatin1String("--query"))
            a.query = true;
        else if (w == QLatin1String("--update"))
            a.update = true;
        else if (w == QLatin1String("-h") || w == QLatin1String("--help"))
            throw Failure{QString::fromLatin1(Usage), 0};
        else
            a.words.append(w);
    }
    // A command line of options only, such as "vxcli -d NAME", gets the usage text with code 2.
    if (a.words.isEmpty())
        throw Failure{QString::fromLatin1(Usage), 2};
    return a;
}

// Reads the whole file into memory; a file that cannot be opened is a code 1 failure naming the
// path.
QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Failure{QStringLiteral("无法读取文件：") + path};
    return f.readAll();
}

// Echo off while the password is typed.
QString promptPassword() {
    std::fputs(QStringLiteral("密码：").toUtf8().constData(), stderr);
    std::fflush(stderr);
    termios saved{};
    // tcgetattr fails when standard input is not a terminal, and then the echo settings are left
    // untouched.
    const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH also discards anything typed ahead before the switch, so it cannot end up in
        // the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    // The newline is not part of the result; at end of input the password is empty.
    std::getline(std::cin, line);
    if (terminal)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // The Enter key was not echoed, so the newline is written here to keep the next message on its
    // own line.
    std::fputc('\n', stderr);
    return QString::fromStdString(line);
}

// --password, then --password-file (its first line), then VX_PASSWORD, then a prompt when
// standard input is a terminal; else the empty password.
QString passwordOf(const Args& a) {
    if (a.havePassword)
        return a.password;
    if (!a.passwordFile.isEmpty()) {
        const QByteArray text = readFile(a.passwordFile);
        // Only the first line counts, with a trailing carriage return removed for files saved with
        // CRLF. For example, "secret\r\nmore" gives "secret"; an empty file gives the empty
        // password.
        const qsizetype end = text.indexOf('\n');
        QByteArray line = end < 0 ? text : text.left(end);
        if (line.endsWith('\r'))
            line.chop(1);
        return QString::fromUtf8(line);
    }
    if (qEnvironmentVariableIsSet("VX_PASSWORD"))
        return qEnvironmentVariable("VX_PASSWORD");
    // The prompt appears only on a terminal, so piped or redirected input never blocks here.
    if (isatty(STDIN_FILENO))
        return promptPassword();
    return {};
}

// Tries an embedded connection to the file. It returns true only when the failure says the
// database is in use. A successful probe, or any other failure, counts as not in use, so the real
// connection reports that failure itself.
bool localAccountSetInUse(const QString& path) {
    db::Attachment probe;
    db::ConnectParams p;
    p.database = path;
    p.embedded = true;
    try {
        probe.connect(p);
    } catch (const db::DbError& e) {
        return e.isDatabaseInUse();
    }
    return false;
}

// A local account set held by another program (the windows, another run) is waited for, up
// to the given seconds, instead of failing at once as the windows do.
void connectWaiting(Tdm& dm, int seconds) {
    using Clock = std::chrono::steady_clock;
    // The check is made only in local mode and when the file exists. A missing file goes straight
    // to DataModuleCreate and its own error.
    const QString path = dm.dataDir() + dm.CurDBName + QStringLiteral(".FDB");
    // One deadline for both the polling and the retries. With --wait 30 they share the same 30
    // seconds, counted from here and separate from enterFromList's own wait.
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    bool said = false;
    for (;;) {
        if (dm.DBType == DBTypeLocal && QFileInfo(path).isFile()) {
            // Polls every 250 milliseconds, about 120 probes for 30 seconds; said keeps the
            // waiting message to one line.
            while (Clock::now() < deadline && localAccountSetInUse(path)) {
                if (!said) {
                    std::fprintf(stderr, "%s\n",
                                 QStringLiteral("账套文件正被其它程序使用，最多等待%1秒……")
                                     .arg(seconds)
                                     .toUtf8()
                                     .constData());
                    said = true;
                }
                QThread::msleep(250);
            }
        }
        // Reached even after the deadline, so a set that stays held fails with the connection's
        // own error rather than a timeout message.
        try {
            dm.DataModuleCreate();
            return;
        } catch (const ConnectError&) {
            // Taken again between the look and the connection: keep waiting while there is time.
            if (dm.DBType != DBTypeLocal || Clock::now() >= deadline || !localAccountSetInUse(path))
                throw;
        }
    }
}

// Opens the account-set list as the account-set manager does in every mode, which in network
// and cloud mode also learns the server's data folder from the companion server, and refuses
// a name the list does not hold. A local list held by a window is waited for like the
// account set.
void enterFromList(Tdm& dm, const QString& appPath, int seconds) {
    using Clock = std::chrono::steady_clock;
    // A deadline of its own, so a list wait and a set wait can together take up to twice --wait.
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    SettingsStore& store = dm.settings();
    const ServerSettings set = store.server();
    db::Attachment list;
    QString serverDir;
    QString cloudKey;
    for (;;) {
        try {
            // Fills serverDir and cloudKey through its out parameters. Before this, run has set
            // confirmCertificate from --trust-certificate, for the companion server's certificate.
            ConnectAccountSetList(list, dm.DBType, appPath, set, serverDir, cloudKey, dm.confirmCertificate,
                                  &store);
            break;
        } catch (const ConnectError&) {
            // Retries only in local mode, while time is left and the list database file is still
            // held; any other failure is rethrown unchanged.
            if (dm.DBType != DBTypeLocal || Clock::now() >= deadline ||
                !localAccountSetInUse(appPath + QStringLiteral("Data/") + ListDatabaseFileName()))
                throw;
            QThread::msleep(250);
        }
    }
    const QList<AccountSetRow> rows =
        dm.DBType == DBTypeCloud ? ListCloudAccountSets(list, cloudKey) : ListAccountSets(list);
    // The list attachment is closed before the account set itself is opened.
    list.disconnect();
    const bool listed = std::any_of(rows.begin(), rows.end(),
                                    [&](const AccountSetRow& r) { return r.name.trimmed() == dm.CurDBName; });
    if (!listed)
        throw Failure{QStringLiteral("账套列表中没有该账套：") + dm.CurDBName};
    // Stored on dm only after the name is found, for the connection that connectWaiting makes
    // next.
    dm.ServerDir = serverDir.trimmed();
    dm.CloudKey = cloudKey;
}

// Text of a row for put: no control characters, no longer than its column.
void checkRowTexts(Tdm& dm, const MasterTable& t, const QList<Row>& rows) {
    // put calls this with one row at a time, so the table is described again for each row.
    const TableDescription desc = DescribeTable(dm.conn(), t.table);
    for (const Row& r : rows) {
        for (auto it = r.begin(); it != r.end(); ++it) {
            // Only string values in columns the table actually has are checked; numbers, dates and
            // unknown keys pass here.
            const QString* text = std::get_if<QString>(&it.value());
            if (!text || !desc.has(it.key()))
                continue;
            try {
                CheckColumnText(desc, it.key(), *text, dm.GetFieldInfo(t.table, QString(), it.key()));
            } catch (const UserError& e) {
                // The error gets the row's key as a prefix, such as "SP001：", so the failing row
                // can be found in the file; rows without a key text get the bare message.
                const QString key = RowText(r, t.key).trimmed();
                throw UserError(MessageKind::Warning,
                                (key.isEmpty() ? QString() : key + QStringLiteral("：")) + e.text());
            }
        }
    }
}

// Refuses what the windows refuse this operator: the module's menu item, then its button.
void requireRight(Tdm& dm, const QString& module, const QString& control) {
    // A refusal becomes a code 1 failure carrying the windows' text.
    try {
        dm.RequireRight(module, control);
    } catch (const UserError& e) {
        throw Failure{e.text()};
    }
}

// --- bills: what a list window shows

QDate dateOption(const QString& text, const char* option) {
    // An invalid date is a code 2 failure naming the option, for example "--from takes a date
    // YYYY-MM-DD".
    const QDate d = cli::CliDate(text);
    if (!d.isValid())
        throw Failure{QString::fromLatin1(option) + QStringLiteral(" takes a date YYYY-MM-DD"), 2};
    return d;
}

int listBills(Tdm& dm, const Args& a) {
    // Besides being found, the type word must be exactly two characters after trimming, as in XS
    // or JH.
    const BillTypeInfo* t = FindBillType(a.words[1]);
    if (!t || a.words[1].trimmed().size() != 2)
        throw Failure{QStringLiteral("没有这个单据类型：") + a.words[1], 2};
    // Without --from or --to the list covers the current month; each option replaces one end only.
    TSearchObj s = bills::MonthSearch(QDate::currentDate());
    if (!a.from.isEmpty())
        s.FBeginDate = dateOption(a.from, "--from");
    if (!a.to.isEmpty())
        s.FEndDate = dateOption(a.to, "--to");
    const QString state = a.importState.isEmpty() ? QStringLiteral("all") : a.importState;
    if (state == QLatin1String("confirmed"))
        s.FBs = TBillState::bsComfir;
    else if (state == QLatin1String("draft"))
        s.FBs = TBillState::bsCancel;
    else if (state != QLatin1String("all"))
        throw Failure{QStringLiteral("--state takes all, confirmed or draft"), 2};
    // --settled replaces any --state with confirmed, so "--state draft --settled no" lists
    // confirmed unsettled bills.
    if (!a.settled.isEmpty()) {
        if (a.settled != QLatin1String("yes") && a.settled != QLatin1String("no"))
            throw Failure{QStringLiteral("--settled takes yes or no"), 2};
        if (!t->tracksSettlement)
            throw Failure{QStringLiteral("--settled is for XS and JH only"), 2};
        // As the window's settled buttons: confirmed bills only.
        s.FBs = TBillState::bsComfir;
        s.FSettled = a.settled == QLatin1String("yes") ? TSettled::Over : TSettled::NotOver;
    }
    // --field and --key come together or not at all, and --exact needs --field. For example,
    // "--key ABC" alone is refused with the usage text.
    if (a.field.isEmpty() != a.key.isEmpty() || (a.exact && a.field.isEmpty()))
        throw Failure{QStringLiteral("--field and --key go together\n") + QString::fromLatin1(Usage), 2};
    s.FFieldName = a.field;
    s.FFieldValue = a.key;
    s.FLike = !a.exact;
    // The right is checked only after every option has passed, so a wrong command line is reported
    // before a refusal.
    requireRight(dm, t->module, QString());
    cli::WriteBillList(dm, t->code, s, stdout);
    return 0;
}

// --- the operation log

int listLog(Tdm& dm, const Args& a) {
    try {
        RequireLogRight(dm);
    } catch (const UserError& e) {
        throw Failure{e.text()};
    }
    if (a.logVerify) {
        const LogCheck c = VerifyOperationLog(dm);
        // QJsonObject orders keys alphabetically, so a passing check prints
        // {"BADROW":null,"OK":true,"PROBLEM":null,"ROWS":"120"}. ROWS is a string, and BADROW
        // stays null unless a row number above zero was found.
        QJsonObject o{
            {QStringLiteral("ROWS"), QString::number(c.rows)},
            {QStringLiteral("OK"), c.ok()},
            {QStringLiteral("BADROW"), c.badRow > 0 ? QJsonValue(QString::number(c.badRow)) : QJsonValue()},
            {QStringLiteral("PROBLEM"), c.ok() ? QJsonValue() : QJsonValue(c.problem)}};
        out(QJsonDocument(o).toJson(QJsonDocument::Compact));
        // The head is remembered only after a passing check; a failing check leaves it and exits
        // with 1.
        if (c.ok())
            RememberLogHead(dm);
        return c.ok() ? 0 : 1;
    }
    // Dates left out leave the filter's own defaults; the text filters are passed even when empty.
    LogFilter f;
    if (!a.from.isEmpty())
        f.from = dateOption(a.from, "--from");
    if (!a.to.isEmpty())
        f.to = dateOption(a.to, "--to");
    f.user = a.logOperator;
    f.operation = a.logOperation;
    f.object = a.logObject;
    cli::WriteRows(dm, OperationLogQuery(f), stdout, cli::JsonValueOf);
    return 0;
}

// --- import

struct ImportKindInfo {
    const char* word;
    ImportKind kind;
    const char* table;      // master table, for the rights of its list window
    const char* classTable; // categories
};

// Maps each import word to its kind, the master table whose rights apply, and the category table
// that categoryChoice searches.
const ImportKindInfo importKinds[] = {
    {"goods", ImportKind::Goods, "ZLSPINFO", "ZLSPCLASS"},
    {"units", ImportKind::Customs, "ZLCUSTOM", "ZLCUSTOMCLASS"},
    {"employees", ImportKind::Employees, "ZLEMPLOYEE", "ZLEMPLOYEECLASS"},
};

// A category by ID or name as the category dialog hands it over ("12)五金"); empty when there
// is none, which the import refuses with its own message.
QString categoryChoice(Tdm& dm, const char* classTable, const QString& given) {
    // Text that parses as a number is searched by ID, anything else by CLASSNAME. For example,
    // "12" finds ID 12, and "五金" finds it by name, both giving "12)五金". A numeric name such as "7"
    // is therefore always taken as an ID.
    const QString g = given.trimmed();
    if (g.isEmpty())
        return {};
    bool isId = false;
    const qint64 id = g.toLongLong(&isId);
    db::Transaction tr(dm.conn(), db::Transaction::Mode::ReadOnly);
    // Only the table name is joined into the text, and it comes from importKinds; the given value
    // is bound as a parameter.
    db::Query q(dm.conn(),
                QStringLiteral("SELECT ID, CLASSNAME FROM ") + QLatin1String(classTable) +
                    (isId ? QStringLiteral(" WHERE ID=:k") : QStringLiteral(" WHERE CLASSNAME=:k")));
    if (isId)
        q.bind(QStringLiteral("k"), id);
    else
        q.bind(QStringLiteral("k"), g);
    q.execute(tr);
    QString choice;
    if (q.next())
        choice = QString::number(q.integer(QStringLiteral("ID"))) + u')' +
                 q.str(QStringLiteral("CLASSNAME")).trimmed();
    // The read-only transaction is committed whether or not a row matched; no match gives the
    // empty choice.
    q.close();
    tr.commit();
    return choice;
}

// A fixed choice of an import dialog: one of its items, or empty (the import then asks for it).
QString fixedChoice(const QString& given, const QStringList& items, const QString& option) {
    const QString g = given.trimmed();
    // The trimmed value must equal one item exactly, for example --state 启用 for goods. An empty
    // value is passed on so the import can handle it.
    if (!g.isEmpty() && !items.contains(g))
        throw Failure{option + QStringLiteral(" 只能是：") + items.join(QStringLiteral("、")), 2};
    return g;
}

int runImport(Tdm& dm, const Args& a) {
    const ImportKindInfo* info = nullptr;
    // The import words are distinct, so at most one entry matches; an unknown word gets the usage
    // text with code 2.
    for (const ImportKindInfo& k : importKinds)
        if (a.words[1] == QLatin1String(k.word))
            info = &k;
    if (!info)
        throw Failure{QString::fromLatin1(Usage), 2};
    // The three tables in importKinds are used without a null check.
    const MasterTable* t = FindMasterTable(QLatin1String(info->table));
    requireRight(dm, t->module, QStringLiteral("btnPrint")); // the list window's import button

    // A workbook that cannot be opened has already been reported through dm.messages(), that is on
    // standard error by CliMessages, so only the exit code is left to give.
    std::optional<Workbook> book = OpenImportWorkbook(a.words[2], dm.messages());
    if (!book)
        return 1;
    if (book->sheetNames().isEmpty())
        throw Failure{QStringLiteral("EXCEL文件中没有要导入的数据。")};
    Sheet sheet;
    try {
        // Only the first sheet is imported.
        sheet = book->sheet(0);
    } catch (const SheetError& e) {
        throw Failure{QStringLiteral("错误，") + e.text()};
    }
    // Columns go by the template's titles; a title the sheet lacks stays unmapped.
    const auto col = [&](const char16_t* title) {
        const QString t = S(title);
        return sheet.columnIndex(t) >= 0 ? t : QString();
    };
    // Looked up before the import starts; a category that is not found gives the empty choice,
    // which the import refuses with its own message.
    const QString category = categoryChoice(dm, info->classTable, a.importClass);
    ImportService svc(dm);
    ImportResult r;
    switch (info->kind) {
    case ImportKind::Goods: {
        GoodsImportMap m;
        m.code = col(u"商品编码");
        m.barcode = col(u"商品条码");
        m.name = col(u"商品名称");
        m.spec = col(u"规格型号");
        m.unit = col(u"计量单位");
        m.brand = col(u"品牌");
        m.color = col(u"颜色");
        m.inPrice = col(u"成本单价");
        m.outPrice = col(u"送货单价");
        m.hi = col(u"库存上限");
        m.low = col(u"库存下限");
        m.note = col(u"备注");
        m.category = category;
        m.state = fixedChoice(a.importState, {QStringLiteral("启用"), QStringLiteral("停用")},
                              QStringLiteral("--state"));
        r = svc.ImportGoods(sheet, m);
        break;
    }
    case ImportKind::Customs: {
        CustomImportMap m;
        m.code = col(u"客户编码");
        m.name = col(u"客户名称");
        m.man = col(u"联系人");
        m.phone = col(u"联系电话");
        m.addr = col(u"联系地址");
        m.email = col(u"电子邮箱");
        m.fax = col(u"传真");
        m.url = col(u"网址");
        m.bank = col(u"开户行");
        m.bankNo = col(u"帐号");
        m.tax = col(u"税号");
        m.note = col(u"备注");
        m.category = category;
        m.state = fixedChoice(a.importState, {QStringLiteral("启用"), QStringLiteral("停用")},
                              QStringLiteral("--state"));
        r = svc.ImportCustoms(sheet, m);
        break;
    }
    case ImportKind::Employees: {
        EmployeeImportMap m;
        m.code = col(u"工号");
        m.name = col(u"姓名");
        m.phone = col(u"联系电话");
        m.addr = col(u"联系地址");
        m.date = col(u"入职日期");
        m.note = col(u"备注");
        m.sex =
            fixedChoice(a.importSex, {QStringLiteral("男性"), QStringLiteral("女性"), QStringLiteral("未知")},
                        QStringLiteral("--sex"));
        m.state = fixedChoice(a.importState, {QStringLiteral("在职"), QStringLiteral("离职")},
                              QStringLiteral("--state"));
        m.category = category;
        r = svc.ImportEmployees(sheet, m);
        break;
    }
    }
    // On success only the number of imported rows is printed.
    if (r.outcome != ImportResult::Outcome::Imported)
        return 1; // the import has said why on standard error
    out(QString::number(r.rows).toUtf8());
    return 0;
}

// One command on the logged-in account set.
int command(Tdm& dm, const Args& a) {
    // Branches are tried in order, each checking its own word count. Admin commands come first and
    // print commands come before stock. Anything that matches no branch ends at the usage text
    // with code 2.
    const QString cmd = a.words[0];
    const bool billSave = cmd == QLatin1String("bill") && a.words.value(1) == QLatin1String("save");
    // --confirm on any other command is a code 2 failure, not ignored.
    if (a.confirm && !billSave)
        throw Failure{QStringLiteral("--confirm is for bill save only"), 2};

    if (cli::IsAdminCommand(cmd)) {
        cli::AdminArgs admin{a.words, a.query, a.update,
                             [&](const QString& module) { requireRight(dm, module, QString()); }};
        try {
            return cli::RunAdminCommand(dm, admin);
        } catch (const cli::AdminUsage& e) {
            // A usage error without text of its own shows the full usage.
            throw Failure{e.text.isEmpty() ? QString::fromLatin1(Usage) : e.text, 2};
        } catch (const cli::AdminFailure& e) {
            throw Failure{e.text};
        }
    }

    if (cmd == QLatin1String("put") && a.words.size() == 3) {
        const MasterTable* t = FindMasterTable(a.words[1]);
        if (!t)
            throw Failure{QStringLiteral("不能写入这个表：") + a.words[1], 2};
        requireRight(dm, t->module, QString());
        // The file is opened once only to fail early with a readable message; the temporary QFile
        // closes at the end of the statement.
        if (!QFile(a.words[2]).open(QIODevice::ReadOnly))
            throw Failure{QStringLiteral("无法读取文件：") + a.words[2]};
        const PutResult r = cli::PutJsonFile(
            dm, *t, a.words[2], [&](const Row& row) { checkRowTexts(dm, *t, {row}); },
            [&](const Row&, bool exists) {
                requireRight(dm, t->module, exists ? QStringLiteral("btnMod") : QStringLiteral("btnAdd"));
            });
        // Prints the two counts, for example "inserted 3, updated 1".
        out(QStringLiteral("inserted %1, updated %2").arg(r.inserted).arg(r.updated).toUtf8());
        return 0;
    }

    if (cmd == QLatin1String("import") && a.words.size() == 3)
        return runImport(dm, a);

    if (cli::IsPrintCommand(cmd)) {
        const int rc = cli::RunPrintCommand(
            dm, a.words,
            {a.templateName, a.pdf, a.png, a.printer, a.from, a.to, a.reportXlsx, a.html, a.rtf,
             [&](const QString& module, const QString& control) { requireRight(dm, module, control); },
             a.dpi});
        // A negative result means the print commands did not take these words, so matching goes on
        // below.
        if (rc >= 0)
            return rc;
    }

    // Tested before the plain listing: "stock recompute" and "stock set-cost" are taken here, and
    // "stock" alone is listed below.
    if (cli::IsStockCorrection(a.words)) {
        requireRight(dm, QStringLiteral("mmViewStock"), QString());
        try {
            out(cli::RunStockCorrection(dm, a.words,
                                        {a.ck, a.sp, a.stockPrice, a.fromGoods, a.fromLastPurchase}));
        } catch (const UserError& e) {
            throw Failure{e.text(), 2};
        }
        return 0;
    }

    if (cmd == QLatin1String("stock") && a.words.size() == 1) {
        requireRight(dm, QStringLiteral("mmViewStock"), QString());
        cli::WriteStock(dm, a.ck, a.sp, stdout);
        return 0;
    }

    if (cmd == QLatin1String("goods") && a.words.size() == 1) {
        requireRight(dm, QStringLiteral("mmSpInfo"), QString());
        cli::WriteGoodsJson(dm, a.key, stdout);
        return 0;
    }

    if (cmd == QLatin1String("bills") && a.words.size() == 2)
        return listBills(dm, a);

    if (cmd == QLatin1String("log") && a.words.size() == 1)
        return listLog(dm, a);

    if (cmd == QLatin1String("report") && a.words.size() == 2) {
        try {
            // A report kind without a rights module is run without a right check.
            const QString module = cli::ReportRightsModule(a.words[1]);
            if (!module.isEmpty())
                requireRight(dm, module, QString());
            cli::RunReport(dm,
                           {a.words[1], a.from, a.to, a.reportFilters, a.reportGroup, a.importState,
                            a.reportXlsx, a.reportChart, a.reportChartKind},
                           QDate::currentDate(), stdout);
        } catch (const UserError& e) {
            throw Failure{e.text(), 2};
        }
        return 0;
    }

    if (cmd == QLatin1String("bill") && a.words.size() >= 3) {
        BillService svc(dm);
        const QString verb = a.words[1];
        if (verb == QLatin1String("save") && a.words.size() == 4) {
            const BillTypeInfo* t = FindBillType(a.words[2]);
            if (!t || a.words[2].trimmed().size() != 2)
                throw Failure{QStringLiteral("没有这个单据类型：") + a.words[2], 2};
            // The type check matches the bill list's: found, and exactly two characters.
            requireRight(dm, t->module, QStringLiteral("btnAdd"));
            // Both rights before anything is written: an operator who may not confirm gets no
            // draft they did not ask for.
            if (a.confirm)
                requireRight(dm, t->module, QStringLiteral("btnSh"));
            // The JSON is read only after both rights pass. The type from the command line
            // replaces whatever the file gives.
            BillDocument doc = cli::BillFromJson(readFile(a.words[3]));
            doc.type = t->code;
            QString code;
            try {
                code = svc.saveNew(doc).billCode();
            } catch (const db::DbError& e) {
                throw Failure{QStringLiteral("提示：") + e.text()};
            } catch (const SaveDeclined&) {
                return 1; // never: the question is answered yes
            }
            out(code.toUtf8());
            if (!a.confirm)
                return 0;
            // The draft is committed; a refused confirmation must not read as if nothing was kept.
            const QString kept = QStringLiteral("单据已成功存入草稿，未审核：") + code + u'\n';
            // Whatever the confirmation throws, the failure starts with the kept draft's code and
            // exits with 1.
            try {
                svc.confirm(code);
            } catch (const db::DbError& e) {
                throw Failure{kept + QStringLiteral("单据审核失败。") + e.text()};
            } catch (const Error& e) {
                throw Failure{kept + e.text()};
            } catch (const std::exception& e) {
                throw Failure{kept + QStringLiteral("单据审核失败。") + QString::fromLocal8Bit(e.what())};
            }
            return 0;
        }
        if (a.words.size() != 3)
            throw Failure{QString::fromLatin1(Usage), 2};
        const QString code = a.words[2].trimmed();
        // The type is looked up from the bill code itself; a code that matches no type is reported
        // as a bill that does not exist.
        const BillTypeInfo* t = FindBillType(code);
        if (!t)
            throw Failure{QStringLiteral("单据不存在，原因：没保存或已被删除。")};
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
        // Each verb with the button right it needs and the prefix of its failure message; a verb
        // not in this table falls out of the loop to the usage text.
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
                    out(QStringLiteral("审核成功").toUtf8());
                } else if (verb == QLatin1String("cancel")) {
                    svc.cancel(code);
                    out(QStringLiteral("去审成功。").toUtf8());
                } else {
                    svc.remove(code);
                    out(QStringLiteral("删除成功。").toUtf8());
                }
            } catch (const db::DbError& e) {
                // Only database errors get the prefix; other errors pass on to guarded unchanged.
                throw Failure{S(v.failure) + e.text()};
            }
            return 0;
        }
    }
    throw Failure{QString::fromLatin1(Usage), 2};
}

// The words of a batch line as a shell splits plain words and quoted strings; nothing is
// expanded.
QStringList splitLine(const QString& line) {
    QStringList words;
    QString word;
    bool inWord = false;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = line[i];
        if (c == u'"') {
            // Setting inWord here means "" on its own still yields an empty word.
            inWord = true;
            for (++i;; ++i) {
                if (i >= n)
                    throw Failure{QStringLiteral("unclosed double quote"), 2};
                if (line[i] == u'"')
                    break;
                // Inside double quotes a backslash escapes only ", \, $ and `. Before any other
                // character it is kept, so "a\nb" keeps the backslash and the n.
                if (line[i] == u'\\' && i + 1 < n && QStringView(u"\"\\$`").contains(line[i + 1]))
                    ++i;
                word += line[i];
            }
        } else if (c == u'\'') {
            inWord = true;
            // Single quotes take everything up to the next single quote literally, backslashes
            // included.
            const qsizetype end = line.indexOf(u'\'', i + 1);
            if (end < 0)
                throw Failure{QStringLiteral("unclosed single quote"), 2};
            word += line.mid(i + 1, end - i - 1);
            i = end;
        } else if (c == u'\\' && i + 1 < n) {
            inWord = true;
            word += line[++i];
        } else if (c.isSpace()) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else {
            inWord = true;
            word += c;
        }
    }
    // Quoted and plain parts join into one word until whitespace, so ab"c d" gives "abc d", and
    // "say 'a b' c" gives say, a b and c.
    if (inWord)
        words.append(word);
    return words;
}

// The exit code of one command, with its error on standard error as a run of its own would
// print it, or handed back in error when given.
int guarded(const std::function<int()>& f, QString* error = nullptr) {
    QString text;
    int code = 1;
    try {
        // Exceptions of other kinds are not caught here and leave the function.
        return f();
    } catch (const Failure& e) {
        // A code 0 failure is normal output, the help text, and goes to standard output with exit
        // code 0.
        if (e.code == 0) {
            out(e.text.toUtf8());
            return 0;
        }
        text = e.text;
        code = e.code;
    } catch (const Error& e) {
        text = e.text();
    } catch (const std::exception& e) {
        text = QString::fromLocal8Bit(e.what());
    }
    if (error)
        *error = text;
    else
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    return code;
}

// Runs the command lines of a file on the attachment already open, stopping at the first that
// fails: its line number and error on standard error, its exit code returned.
int runBatch(Tdm& dm, const QString& path) {
    // Lines are split on newlines with a trailing carriage return removed. Blank lines and lines
    // starting with # are skipped but still counted, so reported numbers match the file.
    const QStringList lines = QString::fromUtf8(readFile(path)).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            continue;
        QString error;
        const int code = guarded(
            [&] {
                // "vxcli" is prepended because parse skips the first word. Each line is parsed
                // fresh, so no options carry over from one line to the next.
                const Args a = parse(QStringList{QStringLiteral("vxcli")} + splitLine(line));
                if (a.entryOption)
                    throw Failure{
                        QStringLiteral("-d, --app-path, --user, --password, --password-file, --wait "
                                       "and --trust-certificate go before batch, not on its lines"),
                        2};
                const QString cmd = a.words[0];
                if (cmd == QLatin1String("create") || cmd == QLatin1String("demo") ||
                    cmd == QLatin1String("batch"))
                    throw Failure{cmd + QStringLiteral(" cannot run inside a batch"), 2};
                return command(dm, a);
            },
            &error);
        // Flushed after each line, so a line's output comes before the error that stops the batch.
        std::fflush(stdout);
        if (code != 0) {
            // Printed as "FILE:LINE: message"; a failure without text shows the line itself
            // instead.
            std::fprintf(stderr, "%s\n",
                         QStringLiteral("%1:%2: %3")
                             .arg(path)
                             .arg(i + 1)
                             .arg(error.isEmpty() ? trimmed : error)
                             .toUtf8()
                             .constData());
            return code;
        }
    }
    return 0;
}

int run(const Args& a) {
    // A given folder is made absolute and ends with a slash, so paths such as appPath + "Data/"
    // join correctly.
    const QString appPath = a.appPath.isEmpty() ? ResolveAppPath(QCoreApplication::arguments())
                                                : WithTrailingSlash(QDir(a.appPath).absolutePath());
    CliMessages messages;
    const QString cmd = a.words[0];
    // What a killed restore or backup left behind is dealt with before anything opens a set.
    if (ReadDBType(SysSetIniPath(appPath)) == DBTypeLocal)
        for (const QString& said : admin::RecoverInterruptedFilesOf(appPath))
            std::fprintf(stderr, "%s\n", said.toUtf8().constData());

    // Settings commands need no account set and no login, and get the full command line to read
    // their own options.
    if (cli::IsSettingsCommand(a.words))
        return cli::RunSettingsCommand(appPath, QCoreApplication::arguments());

    // A workstation of a server keeps no account sets of its own: one made here would be a
    // local file nobody else sees, and the next "-d NAME" could not find it.
    if ((cmd == QLatin1String("create") || cmd == QLatin1String("demo")) &&
        ReadDBType(SysSetIniPath(appPath)) != DBTypeLocal)
        throw Failure{QStringLiteral("网络版不能在工作站上新建账套，请在服务器上用 vxcli create 新建"
                                     "（见网络版安装说明）。")};

    if (cmd == QLatin1String("create")) {
        if (a.words.size() < 2)
            throw Failure{QString::fromLatin1(Usage), 2};
        EnsureDataFiles(appPath);
        db::Attachment list;
        ConnectLocalList(list, appPath);
        CreateAccountSet(list, appPath, a.words[1], a.words.value(2),
                         DefaultPassword(SysSetIniPath(appPath)));
        out(QStringLiteral("建立账套成功。").toUtf8());
        return 0;
    }

    if (cmd == QLatin1String("demo")) {
        if (a.words.size() < 2)
            throw Failure{QString::fromLatin1(Usage), 2};
        out(cli::RunDemoCommand(appPath, a.words));
        return 0;
    }

    // restore names its account set as a word of its own.
    const QString dbName = cmd == QLatin1String("restore") && a.db.isEmpty() ? a.words.value(1) : a.db;
    if (dbName.isEmpty())
        throw Failure{QStringLiteral("-d NAME is required\n") + QString::fromLatin1(Usage), 2};
    Tdm dm(appPath, messages);
    try {
        // An unusable --trust-certificate value is a code 2 failure, raised before anything is
        // connected.
        dm.confirmCertificate = cli::TrustOnly(a.trustCertificate);
    } catch (const cli::AdminUsage& e) {
        throw Failure{e.text, 2};
    }
    dm.DBType = ReadDBType(SysSetIniPath(appPath));
    dm.CurDBName = dbName.trimmed();
    // This comes before connectWaiting because it stores ServerDir and CloudKey on dm, and refuses
    // an unlisted name before the set is opened.
    enterFromList(dm, appPath, a.waitSeconds);
    connectWaiting(dm, a.waitSeconds);
    // The password is read only after both connections succeed, so a prompt appears after any
    // waiting.
    if (!CheckLogin(dm, a.user, passwordOf(a)))
        throw Failure{QStringLiteral("操作员或密码不正确。")};

    // batch runs its lines on this one login; batch with another word count goes to command and
    // gets the usage text.
    if (cmd == QLatin1String("batch") && a.words.size() == 2)
        return runBatch(dm, a.words[1]);
    return command(dm, a);
}

// Standard error is for the program's own messages: Qt's notes about the environment (no
// runtime folder, no session bus) come only with VX_DEBUG set.
void qtMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
    // The environment is read once, at the first message.
    static const bool debug = qEnvironmentVariableIsSet("VX_DEBUG");
    // Fatal messages are always shown, whatever VX_DEBUG says.
    if (debug || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char** argv) {
    // A signal stops the running statement: its transaction rolls back and the error is said.
    vx::WatchTerminationSignals({});
    qInstallMessageHandler(qtMessage);
    // Laying out pages needs fonts, so those commands start a GUI application, offscreen when
    // there is no display.
    const bool gui = cli::NeedsGui(argc, argv);
    // Offscreen is chosen only when no platform is set and neither an X nor a Wayland display is
    // present.
    if (gui && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object lives until main returns, so QCoreApplication::arguments and the Qt
    // services stay usable through run.
    std::unique_ptr<QCoreApplication> app(gui ? new QGuiApplication(argc, argv)
                                              : new QCoreApplication(argc, argv));
    // Certificate and network reasons come from Qt: in Chinese, as in the windows.
    vx::InstallQtChineseTexts();
    // Without an error pointer, guarded prints any failure on standard error, and its code becomes
    // the exit status.
    return guarded([] { return run(parse(QCoreApplication::arguments())); });
}
