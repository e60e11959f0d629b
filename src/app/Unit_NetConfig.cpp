#include "app/Unit_NetConfig.h"
#include "common/Text.h"

#include "common/FieldError.h"
#include "common/Messages.h"
#include "common/Settings.h"
#include "ui/Banner.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vx {

namespace {

QLabel* label(const QString& text, QWidget* parent, int x, int y) {
    auto* l = new QLabel(text, parent);
    l->move(x, y);
    l->adjustSize();
    return l;
}

} // namespace

TfrmNetConfig::TfrmNetConfig(Messages& messages, const QString& iniPath, QWidget* parent)
    : TfrmBase(parent), m_msg(messages), m_iniPath(iniPath) {
    setObjectName(QStringLiteral("frmNetConfig"));
    setWindowTitle(S(u"服务器配置程序"));
    auto* banner = new Banner(S(u"数据库服务器连接设置"), this);
    banner->setGeometry(0, 0, 564, 70);

    btnLan = new QRadioButton(S(u"局域网服务器"), this);
    btnLan->setObjectName(QStringLiteral("btnLan"));
    btnLan->setChecked(true);
    btnLan->move(24, 86);
    btnLan->adjustSize();

    label(S(u"请输入服务器端电脑的IP地址或计算机名称"), this, 24, 122);
    edtIP = new QLineEdit(this);
    edtIP->setObjectName(QStringLiteral("edtIP"));
    edtIP->setGeometry(24, 146, 516, 26);

    btnYes = new QPushButton(S(u"保存(&Y)"), this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnYes->setGeometry(232, 206, 96, 30);
    btnNo = new QPushButton(S(u"取消(&C)"), this);
    btnNo->setObjectName(QStringLiteral("btnNo"));
    btnNo->setGeometry(338, 206, 96, 30);
    BitBtn1 = new QPushButton(S(u"更多(&M)..."), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(444, 206, 96, 30);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(24, 262, 516, 2);
    const int lx = 60;
    const int ex = 180;
    label(S(u"服务器端口号："), this, lx, 298);
    edtPort = new QLineEdit(this);
    edtPort->setObjectName(QStringLiteral("edtPort"));
    edtPort->setGeometry(ex, 294, 260, 26);
    label(S(u"数据库用户名："), this, lx, 340);
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setGeometry(ex, 336, 260, 26);
    label(S(u"SA用户密码："), this, lx, 382);
    edtPwd = new QLineEdit(this);
    edtPwd->setObjectName(QStringLiteral("edtPwd"));
    edtPwd->setEchoMode(QLineEdit::Password);
    edtPwd->setGeometry(ex, 378, 260, 26);

    setFixedSize(564, kCollapsedHeight);
    connect(BitBtn1, &QPushButton::clicked, this,
            [this] { setFixedSize(564, isExpanded() ? kCollapsedHeight : kExpandedHeight); });
    connect(btnNo, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnYes, &QPushButton::clicked, this, &TfrmNetConfig::save);
    load();
}

void TfrmNetConfig::load() {
    const ServerSettings set = SettingsStore(m_iniPath).server();
    edtPort->setText(set.ServerPort);
    edtName->setText(set.LoginNetName);
    edtPwd->setText(set.PWD);
    edtIP->setText(set.ServerIP);
}

void TfrmNetConfig::save() {
    if (!btnLan->isChecked())
        return;
    try {
        SettingsStore(m_iniPath).saveServer(edtIP->text(), edtPort->text(), edtName->text(), edtPwd->text());
    } catch (const FieldError& e) {
        e.showIn(m_msg);
        if (auto* edit = findChild<QLineEdit*>(e.field()))
            edit->setFocus();
        return;
    } catch (const std::exception& e) {
        m_msg.error(ErrorText(e), captionError());
        return;
    }
    m_msg.information(S(u"服务器配置信息保存成功，请重新启动本软件。"), captionInfo());
    accept();
}

TfrmYunConfig::TfrmYunConfig(Messages& messages, const QString& iniPath, QWidget* parent)
    : TfrmBase(parent), m_msg(messages), m_iniPath(iniPath) {
    setObjectName(QStringLiteral("frmYunConfig"));
    setWindowTitle(S(u"云端服务器配置"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(new QLabel(S(u"请输入Vorlix软件云端身份验证密匙："), this));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(Memo1, 1);
    BitBtn1 = new QPushButton(S(u"保存配置"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn1->setMinimumSize(110, 30);
    layout->addWidget(BitBtn1, 0, Qt::AlignRight);
    setFixedSize(460, 260);
    Memo1->setPlainText(SettingsStore(m_iniPath).server().UKEY);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmYunConfig::save);
}

void TfrmYunConfig::save() {
    try {
        SettingsStore(m_iniPath).saveCloudKey(Memo1->toPlainText());
    } catch (const UserError& e) {
        e.showIn(m_msg);
        return;
    } catch (const std::exception& e) {
        m_msg.error(ErrorText(e), captionError());
        return;
    }
    m_msg.information(S(u"服务器配置信息保存成功，请重新启动本软件。"), captionInfo());
    accept();
}

void ShowServerSettings(int dbType, Messages& messages, const QString& iniPath, QWidget* parent) {
    if (dbType == DBTypeServer) {
        TfrmNetConfig dlg(messages, iniPath, parent);
        dlg.exec();
    } else if (dbType == DBTypeCloud) {
        TfrmYunConfig dlg(messages, iniPath, parent);
        dlg.exec();
    }
}

} // namespace vx
