#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;
class TFrame_HTML;

// Edition texts (maker, web site, partner ...): the settings section "Edycja" may set them;
// placeholders stand otherwise.
QString EditionText(const QString& Key);

// The About box "O programie": version data of the running program and a credits page.
class Tform_info : public QDialog {
    Q_OBJECT
public:
    explicit Tform_info(QWidget* Parent = nullptr);
    QTabWidget* PageControl1 = nullptr;
    QLabel* l_Apl = nullptr;
    QLabel* l_Version = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label1 = nullptr;
};
void ShowAboutBox();

// The small text window opened from the About box.
class TPsalm : public QDialog {
    Q_OBJECT
public:
    explicit TPsalm(QWidget* Parent = nullptr);
};

// The welcome window "Od autora": the welcome page of the portal package or of the program's
// own texts, and a check box that keeps it from opening at start.
class Tform_OdAutora : public QWidget {
    Q_OBJECT
public:
    explicit Tform_OdAutora(QWidget* Parent = nullptr);
    ~Tform_OdAutora() override;

    // The start-up decision, taken once per run (the first window only): 1 close, 2 show,
    // 0 neither (nothing to show, or shown later by the timer).
    void Loaded();
    // The answer to the start-up message: 1 closes the window, 2 shows it.
    void HandleStartMessage(int WParam);

    TFrame_HTML* Frame_HTML1 = nullptr;
    QCheckBox* c_NoStart = nullptr;
    QPushButton* OKBtn = nullptr;
    QTimer* Timer1 = nullptr;
    bool TooSmall = false;
    bool AllVisible = false;
    // The start-up message posted by Loaded (tests): 0 when none.
    int StartMessage = 0;
    // Set from the start-up decision to show the window until it is first shown.
    bool ShowPending = false;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void linkClicked(const QString& Link, bool& Handled);
    QString archiveName() const;
};

// Creates the welcome window when there is none and takes the start-up decision (the
// program body, after the main form).
Tform_OdAutora* StartOdAutora();
// Creates the welcome window when there is none and shows it ("Okno powitalne").
Tform_OdAutora* ShowOdAutora();
Tform_OdAutora* OdAutoraWindow();
// The welcome window of the start is still to come or open: the start's questions wait for it,
// so that what the user closes first is what came first.
bool OdAutoraWaiting();
// Forgets that the start-up decision was taken (tests).
void ResetOdAutoraStarted();

// The tips window "Czy wiesz, że ... ?": one tip page at a time, paged in a circle.
class TForm_Tips : public QWidget {
    Q_OBJECT
public:
    explicit TForm_Tips(QWidget* Parent = nullptr);
    ~TForm_Tips() override;

    // The ".htm" members of the tips archive in index order.
    QStringList TipPages() const;
    void ShowFirstTip();
    void NextTip();
    void PrevTip();
    TFrame_HTML* HTMLFrame = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void enablePageButtons();
    bool m_started = false;
};
TForm_Tips* ShowTips();
TForm_Tips* TipsWindow();

// At program end: the help, report, welcome and tips windows go before the units.
void DoneHelpWindows();
