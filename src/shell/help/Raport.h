#pragma once

#include <QStringList>
#include <QWidget>

class QTextBrowser;
class QTimer;
class QPushButton;

// The program-wide report: long operations write HTML lines to it, and the window "Raport"
// shows them as they arrive (a burst at once, 10 ms after its last line), scrolled to the end,
// without taking the focus from the window the user works in.
class Tform_Raport : public QWidget {
    Q_OBJECT
public:
    explicit Tform_Raport(QWidget* Parent = nullptr);
    ~Tform_Raport() override;

    // Appends the lines shown since the last update to the viewer (never the whole report again).
    void ShowPendingLines();
    // The selected text, else the whole report.
    QString TextForCopy() const;
    // Writes the report as code page 1250 HTML through the safe-file layer; 0 or an errno.
    int SaveToFile(const QString& FileName) const;

    void b_ZapiszClick();
    void b_KopiujClick();
    void b_DrukujClick();
    void b_WyslijRaportClick();

    QStringList DisplayLines;
    // Lines of DisplayLines already in the viewer.
    int ShownLines = 0;
    QTextBrowser* HTMLViewer1 = nullptr;
    QTimer* Timer1 = nullptr;
    QPushButton* b_Zapisz = nullptr;
    QPushButton* b_Kopiuj = nullptr;
    QPushButton* b_Drukuj = nullptr;
    QPushButton* b_WyslijRaport = nullptr;

protected:
    void closeEvent(QCloseEvent* Event) override;
};

class TRaport : public QStringList {
public:
    // -1 when appending failed; never throws.
    int Add(const QString& Line);
    void AddStrings(const QStringList& Lines);
    void Clear();
    void PushToWindow();
    bool NewReport = false;
};

// Shows the report in front of the window the user works in. A dialog that shows it while it
// comes up itself and asks for input passes false: the report stands under that dialog.
void ShowRaport(bool OverTheDialogComingUp = true);
void BeginRaport();
void AddToRaport(const QString& Line);
void UpdateRaport();
void ClearRaport();
void HideRaport();
// The report and its window, when they exist (tests and the program's end).
TRaport* Raport();
Tform_Raport* RaportWindow();
void FreeRaport();

// Support address of the edition (setting "Edycja\AdresPomocy"), with a placeholder.
QString SupportMailAddress();
