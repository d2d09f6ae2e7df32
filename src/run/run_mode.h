#pragma once

namespace vz {

// How the program was started, by its first command-line parameter; fixed at start-up.
enum class RunMode {
    interactive,   // no parameter, or one that names no mode
    autoStart,     // "/AUTO" (`auto` is a keyword)
    zemoStart,     // "/ZEMOSTART": the application starts the program, its operator starts the run
    sluzbaStart,   // "/SLUZBASTART": the application's service starts the run
    newDatabase,   // "/NOVADATABAZE name": creates one database and ends
    preview,       // "/NAHLED": the preview of the configured database, no run
};

// The run's mode as later code asks about it: the start-up mode, and whether the run has since
// been taken over as an "/AUTO" run (after the "/ZEMOSTART" login, or by a new server instance
// whose login is known). Each question is named after what its callers decide; the table of
// answers is in docs/architecture.md.
class CurrentRunMode {
public:
    CurrentRunMode() = default;
    explicit CurrentRunMode(RunMode start) : start_(start) {}

    RunMode start() const { return start_; }
    bool is(RunMode mode) const { return start_ == mode; }

    // ---- the two transitions; from then on the run behaves as an "/AUTO" run
    // The silent login of "/ZEMOSTART" ran (in the other modes nothing changes).
    void zemoStartLoggedIn();
    // A server instance installed from here, with its login known, is taken as the server.
    void newInstanceTakenOver() { takenOverAsAuto_ = true; }

    // ---- the questions
    // "/AUTO", or taken over as such; the preview logs in, lists and prepares the install
    // database as "/AUTO" does.
    bool behavesAsAutoStart() const;
    // Boxes go to the log and close themselves after `AUTOZPRAVA` seconds.
    bool boxesCloseThemselves() const;
    // The program's exit status is the run's outcome (else always 0).
    bool exitStatusTellsOutcome() const { return boxesCloseThemselves(); }
    // The login uses the credentials taken at start-up, without the dialog.
    bool logsInSilently() const;
    // The operator chooses the databases of the run in the list, is asked about the service's
    // installation, and has it installed after the run.
    bool operatorChoosesDatabases() const { return !logsInSilently(); }
    // A reinstallation nobody watches: it asks nothing, ends the users' sessions, and closes the
    // window when done.
    bool runsWithoutOperator() const;
    // The application started the program ("/ZEMOSTART", "/SLUZBASTART"): the run checks the
    // run lock first and uses the install database as it is on the server.
    bool startedByApplication() const { return is(RunMode::zemoStart) || is(RunMode::sluzbaStart); }
    // The window's activation starts the run (once, see `claimSelfStart`): fixed by the start
    // mode, never by a takeover.
    bool startsItself() const;
    // True once: when the run starts itself and has not yet been posted.
    bool claimSelfStart();
    bool selfStartPosted() const { return selfStartPosted_; }
    // The mode as the run report names it.
    const char* reportName() const;

private:
    RunMode start_ = RunMode::interactive;
    bool takenOverAsAuto_ = false;
    bool selfStartPosted_ = false;
};

}  // namespace vz
