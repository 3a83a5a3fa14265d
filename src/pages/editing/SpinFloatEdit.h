#pragma once

#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <functional>

class QToolButton;

enum TSpinButtonAlign { sba_Left, sba_Right };

// A number edit with a fixed number of decimals, a prefix and a suffix the user cannot
// edit, optional limits and plus and minus buttons that repeat while held. Numbers are
// written and read with the program's Polish separators (decimal comma, blank between
// thousands) whatever the system's locale says.
class TSpinFloatEdit : public QWidget {
public:
    explicit TSpinFloatEdit(QWidget* Parent = nullptr);

    long double Value() const { return m_value; }
    void SetValue(long double V);
    long double Min() const { return m_min; }
    long double Max() const { return m_max; }
    void SetMin(long double X);
    void SetMax(long double X);
    int Decimal() const { return m_decimal; }
    void SetDecimal(int D);
    bool ThousandSep() const { return m_thousandSep; }
    void SetThousandSep(bool On);
    const QString& Prefix() const { return m_prefix; }
    const QString& Suffix() const { return m_suffix; }
    void SetPrefix(const QString& P);
    void SetSuffix(const QString& S);
    void SetButtonAlign(TSpinButtonAlign A);
    void SetReadOnly(bool On);
    long double Increment = 1.0;
    long double MaxIncrement = 5.0;
    int RepeatStartTime = 500;
    int RepeatTime = 100;
    bool AutoSelect = true;

    void Step(long double Delta);
    void UpdateText();
    QString FormatValue(long double X) const;
    QString Text() const;

    // The number of a text (blanks and thousand separators skipped, one sign before the
    // digits, "," as decimal separator); throws EQelError "'<text>' nie jest dozwoloną
    // liczbą" for anything else. An empty text is 0.
    static long double ParseNumber(const QString& Text);

    std::function<void(TSpinFloatEdit*)> OnChange;
    // A text that is no number (put in by other means than typing or pasting); the value
    // stays the last good one. A message box by default.
    std::function<void(const QString& Message)> OnConvertError;

    QLineEdit* Edit = nullptr;
    QToolButton* UpButton = nullptr;
    QToolButton* DownButton = nullptr;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void change();
    void keyPress(QKeyEvent* Key, bool& Drop);
    void paste();
    int numberStart() const { return int(m_prefix.size()); }
    int numberEnd() const { return int(Edit->text().size() - m_suffix.size()); }
    void clampSelection();
    void arrange();

    long double m_value = 0, m_min = 0, m_max = 0;
    int m_decimal = 2;
    bool m_thousandSep = false;
    QString m_prefix, m_suffix;
    int m_setting = 0;
    bool m_repeating = false;
    TSpinButtonAlign m_align = sba_Right;
};
