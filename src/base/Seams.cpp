/*
 * Holds one replaceable object each for dialogs, time and random numbers, with the defaults that
 * serve until another is installed. The accessors return a reference to whatever the slot holds at
 * the call, and the Install functions swap the slot's content. The default message box takes its
 * answer from the flags alone.
 */
#include "base/Seams.h"

#include <QTextStream>

#include <cstdio>

namespace {
// Built at the first call, so the slot is ready even for code that runs during static
// initialisation.
std::unique_ptr<TUserInterface>& uiSlot()
{
    static std::unique_ptr<TUserInterface> slot = std::make_unique<TUserInterface>();
    return slot;
}
std::unique_ptr<TClock>& clockSlot()
{
    static std::unique_ptr<TClock> slot = std::make_unique<TClock>();
    return slot;
}
std::unique_ptr<TRandomSource>& randomSlot()
{
    static std::unique_ptr<TRandomSource> slot = std::make_unique<TRandomSource>();
    return slot;
}
} // namespace

int DefaultMessageBoxResult(int flags)
{
    // Rows are indexed by the type bits, so their order must follow the MB values 0 to 5;
    // two-button rows repeat the last button.
    static const int buttons[][3] = {
        {ID::OK, ID::OK, ID::OK},               // OK
        {ID::OK, ID::CANCEL, ID::CANCEL},       // OKCANCEL
        {ID::ABORT, ID::RETRY, ID::IGNORE},     // ABORTRETRYIGNORE
        {ID::YES, ID::NO, ID::CANCEL},          // YESNOCANCEL
        {ID::YES, ID::NO, ID::NO},              // YESNO
        {ID::RETRY, ID::CANCEL, ID::CANCEL},    // RETRYCANCEL
    };
    const int type = flags & MB::TypeMask;
    if (type > MB::RETRYCANCEL)
        return ID::OK;
    // YESNO | DEFBUTTON2 is 0x104: type 4, def 1, hence ID::NO. A def above 2 is clamped to the
    // third column.
    const int def = ((flags & MB::DefMask) >> 8);
    return buttons[type][def > 2 ? 2 : def];
}

int TUserInterface::MessageBox(const QString& text, const QString& caption, int flags)
{
    // Nobody can answer: tell it on standard error so that a batch run leaves a trace.
    QTextStream err(stderr);
    err << (caption.isEmpty() ? QString() : caption + QStringLiteral(": ")) << text << Qt::endl;
    return DefaultMessageBoxResult(flags);
}

bool TUserInterface::OpenWithShell(const QString&, const QStringList&)
{
    return false;
}

int TUserInterface::SendMail(const MailRequest&)
{
    return -2; // no mail program reachable
}

void TUserInterface::SetWaitCursor(bool) {}

QDateTime TClock::Now() const
{
    return QDateTime::currentDateTime();
}

void TRandomSource::Seed(quint32 seed)
{
    // Seed 0 gives the state a new source starts with.
    m_state = 0x853c49e6748fea9bULL ^ (quint64(seed) * 0x9E3779B97F4A7C15ULL);
}

quint32 TRandomSource::Bounded(quint32 bound)
{
    // Returns before the state advances, so a zero bound uses up no number of the sequence.
    if (bound == 0)
        return 0;
    // splitmix64: small, fast and good enough for shuffling lists
    quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return static_cast<quint32>(z % bound);
}

TUserInterface& UserInterface() { return *uiSlot(); }
TClock& Clock() { return *clockSlot(); }
TRandomSource& RandomSource() { return *randomSlot(); }

std::unique_ptr<TUserInterface> InstallUserInterface(std::unique_ptr<TUserInterface> ui)
{
    if (!ui)
        ui = std::make_unique<TUserInterface>();
    // After the swap ui owns the previous object; references taken from UserInterface() earlier
    // still point to that one and die with it.
    uiSlot().swap(ui);
    return ui;
}

std::unique_ptr<TClock> InstallClock(std::unique_ptr<TClock> clock)
{
    if (!clock)
        clock = std::make_unique<TClock>();
    clockSlot().swap(clock);
    return clock;
}

std::unique_ptr<TRandomSource> InstallRandomSource(std::unique_ptr<TRandomSource> random)
{
    // Null puts a fresh default in the slot, so RandomSource() always has an object to return.
    if (!random)
        random = std::make_unique<TRandomSource>();
    randomSlot().swap(random);
    return random;
}
