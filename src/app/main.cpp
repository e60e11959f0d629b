// Start-up: single instance, formats, the account set, the data module, the main window.

#include "common/AppPaths.h"
#include "common/Messages.h"
#include "common/SingleInstance.h"
#include "common/UserError.h"
#include "data/AccountSets.h"
#include "data/UnitDm.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>

namespace {

// Plain boxes until the program's own message window exists.
class BoxMessages : public vx::Messages {
public:
    void information(const QString& t, const QString& c) override { QMessageBox::information(nullptr, c, t); }
    void warning(const QString& t, const QString& c) override { QMessageBox::warning(nullptr, c, t); }
    void error(const QString& t, const QString& c) override { QMessageBox::critical(nullptr, c, t); }
    bool question(const QString& t, const QString& c) override
    {
        return QMessageBox::question(nullptr, c, t) == QMessageBox::Yes;
    }
    void notice(const QString& t, const QString& c) override { QMessageBox::information(nullptr, c, t); }
    QString textInput(const QString&, const QString&, const QString&, bool* ok) override
    {
        if (ok)
            *ok = false;
        return {};
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorlix仓库管理软件"));
    QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
    BoxMessages messages;

    vx::SingleInstance guard;
    if (!guard.tryAcquire()) {
        messages.information(QStringLiteral("应用程序已经运行。 "), vx::captionInfo());
        return 0;
    }
    const QString appPath = vx::ResolveAppPath(QApplication::arguments());
    vx::Tdm dm(appPath, messages);
    try {
        vx::EnsureDataFiles(appPath);
        vx::db::Attachment list;
        vx::ConnectLocalList(list, appPath);
        auto sets = vx::ListAccountSets(list);
        if (sets.isEmpty()) {
            vx::CreateAccountSet(list, appPath, QStringLiteral("我的账套"), QStringLiteral("默认账套"),
                                 vx::DefaultPassword(vx::SysSetIniPath(appPath)));
            sets = vx::ListAccountSets(list);
        }
        list.disconnect();
        dm.CurDBName = sets.first().name.trimmed();
        dm.DataModuleCreate();
    } catch (const vx::ConnectError& e) {
        messages.error(e.text(), vx::captionError());
        return 1;
    } catch (const vx::UserError& e) {
        e.showIn(messages);
        return 1;
    } catch (const std::exception& e) {
        messages.error(QString::fromUtf8(e.what()), vx::captionError());
        return 1;
    }

    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Vorlix仓库管理软件【") + dm.CompanyName + QStringLiteral("】"));
    auto* label = new QLabel(QStringLiteral("当前账套：") + dm.CurDBName);
    label->setAlignment(Qt::AlignCenter);
    w.setCentralWidget(label);
    w.resize(1024, 700);
    w.show();
    return app.exec();
}
