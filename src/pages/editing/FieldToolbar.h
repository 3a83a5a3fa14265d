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
    void SetAssociatedControl(QWidget* Control) { m_control = Control; }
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
