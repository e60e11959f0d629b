/*
 * Parses the demo command's words, creates a demo account set through the demo generator, reports
 * progress on standard error, and returns a summary to print. count reads an option's number and
 * moves the word index past it.
 */
#include "DemoCommands.h"

#include "common/AppPaths.h"
#include "common/Settings.h"
#include "common/Text.h"
#include "common/UserError.h"
#include "demo/DemoData.h"

#include <QElapsedTimer>

#include <cstdio>

namespace vx::cli {

namespace {

// Reads the word after the option at i. A missing or non-numeric word, or one below min, is
// refused; for example, "--days 7" against a minimum of 21.
int count(const QStringList& words, qsizetype& i, int min) {
    bool ok = false;
    const int n = words.value(i + 1).toInt(&ok);
    if (!ok || n < min)
        throw UserError(MessageKind::Warning,
                        words[i] + QStringLiteral(" takes a number of at least %1").arg(min));
    ++i;
    return n;
}

} // namespace

QByteArray RunDemoCommand(const QString& appPath, const QStringList& words) {
    demo::DemoOptions o;
    QString name;
    // Starts at 1 because words[0] is the command itself. The first word not starting with -- is
    // the name; a second such word or an unknown option is a usage error.
    for (qsizetype i = 1; i < words.size(); ++i) {
        if (words[i] == QStringLiteral("--goods"))
            o.goods = count(words, i, 40);
        else if (words[i] == QStringLiteral("--days"))
            o.days = count(words, i, 21);
        else if (name.isEmpty() && !words[i].startsWith(QStringLiteral("--")))
            name = words[i];
        else
            throw UserError(MessageKind::Warning,
                            QStringLiteral("usage: vxcli [--app-path DIR] demo NAME [--goods N] [--days N]"));
    }
    if (name.trimmed().isEmpty())
        throw UserError(MessageKind::Warning,
                        QStringLiteral("usage: vxcli [--app-path DIR] demo NAME [--goods N] [--days N]"));
    QElapsedTimer timer;
    timer.start();
    int lastShown = -1;
    const demo::DemoSummary s = demo::CreateDemoAccountSet(
        appPath, name, DefaultPassword(SysSetIniPath(appPath)), o,
        [&](int done, int total, const QString& step) {
            // A total of zero gives 0% rather than a division by zero.
            const int percent = total > 0 ? done * 100 / total : 0;
            // Master data step by step, the bills every tenth of the way.
            if (step.startsWith(QStringLiteral("单据")) && percent / 10 == lastShown / 10)
                return;
            lastShown = percent;
            std::fprintf(stderr, "%3d%%  %s\n", percent, step.toUtf8().constData());
        });
    return (QStringLiteral("建立账套成功。") +
            QStringLiteral(
                "\n商品 %1，客户 %2，供应商 %3，职员 %4，仓库 %5；单据 %6（其中草稿 %7），用时 %8 秒")
                .arg(s.goods)
                .arg(s.customers)
                .arg(s.suppliers)
                .arg(s.employees)
                .arg(s.warehouses)
                .arg(s.bills)
                .arg(s.drafts)
                .arg(double(timer.elapsed()) / 1000.0, 0, 'f', 1))
        .toUtf8();
}

} // namespace vx::cli
