#pragma once

#include <QDate>

#include <functional>
#include <memory>
#include <vector>

class TFormulData;
class TForm_PITWindow;

// What the send preparation needs of the electronic filing's selection dialog: the three
// callbacks, the returns to send, a modal run and whether the set must be saved afterwards.
class TSelectFormulToSend {
public:
    virtual ~TSelectFormulToSend() = default;
    std::function<QDate(TFormulData*)> OnGetTerminRozliczenia;
    std::function<bool(TFormulData*)> OnCzyToJestKorektaZaznania;
    std::function<int(TFormulData*)> OnGetSposobOpodatkowania;
    // Saves the declaration set to its file, whole or not at all: the dialog calls it the
    // moment a sending's record changes. False when it was not saved (the save said why).
    std::function<bool()> SaveDeclaration;
    virtual void SetFormulList(const std::vector<TFormulData*>& Documents) = 0;
    virtual int ShowModal() = 0;
    virtual bool SaveNeeded() const = 0;
};

// Makes the selection dialog for a window; the filing installs it, tests put a fake.
using TSelectFormulToSendFactory = std::function<std::unique_ptr<TSelectFormulToSend>(TForm_PITWindow* Window)>;
// Installs Factory (an empty one: sending is not offered); returns the previous one so that a
// test can put it back.
TSelectFormulToSendFactory InstallSelectFormulToSendFactory(TSelectFormulToSendFactory Factory);

// Checks the set before it goes to the filing: recalculates and checks every return, warns
// of attachments the gateway refuses, saves, then opens the selection dialog.
void PrepareSend(TForm_PITWindow* Window);
// The window whose send preparation runs (null when none).
TForm_PITWindow* SendInProgressWindow();
