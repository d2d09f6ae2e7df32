/*
 * Sends Qt's own log output into one process-wide store. The constructor installs
 * keepToolkitMessage as Qt's handler and remembers the handler it replaced. Each message becomes
 * one line, "kind: text". Until forwardTo names a sink, those lines pile up in `kept`; forwardTo
 * then takes what was kept and replays it to the new sink outside the lock. The destructor puts
 * back the replaced handler and drops both sink and lines. The mutex guards `kept` and `sink`,
 * because Qt may call the handler from any thread.
 */
#include "ui/toolkit_messages.h"

#include <QString>
#include <QtGlobal>
#include <iostream>
#include <mutex>
#include <vector>

namespace vz::ui {

namespace {

struct ToolkitMessageStore {
    std::mutex mutex;
    std::vector<std::string> kept;
    std::function<void(const std::string&)> sink;
    QtMessageHandler previous = nullptr;
};

ToolkitMessageStore& toolkitMessageStore() {
    static ToolkitMessageStore store;
    return store;
}

const char* toolkitMessageKind(QtMsgType type) {
    switch (type) {
        case QtDebugMsg: return "ladění";
        case QtInfoMsg: return "informace";
        case QtWarningMsg: return "varování";
        case QtCriticalMsg: return "chyba";
        case QtFatalMsg: return "fatální chyba";
    }
    return "zpráva";
}

void keepToolkitMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    const std::string line = std::string(toolkitMessageKind(type)) + ": " + message.toStdString();
    // Qt ends the process after a fatal message: it must not die unsaid.
    if (type == QtFatalMsg) std::cerr << line << std::endl;
    ToolkitMessageStore& store = toolkitMessageStore();
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard lock(store.mutex);
        if (!store.sink) {
            store.kept.push_back(line);
            return;
        }
        // The sink is copied under the lock and called only after the lock is released. A sink
        // that itself logs through Qt, or calls forwardTo, would otherwise block on this same
        // non-recursive mutex.
        sink = store.sink;
    }
    sink(line);
}

}  // namespace

ToolkitMessagesToLog::ToolkitMessagesToLog() {
    ToolkitMessageStore& store = toolkitMessageStore();
    std::lock_guard lock(store.mutex);
    store.kept.clear();
    store.sink = nullptr;
    store.previous = qInstallMessageHandler(keepToolkitMessage);
}

ToolkitMessagesToLog::~ToolkitMessagesToLog() {
    ToolkitMessageStore& store = toolkitMessageStore();
    qInstallMessageHandler(store.previous);
    std::lock_guard lock(store.mutex);
    store.sink = nullptr;
    store.kept.clear();
}

void ToolkitMessagesToLog::forwardTo(std::function<void(const std::string&)> sink) {
    ToolkitMessageStore& store = toolkitMessageStore();
    std::vector<std::string> kept;
    {
        std::lock_guard lock(store.mutex);
        kept.swap(store.kept);
        store.sink = sink;
    }
    if (sink)
        for (const std::string& line : kept) sink(line);
}

}  // namespace vz::ui
