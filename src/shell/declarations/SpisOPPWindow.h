#pragma once

#include <QDialog>
#include <QString>
#include <QTextBrowser>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class TSpisOPP;
class TForm_SpisOPP;

// The OPP chooser "Wybór OPP dla 1% podatku": the list pages of TSpisOPP in a page viewer,
// a search box that filters the list 400 ms after the last keystroke, font buttons and a
// random pick. A click on an organisation's name (or "Wybierz do zeznania") chooses it and
// closes the window; view-only mode has no choice links.

// The viewer: pages "SPISOPP?<n>", the stylesheet and the "res://" pictures come from the
// window's list and its resource module.
class TOppViewer : public QTextBrowser {
public:
    TOppViewer(TForm_SpisOPP* Form, QWidget* Parent);
    QVariant loadResource(int Type, const QUrl& Name) override;

private:
    TForm_SpisOPP* m_form;
};

class TForm_SpisOPP : public QDialog {
public:
    explicit TForm_SpisOPP(QWidget* Parent = nullptr, bool ViewOnly = false);
    ~TForm_SpisOPP() override;

    QWidget* p_top = nullptr;
    QLineEdit* e_Szukaj = nullptr;
    QPushButton* b_losowo = nullptr;
    QToolButton* buttonPowieksz = nullptr;
    QToolButton* buttonPomniejsz = nullptr;
    TOppViewer* FrameViewer1 = nullptr;
    // Says why the page shows no organisation: the program holds none, or none matches the
    // search; hidden while the page shows some.
    QLabel* l_Brak = nullptr;
    QTimer* Timer1 = nullptr;

    std::unique_ptr<TSpisOPP> List;
    bool ViewOnly = false;
    int ChosenId = 0;
    int CurrentPage = 1;
    QString LastRandomKrs;

    void ShowPage(int Page);
    // What a click on a link of the page does; the link as the page writes it.
    void HandleLink(const QString& Url);
    void Timer1Timer();
    void b_losowoClick();
    void ChangeFontSize(int Delta);
    // The text the viewer shows for Name; empty when nothing serves it.
    QString PageText(const QString& Name) const;

protected:
    void showEvent(QShowEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void updateRandomCaption();
    bool m_shown = false;
};

// Where the windows take their list from: the program's resource module unless a test or
// the program installs another source. Returns the previous source.
using TSpisOPPFactory = std::function<std::unique_ptr<TSpisOPP>()>;
TSpisOPPFactory SetSpisOPPFactory(TSpisOPPFactory Factory);

// Runs the chooser modally; true with the organisation's name and KRS when one was chosen.
bool ChooseOPP(QWidget* Control, QString& Name, QString& Krs);

// The organisation's information archive in the help window (modal when asked).
void ShowOppInfo(const QString& Krs, QWidget* OwnerForm, bool Modal, const TSpisOPP* List = nullptr);

// The start panel's two windows, both view-only: the recommended organisation alone
// (nothing without a KRS) and the whole list.
void ShowFeaturedOppWindow(QWidget* Owner, const QString& Krs);
void ShowOppListWindow(QWidget* Owner);

// Makes ChooseOPP the OPP chooser of the tax units (the OPP fields of the returns).
void InstallOppChooser();
