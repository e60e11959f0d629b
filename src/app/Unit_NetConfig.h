#pragma once

#include "ui/UnitBase.h"

class QComboBox;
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

// The server settings window (network mode): address, port, user and password of the
// database server, and the companion's TLS, saved to section Servercfg of SysSet.ini.
class TfrmNetConfig : public TfrmBase {
    Q_OBJECT
public:
    TfrmNetConfig(Messages& messages, const QString& iniPath, QWidget* parent = nullptr);

    static constexpr int kCollapsedHeight = 285;
    static constexpr int kExpandedHeight = 548;
    bool isExpanded() const { return height() == kExpandedHeight; }

    QRadioButton* btnLan;
    QLineEdit* edtIP;
    QLineEdit* edtPort;
    QLineEdit* edtName;
    QLineEdit* edtPwd;
    QPushButton* btnYes;
    QPushButton* btnNo;
    QPushButton* BitBtn1;
    CompanionFields companion;

private:
    void load();
    void save();
    Messages& m_msg;
    QString m_iniPath;
};

// The cloud settings window: the tenant key, saved to Servercfg/UKEY, and the companion's TLS.
class TfrmYunConfig : public TfrmBase {
    Q_OBJECT
public:
    TfrmYunConfig(Messages& messages, const QString& iniPath, QWidget* parent = nullptr);
    QPlainTextEdit* Memo1;
    QPushButton* BitBtn1;
    CompanionFields companion;

private:
    void save();
    Messages& m_msg;
    QString m_iniPath;
};

// After a failed server connection: the settings window of the mode, modally.
void ShowServerSettings(int dbType, Messages& messages, const QString& iniPath, QWidget* parent = nullptr);

} // namespace vx
