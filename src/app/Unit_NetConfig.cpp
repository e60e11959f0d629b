/*
 * Builds the two modal windows that write the connection setup through SettingsStore.
 * TfrmNetConfig chooses one of three modes with radio buttons and shows that mode's fields, while
 * TfrmYunConfig edits only the cloud key. Both windows use the companion TLS combo and pin fields
 * made by makeCompanionFields and filled by loadCompanion. Both save the same way: check the pin,
 * write the mode's values, then report through AnnounceSaved and accept. A FieldError, UserError
 * or other std::exception thrown while saving is shown through Messages and leaves the window
 * open. ShowServerSettings picks the window by mode, sets offerRestart and returns whether the
 * user chose to restart.
 */
#include "app/Unit_NetConfig.h"
#include "common/Text.h"

#include "common/FieldError.h"
#include "common/Messages.h"
#include "common/Settings.h"
#include "common/UserError.h"
#include "ui/Banner.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace vx {

namespace {

// Places an auto-sized label at a fixed position, matching the absolute layout of TfrmNetConfig.
QLabel* label(const QString& text, QWidget* parent, int x, int y) {
    auto* l = new QLabel(text, parent);
    l->move(x, y);
    l->adjustSize();
    return l;
}

// The rows of the TLS combo, in the order shown, as CompanionTls values.
constexpr int kTlsChoices[] = {-1, 1, 0};

// Creates the three companion widgets as children of parent, so the window owns them. The combo
// rows follow the order of kTlsChoices. The clear button only empties the pin field; nothing is
// stored until the window's save runs.
CompanionFields makeCompanionFields(QWidget* parent) {
    CompanionFields f;
    f.cbbCompanionTls = new QComboBox(parent);
    f.cbbCompanionTls->setObjectName(QStringLiteral("cbbCompanionTls"));
    f.cbbCompanionTls->addItems({QStringLiteral("自动"), QStringLiteral("开启"), QStringLiteral("关闭")});
    f.cbbCompanionTls->setToolTip(
        QStringLiteral("自动、开启：加密连接（TLS）。关闭：不加密，账套的备份和下载在网络上以明文传输，"
                       "同一网络中的人可以截取；只在辅助程序没有证书时选用。"));
    f.edtCompanionPin = new QLineEdit(parent);
    f.edtCompanionPin->setObjectName(QStringLiteral("edtCompanionPin"));
    f.edtCompanionPin->setPlaceholderText(QStringLiteral("首次连接时核对并确认"));
    f.btnClearPin = new QPushButton(QStringLiteral("清除"), parent);
    f.btnClearPin->setObjectName(QStringLiteral("btnClearPin"));
    QObject::connect(f.btnClearPin, &QPushButton::clicked, f.edtCompanionPin, &QLineEdit::clear);
    return f;
}

QString companionHint() {
    return QStringLiteral("指纹留空时，首次连接会请您核对并确认服务器的证书。");
}

// Selects the combo row whose kTlsChoices entry equals the stored CompanionTls. A stored 0 finds
// index 2 (关闭), and a value not in the table, such as 5, falls back to row 0 (自动, -1). The pin is
// also set as the tooltip so a long fingerprint can be read whole, and the cursor moves to the
// start so its beginning is visible.
void loadCompanion(const CompanionFields& f, const ServerSettings& set) {
    const auto* at = std::find(std::begin(kTlsChoices), std::end(kTlsChoices), set.CompanionTls);
    f.cbbCompanionTls->setCurrentIndex(int(at == std::end(kTlsChoices) ? 0 : at - std::begin(kTlsChoices)));
    f.edtCompanionPin->setText(set.CompanionPin);
    f.edtCompanionPin->setToolTip(set.CompanionPin);
    f.edtCompanionPin->setCursorPosition(0);
}

// Says the settings are saved; with `offerRestart` asks whether to restart now (true: yes).
bool AnnounceSaved(Messages& m, bool offerRestart) {
    if (offerRestart)
        return m.question(QStringLiteral("服务器配置信息保存成功，是否现在重新启动本软件？"),
                          captionQuestion());
    m.information(QStringLiteral("服务器配置信息保存成功，请重新启动本软件。"), captionInfo());
    return false;
}

// Maps the current row back to a CompanionTls value. The clamp turns an index of -1 (no selection)
// into row 0, so the result is then -1.
int tlsChoice(const CompanionFields& f) {
    return kTlsChoices[std::clamp(f.cbbCompanionTls->currentIndex(), 0, 2)];
}

} // namespace

// Places every widget at fixed coordinates. The top part (mode radios, address or key, buttons)
// fits in kCollapsedHeight. The port, user, password and companion rows below the separator can be
// seen only at kExpandedHeight. load() runs before a radio is checked, so the fields already hold
// stored values when showMode first refreshes the view.
TfrmNetConfig::TfrmNetConfig(Messages& messages, const QString& iniPath, QWidget* parent, int dbType)
    : TfrmBase(parent), m_msg(messages), m_iniPath(iniPath) {
    setObjectName(QStringLiteral("frmNetConfig"));
    setWindowTitle(QStringLiteral("服务器配置程序"));
    auto* banner = new Banner(QStringLiteral("数据库服务器连接设置"), this);
    banner->setGeometry(0, 0, 564, 70);

    // Each radio refreshes the view only when it turns on. The radio turning off emits toggled
    // too, and without the check each mode change would refresh twice.
    const auto radio = [this](QRadioButton*& b, const char* name, const QString& caption, int x) {
        b = new QRadioButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->move(x, 86);
        b->adjustSize();
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                showMode();
        });
    };
    radio(btnLocal, "btnLocal", QStringLiteral("单机"), 24);
    radio(btnLan, "btnLan", QStringLiteral("局域网服务器"), 110);
    radio(btnCloud, "btnCloud", QStringLiteral("云服务器"), 250);

    // Starts empty; showMode sets the text for each mode.
    m_addressLabel = label(QString(), this, 24, 122);
    edtIP = new QLineEdit(this);
    edtIP->setObjectName(QStringLiteral("edtIP"));
    // edtIP and edtKey share this geometry. showMode makes at most one of them visible: the
    // address for LAN, the key for cloud, and neither for local.
    edtIP->setGeometry(24, 146, 516, 26);
    edtKey = new QLineEdit(this);
    edtKey->setObjectName(QStringLiteral("edtKey"));
    edtKey->setGeometry(24, 146, 516, 26);

    btnYes = new QPushButton(QStringLiteral("保存(&Y)"), this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnYes->setGeometry(232, 206, 96, 30);
    btnNo = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnNo->setObjectName(QStringLiteral("btnNo"));
    btnNo->setGeometry(338, 206, 96, 30);
    BitBtn1 = new QPushButton(QStringLiteral("更多(&M)..."), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(444, 206, 96, 30);

    // The separator sits just above the collapsed height of 285, so everything below it is cut off
    // until the window expands.
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(24, 262, 516, 2);
    const int lx = 60;
    const int ex = 180;
    // Collects the port, user and password rows so that showMode enables them for LAN mode alone.
    // The companion rows are not collected and keep their enabled state in every mode.
    const auto serverOnly = [this](QWidget* w) {
        m_serverOnly << w;
        return w;
    };
    serverOnly(label(QStringLiteral("服务器端口号："), this, lx, 298));
    edtPort = new QLineEdit(this);
    edtPort->setObjectName(QStringLiteral("edtPort"));
    edtPort->setGeometry(ex, 294, 260, 26);
    serverOnly(edtPort);
    serverOnly(label(QStringLiteral("数据库用户名："), this, lx, 340));
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setGeometry(ex, 336, 260, 26);
    serverOnly(edtName);
    serverOnly(label(QStringLiteral("SA用户密码："), this, lx, 382));
    edtPwd = new QLineEdit(this);
    edtPwd->setObjectName(QStringLiteral("edtPwd"));
    edtPwd->setEchoMode(QLineEdit::Password);
    edtPwd->setGeometry(ex, 378, 260, 26);
    serverOnly(edtPwd);
    companion = makeCompanionFields(this);
    label(QStringLiteral("辅助程序加密："), this, lx, 424);
    companion.cbbCompanionTls->setGeometry(ex, 420, 260, 26);
    label(QStringLiteral("辅助程序证书指纹（SHA-256）："), this, lx, 462);
    companion.edtCompanionPin->setGeometry(lx, 484, 400, 26);
    companion.btnClearPin->setGeometry(468, 484, 72, 26);
    label(companionHint(), this, lx, 518);

    // Opens collapsed. BitBtn1 switches between the two heights, and isExpanded compares the
    // height exactly with kExpandedHeight.
    setFixedSize(564, kCollapsedHeight);
    connect(BitBtn1, &QPushButton::clicked, this,
            [this] { setFixedSize(564, isExpanded() ? kCollapsedHeight : kExpandedHeight); });
    connect(btnNo, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnYes, &QPushButton::clicked, this, &TfrmNetConfig::save);
    load();
    (dbType == DBTypeLocal ? btnLocal : dbType == DBTypeCloud ? btnCloud : btnLan)->setChecked(true);
    showMode();
}

// With no radio checked this yields DBTypeServer.
int TfrmNetConfig::chosenDbType() const {
    return btnLocal->isChecked() ? DBTypeLocal : btnCloud->isChecked() ? DBTypeCloud : DBTypeServer;
}

// Local mode disables BitBtn1 and collapses the window, so neither the server rows nor the
// companion rows can be reached there. Cloud mode keeps the companion rows reachable but greys the
// server rows.
void TfrmNetConfig::showMode() {
    const int mode = chosenDbType();
    m_addressLabel->setText(mode == DBTypeCloud ? QStringLiteral("请输入Vorlix软件云端身份验证密匙：")
                            : mode == DBTypeLocal ? QStringLiteral("单机：账套文件在本机，不需要服务器。")
                                                  : QStringLiteral("请输入服务器端电脑的IP地址或计算机名称"));
    m_addressLabel->adjustSize();
    edtIP->setVisible(mode == DBTypeServer);
    edtKey->setVisible(mode == DBTypeCloud);
    BitBtn1->setEnabled(mode != DBTypeLocal);
    if (mode == DBTypeLocal && isExpanded())
        setFixedSize(564, kCollapsedHeight);
    for (QWidget* w : std::as_const(m_serverOnly))
        w->setEnabled(mode == DBTypeServer);
}

// Fills the fields of every mode whatever radio is checked, so switching modes shows the stored
// values without reading the file again.
void TfrmNetConfig::load() {
    const ServerSettings set = SettingsStore(m_iniPath).server();
    edtPort->setText(set.ServerPort);
    edtName->setText(set.LoginNetName);
    edtPwd->setText(set.PWD);
    edtIP->setText(set.ServerIP);
    edtKey->setText(set.UKEY);
    edtKey->setCursorPosition(0);
    loadCompanion(companion, set);
}

// Writes only the values of the chosen mode; the fields of the other modes keep what is stored.
// Local mode writes nothing but the mode itself.
void TfrmNetConfig::save() {
    const int mode = chosenDbType();
    try {
        SettingsStore store(m_iniPath);
        // Every field is checked before the first is written, and the mode goes last: a failed
        // write leaves the program starting as before.
        if (mode != DBTypeLocal)
            CheckCompanionPin(companion.edtCompanionPin->text());
        if (mode == DBTypeServer)
            store.saveServer(edtIP->text(), edtPort->text(), edtName->text(), edtPwd->text());
        if (mode == DBTypeCloud)
            store.saveCloudKey(edtKey->text());
        if (mode != DBTypeLocal)
            store.saveCompanion(tlsChoice(companion), companion.edtCompanionPin->text());
        store.saveDbType(mode);
    } catch (const FieldError& e) {
        // A FieldError names a widget by its objectName, and findChild looks that name up, so the
        // name must match one set in the constructor, such as edtCompanionPin. A name with no
        // matching line edit leaves the focus unchanged.
        e.showIn(m_msg);
        if (auto* edit = findChild<QLineEdit*>(e.field())) {
            // The field may sit below the fold of the collapsed window.
            if (edit->y() >= height())
                setFixedSize(564, kExpandedHeight);
            edit->setFocus();
        }
        return;
    } catch (const UserError& e) {
        e.showIn(m_msg);
        // Only in cloud mode is the focus moved, to edtKey; in other modes it stays where it was.
        if (mode == DBTypeCloud)
            edtKey->setFocus();
        return;
    } catch (const std::exception& e) {
        m_msg.error(ErrorText(e), captionError());
        return;
    }
    // Reached only after every write succeeded. With offerRestart false the message only says to
    // restart later, and m_restart becomes false.
    m_restart = AnnounceSaved(m_msg, offerRestart);
    accept();
}

// Unlike TfrmNetConfig this window uses layouts. The key goes in a multi-line editor, and the
// settings are read once here rather than in a separate load step.
TfrmYunConfig::TfrmYunConfig(Messages& messages, const QString& iniPath, QWidget* parent)
    : TfrmBase(parent), m_msg(messages), m_iniPath(iniPath) {
    setObjectName(QStringLiteral("frmYunConfig"));
    setWindowTitle(QStringLiteral("云端服务器配置"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(new QLabel(QStringLiteral("请输入Vorlix软件云端身份验证密匙："), this));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(Memo1, 1);
    companion = makeCompanionFields(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("辅助程序加密："), this), 0, 0);
    grid->addWidget(companion.cbbCompanionTls, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("证书指纹："), this), 1, 0);
    grid->addWidget(companion.edtCompanionPin, 1, 1);
    grid->addWidget(companion.btnClearPin, 1, 2);
    grid->addWidget(new QLabel(companionHint(), this), 2, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    BitBtn1 = new QPushButton(QStringLiteral("保存配置"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn1->setMinimumSize(110, 30);
    layout->addWidget(BitBtn1, 0, Qt::AlignRight);
    setFixedSize(460, 350);
    const ServerSettings set = SettingsStore(m_iniPath).server();
    Memo1->setPlainText(set.UKEY);
    loadCompanion(companion, set);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmYunConfig::save);
}

// Writes the key and the companion settings but never the mode, so the stored database type stays
// as it was. Any FieldError moves the focus to the pin field, whatever field the error names.
void TfrmYunConfig::save() {
    try {
        SettingsStore store(m_iniPath);
        CheckCompanionPin(companion.edtCompanionPin->text());
        store.saveCloudKey(Memo1->toPlainText());
        store.saveCompanion(tlsChoice(companion), companion.edtCompanionPin->text());
    } catch (const FieldError& e) {
        e.showIn(m_msg);
        companion.edtCompanionPin->setFocus();
        return;
    } catch (const UserError& e) {
        e.showIn(m_msg);
        return;
    } catch (const std::exception& e) {
        m_msg.error(ErrorText(e), captionError());
        return;
    }
    m_restart = AnnounceSaved(m_msg, offerRestart);
    accept();
}

// Modes other than DBTypeServer and DBTypeCloud open nothing and return false. The LAN window gets
// its default dbType DBTypeServer. The result of exec is ignored: restartChosen is true only after
// a successful save whose restart question was answered yes.
bool ShowServerSettings(int dbType, Messages& messages, const QString& iniPath, QWidget* parent) {
    if (dbType == DBTypeServer) {
        TfrmNetConfig dlg(messages, iniPath, parent);
        dlg.offerRestart = true;
        dlg.exec();
        return dlg.restartChosen();
    }
    if (dbType == DBTypeCloud) {
        TfrmYunConfig dlg(messages, iniPath, parent);
        dlg.offerRestart = true;
        dlg.exec();
        return dlg.restartChosen();
    }
    return false;
}

} // namespace vx
