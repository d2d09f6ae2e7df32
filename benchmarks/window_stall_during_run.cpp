// The window during an unattended reinstallation of the in-memory server's "FIRMA" whose "after"
// script the server holds for 10 s: a 10 ms timer on the window's thread records the longest gap
// between its ticks (goal: at most 100 ms). Prints also the total time of the unattended run
// without a hold, on one thread as the core's end-to-end test runs it and with the window and
// the engine thread as the program runs it.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/installer.h"
#include "fakes/fake_os.h"
#include "fakes/reinstall_scenario.h"
#include "fakes/scripted_ui.h"
#include "fakes/temp_dir.h"
#include "support/engine_thread.h"
#include "support/unit_vars.h"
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
        SouborIni = (dir / "vurazavur.ini").string();
        dir.write("vurazavur.ini", test::kUnattendedIni);
        test::scriptUnattendedRun(server);
    }
    ~RunWorld() {
        std::filesystem::current_path(cwd);
        JenDoLogu = false;
    }
    std::filesystem::path cwd = std::filesystem::current_path();
    test::TempDir dir;
    test::FakeServer server;
    test::FakeOs os;
    std::unique_ptr<db::ConnectionFactory> factory = server.factory();
};

// One unattended run with the window and the engine thread; returns the wall time and sets the
// longest gap of a 10 ms timer on the window's thread.
double windowRun(milliseconds hold, double& longestGapMs) {
    RunWorld w;
    auto& dir = w.dir;
    auto& server = w.server;
    auto& os = w.os;
    auto& factory = w.factory;
    if (hold.count() > 0) server.delay("po 21", hold, 1);
    ui::MainWindow window;
    ui::MarshallingUi marshalling(window);
    Installer installer(dir / "vurazavur", marshalling, os, *factory);
    EngineThread engine(installer.calls);
    ui::EngineOperations operations(window, engine);
    marshalling.setOperations(&operations);
    ui::connectHandlers(window, installer, operations);

    QElapsedTimer clock;
    qint64 last = 0;
    longestGapMs = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last) longestGapMs = std::max(longestGapMs, (now - last) / 1e6);
        last = now;
    });
    clock.start();
    tick.start(10);
    installer.startup.FormCreate({"/AUTO"}, "DATECOMPILE:202412130900");
    QEventLoop loop;
    QObject::connect(&window, &ui::MainWindow::closing, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    window.show();
    loop.exec();
    operations.waitUntilIdle();
    return clock.nsecsElapsed() / 1e9;
}

// The same run on one thread with the scripted window, as before the engine thread.
double oneThreadRun() {
    RunWorld w;
    auto& dir = w.dir;
    auto& os = w.os;
    auto& factory = w.factory;
    test::ScriptedUi ui;
    Installer installer(dir / "vurazavur", ui, os, *factory);
    ui.setQueue(&installer.calls);
    const auto start = steady_clock::now();
    installer.startup.FormCreate({"/AUTO"}, "DATECOMPILE:202412130900");
    installer.startup.FormActivate();
    ui.runPosted();
    return duration<double>(steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    constexpr int kRuns = 10;
    double single = 0, threaded = 0, gap = 0;
    for (int i = 0; i < kRuns; ++i) {
        single += oneThreadRun();
        threaded += windowRun(milliseconds(0), gap);
    }
    std::printf("unattended run, mean of %d: one thread (before) %.1f ms, window + engine thread (after) %.1f ms (%+.1f %%)\n",
                kRuns, single / kRuns * 1e3, threaded / kRuns * 1e3, (threaded / single - 1) * 100);
    const double total = windowRun(seconds(10), gap);
    std::printf("statement held 10 s: run %.1f s, longest stall of the window's 10 ms timer %.1f ms (goal <= 100 ms)\n",
                total, gap);
    return 0;
}
