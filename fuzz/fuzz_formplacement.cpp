// A window's stored placement as a settings file gives it back: any INI text is read into a
// window with the usual controls (geometry, state, the focused control and the listed
// properties), saved and read once more. Never a crash or a hang; junk is passed over.

#include "base/QelIni.h"
#include "base/gui/FormPlacement.h"

#include "OffscreenApplication.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTabWidget>

#include <cstdint>

namespace {

// The placement's values in an INI image that never touches the disk.
class TLinesStorage : public TAppStorage {
public:
    explicit TLinesStorage(const QStringList& Lines) : m_ini(TIniFile::CreateFromLines(Lines, 0)) {}
    QString ReadString(const QString& Path, const QString& Ident, const QString& Default) const override
    {
        return m_ini->ReadString(Path, Ident, Default);
    }
    bool WriteString(const QString& Path, const QString& Ident, const QString& Value) override
    {
        return m_ini->WriteString(Path, Ident, Value);
    }
    void DeleteValue(const QString& Path, const QString& Ident) override { m_ini->DeleteKey(Path, Ident); }
    bool Flush() override { return true; }

private:
    std::unique_ptr<TIniFile> m_ini;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OffscreenApplication();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TLinesStorage storage(SplitTextLines(text));

    QWidget form;
    form.setObjectName(QStringLiteral("W"));
    auto* pages = new QTabWidget(&form);
    pages->setObjectName(QStringLiteral("PageControl"));
    pages->addTab(new QWidget, QStringLiteral("a"));
    pages->addTab(new QWidget, QStringLiteral("b"));
    (new QCheckBox(&form))->setObjectName(QStringLiteral("Box"));
    (new QLineEdit(&form))->setObjectName(QStringLiteral("Edit"));
    (new QDoubleSpinBox(&form))->setObjectName(QStringLiteral("Spin"));

    TFormStorage placement(&form);
    placement.Active = false;
    placement.SetOptions(TPlacementOptions(fpState) | fpPosition | fpActiveControl);
    placement.StoredProps = {QStringLiteral("PageControl.currentIndex"), QStringLiteral("Box.checked"),
                             QStringLiteral("Edit.text"), QStringLiteral("Spin.value"), QStringLiteral(".windowTitle")};
    placement.SetAppStorage(&storage);
    placement.SetIniSection(QStringLiteral("W"));
    placement.Loaded();
    placement.RestoreFormPlacement();
    placement.SaveFormPlacement();
    placement.RestoreFormPlacement();
    return 0;
}
