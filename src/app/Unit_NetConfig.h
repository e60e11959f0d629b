#pragma once

#include "common/Settings.h"
#include "ui/UnitBase.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace vx {

class Messages;

// The companion's TLS choice and pinned certificate, below the fields of both settings windows.
struct CompanionFields {
    QComboBox* cbbCompanionTls; // 自动, 开启, 关闭: CompanionTls -1, 1, 0
    QLineEdit* edtCompanionPin;
    QPushButton* btnClearPin; // forgets the pin, so the next connection asks about the certificate
};

// The server settings window: the connection mode of the next start (单机, 局域网服务器,
// 云服务器) with the fields of that mode: address, port, user and password of the database
// server, or the cloud key, and the companion's TLS, saved to SysSet.ini.
class TfrmNetConfig : public TfrmBase {
    Q_OBJECT
public:
    // dbType: the mode checked when the window opens.
    TfrmNetConfig(Messages& messages, const QString& iniPath, QWidget* parent = nullptr,
                  int dbType = DBTypeServer);

    static constexpr int kCollapsedHeight = 285;
    static constexpr int kExpandedHeight = 548;
    bool isExpanded() const { return height() == kExpandedHeight; }

    QRadioButton* btnLocal;
    QRadioButton* btnLan;
    QRadioButton* btnCloud;
    QLineEdit* edtIP;
    QLineEdit* edtKey; // the cloud key, in the address's place
    QLineEdit* edtPort;
    QLineEdit* edtName;
    QLineEdit* edtPwd;
    QPushButton* btnYes;
    QPushButton* btnNo;
    QPushButton* BitBtn1;
    CompanionFields companion;

    // Set before exec: after a save the window asks whether to restart now instead of saying
    // to restart later; restartChosen() tells the answer.
    bool offerRestart = false;
    bool restartChosen() const { return m_restart; }
    int chosenDbType() const;

private:
    void load();
    void save();
    void showMode();
    QLabel* m_addressLabel;
    QList<QWidget*> m_serverOnly;
    Messages& m_msg;
    QString m_iniPath;
    bool m_restart = false;
};

// The cloud settings window: the tenant key, saved to Servercfg/UKEY, and the companion's TLS.
class TfrmYunConfig : public TfrmBase {
    Q_OBJECT
public:
    TfrmYunConfig(Messages& messages, const QString& iniPath, QWidget* parent = nullptr);
    QPlainTextEdit* Memo1;
    QPushButton* BitBtn1;
    CompanionFields companion;

    // As in TfrmNetConfig.
    bool offerRestart = false;
    bool restartChosen() const { return m_restart; }

private:
    void save();
    Messages& m_msg;
    QString m_iniPath;
    bool m_restart = false;
};

// After a failed server connection: the settings window of the mode, modally. True when the
// user saved and chose to restart the program now.
bool ShowServerSettings(int dbType, Messages& messages, const QString& iniPath, QWidget* parent = nullptr);

} // namespace vx
