/*
 * Answers version questions about a file from constants compiled into the program rather than by
 * parsing the file. A TVersionInfo holds a resource fixed at construction: the caller's, or the
 * program's own when the path resolves to the running executable, or none. The getters read that
 * resource and give empty texts or a default TLongVersion without one, while the file date is
 * looked up on disk at each call. ModuleVersionInfo shares one instance, made on first request.
 */
#include "base/VersionInfo.h"

#include "base/QelUtils.h"
#include "base/VersionInfoBuild.h"

#include <QCoreApplication>
#include <QFileInfo>

QString LongVersionToString(const TLongVersion& Version)
{
    // Each 32-bit half packs two 16-bit numbers, the upper one first: MS 0x00030002 with LS
    // 0x00010005 reads 3.2.1.5.
    return QStringLiteral("%1.%2.%3.%4")
        .arg(Version.MS >> 16)
        .arg(Version.MS & 0xFFFF)
        .arg(Version.LS >> 16)
        .arg(Version.LS & 0xFFFF);
}

const TVersionResource& ProgramVersionResource()
{
    static const TVersionResource resource = [] {
        TVersionResource r;
        r.FileVersion = {(quint32(TAVO_VERSION_MAJOR) << 16) | quint32(TAVO_VERSION_MINOR),
                         (quint32(TAVO_VERSION_PATCH) << 16) | quint32(TAVO_VERSION_TWEAK)};
        r.ProductVersion = r.FileVersion;
        const QString version = LongVersionToString(r.FileVersion);
        r.Strings.insert(QStringLiteral("FileVersion"), version);
        r.Strings.insert(QStringLiteral("ProductVersion"), version);
        r.Strings.insert(QStringLiteral("ProductName"), QString::fromUtf8(TAVO_PRODUCT_NAME));
        r.Strings.insert(QStringLiteral("CompanyName"), QString::fromUtf8(TAVO_COMPANY_NAME));
        r.Strings.insert(QStringLiteral("Comments"), QString::fromUtf8(TAVO_COMMENTS));
        return r;
    }();
    return resource;
}

namespace {
QString programFilePath()
{
    // Without the application object Qt cannot tell; the kernel can.
    const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                      : QStringLiteral("/proc/self/exe");
    // Symbolic links are resolved here and in resourceOf, so the executable is recognised through
    // a link too.
    return QFileInfo(path).canonicalFilePath();
}

std::optional<TVersionResource> resourceOf(const QString& FileName)
{
    const QString file = QFileInfo(FileName).canonicalFilePath();
    // A path that does not exist has an empty canonical form; without the first test it would
    // equal a program path that could not be resolved either.
    if (!file.isEmpty() && file == programFilePath())
        return ProgramVersionResource();
    return std::nullopt;
}
} // namespace

TVersionInfo::TVersionInfo(const QString& FileName) : TVersionInfo(FileName, resourceOf(FileName)) {}

TVersionInfo::TVersionInfo(const QString& FileName, std::optional<TVersionResource> Resource)
    : m_fileName(FileName), m_resource(std::move(Resource))
{
}

QString TVersionInfo::GetTranslationHex() const
{
    if (!m_resource)
        return QString();
    // Four hex digits each, padded with zeros: language 0x0415 with code page 1250 (0x04E2) gives
    // 041504E2.
    return QStringLiteral("%1%2")
        .arg(m_resource->Language, 4, 16, QLatin1Char('0'))
        .arg(m_resource->CodePage, 4, 16, QLatin1Char('0'))
        .toUpper();
}

QString TVersionInfo::GetVerValue(const QString& Name) const
{
    return m_resource ? m_resource->Strings.value(Name) : QString();
}

QString TVersionInfo::GetFileVersion() const
{
    if (!m_resource)
        return QString();
    // A non-empty string entry wins over the numeric version, which is only the fallback.
    const QString v = GetVerValue(QStringLiteral("FileVersion"));
    return v.isEmpty() ? LongVersionToString(m_resource->FileVersion) : v;
}

QString TVersionInfo::GetProductVersion() const
{
    if (!m_resource)
        return QString();
    const QString v = GetVerValue(QStringLiteral("ProductVersion"));
    return v.isEmpty() ? LongVersionToString(m_resource->ProductVersion) : v;
}

TLongVersion TVersionInfo::GetFileLongVersion() const
{
    return m_resource ? m_resource->FileVersion : TLongVersion{};
}

TLongVersion TVersionInfo::GetProductLongVersion() const
{
    return m_resource ? m_resource->ProductVersion : TLongVersion{};
}

QDateTime TVersionInfo::GetFileDate() const
{
    const QFileInfo info(m_fileName);
    return info.exists() ? info.lastModified() : QDateTime();
}

namespace {
TVersionInfo*& moduleVersionInfo()
{
    static TVersionInfo* instance = nullptr;
    return instance;
}
} // namespace

TVersionInfo& ModuleVersionInfo(const QString& FileName)
{
    auto& instance = moduleVersionInfo();
    // FileName counts only for the call that creates the instance. The registered callback clears
    // the pointer, after which the next call builds a new object.
    if (!instance) {
        const QString file = FileName.isEmpty() ? programFilePath() : FileName;
        instance = RegisterAutoFreeObject(std::make_unique<TVersionInfo>(file), [] { moduleVersionInfo() = nullptr; });
    }
    return *instance;
}
