// The window during an unattended reinstallation of the in-memory server's "FIRMA" whose "after"
// script the server holds for 10 s: a 10 ms timer on the window's thread records the longest gap
// between its ticks (goal: at most 100 ms). Prints also the time of the unattended run without a
// hold, with the window both times, the run on the window's thread (before) and on the engine
// thread (after), and, for reference, on one thread with the scripted window.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "app/installer.h"
#include "fakes/installer_access.h"
#include "fakes/fake_os.h"
#include "fakes/reinstall_scenario.h"
#include "fakes/scripted_ui.h"
#include "fakes/temp_dir.h"
#include "support/engine_thread.h"
#include "ui/engine_operations.h"
#include "ui/handlers.h"
#include "ui/main_window.h"
#include "ui/marshalling_ui.h"

namespace {

using namespace vz;
using namespace std::chrono;

// The world of one unattended run: the configuration, the scripted server, the fakes; the
// working folder is put back when the run is over.
struct RunWorld {
    RunWorld() {
        dir.write("vurazavur.ini", test::kUnattendedIni);
        settings = readSettings(settingsFileBeside(dir / "vurazavur"));
        test::scriptUnattendedRun(server);
    }
    ~RunWorld() {
        std::filesystem::current_path(cwd);
    }
    std::filesystem::path cwd = std::filesystem::current_path();
    test::TempDir dir;
    Settings settings;
    test::FakeServer server;
    test::FakeOs os;
    std::unique_ptr<db::ConnectionFactory> factory = server.factory();
};

// What one run of the window measured: its time from FormCreate to the window's close by the
// run, and the longest gap of a 10 ms timer on the window's thread meanwhile.
struct WindowRun {
    double seconds = 0;
    double longestGapMs = 0;
};

// One unattended run with the Qt window: on the engine thread as the program runs it, or, with
// `engineThread` false, on the window's thread with its events processed between statements, as
// the program ran it before the engine thread.
WindowRun windowRun(bool engineThread, milliseconds hold) {
    RunWorld w;
    if (hold.count() > 0) w.server.delay("po 21", hold, 1);
    ui::MainWindow window;
    ui::MarshallingUi marshalling(window);
    Installer program(w.dir / "vurazavur", w.settings, marshalling, w.os, *w.factory);
    InstallerParts& installer = test::InstallerAccess::parts(program);
    EngineThread engine(installer.calls);
    ui::EngineOperations operations(window, engine);
    if (engineThread) marshalling.setOperations(&operations);
    ui::connectHandlers(window, program, operations);

    WindowRun figures;
    QElapsedTimer clock;
    qint64 last = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last) figures.longestGapMs = std::max(figures.longestGapMs, (now - last) / 1e6);
        last = now;
    });
    QEventLoop loop;
    QObject::connect(&window, &ui::MainWindow::closing, [&] { figures.seconds = clock.nsecsElapsed() / 1e9; });
    QObject::connect(&window, &ui::MainWindow::closing, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    clock.start();
    tick.start(10);
    installer.startup.initialize({"/AUTO"}, "DATECOMPILE:202412130900");
    window.show();
    loop.exec();
    operations.waitUntilIdle();
    return figures;
}

// The same run on one thread with the scripted window, as the core's end-to-end test runs it.
double oneThreadRun() {
    RunWorld w;
    test::ScriptedUi ui;
    Installer program(w.dir / "vurazavur", w.settings, ui, w.os, *w.factory);
    InstallerParts& installer = test::InstallerAccess::parts(program);
    ui.setQueue(&installer.calls);
    const auto start = steady_clock::now();
    installer.startup.initialize({"/AUTO"}, "DATECOMPILE:202412130900");
    installer.startup.postUnattendedStart();
    ui.runPosted();
    return duration<double>(steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // The first runs pay for what a process does once (fonts, styles, the driver's tables).
    for (int i = 0; i < 2; ++i) {
        windowRun(false, milliseconds(0));
        windowRun(true, milliseconds(0));
        oneThreadRun();
    }
    // Interleaved, each going first every other time, so that the machine's other load falls on
    // both alike; the median leaves out the runs that such load hit.
    constexpr int kRuns = 41;
    std::vector<double> before, after, scripted;
    for (int i = 0; i < kRuns; ++i) {
        if (i % 2) after.push_back(windowRun(true, milliseconds(0)).seconds);
        before.push_back(windowRun(false, milliseconds(0)).seconds);
        if (i % 2 == 0) after.push_back(windowRun(true, milliseconds(0)).seconds);
        scripted.push_back(oneThreadRun());
    }
    const double b = median(before), a = median(after);
    std::printf("unattended run, FormCreate to the window's close, median of %d:\n", kRuns);
    std::printf("  window, run on the window's thread (before): %.1f ms\n", b * 1e3);
    std::printf("  window, run on the engine thread (after):    %.1f ms (%+.1f %%, goal <= +5 %%)\n", a * 1e3,
                (a / b - 1) * 100);
    std::printf("  scripted window, one thread (core alone):    %.1f ms\n", median(scripted) * 1e3);
    const WindowRun held = windowRun(true, seconds(10));
    std::printf("statement held 10 s: run %.1f s, longest stall of the window's 10 ms timer %.1f ms (goal <= 100 ms)\n",
                held.seconds, held.longestGapMs);
    return 0;
}
