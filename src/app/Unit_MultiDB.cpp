/*
 * Manages account sets at start-up. TfrmSelectDB connects its m_list attachment to the account-set
 * list, either directly for the local type or through a cancellable background wait for server and
 * cloud types. It copies the rows into m_rows, and reload mirrors them into the grid model row for
 * row. Entering a set records its trimmed name and the server directory, sets the flag that
 * CanLogin returns, disconnects the list and accepts. The create, delete and password actions
 * exist only in local mode, and each reloads the grid afterwards. TfrmAddDB creates one set and,
 * given demo options, fills it with progress, discarding it again if the fill fails.
 */
#include "app/Unit_MultiDB.h"
#include "common/Text.h"

#include "admin/ui/BackupUi.h"
#include "app/Unit_NetConfig.h"
#include "common/AppPaths.h"
#include "common/Common.h"
#include "common/Messages.h"
#include "common/Progress.h"
#include "common/Settings.h"
#include "common/UserError.h"
#include "data/UnitDm.h"
#include "ui/BackgroundWait.h"
#include "ui/Banner.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

namespace vx {

namespace {

// The column order must match the header labels below and the item order in reload; ColumnCount
// sizes the model.
enum Column { ColId, ColPwd, ColName, ColDate, ColNote, ColumnCount };

} // namespace

TfrmSelectDB::TfrmSelectDB(Messages& messages, const QString& appPath, int dbType, Progress* progress,
                           QWidget* parent)
    : TfrmBase(parent), m_msg(messages), m_appPath(WithTrailingSlash(appPath)), m_dbType(dbType),
      m_progress(progress) {
    setObjectName(QStringLiteral("frmSelectDB"));
    setWindowTitle(QStringLiteral("账套文件管理"));
    setFixedSize(579, 300);

    auto* banner = new Banner(QStringLiteral("请选择要登陆的账套"), this);
    banner->setGeometry(0, 0, 579, 70);

    m_model = new QStandardItemModel(0, ColumnCount, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("DBPWD"),
                                        QStringLiteral("账套名称"), QStringLiteral("建立时间"),
                                        QStringLiteral("账套说明")});
    DBGrid = new QTableView(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setModel(m_model);
    DBGrid->setGeometry(8, 78, 452, 214);
    // The grid is read-only with single-row selection, so currentRow can map the current index row
    // directly into m_rows.
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid->verticalHeader()->hide();
    DBGrid->verticalHeader()->setDefaultSectionSize(25);
    DBGrid->horizontalHeader()->setHighlightSections(false);

    // The buttons stack down the right side; the ones a mode hides leave no gap.
    QList<QPushButton*> column;
    // Buttons are appended to column in creation order, which is also their top-to-bottom order.
    const auto button = [&](QPushButton*& b, const char* name, const char16_t* caption) {
        b = new QPushButton(S(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        column << b;
    };
    button(btnIn, "btnIn", u"登陆账套");
    button(btnNew, "btnNew", u"新建账套");
    button(btnDel, "btnDel", u"删除账套");
    button(btnMod, "btnMod", u"修改账套密码");
    button(btnDemo, "btnDemo", u"新建演示账套");
    button(btnServer, "btnServer", u"服务器设置");
    btnServer->setToolTip(QStringLiteral("单机、局域网服务器或云服务器的连接设置"));

    connect(btnIn, &QPushButton::clicked, this, &TfrmSelectDB::enter);
    connect(DBGrid, &QTableView::doubleClicked, this, &TfrmSelectDB::enter);
    connect(btnNew, &QPushButton::clicked, this, &TfrmSelectDB::create);
    connect(btnDemo, &QPushButton::clicked, this, &TfrmSelectDB::createDemo);
    connect(btnDel, &QPushButton::clicked, this, &TfrmSelectDB::remove);
    connect(btnMod, &QPushButton::clicked, this, &TfrmSelectDB::changePassword);
    connect(btnServer, &QPushButton::clicked, this, &TfrmSelectDB::editServerSettings);

    // The default hook opens the settings window and sets m_restart when ShowServerSettings
    // returns true.
    showServerSettings = [this](int type) {
        if (ShowServerSettings(type, m_msg, SysSetIniPath(m_appPath), this))
            m_restart = true;
    };
    // Outside local mode the four local-only buttons are hidden and take no slot, so the rest
    // stack from y=78 at a 36-pixel pitch. In server mode, for example, btnIn sits at 78 and
    // btnServer at 114.
    int y = 78;
    for (QPushButton* b : std::as_const(column)) {
        const bool localOnly = b == btnNew || b == btnDemo || b == btnDel || b == btnMod;
        if (localOnly && m_dbType != DBTypeLocal) {
            b->hide();
            continue;
        }
        b->setGeometry(470, y, 101, 32);
        y += 36;
    }
}

// If the user chose to restart after saving settings, the list is disconnected and the dialog
// rejected, so CanLogin stays false.
void TfrmSelectDB::editServerSettings() {
    TfrmNetConfig dlg(m_msg, SysSetIniPath(m_appPath), this, m_dbType);
    dlg.offerRestart = true;
    dlg.exec();
    if (dlg.restartChosen()) {
        m_restart = true;
        m_list.disconnect();
        reject();
    }
}

TfrmSelectDB::~TfrmSelectDB() {
    m_list.disconnect();
}

// Loaded lazily from the application path unless useSettings already supplied a store.
SettingsStore& TfrmSelectDB::settings() {
    if (!m_settings)
        m_settings = SettingsStore::ForApp(m_appPath);
    return *m_settings;
}

// The local list connects synchronously under a progress scope. Server and cloud types connect
// inside BackgroundWait, which also receives sServerDir and strUKEY; enter and CloudKey later read
// those fields. The host appears in the wait text only for the server type.
bool TfrmSelectDB::connectList() {
    if (m_dbType == DBTypeLocal) {
        ProgressScope progress(m_progress, QStringLiteral("正在连接到账套..."));
        ConnectLocalList(m_list, m_appPath);
        return true;
    }
    const ServerSettings set = settings().server();
    const QString host = m_dbType == DBTypeServer ? set.ServerIP.trimmed() : QString();
    // The companion and the server may keep us waiting: the window must paint and offer 取消.
    BackgroundWait wait([&] {
        ConnectAccountSetList(m_list, m_dbType, m_appPath, set, sServerDir, strUKEY, confirmCertificate,
                              &settings());
    });
    if (wait.run(m_progress, host.isEmpty() ? QStringLiteral("正在连接服务器...")
                                            : QStringLiteral("正在连接服务器%1...").arg(host)))
        return true;
    // When run reports false, abandonStart runs. By default it ends the process; a replaced hook
    // returns, after which the attempt is joined and the list disconnected.
    if (abandonStart)
        abandonStart();
    wait.join();
    m_list.disconnect();
    return false;
}

// Unknown connection types are refused with a warning. On a ConnectError the warning is shown and,
// in non-local modes, the settings hook runs before returning false.
bool TfrmSelectDB::openList() {
    if (m_dbType != DBTypeLocal && m_dbType != DBTypeServer && m_dbType != DBTypeCloud) {
        m_msg.warning(QStringLiteral("没有该软件连接类型"), captionWarning());
        return false;
    }
    try {
        if (!connectList())
            return false;
    } catch (const ConnectError& e) {
        m_msg.warning(e.text(), captionWarning());
        if (m_dbType != DBTypeLocal && showServerSettings)
            showServerSettings(m_dbType);
        return false;
    }
    reload();
    return true;
}

// Rows and model are cleared first, so a failed read leaves an empty grid rather than stale rows.
// The password column gets an empty item, and the hidden columns and widths are reapplied on every
// reload.
void TfrmSelectDB::reload() {
    m_rows.clear();
    m_model->removeRows(0, m_model->rowCount());
    try {
        m_rows = m_dbType == DBTypeCloud ? ListCloudAccountSets(m_list, strUKEY) : ListAccountSets(m_list);
    } catch (const db::DbError& e) {
        m_rows.clear();
        m_msg.error(QStringLiteral("读取账套管理文件失败。") + e.text(), captionError());
    }
    for (const AccountSetRow& r : m_rows) {
        QList<QStandardItem*> items;
        items << new QStandardItem(QString::number(r.id)) << new QStandardItem() << new QStandardItem(r.name)
              << new QStandardItem(FormatDate(r.created)) << new QStandardItem(r.note);
        m_model->appendRow(items);
    }
    DBGrid->setColumnHidden(ColId, true);
    DBGrid->setColumnHidden(ColPwd, true);
    DBGrid->setColumnWidth(ColName, 100);
    DBGrid->setColumnWidth(ColDate, 110);
    DBGrid->setColumnWidth(ColNote, 230);
    if (!m_rows.isEmpty())
        DBGrid->selectRow(0);
}

// Compares each trimmed row name with name as given and selects the first match.
bool TfrmSelectDB::selectAccountSet(const QString& name) {
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].name.trimmed() == name) {
            DBGrid->selectRow(i);
            return true;
        }
    return false;
}

// Returns nullptr when there is no current index or its row lies beyond m_rows.
const AccountSetRow* TfrmSelectDB::currentRow() const {
    const QModelIndex current = DBGrid->currentIndex();
    if (!current.isValid() || current.row() >= m_rows.size())
        return nullptr;
    return &m_rows[current.row()];
}

// Needs a connected list and a current row. The trimmed name and server directory are stored
// before the list is disconnected and the dialog accepted.
void TfrmSelectDB::enter() {
    const AccountSetRow* row = m_list.isConnected() ? currentRow() : nullptr;
    if (!row) {
        m_msg.error(QStringLiteral("当前没有账套信息，不能进入系统。"), captionError());
        return;
    }
    if (row->name.trimmed().isEmpty()) {
        m_msg.warning(QStringLiteral("请选择一个账套。"), captionWarning());
        return;
    }
    m_serverDir = sServerDir.trimmed();
    m_curDBName = row->name.trimmed();
    m_canLogin = true;
    m_list.disconnect();
    accept();
}

// Reloads whatever the dialog's outcome, since a set may have been added before an error closed
// it.
void TfrmSelectDB::create() {
    if (m_dbType != DBTypeLocal || !m_list.isConnected())
        return;
    TfrmAddDB dlg(m_msg, m_list, m_appPath, this);
    dlg.exec();
    reload();
}

// The new set is selected by its trimmed name only when the dialog was accepted, which save does
// only after a successful fill.
void TfrmSelectDB::createDemo() {
    if (m_dbType != DBTypeLocal || !m_list.isConnected())
        return;
    TfrmAddDB dlg(m_msg, m_list, m_appPath, this, demoOptions);
    const bool made = dlg.exec() == QDialog::Accepted;
    reload();
    if (made)
        selectAccountSet(dlg.edtName->text().trimmed());
}

void TfrmSelectDB::remove() {
    if (m_dbType != DBTypeLocal)
        return;
    // currentRow may be nullptr here; the grid reloads only when DeleteAccountSet reports true.
    if (DeleteAccountSet(m_list, m_appPath, currentRow(), m_msg, settings().defaultPassword()))
        reload();
}

void TfrmSelectDB::changePassword() {
    if (m_dbType != DBTypeLocal)
        return;
    // The row index is taken before reload, which reselects row 0, and is restored afterwards if
    // that row still exists.
    const int row = DBGrid->currentIndex().row();
    if (ChangeAccountSetPassword(m_list, m_appPath, currentRow(), m_msg, settings().defaultPassword())) {
        reload();
        if (row >= 0 && row < m_rows.size())
            DBGrid->selectRow(row);
    }
}

// ---------------------------------------------------------------- TfrmAddDB

TfrmAddDB::TfrmAddDB(Messages& messages, db::Attachment& listDb, const QString& appPath, QWidget* parent,
                     std::optional<demo::DemoOptions> demo)
    : TfrmBase(parent), m_msg(messages), m_list(listDb), m_appPath(appPath), m_demo(std::move(demo)) {
    setObjectName(QStringLiteral("frmAddDB"));
    setWindowTitle(m_demo ? QStringLiteral("新建演示账套") : QStringLiteral("新建账套"));
    setFixedSize(400, 250);
    auto* nameLabel = new QLabel(QStringLiteral("账套名称："), this);
    nameLabel->setGeometry(24, 26, 80, 24);
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setGeometry(104, 24, 268, 26);
    auto* noteLabel = new QLabel(QStringLiteral("账套说明："), this);
    noteLabel->setGeometry(24, 66, 80, 24);
    mmNote = new QPlainTextEdit(this);
    mmNote->setObjectName(QStringLiteral("mmNote"));
    mmNote->setGeometry(104, 64, 268, 110);
    btnYes = new QPushButton(QStringLiteral("确定(&Y)"), this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnYes->setGeometry(176, 196, 92, 30);
    btnClose = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(280, 196, 92, 30);
    pbDemo = new QProgressBar(this);
    pbDemo->setObjectName(QStringLiteral("pbDemo"));
    pbDemo->setGeometry(24, 200, 140, 22);
    pbDemo->setTextVisible(false);
    pbDemo->hide();
    // In demo mode the description is prefilled with the demo note.
    if (m_demo)
        mmNote->setPlainText(demo::DemoAccountSetNote());
    connect(btnYes, &QPushButton::clicked, this, &TfrmAddDB::save);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

// The new set is filled on a thread of its own with its own data module; a failure removes it
// again, so that no half-filled set stays in the list.
bool TfrmAddDB::fillDemo(const QString& name) {
    btnYes->setEnabled(false);
    btnClose->setEnabled(false);
    edtName->setEnabled(false);
    // The options are copied so that the worker reads its own copy.
    const demo::DemoOptions options = *m_demo;
    try {
        // The callback turns FillDemoAccountSet's (done, total, text) reports into the progress
        // callback, dropping the text.
        admin::ProgressRunner(this, pbDemo)([&](const BackupProgress& progress) {
            demo::FillDemoAccountSet(m_appPath, name, options,
                                     [&](int done, int total, const QString&) { progress(done, total); });
        });
        return true;
    } catch (const std::exception& e) {
        // A failure while discarding is swallowed, so the error shown is the one from filling.
        try {
            demo::DiscardAccountSet(m_appPath, name);
        } catch (const std::exception&) {
        }
        m_msg.error(QStringLiteral("建立演示账套失败。") + ErrorText(e), captionError());
    }
    // Only the close button is re-enabled after a failure; on success everything stays disabled
    // because save then accepts.
    btnClose->setEnabled(true);
    return false;
}

// The set is created with the default password from SysSet.ini. A warning-kind UserError keeps the
// dialog open with the name selected; any other failure shows its message and rejects. In demo
// mode the set is filled under its trimmed name, and a failed fill also rejects.
void TfrmAddDB::save() {
    try {
        CreateAccountSet(m_list, m_appPath, edtName->text(), mmNote->toPlainText(),
                         DefaultPassword(SysSetIniPath(m_appPath)));
    } catch (const UserError& e) {
        e.showIn(m_msg);
        if (e.kind() == MessageKind::Warning) {
            edtName->setFocus();
            edtName->selectAll();
            return;
        }
        reject();
        return;
    } catch (const db::DbError& e) {
        m_msg.error(QStringLiteral("建立账套失败。") + e.text(), captionError());
        reject();
        return;
    } catch (const std::exception& e) {
        m_msg.error(QStringLiteral("建立账套失败。") + QString::fromUtf8(e.what()), captionError());
        reject();
        return;
    }
    if (m_demo && !fillDemo(edtName->text().trimmed())) {
        reject();
        return;
    }
    m_msg.information(QStringLiteral("建立账套成功。"), captionInfo());
    accept();
}

} // namespace vx
