/*
 * Edits a number in a line edit whose text is prefix, number and suffix in a row, with two step
 * buttons beside it. m_value holds the number: code and steps set it through SetValue, and
 * UpdateText writes it out as text, while typed text comes back through change(), which parses it.
 * m_setting is above 0 while the text is set from here, so that this is not taken for typing. The
 * event filter on Edit sees keys first, so that typing stays within the number.
 */
#include "pages/editing/SpinFloatEdit.h"

#include "base/QelError.h"
#include "base/QelUtils.h"
#include "base/Seams.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace {

const QChar DecimalSep = u',';
const QChar ThousandSepChar = u' ';

} // namespace

TSpinFloatEdit::TSpinFloatEdit(QWidget* Parent) : QWidget(Parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Edit = new QLineEdit(this);
    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    UpButton = new QToolButton(this);
    DownButton = new QToolButton(this);
    UpButton->setText(QStringLiteral("+"));
    DownButton->setText(QStringLiteral("−"));
    for (QToolButton* b : {UpButton, DownButton}) {
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        buttons->addWidget(b);
    }
    layout->addWidget(Edit, 1);
    layout->addLayout(buttons);
    const auto pressed = [this](int Sign) {
        // the first press steps by Increment, each repeat by MaxIncrement
        Step(Sign * (m_repeating ? MaxIncrement : Increment));
        m_repeating = true;
    };
    connect(UpButton, &QToolButton::pressed, this, [this] { m_repeating = false; Edit->setFocus(); });
    connect(DownButton, &QToolButton::pressed, this, [this] { m_repeating = false; Edit->setFocus(); });
    connect(UpButton, &QToolButton::clicked, this, [pressed] { pressed(+1); });
    connect(DownButton, &QToolButton::clicked, this, [pressed] { pressed(-1); });
    connect(Edit, &QLineEdit::textChanged, this, [this] { change(); });
    Edit->installEventFilter(this);
    arrange();
    resize(50, 22);
    UpdateText();
}

// Edit was added first, so RightToLeft puts the buttons on its left. The cast relies on the
// constructor giving the widget a QHBoxLayout.
void TSpinFloatEdit::arrange()
{
    UpButton->setAutoRepeatDelay(RepeatStartTime);
    UpButton->setAutoRepeatInterval(RepeatTime);
    DownButton->setAutoRepeatDelay(RepeatStartTime);
    DownButton->setAutoRepeatInterval(RepeatTime);
    auto* l = static_cast<QHBoxLayout*>(layout());
    l->setDirection(m_align == sba_Right ? QBoxLayout::LeftToRight : QBoxLayout::RightToLeft);
}

long double TSpinFloatEdit::ParseNumber(const QString& Text)
{
    long double whole = 0, fraction = 0, scale = 1;
    bool negative = false, sign = false, digits = false, inFraction = false;
    for (const QChar c : Text) {
        if (c == u' ' || c == ThousandSepChar || c == QChar(0xA0))
            continue;
        if ((c == u'+' || c == u'-') && !sign && !digits && !inFraction) {
            sign = true;
            negative = c == u'-';
        } else if (c.isDigit() && c.unicode() < 128) {
            digits = true;
            if (inFraction) {
                scale /= 10;
                fraction += (c.unicode() - '0') * scale;
            } else {
                whole = whole * 10 + (c.unicode() - '0');
            }
        } else if (c == DecimalSep && !inFraction) {
            inFraction = true;
        } else {
            throw EQelError(QStringLiteral("'%1' nie jest dozwoloną liczbą").arg(Text));
        }
    }
    const long double v = whole + fraction;
    // A run of digits too long for a double is refused too, since FormatValue prints through
    // double.
    if (!std::isfinite(double(v)))
        throw EQelError(QStringLiteral("'%1' nie jest dozwoloną liczbą").arg(Text));
    return negative ? -v : v;
}

QString TSpinFloatEdit::FormatValue(long double X) const
{
    QString text = QString::number(double(X), 'f', m_decimal);
    text.replace(u'.', DecimalSep);
    if (m_thousandSep && !Edit->hasFocus()) {
        const qsizetype start = text.startsWith(u'-') ? 1 : 0;
        qsizetype end = text.indexOf(DecimalSep);
        if (end < 0)
            end = text.size();
        // Goes from the right so that an insertion does not move the positions still to come:
        // 1234567,5 gets blanks at 4 and 1 and becomes 1 234 567,5. Stopping above start keeps
        // -123 from getting a blank after its minus.
        for (qsizetype i = end - 3; i > start; i -= 3)
            text.insert(i, ThousandSepChar);
    }
    return text;
}

QString TSpinFloatEdit::Text() const
{
    return Edit->text();
}

void TSpinFloatEdit::UpdateText()
{
    // Parsing the rounded text back would cost precision: at one decimal 2.46 shows as 2,5 but
    // m_value stays 2.46.
    ++m_setting;
    Edit->setText(m_prefix + FormatValue(m_value) + m_suffix);
    --m_setting;
    if (Edit->hasFocus())
        Edit->setCursorPosition(numberStart());
    // Also called when only the look changed, as on a focus change, so a handler must not take it
    // as proof of a new value.
    if (OnChange)
        OnChange(this);
}

void TSpinFloatEdit::SetValue(long double V)
{
    if (V == m_value && !Edit->text().isEmpty())
        return;
    m_value = V;
    UpdateText();
}

void TSpinFloatEdit::SetMin(long double X)
{
    if (X == m_min)
        return;
    m_min = X;
    // Both limits at 0 mean no limits, here as in SetMax and Step.
    if ((m_min != 0 || m_max != 0) && m_value < m_min)
        SetValue(m_min);
}

void TSpinFloatEdit::SetMax(long double X)
{
    if (X == m_max)
        return;
    m_max = X;
    if ((m_min != 0 || m_max != 0) && m_value > m_max)
        SetValue(m_max);
}

void TSpinFloatEdit::SetDecimal(int D)
{
    D = std::clamp(D, 0, 6);
    if (D != m_decimal) {
        m_decimal = D;
        UpdateText();
    }
}

void TSpinFloatEdit::SetThousandSep(bool On)
{
    if (On != m_thousandSep) {
        m_thousandSep = On;
        UpdateText();
    }
}

void TSpinFloatEdit::SetPrefix(const QString& P)
{
    if (P != m_prefix) {
        m_prefix = P;
        UpdateText();
    }
}

void TSpinFloatEdit::SetSuffix(const QString& S)
{
    if (S != m_suffix) {
        m_suffix = S;
        UpdateText();
    }
}

void TSpinFloatEdit::SetButtonAlign(TSpinButtonAlign A)
{
    m_align = A;
    arrange();
}

void TSpinFloatEdit::SetReadOnly(bool On)
{
    Edit->setReadOnly(On);
    UpButton->setEnabled(!On);
    DownButton->setEnabled(!On);
}

void TSpinFloatEdit::Step(long double Delta)
{
    long double v = m_value + Delta;
    // Only the limit in the direction of the step is applied: with a maximum of 1000, 995 stepped
    // by 10 gives 1000.
    if (m_min != 0 || m_max != 0)
        v = Delta >= 0 ? std::min(v, m_max) : std::max(v, m_min);
    if (v != m_value)
        SetValue(v);
}

void TSpinFloatEdit::change()
{
    if (m_setting > 0)
        return;
    const QString text = Edit->text();
    // A length of -1 would make mid() return the whole rest of the text, so it is kept from going
    // below 0.
    const QString number = text.mid(numberStart(), std::max(0, numberEnd() - numberStart()));
    try {
        m_value = ParseNumber(number);
    } catch (const EQelError& e) {
        // never out of the event loop: the last good number stays
        if (OnConvertError)
            OnConvertError(e.message());
        else
            ShowMessageBox(e.message(), QStringLiteral("Błąd"), MB::OK | MB::ICONERROR);
        return;
    }
    if (OnChange)
        OnChange(this);
}

// Pulls the selection, or the cursor when nothing is selected, into the number: in 100 followed by
// the suffix " %" a selection from 0 to 5 becomes 0 to 3.
void TSpinFloatEdit::clampSelection()
{
    const int start = Edit->selectionStart() < 0 ? Edit->cursorPosition() : Edit->selectionStart();
    const int end = Edit->selectionStart() < 0 ? start : start + int(Edit->selectedText().size());
    const int s = std::clamp(start, numberStart(), numberEnd());
    const int e = std::clamp(end, numberStart(), numberEnd());
    if (s != start || e != end)
        Edit->setSelection(s, e - s);
}

// With Drop set the key ends here; otherwise the line edit handles it, and a change of its text
// leads to change().
void TSpinFloatEdit::keyPress(QKeyEvent* Key, bool& Drop)
{
    if (Edit->isReadOnly())
        return;
    // Taken before the Ctrl test, which would pass the shortcut on to the line edit, and that
    // inserts the clipboard text as it is.
    if (Key->matches(QKeySequence::Paste)) {
        paste();
        Drop = true;
        return;
    }
    if (Key->modifiers() & Qt::ControlModifier)
        return;
    if (Key->key() == Qt::Key_Up || Key->key() == Qt::Key_Down) {
        Step(Key->key() == Qt::Key_Up ? Increment : -Increment);
        Drop = true;
        return;
    }
    if (Key->key() == Qt::Key_Delete) {
        const int end = Edit->hasSelectedText() ? Edit->selectionEnd() : Edit->cursorPosition();
        // With the cursor at the number's end and nothing selected, only the suffix is left to
        // delete.
        if (end < numberStart() || (Edit->cursorPosition() >= numberEnd() && !Edit->hasSelectedText())) {
            Drop = true;
            QApplication::beep();
            return;
        }
        clampSelection();
        return;
    }
    if (Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter) {
        // Enter rewrites the text from m_value and goes no further, so it does not press a
        // dialog's default button.
        UpdateText();
        Drop = true;
        return;
    }
    QString t = Key->text();
    if (t.isEmpty())
        return;
    QChar c = t.at(0);
    if (c == u'.' || c == u',')
        c = DecimalSep;
    const bool backspace = Key->key() == Qt::Key_Backspace;
    // Esc and Tab type nothing: they are the dialog's (Esc closes it, Tab goes on)
    if (!backspace && !c.isPrint())
        return;
    const bool allowed = backspace || c == u'+' || c == u'-' || (c.isDigit() && c.unicode() < 128) || c == DecimalSep;
    if (!allowed) {
        Drop = true;
        QApplication::beep();
        return;
    }
    const int cursor = Edit->cursorPosition();
    if (cursor < numberStart() || cursor > numberEnd() || (backspace && cursor <= numberStart() && !Edit->hasSelectedText())) {
        Drop = true;
        QApplication::beep();
        return;
    }
    clampSelection();
    if (backspace)
        return;
    // the text as it would be, kept parsable: a sign only in front, one decimal separator
    QString number = Edit->text().mid(numberStart(), numberEnd() - numberStart());
    const int at = (Edit->hasSelectedText() ? Edit->selectionStart() : Edit->cursorPosition()) - numberStart();
    const int length = Edit->hasSelectedText() ? int(Edit->selectedText().size()) : 0;
    number.remove(at, length);
    // A second separator moves the first one: in 12,34 a comma typed after the 3 has at 4 and old
    // 2; the removal leaves 1234, pos drops to 3 and the result is 123,4.
    if (c == DecimalSep) {
        const qsizetype old = number.indexOf(DecimalSep);
        int pos = at;
        if (old >= 0) {
            number.remove(old, 1);
            if (old < at)
                --pos;
        }
        number.insert(pos, c);
        ++m_setting;
        Edit->setText(m_prefix + number + m_suffix);
        --m_setting;
        Edit->setCursorPosition(numberStart() + pos + 1);
        change();
        Drop = true;
        return;
    }
    // Only a trial: number is dropped afterwards, and an accepted key is inserted by the line edit
    // itself.
    number.insert(at, c);
    try {
        ParseNumber(number);
    } catch (const EQelError&) {
        Drop = true;
        QApplication::beep();
    }
}

void TSpinFloatEdit::paste()
{
    clampSelection();
    // Deleting the selection already runs change(), so pasting over a selection reports to
    // OnChange twice.
    if (Edit->hasSelectedText())
        Edit->del();
    const QString clip = QApplication::clipboard()->text();
    QString number = Edit->text().mid(numberStart(), numberEnd() - numberStart());
    int at = Edit->cursorPosition() - numberStart();
    // Builds the number a character at a time, keeping those with which it still parses: 12a.5
    // pasted into an empty field gives 12,5. Unlike in typing, a second separator is left out
    // rather than moved, so 1.2.3 gives 1,23.
    for (QChar c : clip) {
        if (c == u'.')
            c = DecimalSep;
        QString attempt = number;
        attempt.insert(at, c);
        try {
            ParseNumber(attempt);
        } catch (const EQelError&) {
            continue;  // a character that breaks the number is left out
        }
        number = attempt;
        ++at;
    }
    ++m_setting;
    Edit->setText(m_prefix + number + m_suffix);
    --m_setting;
    Edit->setCursorPosition(numberStart() + at);
    change();
}

bool TSpinFloatEdit::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == Edit) {
        switch (Event->type()) {
        case QEvent::KeyPress: {
            bool drop = false;
            keyPress(static_cast<QKeyEvent*>(Event), drop);
            return drop;
        }
        case QEvent::FocusIn:
            // The focus has already changed when this event arrives, so the rewrite takes the
            // thousand separators out on entry, and the one in the FocusOut case puts them back.
            UpdateText();
            if (AutoSelect)
                Edit->setSelection(numberStart(), numberEnd() - numberStart());
            break;
        case QEvent::FocusOut: UpdateText(); break;
        case QEvent::Wheel: {
            auto* w = static_cast<QWheelEvent*>(Event);
            const long double step = (w->modifiers() & Qt::ControlModifier) ? MaxIncrement : Increment;
            Step(w->angleDelta().y() > 0 ? step : -step);
            return true;
        }
        default: break;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}
