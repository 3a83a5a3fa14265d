#pragma once

#include <QDialog>
#include <QStringList>

#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QWidget;
class TFormulData;
class TFrame_FormulWindow;

// The chooser of "Załącz do głównego": the documents of the set that can take the attachment
// and, for the chosen one, its free attachment slots (one may be checked).
class TForm_SelectMainData : public QDialog {
public:
    explicit TForm_SelectMainData(QWidget* Parent = nullptr);

    void SetCandidates(const std::vector<TFormulData*>& Documents);
    void SetAttachment(TFormulData* Data);
    TFormulData* Attachment() const { return m_attachment; }
    // The selected main document, nullptr when none.
    TFormulData* SelectedMainData() const;
    // The alias of the checked slot (the last checked one), empty when none.
    QString CheckedAlias() const;

    void RebuildMainList();
    void MainDataListBoxClick();
    // Item: the slot just checked; every other slot is unchecked.
    void AliasListBoxClickCheck(int Item);

    QLabel* Label2;
    QListWidget* MainDataListBox;
    QWidget* AliasPanel;
    QLabel* Label1;
    QListWidget* AliasListBox;
    QPushButton* BitBtn1;  // "Dołącz"
    QPushButton* BitBtn2;  // "Nie dołączaj"
    QLabel* PanelInfo1;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    std::vector<TFormulData*> m_candidates;
    TFormulData* m_attachment = nullptr;
    QStringList m_aliasNames;
    bool m_checking = false;
};

// The main document chosen for the first of Attachments and the slot's alias; nullptr when
// Frame is null, the list empty, or nothing was chosen.
TFormulData* SelectMainData(TFrame_FormulWindow* Frame, const std::vector<TFormulData*>& Attachments, QString& Alias);
