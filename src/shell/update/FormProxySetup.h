#pragma once

#include "shell/update/ProxySettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

// "Ustawienia serwera proxy": the HTTP proxy and the SOCKS server of the program's transfers.
// OK and "&Zastosuj" check and save the values; a failed check keeps the dialog open.
class TFrmProxySetup : public QDialog {
public:
    explicit TFrmProxySetup(QWidget* Parent = nullptr);

    // The controls' values as a record.
    TProxyData Values() const;
    // Checks and saves; false (with the message shown) when a check or the write failed.
    bool Save();
    void UpdateVisibility();

    QTabWidget* PgcMain = nullptr;
    QComboBox* CbxHTTPProxyType = nullptr;
    QLineEdit* EdtHTTPProxyServer = nullptr;
    QLineEdit* EdtHTTPProxyPort = nullptr;
    QComboBox* CbxHTTPAuthenticationMethod = nullptr;
    QLineEdit* EdtHTTPProxyUser = nullptr;
    QLineEdit* EdtHTTPProxyPassword = nullptr;
    QComboBox* CbxSocksType = nullptr;
    QLineEdit* EdtSocksServer = nullptr;
    QLineEdit* EdtSocksPort = nullptr;
    QCheckBox* CbxSocksRequiresAuthorization = nullptr;
    QLineEdit* EdtSocksUser = nullptr;
    QLineEdit* EdtSocksPassword = nullptr;
    QLabel* LblKeyring = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;
    QPushButton* BtnUse = nullptr;

private:
    // The edits (a port takes digits only) and lists of the pages, bound to mark a change.
    QLineEdit* edit(const char* Name, bool Port);
    QComboBox* combo(const char* Name, const QStringList& Items);
    void buildHttpPage();
    void buildSocksPage();
    // OK, "Anuluj" and "&Zastosuj" at the foot of Layout.
    void buildButtons(QVBoxLayout* Layout);
    void fill();
    void changed();
    bool m_filling = false;
    QList<QPair<QWidget*, QWidget*>> m_httpRows, m_httpUserRows, m_socksRows, m_socksUserRows;
};

// Shows the dialog modally (through the dialog runner).
void ShowProxySetup(QWidget* Parent);
