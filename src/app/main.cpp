// Tavo2012NG: what must be known before the application object exists is read here. A hidden
// run that opens nothing in a window runs here to its end; every other run loads the window
// part of the program and runs there.

#include "app/WindowProgram.h"
#include "base/QelUtils.h"
#include "base/SafeFile.h"
#include "formmodel/rules/ExportedHelpers.h"
#include "shell/start/ProgramStart.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace {

// The exported code dictionaries and text helpers live in a static library: referencing
// them here keeps them in the program, where definitions find them by name.
[[gnu::used]] void (*const ExportedHelperTable[])() = {
    reinterpret_cast<void (*)()>(&DajTabWyboru), reinterpret_cast<void (*)()>(&CzyJestKod),
    reinterpret_cast<void (*)()>(&DajOpisKodu),  reinterpret_cast<void (*)()>(&FormatujTekst),
    reinterpret_cast<void (*)()>(&FormatTekst),  reinterpret_cast<void (*)()>(&IntToRoman),
};

// The folder of the program file itself (links resolved), without the final "/"; empty
// when the system does not say.
std::string programFolder()
{
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || size_t(length) >= path.size()) {
        if (length > 0)
            errno = ENAMETOOLONG;
        return {};
    }
    path.resize(size_t(length));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

const char* const BatchHint = "Zadanie wsadowe, bez okna, uruchom z przełącznikiem HIDE=1, np.:\n"
                              "  Tavo2012NG DTX=zestaw.txt CALC=1 DTXOUT=wynik.txt HIDE=1\n";

// Whether the X display of DISPLAY answers, asked of the X client library the platform
// itself uses (looked up by its system name). Qt aborts when it cannot connect; asked before
// the application object exists, the program can say so and end. The question is put on a
// thread while the window part loads (the answer is a round trip to the X server); the library
// stays loaded, for the platform loads it again. True when the library is not there: the
// platform then tells.
class TDisplayCheck {
public:
    TDisplayCheck()
    {
        void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!xcb)
            return;
        const auto connect = reinterpret_cast<TConnect>(dlsym(xcb, "xcb_connect"));
        const auto hasError = reinterpret_cast<THasError>(dlsym(xcb, "xcb_connection_has_error"));
        const auto disconnect = reinterpret_cast<TDisconnect>(dlsym(xcb, "xcb_disconnect"));
        if (connect && hasError && disconnect)
            m_asking = std::thread([this, connect, hasError, disconnect] {
                void* connection = connect(nullptr, nullptr);
                m_answers = connection && hasError(connection) == 0;
                if (connection)
                    disconnect(connection);
            });
    }
    ~TDisplayCheck() { Answers(); }
    TDisplayCheck(const TDisplayCheck&) = delete;
    TDisplayCheck& operator=(const TDisplayCheck&) = delete;
    bool Answers()
    {
        if (m_asking.joinable())
            m_asking.join();
        return m_answers;
    }

private:
    using TConnect = void* (*)(const char*, int*);
    using THasError = int (*)(void*);
    using TDisconnect = void (*)(void*);
    std::thread m_asking;
    bool m_answers = true;
};

// Whether the Wayland display of WAYLAND_DISPLAY answers: a compositor listens on its socket
// (a name in XDG_RUNTIME_DIR, or a whole path). Asked as the Wayland client library would,
// before the platform tries and Qt aborts.
bool waylandAnswers()
{
    QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty())
        name = "wayland-0";
    const QByteArray folder = qgetenv("XDG_RUNTIME_DIR");
    if (!name.startsWith('/') && folder.isEmpty())
        return false;
    const QByteArray path = name.startsWith('/') ? name : folder + '/' + name;
    sockaddr_un address{};
    if (size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool answers = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return answers;
}

// Whether the module file at Path is of this build: it carries the build's stamp as an ELF
// note (see WindowProgram.h), which the linker puts at the start of the file, in the first
// page. A file that cannot be read, or is no 64-bit ELF file, is left to the loader to refuse.
enum class TBuild { Own, Other, NotAModule };

TBuild buildOf(const std::string& Path)
{
    const int fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return TBuild::NotAModule;
    unsigned char head[4096];
    const ssize_t got = read(fd, head, sizeof(head));
    close(fd);
    const auto size = size_t(got > 0 ? got : 0);
    Elf64_Ehdr elf;
    if (size < sizeof(elf))
        return TBuild::NotAModule;
    std::memcpy(&elf, head, sizeof(elf));
    if (std::memcmp(elf.e_ident, ELFMAG, SELFMAG) != 0 || elf.e_ident[EI_CLASS] != ELFCLASS64
        || elf.e_phentsize != sizeof(Elf64_Phdr))
        return TBuild::NotAModule;
    const std::string_view stamp(TAVO_BUILD_STAMP, sizeof(TAVO_BUILD_STAMP));
    const std::string_view owner(WindowStampNoteOwner, sizeof(WindowStampNoteOwner));
    for (size_t i = 0; i < elf.e_phnum; ++i) {
        const size_t at = size_t(elf.e_phoff) + i * sizeof(Elf64_Phdr);
        if (elf.e_phoff > size || at + sizeof(Elf64_Phdr) > size)
            return TBuild::Other;
        Elf64_Phdr segment;
        std::memcpy(&segment, head + at, sizeof(segment));
        if (segment.p_type != PT_NOTE || segment.p_offset > size || segment.p_filesz > size - segment.p_offset)
            continue;
        // the notes of the segment, each a header, its owner and its description, 4-aligned
        for (size_t n = size_t(segment.p_offset), end = n + size_t(segment.p_filesz); n + sizeof(Elf64_Nhdr) <= end;) {
            Elf64_Nhdr note;
            std::memcpy(&note, head + n, sizeof(note));
            const size_t ownerAt = n + sizeof(note), ownerSize = (size_t(note.n_namesz) + 3) / 4 * 4;
            const size_t stampAt = ownerAt + ownerSize, stampSize = (size_t(note.n_descsz) + 3) / 4 * 4;
            if (note.n_namesz > end || note.n_descsz > end || stampAt + stampSize > end)
                break;
            if (note.n_type == WindowStampNoteType
                && std::string_view(reinterpret_cast<const char*>(head + ownerAt), note.n_namesz) == owner)
                return std::string_view(reinterpret_cast<const char*>(head + stampAt), note.n_descsz) == stamp
                           ? TBuild::Own
                           : TBuild::Other;
            n = stampAt + stampSize;
        }
    }
    return TBuild::Other;
}

// The window part lies beside the program file and is found by the program's own location
// only: neither the working folder, nor PATH, nor the environment chooses the code loaded.
int runWithWindows(int& argc, char** argv, const QStringList& Arguments, bool ReadFontConfig, bool CheckX11,
                   bool CheckWayland)
{
    // read while the window part is loaded and bound; the window part waits for it
    if (ReadFontConfig)
        StartReadingFontConfiguration();
    std::optional<TDisplayCheck> display;
    if (CheckX11)
        display.emplace();
    const std::string folder = programFolder();
    if (folder.empty()) {
        std::fprintf(stderr, "Tavo 2012NG nie może odczytać, w którym folderze leży program (/proc/self/exe): %s.\n",
                     ReadErrorText(errno).toLocal8Bit().constData());
        WaitForFontConfiguration();
        return 1;
    }
    const std::string path = folder + '/' + WindowModuleFileName;
    // The module and the Qt libraries it brings along bind each function at its first call, as
    // for any program; a module of another build is refused by its stamp, with the message
    // below, before it is loaded.
    const bool otherBuild = buildOf(path) == TBuild::Other;
    // a file that cannot be read is said in Polish; the loader's own words are for the rest
    const int unreadable = ::access(path.c_str(), R_OK) == 0 ? 0 : errno;
    const QByteArray unreadableText = unreadable ? ReadErrorText(unreadable).toLocal8Bit() : QByteArray();
    void* module = otherBuild || unreadable ? nullptr : dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    const auto entry = module ? reinterpret_cast<TWindowProgramEntry>(dlsym(module, WindowProgramEntryName)) : nullptr;
    const char* reason = otherBuild ? "część okienkowa pochodzi z innej kompilacji programu"
                         : unreadable ? unreadableText.constData()
                         : entry      ? nullptr
                                      : dlerror();
    // no display: nothing of the window part could run (said before a part that failed to load);
    // a session that names both displays runs on the one that answers
    const bool x11Dead = display && !display->Answers();
    const bool waylandDead = CheckWayland && !waylandAnswers();
    if ((x11Dead || !display) && (waylandDead || !CheckWayland) && (display || CheckWayland)) {
        if (x11Dead)
            std::fprintf(stderr, "Tavo 2012NG potrzebuje sesji graficznej (ekran X \"%s\" ze zmiennej DISPLAY nie odpowiada).\n",
                         qgetenv("DISPLAY").constData());
        if (waylandDead)
            std::fprintf(stderr,
                         "Tavo 2012NG potrzebuje sesji graficznej (ekran Wayland \"%s\" ze zmiennej WAYLAND_DISPLAY nie "
                         "odpowiada).\n",
                         qgetenv("WAYLAND_DISPLAY").constData());
        std::fputs(BatchHint, stderr);
        WaitForFontConfiguration();
        return 1;
    }
    if (!entry) {
        std::fprintf(stderr,
                     "Tavo 2012NG nie może załadować części okienkowej programu z pliku %s:\n  %s\n"
                     "Program jest zainstalowany niekompletnie: zainstaluj go ponownie.\n"
                     "Zadanie wsadowe, które nie otwiera pliku w oknie (przełącznik HIDE=1), działa i bez niej.\n",
                     path.c_str(), reason ? reason : "brak punktu wejścia");
        WaitForFontConfiguration();
        return 1;
    }
    const int rc = entry(&argc, argv, &Arguments);
    WaitForFontConfiguration();
    return rc;
}

// A hidden run that opens nothing in a window: the batch steps with no window library
// loaded. The road neither draws nor measures text (the core links nothing of Qt's GUI
// library), so it needs no platform: the application object is the one of a console program.
[[noreturn]] void runWindowless(int& argc, char** argv, const QStringList& Arguments)
{
    QCoreApplication app(argc, argv);
    QTranslator qtTexts;
    if (LoadQtTranslations(qtTexts))
        QCoreApplication::installTranslator(&qtTexts);
    SetCmdLineParams(Arguments);
    const int rc = RunWindowlessBatch();
    // Every file is written and closed and the settings are saved: what is left to tear
    // down (Qt's and the libraries' globals) leaves nothing behind but costs a tenth of the
    // run.
    std::fflush(nullptr);
    std::_Exit(rc);
}

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    SetCmdLineParams(arguments);
    // The platform must be chosen before the application object exists. A hidden run shows no
    // window and draws no text, so the windows of one that opens files take the smallest
    // platform there is, whatever the session offers: no display connection and no font
    // database (which would cost more than the whole start of Qt). Without a display a window
    // cannot run, and Qt would only abort.
    if (HasCmdLineParam(QStringLiteral("HIDE"))) {
        // a file to open that is not there: nobody would see that nothing was opened
        if (const QStringList problems = CommandLineFileProblems(arguments); !problems.isEmpty()) {
            std::fprintf(stderr, "%s\n", problems.first().toLocal8Bit().constData());
            return 1;
        }
        qputenv("QT_QPA_PLATFORM", "minimal");
        if (CommandLineOpens(arguments).empty())
            runWindowless(argc, argv, arguments);
    } else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
               && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("Tavo 2012NG potrzebuje sesji graficznej (brak zmiennych DISPLAY i WAYLAND_DISPLAY).\n", stderr);
        std::fputs(BatchHint, stderr);
        return 1;
    }
    // The smallest platform reads no font configuration; the X and Wayland platforms ask
    // their displays: the one chosen, or, with none chosen, each the session names.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool checkX11 = platform.startsWith("xcb") || (platform.isEmpty() && !qEnvironmentVariableIsEmpty("DISPLAY"));
    const bool checkWayland = platform.startsWith("wayland")
                              || (platform.isEmpty() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
    return runWithWindows(argc, argv, arguments, !platform.startsWith("minimal"), checkX11, checkWayland);
}
