#pragma once

#include "sets/DocumentSet.h"

#include <QList>
#include <QWidget>

class TFrame_FormulWindow;
class TForm_FormWindow;
class TWindowState;

// A top-level document window: it hosts one document frame with the documents of one
// declaration set, shows the set's file in its caption and ends the program when it is the
// last document window to go. New windows are always made through FormWindowClass, so that
// the main window of declaration sets replaces this class everywhere. A window frees itself
// when it is closed (Qt::WA_DeleteOnClose); the ones still open at program end are freed by
// the start-up code.
class TForm_FormWindow : public QWidget {
public:
    TForm_FormWindow();
    ~TForm_FormWindow() override;

    TFrame_FormulWindow* FormulWindowFrame() const { return m_frame; }

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool Value);
    // True once the window has been destroyed as far as the close query is concerned.
    bool Destroying() const { return m_destroying; }

    // The frame's answer whether the window may close (save question).
    bool FormCloseQuery();

    virtual void FormulsChanged();
    virtual void UpdateCaption();
    virtual void UpdateDocumentCaptions() {}
    // Opens a data file; the main window of declaration sets gives it. Why the file could not
    // be opened, when it could not (the user was told as the window tells him).
    virtual TOpenResult OpenFile(const QString& FileName);
    // What the first show does with the set: every check run, the errors listed, the set
    // unmodified. Run again when a set given on the command line was read after the show.
    void CheckShownSet();

    // UpdateCaption of every document window that shows a frame.
    static void UpdateAllCaptions();

    // WM_USER + 1: the frame selects its current tab once the window is visible.
    static constexpr int WM_SelectTab = 1025;

protected:
    void closeEvent(QCloseEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    bool event(QEvent* Event) override;

private:
    TFrame_FormulWindow* m_frame = nullptr; // child widget
    TWindowState* m_state = nullptr;         // child object
    QString m_designCaption;
    bool m_firstShowDone = false;
    bool m_readOnly = false;
    bool m_destroying = false;
};

// The class of new document windows: a function making one (not yet shown).
using TFormWindowClass = TForm_FormWindow* (*)();
extern TFormWindowClass FormWindowClass;

// The open document windows in the order they were made (not owning).
QList<TForm_FormWindow*>& FormWindowList();

// A new document window of the class in FormWindowClass.
TForm_FormWindow* CreateFormWindow();

// Text with each of the characters ' " : ? * \ / replaced by NewChar.
QString ReplaceFileNameChars(const QString& Text, QChar NewChar);
