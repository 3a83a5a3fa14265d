#pragma once

#include <QObject>
#include <QPlainTextEdit>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QAction;
class QKeyEvent;
class QMenu;
class QListWidget;
class QTimer;
class TIniFile;
class TAutoComplement;

// ---- comma texts: a list of lines as one text ("a b",c,"say ""x""")

// Items are separated by commas (and, outside quotes, by blanks and control characters);
// a quoted item keeps everything up to its closing quote, with doubled quotes for one.
QStringList CommaTextToLines(const QString& Text);
// Items with blanks, control characters, commas or quotes are quoted; an empty one is "".
QString LinesToCommaText(const QStringList& Lines);

// ---- the dictionary of earlier entries
//
// One in-memory INI image for the whole program: a section per dictionary key whose entry
// names are the remembered texts (in the order first added, letter case ignored), section
// "_LastUse" with the index of each key's last-used text and section "KeyLock" with "1" for
// keys whose completion is switched off. Loaded once per run from the settings' section
// "Dict", value "1", and saved there at shut-down.

TIniFile& AutoCompleteDict();
// The dictionary as comma text (the stored form) and back; a text that is no dictionary
// gives an empty one.
void SetDictText(const QString& Text);
QString GetDictText();
void SetDictStrings(const QStringList& Lines);
QStringList GetDictStrings();
void LoadAutoCompleteDict();
void SaveAutoCompleteDict();
bool AutoCompleteDictLoaded();
// Frees the dictionary (at program end, after saving it).
void FreeAutoCompleteDict();
bool IsDictKeyLocked(const QString& Key);
QString ResolveDictKey(const QString& Key);
// Whether Text can be kept as a dictionary entry (one line, no "=" and no leading "[" or
// ";", which would break the stored dictionary).
bool IsDictEntryText(const QString& Text);

// The program-wide switches (settings "AutoDict" and "AutoFill").
extern bool AutoCompleteOn;
extern bool AutoFillOn;

// The drop-down of the auto-complete: a frameless tool window that never takes the focus.
class TFrmAutoC : public QWidget {
public:
    explicit TFrmAutoC(TAutoComplement* Owner);
    QListWidget* Lista = nullptr;
    QTimer* Timer1 = nullptr;
    // The list's pop-up menu: edit or delete the selected remembered text.
    QMenu* PopupMenu1 = nullptr;
    QAction* m_Edit = nullptr;
    QAction* m_Delete = nullptr;
    void m_EditClick();
    void m_DeleteClick();

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    TAutoComplement* m_owner;
};

// Offers, under an edit, the texts typed earlier into fields of the same dictionary key,
// and fills in the rest of the best match while the user types.
class TAutoComplement : public QObject {
public:
    explicit TAutoComplement(QObject* Owner = nullptr);
    ~TAutoComplement() override;

    const QString& Key() const { return m_key; }
    void SetKey(const QString& Value);
    QPlainTextEdit* Control() const { return m_control; }
    void SetControl(QPlainTextEdit* Control);
    bool OneText = false;
    bool Enable() const { return m_enable && AutoCompleteOn; }
    void SetEnable(bool Value) { m_enable = Value; }

    const QStringList& Items() const { return m_items; }
    int LastUse() const { return m_lastUse; }
    int AddItem(const QString& Text);
    void SetLastUse(int Index);
    void LoadItems();
    void SetOffset(QPoint P);
    void PlacePopup();
    TFrmAutoC* Popup() const { return m_popup; }
    bool PopupShown() const;

    // The texts of Items starting with Prefix (letter case ignored), sorted; none for an
    // empty prefix.
    QStringList Matches(const QString& Prefix) const;
    // Fills the list from what the control holds, shows or hides it, and auto-fills.
    void UpdateList();
    // A key the control got: true when the auto-complete took it (the list was open).
    bool KeyDown(QKeyEvent* Key);
    void ListClick();
    void AcceptItem();
    // After the current key's entries changed: the control's text back to what was typed,
    // the list's selection gone, the caret at the end, the entries and the list read again.
    void DictChanged();
    int WordStart(int N) const;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void hidePopup();
    void setText(const QString& Text);
    void postUpdate();

    QString m_key;
    QPointer<QPlainTextEdit> m_control;
    bool m_enable = true;
    QStringList m_items;
    int m_wordPos = 1;
    QPoint m_offset;
    int m_lastUse = -1;
    bool m_typed = false;
    bool m_updatePending = false;
    TFrmAutoC* m_popup = nullptr;  // owned
    QString m_typedText;
};
