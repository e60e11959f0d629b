#pragma once

#include "data/AccountSets.h"
#include "data/FbDatabase.h"
#include "demo/DemoData.h"
#include "ui/UnitBase.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace vx {

class Messages;
class Progress;
class SettingsStore;

// The account-set manager: the first window of every start.
class TfrmSelectDB : public TfrmBase {
    Q_OBJECT
public:
    TfrmSelectDB(Messages& messages, const QString& appPath, int dbType, Progress* progress = nullptr,
                 QWidget* parent = nullptr);
    ~TfrmSelectDB() override;

    // Connects to the list database and loads the list. False when the application must end
    // (the failure has been shown, and in server modes the settings window; or the user
    // cancelled the wait).
    bool openList();
    void reload();

    // True only after the user entered an account set.
    bool CanLogin() const { return m_canLogin; }
    QString CurDBName() const { return m_curDBName; }
    QString ServerDir() const { return m_serverDir; }
    QString CloudKey() const { return strUKEY; }

    // Makes the row of that account set current; false when it is not listed.
    bool selectAccountSet(const QString& name);
    int rowCount() const { return int(m_rows.size()); }

    // The settings read once at start-up; without it the window reads SysSet.ini when it connects.
    void useSettings(std::shared_ptr<SettingsStore> settings) { m_settings = std::move(settings); }

    // The settings window shown after a failed server connection (tests replace it).
    std::function<void(int dbType)> showServerSettings;
    // 取消 while connecting to a server: a connection under way cannot be taken back, so the
    // program ends at once (tests replace it; the window then waits for the attempt to end).
    std::function<void()> abandonStart = [] { std::_Exit(0); };
    // Asked about a companion certificate nothing vouches for; an accepted one is saved as the pin.
    CertificateConfirmation confirmCertificate;

    QTableView* DBGrid;
    QPushButton* btnIn;
    QPushButton* btnNew;
    QPushButton* btnDel;
    QPushButton* btnMod;
    QPushButton* btnDemo;   // "新建演示账套"
    QPushButton* btnServer; // "服务器设置": the connection mode and its fields, in every mode

    // True when the user saved new connection settings and chose to restart the program.
    bool restartRequested() const { return m_restart; }

    // How big the demo firm of "新建演示账套" is (tests make it small).
    demo::DemoOptions demoOptions;

private:
    bool connectList();
    SettingsStore& settings();
    const AccountSetRow* currentRow() const;
    void enter();
    void create();
    void createDemo();
    void remove();
    void changePassword();
    void editServerSettings();

    Messages& m_msg;
    QString m_appPath;
    int m_dbType;
    Progress* m_progress;
    std::shared_ptr<SettingsStore> m_settings;
    db::Attachment m_list;
    QList<AccountSetRow> m_rows;
    QStandardItemModel* m_model;
    QString strUKEY;
    QString sServerDir;
    QString m_curDBName;
    QString m_serverDir;
    bool m_canLogin = false;
    bool m_restart = false;
};

// "新建账套": name and description of a new account set made from the template. With demo
// options it is "新建演示账套": the new set is then filled with the demo firm off the window's
// thread, with a progress bar.
class TfrmAddDB : public TfrmBase {
    Q_OBJECT
public:
    TfrmAddDB(Messages& messages, db::Attachment& listDb, const QString& appPath, QWidget* parent = nullptr,
              std::optional<demo::DemoOptions> demo = std::nullopt);
    QLineEdit* edtName;
    QPlainTextEdit* mmNote;
    QPushButton* btnYes;
    QPushButton* btnClose;
    QProgressBar* pbDemo;

private:
    void save();
    bool fillDemo(const QString& name);
    Messages& m_msg;
    db::Attachment& m_list;
    QString m_appPath;
    std::optional<demo::DemoOptions> m_demo;
};

} // namespace vx
