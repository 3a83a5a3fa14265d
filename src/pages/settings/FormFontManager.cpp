/*
 * Builds one font from stored settings and hands it to top-level windows as they appear. The first
 * eligible Show event runs LoadFont, which reads the settings and serves all eligible top-level
 * widgets; later windows get the font already built. A dynamic property marks the served ones, so
 * a second showing sets nothing, while LoadFont ignores that mark and can therefore push a changed
 * font to windows already open.
 */
#include "pages/settings/FormFontManager.h"

#include "base/ApliParams.h"
#include "base/gui/WindowRoutines.h"
#include "pages/settings/SettingsValues.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QWidget>

#include <memory>

namespace {

std::unique_ptr<TFormFontManager>& instance()
{
    static std::unique_ptr<TFormFontManager> manager;
    return manager;
}

constexpr char FontGivenProperty[] = "tavoFontGiven";

bool takesFont(const QWidget* W)
{
    if (!W || !W->isWindow() || W->property(OwnFontProperty).toBool())
        return false;
    // Popups, tool tips and splash screens are windows to Qt as well; their types are not listed
    // here, so they keep their own font.
    const Qt::WindowType Type = W->windowType();
    return Type == Qt::Window || Type == Qt::Dialog || Type == Qt::Tool || Type == Qt::Sheet;
}

} // namespace

TFormFontManager::TFormFontManager()
{
    AddAppMessageHandler(this, {QEvent::Show}, [this](QObject* Receiver, QEvent*, bool&) { windowShown(Receiver); });
}

QFont TFormFontManager::FontOf(const QString& Name, int Size, int Style)
{
    QFont F = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (Name.trimmed().compare(QLatin1String(DefaultUiFontName), Qt::CaseInsensitive) != 0 && !Name.trimmed().isEmpty()) {
        F.setFamily(Name.trimmed());
        if (Size >= 4 && Size <= 72)
            F.setPointSize(Size);
    }
    // The style applies to the desktop's font too: Style 3 makes it both bold and italic.
    F.setBold(Style & 1);
    F.setItalic(Style & 2);
    return F;
}

void TFormFontManager::LoadFont()
{
    TApliParams* P = ApliParams();
    Font = FontOf(P->GetParam(QStringLiteral("FontName2")).toString(),
                  ReadIntParam(P->GetParam(QStringLiteral("FontSize2")), 8),
                  ReadIntParam(P->GetParam(QStringLiteral("FontStyle2")), 0));
    Loaded = true;
    for (QWidget* W : QApplication::topLevelWidgets())
        ApplyToForm(W);
}

void TFormFontManager::ApplyToForm(QWidget* Form)
{
    if (!takesFont(Form))
        return;
    Form->setFont(Font);
    Form->setProperty(FontGivenProperty, true);
}

void TFormFontManager::windowShown(QObject* Watched)
{
    if (!Watched->isWidgetType())
        return;
    auto* W = static_cast<QWidget*>(Watched);
    if (takesFont(W) && !W->property(FontGivenProperty).toBool()) {
        // LoadFont reaches W as well, because a window being shown is already among the top-level
        // widgets.
        if (!Loaded)
            LoadFont();
        else
            ApplyToForm(W);
    }
}

TFormFontManager* FormFontManager()
{
    if (!instance())
        instance() = std::make_unique<TFormFontManager>();
    return instance().get();
}

void FreeFormFontManager() { instance().reset(); }
