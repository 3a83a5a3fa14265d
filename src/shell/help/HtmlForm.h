#pragma once

#include <QPointer>
#include <QWidget>

class TFrame_HTML;

// The help window "Pomoc": one help frame filling the window. There is at most one window
// per archive (names compared without regard to case) and one without archive, shared by
// ShowHTMLText and plain HTML files. Esc brings the caller's window to the front; the
// window's position is kept under "HTMLForm\" of the program's settings.
class TForm_HTML : public QWidget {
    Q_OBJECT
public:
    explicit TForm_HTML(QWidget* Parent = nullptr);
    ~TForm_HTML() override;

    TFrame_HTML* HTML = nullptr;
    QPointer<QWidget> Caller;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
};

// Shows PageName#Anchor of ArchiveName (".hta" archive, or a plain HTML file with an empty
// page) in its help window, creating the window when needed. Returns the window, or
// nullptr. Throws the archive's Polish messages: callers that try several pages catch them.
TForm_HTML* ShowHTMLHelp(QWidget* Owner, const QString& ArchiveName, const QString& PageName,
                         const QString& Anchor = QString(), bool NoFrameSet = false, bool NoSelect = false,
                         bool NoPrint = false, const QString& Target = QString());
// ShowHTMLHelp for callers that want no exception: a failure becomes the Polish message
// box "Informacja" and nullptr.
TForm_HTML* ShowHTMLHelpOrTell(QWidget* Owner, const QString& ArchiveName, const QString& PageName,
                               const QString& Anchor = QString());
// An HTML text in the window without archive; its links never run program commands.
TForm_HTML* ShowHTMLText(QWidget* Owner, const QString& HTMLText, const QString& Anchor = QString(),
                         bool NoFrameSet = false);
TForm_HTML* FindHTMLWindow(const QString& ArchiveName);
void PrintHTMLWindow(TForm_HTML* Window);
void CloseAllHTMLWindows();
// The open help windows, oldest first.
QList<TForm_HTML*> HTMLWindows();
