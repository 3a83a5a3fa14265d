// The program's first shown window against the smallest Qt program that shows a QMainWindow and
// against that window with the texts of the program's menu bar (the floor of any window that
// shows text), all started in turn on one private X server (Xvfb) of this benchmark: the time
// from the start of the process to the mapping of its first top-level window. The counter
// "ratio" is the median of the program over the median of the bare window, "ratio_menus" over
// the median of the window dressed as the program's (its menus, a tool bar and a status bar).
//
// Counted in instructions, which a loaded machine does not blur: each program alone under
// callgrind on a private X server (Xvfb), the count to its first window mapped in the first
// dump (OUT.<pid>.1), taken as the program handles that window's map notice:
//   valgrind --tool=callgrind --dump-before='QXcbWindow::handleMapNotifyEvent*' \
//     --callgrind-out-file=OUT.%p PROGRAM
// with DISPLAY, HOME and the XDG folders as TimeToFirstWindow sets them below.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

QString benchDir()
{
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

// A server of the run, started with Args: "%FD%" in one of them stands for the descriptor it
// writes its one line of answer to (the X display's number, the bus's address) once it
// listens. The server is ended with the object.
class TServer {
public:
    explicit TServer(std::vector<std::string> Args)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        std::vector<char*> argv;
        for (std::string& a : Args) {
            if (const size_t at = a.find("%FD%"); at != std::string::npos)
                a.replace(at, 4, std::to_string(fds[1]));
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            close(fds[0]);
            m_pid = 0;
            return;
        }
        char c = 0;
        pollfd wait{fds[0], POLLIN, 0};
        while (poll(&wait, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            m_answer += c;
        close(fds[0]);
    }
    ~TServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    TServer(const TServer&) = delete;
    TServer& operator=(const TServer&) = delete;
    const std::string& Answer() const { return m_answer; }

private:
    pid_t m_pid = 0;
    std::string m_answer;
};

// A private X server for the run, and a connection that hears every top-level window mapped.
// With SessionBus the programs find a private session bus of the run, as on a desktop; without
// it they find none, and the bus library's attempt to start one is part of what they pay.
class TXServer {
public:
    explicit TXServer(bool SessionBus)
        : m_server({"Xvfb", "-displayfd", "%FD%", "-screen", "0", "1280x1000x24", "-nolisten", "tcp", "-noreset"})
    {
        if (SessionBus) {
            m_bus.emplace(std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                                   "--print-address=%FD%"});
            if (m_bus->Answer().empty())
                return;
        }
        if (m_server.Answer().empty())
            return;
        m_display = ":" + m_server.Answer();
        m_connection = xcb_connect(m_display.c_str(), nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }
    ~TXServer()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    TXServer(const TXServer&) = delete;
    TXServer& operator=(const TXServer&) = delete;
    bool Ready() const { return m_connection && !xcb_connection_has_error(m_connection); }
    const std::string& Display() const { return m_display; }

    // Starts Program with Arguments and waits for its first top-level window to be mapped:
    // the seconds it took, or nothing when no window came within 30 s. The program is ended.
    std::optional<double> TimeToFirstWindow(const QString& Program, const QStringList& Arguments, const QString& Home)
    {
        while (xcb_generic_event_t* stale = xcb_poll_for_event(m_connection))
            free(stale);
        std::vector<std::string> args{Program.toStdString()};
        for (const QString& a : Arguments)
            args.push_back(a.toStdString());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "QT_QPA_PLATFORM" && name != "HOME"
                && name.rfind("XDG_", 0) != 0 && name != "DBUS_SESSION_BUS_ADDRESS" && name != "SESSION_MANAGER")
                env.push_back(entry);
        }
        const std::string home = Home.toStdString();
        for (const std::string& entry :
             {"DISPLAY=" + m_display, std::string("QT_QPA_PLATFORM=xcb"), "HOME=" + home, "XDG_CONFIG_HOME=" + home,
              "XDG_DATA_HOME=" + home, "XDG_CACHE_HOME=" + home, "XDG_RUNTIME_DIR=" + home, "XDG_CONFIG_DIRS=" + home})
            env.push_back(entry);
        if (m_bus)
            env.push_back("DBUS_SESSION_BUS_ADDRESS=" + m_bus->Answer());
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
            return std::nullopt;
        std::optional<double> seconds;
        pollfd wait{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        while (!seconds) {
            xcb_generic_event_t* event = xcb_poll_for_event(m_connection);
            if (!event) {
                if (xcb_connection_has_error(m_connection) || poll(&wait, 1, 30000) <= 0)
                    break;
                continue;
            }
            if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY)
                seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            free(event);
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return seconds;
    }

private:
    TServer m_server;
    std::optional<TServer> m_bus;
    std::string m_display;
    xcb_connection_t* m_connection = nullptr;
};

double median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values.empty() ? 0 : Values[Values.size() / 2];
}

// The three programs in turn, so that the machine's load falls on all alike; the program with
// Arguments, a set data text (SetText, when given) written as set.txt in its home first.
void firstWindowAgainstBare(benchmark::State& State, const QStringList& Arguments, const char* SetText,
                            bool SessionBus = false)
{
    const QString program = QDir::cleanPath(benchDir() + QStringLiteral("/../src/app/Tavo2012NG"));
    const QString bare = benchDir() + QStringLiteral("/qt_bare_window");
    const QString bareMenus = benchDir() + QStringLiteral("/qt_bare_menus_window");
    if (!QFileInfo(program).isExecutable() || !QFileInfo(bare).isExecutable() || !QFileInfo(bareMenus).isExecutable()) {
        State.SkipWithError("the program or a bare window is not built");
        return;
    }
    TXServer x(SessionBus);
    if (!x.Ready()) {
        State.SkipWithError(SessionBus ? "Xvfb or the session bus did not start" : "Xvfb did not start");
        return;
    }
    QTemporaryDir home;
    QStringList arguments;
    for (const QString& a : Arguments)
        arguments << QString(a).replace(QStringLiteral("%HOME%"), home.path());
    if (SetText) {
        QFile set(home.filePath(QStringLiteral("set.txt")));
        if (!set.open(QIODevice::WriteOnly) || set.write(SetText) < 0) {
            State.SkipWithError("the set was not written");
            return;
        }
    }
    std::vector<double> programTimes, bareTimes, bareMenusTimes;
    // a first run of each warms the disk cache
    x.TimeToFirstWindow(bare, {}, home.path());
    x.TimeToFirstWindow(bareMenus, {}, home.path());
    x.TimeToFirstWindow(program, arguments, home.path());
    for (auto _ : State) {
        const std::optional<double> b = x.TimeToFirstWindow(bare, {}, home.path());
        const std::optional<double> m = x.TimeToFirstWindow(bareMenus, {}, home.path());
        const std::optional<double> p = x.TimeToFirstWindow(program, arguments, home.path());
        if (!b || !m || !p) {
            State.SkipWithError("no window was shown");
            return;
        }
        bareTimes.push_back(*b);
        bareMenusTimes.push_back(*m);
        programTimes.push_back(*p);
        State.SetIterationTime(*p);
    }
    const double programMedian = median(programTimes), bareMedian = median(bareTimes);
    const double bareMenusMedian = median(bareMenusTimes);
    State.counters["program_ms"] = programMedian * 1000;
    State.counters["bare_ms"] = bareMedian * 1000;
    State.counters["bare_menus_ms"] = bareMenusMedian * 1000;
    State.counters["ratio"] = bareMedian > 0 ? programMedian / bareMedian : 0;
    State.counters["ratio_menus"] = bareMenusMedian > 0 ? programMedian / bareMenusMedian : 0;
}

void BM_FirstWindowAgainstBareQMainWindow(benchmark::State& State)
{
    firstWindowAgainstBare(State, {}, nullptr);
}
BENCHMARK(BM_FirstWindowAgainstBareQMainWindow)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same on a desktop with a session bus: Qt's accessibility bridge, started by the first widget
// made with a text or a name (in the program and in the window with the menu bar, not in the
// bare window), connects to it; without a bus the bus library forks to start one first.
void BM_FirstWindowOnASessionBusAgainstBareQMainWindow(benchmark::State& State)
{
    firstWindowAgainstBare(State, {}, nullptr, true);
}
BENCHMARK(BM_FirstWindowOnASessionBusAgainstBareQMainWindow)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same with a PIT-37 set given on the command line: the window shows before the set is read.
void BM_FirstWindowWithASetAgainstBareQMainWindow(benchmark::State& State)
{
    firstWindowAgainstBare(State, {QStringLiteral("DTX=%HOME%/set.txt")},
                           "[BEGINDATA]\n[Files]\nProjectSymbol=PIT37_18\n[FormulData]\n11=NOWAK\n37=\"45000,50\"\n[ENDDATA]\n");
}
BENCHMARK(BM_FirstWindowWithASetAgainstBareQMainWindow)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
