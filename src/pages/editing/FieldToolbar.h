#pragma once

#include <QFrame>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class QToolButton;
class TFormulField;

// The strip of small buttons under the edited field: special function, help, calendar,
// select list, calculation lock, adder and note; each button carries its tag (the bit of the
// field's toolbar set) and a click hands the tag to the owner.
class TFrame_FieldToolbar : public QFrame {
public:
    explicit TFrame_FieldToolbar(QWidget* Parent = nullptr);

    std::uint16_t Buttons() const { return m_buttons; }
    void SetButtons(std::uint16_t Buttons);
    std::function<void(TFrame_FieldToolbar* Sender, int Button)> OnButtonClick;
    // The control the strip serves: a click on a button leaves the keyboard there (and a
    // window the button opens gives it back there when it closes), not on the page under it.
    void SetAssociatedControl(QWidget* Control);
    QWidget* AssociatedControl() const { return m_control; }
    void SetAssociatedField(TFormulField* Field) { m_field = Field; }
    TFormulField* AssociatedField() const { return m_field; }
    // The button of a tag, or nullptr.
    QToolButton* Button(int Tag) const;

private:
    void arrange();
    std::vector<std::pair<int, QToolButton*>> m_table;  // in their order on the strip
    std::uint16_t m_buttons = 0;
    QWidget* m_control = nullptr;
    TFormulField* m_field = nullptr;
};
