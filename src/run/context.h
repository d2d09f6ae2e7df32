#pragma once

namespace vz {

struct RunState;
class Log;
class Ui;
class Operator;
class Os;
class UiCallQueue;
class SqlHelpers;
class StatementRunner;
class Progress;
class KwLib;
namespace db { class ConnectionFactory; }

// What every subsystem shares: the run state and the services of the support library.
// Built once by the composition root (`Installer`); subsystems keep a reference.
struct Context {
    RunState& state;
    Log& log;
    Ui& ui;
    Operator& person;  // the operator's messages and questions; steps never box through `ui`
    Os& os;
    UiCallQueue& calls;
    db::ConnectionFactory& connections;
    SqlHelpers& sql;
    StatementRunner& exec;
    Progress& progress;
    KwLib& kwlib;
};

}  // namespace vz
