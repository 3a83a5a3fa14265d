#pragma once

#include "HelpLinks.h"

#include <QTextBrowser>
#include <QWidget>

#include <functional>
#include <memory>

class QMenu;
class QToolButton;
class QWidget;
class tHTAFile;
class TFrame_HTML;

// The viewer of the help frame: every page, style sheet and picture it asks for comes from
// the frame (the open archive, a named in-memory page, the base folder, the resources).
class THtmlBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit THtmlBrowser(TFrame_HTML* Frame, QWidget* Parent = nullptr);
    QVariant loadResource(int Type, const QUrl& Name) override;

private:
    TFrame_HTML* m_frame;
};

// The help frame: a tool bar (back, next, find, zoom in and out, print, close) over a viewer
// that shows pages of an HTA archive, of a folder, of a named in-memory page or of an
// embedded resource. Links go through ClassifyHelpLink: desktop links to the desktop,
// "cmd:" links to the HTML command registry (only on the program's own pages), page links
// inside the viewer. Owners bind OnLink to see a link before the frame does.
class TFrame_HTML : public QWidget {
    Q_OBJECT
public:
    explicit TFrame_HTML(QWidget* Parent = nullptr);
    ~TFrame_HTML() override;

    void SetNoToolbar(bool Value);
    bool NoToolbar() const;

    // Opens FileName (an ".hta" archive, else a plain file when Page is empty) and shows
    // Page at Anchor. Throws the archive's Polish messages ("Nie odnaleziono danych %s.",
    // "Wystapił błąd odczytu tekstu pomocy.") for a missing page or a damaged archive.
    bool OpenDocument(const QString& FileName, const QString& Page, const QString& Anchor);
    void OpenArchive(const QString& Name);
    void ShowPage(const QString& Page);
    // An HTML text that is no file, as a named in-memory page; its links never run commands.
    bool ShowText(const QString& Text, const QString& Anchor);
    void SetNoFrameSet(bool Value) { m_noFrameSet = Value; }
    void SetNoSelect(bool Value);
    void SetNoPrint(bool Value);
    bool GetNoFrameSet() const { return m_noFrameSet; }
    bool GetNoSelect() const { return m_noSelect; }
    bool GetNoPrint() const { return m_noPrint; }
    void SetBaseFolder(const QString& Folder);
    void CopySelection();
    QString GetDocumentTitle() const;
    void UpdateButtons(bool Enabled);
    // The bytes of URL from the first source that holds it; empty when none does.
    QByteArray ServeDocument(const QString& URL);

    // The frame's link handling; true when the link was handled (shell, command, refused).
    bool HandleLink(const QString& Link);
    // Searches Text from the current position; false, after telling the user, when absent.
    bool FindText(const QString& Text, bool MatchCase);
    void Zoom(int Points);
    void Print();
    // The number of pages the viewer's document prints on Printer's page.
    static int PrintedPageCount(QTextDocument* Document, class TPrinterDevice& Printer);
    // Document printed on the default printer once the print dialog over Parent is accepted,
    // offering the choice of its pages when OfferPages (else every page prints); what stops it
    // (a print server that does not answer, a queue that takes no job) is thrown as EQelError.
    static void PrintTextDocument(QTextDocument* Document, QWidget* Parent, bool OfferPages);

    const QString& ArchiveName() const { return m_archiveName; }
    const QString& CurrentPage() const { return m_currentPage; }
    const tHTAFile* Archive() const { return m_archive.get(); }
    THelpSource ArchiveSource() const { return m_archiveSource; }
    // Whether "cmd:" links of the page shown may run program commands.
    bool CommandsAllowed() const;
    THtmlBrowser* Viewer() const { return m_viewer; }
    QToolButton* buttonPrev = nullptr;
    QToolButton* buttonNext = nullptr;
    QToolButton* buttonFind = nullptr;
    QToolButton* buttonPowieksz = nullptr;
    QToolButton* buttonPomniejsz = nullptr;
    QToolButton* buttonPrint = nullptr;
    QToolButton* RxSpeedButton1 = nullptr;
    QMenu* PopupMenu1 = nullptr;

    // Seen before the frame's own handling; Handled = true stops it.
    std::function<void(const QString& Link, bool& Handled)> OnLink;
    // Runs after the frame's own handling left a link unhandled (the help window's archive links).
    std::function<bool(const THelpLink& Link)> OnUnhandledLink;
    // The lowest default font size zooming out reaches.
    static constexpr int MinFontSize = 6;

signals:
    void titleChanged(const QString& Title);

private:
    void anchorClicked(const QUrl& Url);
    void showFindDialog();
    void popup(const QPoint& Pos);

    QWidget* m_panel = nullptr;
    THtmlBrowser* m_viewer = nullptr;
    QString m_currentPage;
    QString m_baseFolder;
    QString m_archiveName;
    bool m_noFrameSet = false;
    QString m_tempPageName;
    bool m_noSelect = false;
    bool m_noPrint = false;
    bool m_showingText = false;
    bool m_reloadPending = false;
    std::unique_ptr<tHTAFile> m_archive;
    THelpSource m_archiveSource = THelpSource::None;
    QAction* m_copyAction = nullptr;
    QAction* m_printAction = nullptr;
    QAction* m_printSeparator = nullptr;
    QAction* m_prevAction = nullptr;
    QAction* m_nextAction = nullptr;
};
