#!/usr/bin/env python3
"""The program itself, started unattended as a scheduler starts it, against the loopback
wire-protocol responder through the real ODBC stack: on Linux directly, for Windows under Wine
(whose ODBC hands the connections to the host's driver manager and its FreeTDS driver).

Usage: unattended_runs.py WORK PROGRAM [--wine]

Each case gets a folder of its own under WORK (its name has Czech letters), with the program, a
vurazavur.ini naming the responder, and nothing else. The case passes when the program ends by
itself with the expected exit status, its log (folded into vurazavur.log) holds the expected
line and its report names the expected cause. Prints one line per case; exits 1 if any failed.
"""
import json
import ntpath
import os
import re
import shutil
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
RESPONDER = os.path.join(HERE, "..", "tds", "tds_responder.py")
HTTP_SERVER = os.path.join(HERE, "..", "http", "http_server.py")
PASSWORD = "Tajne-heslo1"
CASE_TIMEOUT = 180
# A time stamp of the report and the preview: ISO 8601 with the offset from UTC.
ISO_TIME = re.compile(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d")


def rows(columns, values):
    """A result set: columns as (name, type) pairs."""
    return {"columns": [{"name": n, "type": t} for n, t in columns], "rows": values}


# What the server answers a start: its version, no other installer's lock, and the databases of
# the application on it.
SERVER = [
    # SET statements and the lock's clean-up (nothing to drop) answer no rows.
    {"contains": "SET ARITHABORT ON", "items": [{"done": 0}]},
    {"contains": "IF OBJECT_ID('tempdb..##ZEMOREINSTALACE') IS NOT NULL", "items": [{"done": 0}]},
    {"contains": "SELECT OBJECT_ID('TEMPDB..##ZEMOREINSTALACE')", "items": [rows([("id", "int")], [[None]])]},
    # The lock taken: SELECT ... INTO reports its one row.
    {"contains": "INTO ##ZEMOREINSTALACE", "items": [{"done": 1}]},
    {"contains": "SERVERPROPERTY ('productversion')", "items": [rows([("VERSION", "nvarchar(50)")], [["15.0.2000.5"]])]},
    {"contains": "select name from sys.databases order by name", "items": [rows([("name", "nvarchar(128)")], [["master"], ["FIRMA"], ["ZDATA_INSTALC"]])]},
    # Any object not named by a case's own rule is not there: OBJECT_ID answers NULL.
    {"contains": "select object_ID(N'", "items": [rows([("id", "int")], [[None]])]},
]


def int_rows(name, value):
    return [rows([(name, "int")], [[value]])]


def versioned_scripts(values):
    return rows([("VERZE", "int"), ("PORADI", "int"), ("SQLDATABAZEVERZE", "int"), ("SQLText", "nvarchar(max)"),
                 ("ZMENAVERZE", "bit")], values)


# A healthy server for a whole run: the install database as it is, and the customer database
# FIRMA at script versions 10 (before), 20 (after), 30 (end) and template version 2, with a table,
# a view and a procedure of its own.
def healthy_server():
    text = "nvarchar(4000)"
    rules = [
        ("select compatibility_level,* from sys.databases  where name=N'FIRMA'", int_rows("compatibility_level", 140)),
        ("select max(verze) from T09Verze where poradi =1", int_rows("v", 10)),
        ("select max(verze) from T09Verze where poradi =2", int_rows("v", 20)),
        ("select max(verze) from T09Verze where poradi =3", int_rows("v", 30)),
        ("select max(verze) from T09Verze where poradi =4", int_rows("v", 2)),
        ("select verze FROM T09Verze where PORADI = 1", int_rows("verze", 11)),
        ("select verze FROM T09Verze where PORADI = 2", int_rows("verze", 21)),
        ("select verze FROM T09Verze where PORADI = 3", int_rows("verze", 31)),
        ("select * from ##Object order by trideni,ID", [rows(
            [("Name", text), ("text", text), ("textCreate", text), ("textAlter", text), ("trideni", "int"),
             ("ID", "int"), ("TYPOBJEKTU", "nvarchar(2)")],
            [["v_Stare", "", "", "", 1, 3, "V "], ["ip_Stara", "", "", "", 2, 5, "P "]])]),
        ("select * from ##coment", [rows([("ObjectName", text), ("Text", text), ("ID", "int"), ("colid", "int")],
                                         [["v_Stare", "create view v_Stare as select 1 x", 3, 1]])]),
        ("where c.object_id = OBJECT_ID(N'C0001')", [rows(
            [("name", "nvarchar(128)"), ("is_identity", "bit"), ("is_computed", "bit"), ("is_rowguidcol", "bit"),
             ("system_type_id", "int"), ("seed_value", "varchar(40)"), ("increment_value", "varchar(40)"),
             ("is_persisted", "bit")],
            [["ID", True, False, False, 56, "1", "1", False], ["KOD", False, False, False, 231, None, None, False]])]),
        ("select * from C09182", [rows([("SQL", text)], [["exec ip_ZakaznikovaAkce\r\nGO\r\n"]])]),
        ("from Rei_UpdatePred where Verze>10", [versioned_scripts([[11, 1, 0, "pred 11\r\nGO\r\n", True]])]),
        ("from Rei_UpdatePo where Verze>20", [versioned_scripts([[21, 1, 0, "po 21\r\nGO\r\n", True]])]),
        ("from Rei_UpdateKonec where Verze>30", [versioned_scripts([[31, 1, 0, "konec 31\r\nGO\r\n", True]])]),
        ("from REI_UPDATETABLE", [rows([("TABLENAME", text), ("PORADI", "int"), ("AKCE", text), ("PODMINKA", text),
                                        ("SKRIPT", text), ("VERZE", "int")], [["C0001", 1, "A", "", "", 3]])]),
        ("from REI_INSTALSCRIPT", [rows(
            [("REI_INSTALSCRIPT_ID", "int"), ("IPROCEDURE", text), ("ITRIGER", text), ("ICONSTRAINTS", text),
             ("IVIEW", text), ("ISYNONYMS", text)],
            [[1, "create procedure ip_Nova as select 1\r\nGO\r\n", "create trigger tr_C0001 on C0001\r\nGO\r\n",
              "", "create view v_Nove as select 1 x\r\nGO\r\n", "create synonym s_C for C0001\r\nGO\r\n"]])]),
        ("from REI_ZAKOBJEKTY", [rows([("x", text)], [[" DENY ALL ON C0001 TO public "]])]),
        ("..sp_helpfile", [rows([("name", text), ("filename", text)],
                                [["ZDATA", "C:\\DATA\\ZDATA_INSTALC.mdf"], ["ZDATA_log", "C:\\DATA\\ZDATA_INSTALC.ldf"]])]),
        ("select @@SPID", int_rows("spid", 55)),
        ("from rei_aktmoduly", [rows([("DATUMCOMPILACE", text)], [["2024050100"]])]),
    ]
    for marker in ("[FIRMA]..C0000", "[FIRMA]..T20KFH", "[ZDATA_INSTALC]..REI_INSTALSCRIPT"):
        rules.append(("select object_ID(N'%s')" % marker, int_rows("id", 7)))
    # Any other query finds nothing, as on a database without those rows.
    return {"rules": [{"contains": c, "items": items} for c, items in rules] + SERVER,
            "unmatched": [rows([("Column1", "nvarchar(50)")], [])]}


def slow_listing():
    """A healthy server that takes 4 s to list its databases: a run can be killed meanwhile."""
    server = healthy_server()
    server["rules"].insert(0, {"contains": "select name from sys.databases order by name", "delay_ms": 4000,
                               "items": [rows([("name", "nvarchar(128)")], [["master"], ["FIRMA"], ["ZDATA_INSTALC"]])]})
    return server


def lock_held_elsewhere():
    return [
        {"contains": "SELECT OBJECT_ID('TEMPDB..##ZEMOREINSTALACE')", "items": [rows([("id", "int")], [[-7]])]},
        {"contains": "CASE WHEN SPID=@@SPID", "items": [rows([("own", "int")], [[0]])]},
        {"contains": "select * from ##ZEMOREINSTALACE", "items": [
            rows([("HOSTNAME", "nvarchar(128)"), ("REINSTALACE_DB", "nvarchar(128)"), ("SPUSTENO", "datetime"),
                  ("PROCENTO", "decimal(10,4)")], [["PC-JINDE", "FIRMA", 45422.5, "40.0000"]])]},
    ]


def phases_all_ended(report, folder):
    """A finished run: every phase of every database has its end."""
    open_phases = [p["name"] for d in report.get("databases", []) for p in d.get("phases", []) if not p.get("ended")]
    if not report.get("databases"):
        return "its report lists no database"
    return "phases without an end in its report: %s" % open_phases if open_phases else None


def preview_files_named(report, folder):
    """The preview's JSON has its schema version and a time with its offset; the report names both files."""
    files = report.get("previewFiles", [])
    json_files = [f for f in files if f.endswith(".json")]
    if len(files) != 2 or len(json_files) != 1:
        return "its report names the preview files %s" % files
    # Under Wine the report names the file by its Windows path: it lies in the case's folder.
    try:
        preview = json.loads(read_text(os.path.join(folder, ntpath.basename(json_files[0]))))
    except ValueError:
        return "the preview's JSON %s cannot be read" % json_files[0]
    if preview.get("schemaVersion") != 1 or not ISO_TIME.fullmatch(preview.get("created", "")):
        return "the preview's JSON has schemaVersion %s and created %s" % (preview.get("schemaVersion"),
                                                                          preview.get("created"))
    return None


# name, arguments, INI changes {section: {key: value}}, responder script (None: nobody listens),
# exit status, a line of the log, the report's cause ("" for a run without failure), statements
# the server must have received and statements it must not have; then, where a case needs them,
# its options: "limit" (seconds it may take), "env" (variables set; None removes one), "no_ini",
# "stale_display" (a DISPLAY nobody serves, no QT_QPA_PLATFORM), "quiet" (nothing on standard
# error), "log_lacks" (texts its log must not hold), "report" (a check of its report),
# "wine_repeat" (how many times it runs under Wine, each run a start of its own that must pass).
CASES = [
    ("preview of a healthy database", ["/NAHLED"], {}, healthy_server(),
     0, "Náhled změn zapsán do ", "", ["select * from REI_SLOUPCE order by TABLE_ID,COL_ID"], ["pred 11", "konec 31"],
     {"report": preview_files_named}),
    ("reinstallation", ["/AUTO"], {}, healthy_server(),
     0, "Konec instalace", "", ["pred 11", "po 21", "konec 31", "create procedure ip_Nova", "create view v_Stare"],
     ["RESTORE DATABASE"], {"log_lacks": ["RESTORE DATABASE"], "report": phases_all_ended}),
    ("login refused", ["/AUTO"], {}, {"passwords": {"sa": "Jine-heslo"}, "rules": SERVER},
     2, "odmítl přihlašovací jméno nebo heslo (chyba 18456)", "login", [], []),
    ("server does not answer", ["/AUTO"], {}, None,
     2, "neodpověděl nebo není dosažitelný", "login", [], []),
    # The README's sample waits 60 s for a box; nobody sees the screen, so nothing waits.
    ("server does not answer, AUTOZPRAVA=60", ["/AUTO"], {"SQL": {"AUTOZPRAVA": "60"}}, None,
     2, "Obrazovku nikdo nevidí: zpráva se zavřela hned", "login", [], [], {"limit": 10}),
    ("server does not answer, no AUTOZPRAVA", ["/AUTO"], {"SQL": {"AUTOZPRAVA": None}}, None,
     2, "neodpověděl nebo není dosažitelný", "login", [], [], {"limit": 10}),
    ("server does not answer, AUTOZPRAVA=0", ["/AUTO"], {"SQL": {"AUTOZPRAVA": "0"}}, None,
     2, "neodpověděl nebo není dosažitelný", "login", [], [], {"limit": 10}),
    # A stale DISPLAY does not matter to a run nobody watches; Qt's warnings (no XDG_RUNTIME_DIR)
    # go to the log, not to the scheduler's mail.
    ("server does not answer, stale DISPLAY", ["/AUTO"], {}, None,
     2, "neodpověděl nebo není dosažitelný", "login", [], [],
     {"limit": 10, "stale_display": True, "quiet": True, "env": {"XDG_RUNTIME_DIR": None}}),
    ("surplus argument", ["/AUTO", "/NAHLED"], {}, healthy_server(),
     10, "Nic se nespustí: Režim /AUTO nebere další parametr: /NAHLED", "usage", [], ["sys.databases"]),
    ("configuration elsewhere", ["/AUTO"], {}, None,
     10, "vurazavur.ini nebyl nalezen", "configuration", [], [], {"no_ini": True}),
    # Killed while it lists the databases: its report says it never ended; the next start (the
    # case's own run) says so in the killed run's log before folding it.
    ("a run killed half-way, then the next start", ["/AUTO"], {}, slow_listing(),
     0, "Předchozí spuštění (/AUTO, začátek ", "", ["pred 11"], [], {"killed_after": 2}),
    # The template backup trickles in at 200 B/s: the download ends as a stalled one does.
    # Its end closes the window while the download's thread winds down: under Wine, where such an
    # end once left the process in its message loop now and then, twenty starts must all end.
    ("a download that trickles", ["/NOVADATABAZE", "Skola"], {"SQL": {"PRENOSTICHO": "2"}}, healthy_server(),
     8, "pomaleji než 1 KiB/s po dobu 2 s", "newDatabase", [], ["RESTORE DATABASE"],
     {"demo_url": "/trickle/1000000", "limit": 30, "wine_repeat": 20}),
    ("password from VURAZAVUR_HESLO", ["/NAHLED"], {"AUTOSTART": {"PASSWORD": None}}, healthy_server(),
     0, "Náhled změn zapsán do ", "", ["select * from REI_SLOUPCE order by TABLE_ID,COL_ID"], [],
     {"env": {"VURAZAVUR_HESLO": PASSWORD}}),
    # A server answers every select with a result set: the markers of the databases are not found.
    ("preview of a missing database", ["/NAHLED"], {"SQL": {"Rei_DATABAZE": "CHYBI"}},
     {"rules": SERVER, "unmatched": [rows([("Column1", "nvarchar(50)")], [])]},
     7, "Databáze CHYBI nebyla na serveru nalezena mezi databázemi ZEMO", "databaseMissing", [], []),
    ("lock of another installer", ["/AUTO"], {}, {"rules": lock_held_elsewhere() + SERVER},
     3, "Reinstalaci má spuštěn počítač PC-JINDE", "lock", [], ["pred 11"]),
]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def write_ini(folder, port, changes):
    sections = {
        "SQL": {"SERVER": "127.0.0.1,%d" % port, "Rei_DATABAZE": "FIRMA", "ODBCDRIVER": "FreeTDS",
                "ENCRYPT": "0", "AUTOZPRAVA": "1", "backup": "0", "BEZRESTORE": "1"},
        "AUTOSTART": {"USER": "sa", "PASSWORD": PASSWORD},
    }
    for section, keys in changes.items():
        sections.setdefault(section, {}).update(keys)
        for key in [k for k, v in keys.items() if v is None]:
            del sections[section][key]
    text = "".join("[%s]\r\n" % s + "".join("%s=%s\r\n" % kv for kv in keys.items()) for s, keys in sections.items())
    with open(os.path.join(folder, "vurazavur.ini"), "w", encoding="utf-8", newline="") as f:
        f.write(text)


def read_text(path):
    """A file of the program's: UTF-8, or the Windows code page of Czech."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return ""
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("cp1250", "replace")


class Responder:
    def __init__(self, folder, script):
        self.script = os.path.join(folder, "responder.json")
        self.journal = os.path.join(folder, "responder.txt")
        with open(self.script, "w", encoding="utf-8") as f:
            json.dump(script, f)
        open(self.journal, "w").close()
        self.process = subprocess.Popen([sys.executable, RESPONDER, self.script, self.journal],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline().split()
        if len(line) != 2 or line[0] != "PORT":
            raise RuntimeError("the responder did not start")
        self.port = int(line[1])

    def stop(self):
        self.process.stdin.close()
        self.process.wait(timeout=10)


class WebServer:
    """The loopback HTTP server of the download tests."""

    def __init__(self):
        self.process = subprocess.Popen([sys.executable, HTTP_SERVER], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True)
        line = self.process.stdout.readline().split()
        if len(line) != 2 or line[0] != "PORT":
            raise RuntimeError("the HTTP server did not start")
        self.port = int(line[1])

    def stop(self):
        self.process.stdin.close()
        self.process.wait(timeout=40)


def killed_run(command, folder, env, seconds):
    """Starts the program, kills it after `seconds` and checks the report it leaves."""
    with open(os.path.join(folder, "killed.txt"), "wb") as out:
        process = subprocess.Popen(command, cwd=folder, env=env, stdout=out, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL)
        time.sleep(seconds)
        if process.poll() is not None:
            return "the run to be killed had ended by itself with %d" % process.returncode
        process.kill()
        process.wait(timeout=10)
    try:
        report = json.loads(read_text(os.path.join(folder, "vurazavur-run.json")))
    except ValueError:
        return "the killed run left no readable report"
    if report.get("exitStatus") is not None or report.get("cause") != "running" or not report.get("started"):
        return "the killed run's report says %s/%s" % (report.get("exitStatus"), report.get("cause"))
    return None


def run_case(work, program, wine, index, case):
    name, arguments, changes, script, status, line, cause, sent, not_sent = case[:9]
    options = case[9] if len(case) > 9 else {}
    folder = os.path.join(work, "Zkouška-%d" % index)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    shutil.copy2(program, folder)
    responder = Responder(folder, script) if script is not None else None
    web = WebServer() if options.get("demo_url") else None
    try:
        if web:
            changes = dict(changes)
            changes["SQL"] = dict(changes.get("SQL", {}), DEMOURL="http://127.0.0.1:%d%s" % (web.port, options["demo_url"]))
        if not options.get("no_ini"):
            write_ini(folder, responder.port if responder else free_port(), changes)
        executable = os.path.join(".", os.path.basename(program))
        command = (["wine", executable] if wine else [executable]) + arguments
        env = dict(os.environ)
        # As a scheduler starts it: on a screen nobody sees, also under Wine, whose desktop on
        # the virtual display would be one that is seen (Qt's offscreen platform keeps Windows'
        # own message loop there). Wine hands no QT_ variable of the host to a Windows program:
        # WINEQT_QPA_PLATFORM reaches it as QT_QPA_PLATFORM.
        env["WINEQT_QPA_PLATFORM" if wine else "QT_QPA_PLATFORM"] = "offscreen"
        if not wine:
            env["XDG_CACHE_HOME"] = os.path.join(folder, "cache")   # its work folder beside it
            if options.get("stale_display"):
                del env["QT_QPA_PLATFORM"]
                env["DISPLAY"] = ":97"
                env.pop("WAYLAND_DISPLAY", None)
        for key, value in options.get("env", {}).items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        if options.get("killed_after"):
            fault = killed_run(command, folder, env, options["killed_after"])
            if fault:
                return fault
        limit = options.get("limit", CASE_TIMEOUT)
        started = time.monotonic()
        with open(os.path.join(folder, "out.txt"), "wb") as out, open(os.path.join(folder, "err.txt"), "wb") as err:
            try:
                ended = subprocess.run(command, cwd=folder, env=env, stdout=out, stderr=err,
                                       stdin=subprocess.DEVNULL, timeout=max(limit, CASE_TIMEOUT)).returncode
            except subprocess.TimeoutExpired:
                return "did not end by itself within %d s" % max(limit, CASE_TIMEOUT)
        took = time.monotonic() - started
    finally:
        if responder:
            responder.stop()
        if web:
            web.stop()
    log = read_text(os.path.join(folder, "vurazavur.log"))
    received = read_text(responder.journal) if responder else ""
    faults = []
    # A batch that no rule of the case answers was refused by the responder: the case lacks its answer.
    for entry in received.splitlines():
        fields = entry.split("\t")
        if len(fields) > 2 and fields[1] == "unmatched":
            faults.append("no answer scripted for the batch \"%s\"" % fields[2][len("sql="):])
    faults += ["the server did not receive \"%s\"" % sql for sql in sent if sql not in received]
    faults += ["the server received \"%s\"" % sql for sql in not_sent if sql in received]
    if ended != status:
        faults.append("ended with %d, not %d" % (ended, status))
    if took > limit:
        faults.append("took %.1f s, more than %d s" % (took, limit))
    if os.path.exists(os.path.join(folder, "vurazavurA.log")):
        faults.append("its log was not folded into vurazavur.log")
    if line not in log:
        faults.append("its log lacks \"%s\"" % line)
    faults += ["its log holds \"%s\"" % text for text in options.get("log_lacks", []) if text in log]
    # Each start's story: its mode and arguments first, its exit status last.
    if "parametry: " + " ".join(arguments) not in log:
        faults.append("its log does not name its arguments")
    if "Konec spuštění, návratový kód %d" % status not in log:
        faults.append("its log does not end with its exit status")
    if not wine and os.path.exists(os.path.join(folder, "vurazavur.log")):
        mode = os.stat(os.path.join(folder, "vurazavur.log")).st_mode & 0o777
        if mode != 0o600:
            faults.append("its log has the mode %o" % mode)
    errors = read_text(os.path.join(folder, "err.txt"))
    # (Wine writes its own notes to standard error; the check is the program's on Linux.)
    if options.get("quiet") and not wine and errors.strip():
        faults.append("it wrote to standard error: %s" % errors.strip()[:300])
    report_text = read_text(os.path.join(folder, "vurazavur-run.json"))
    for text, where in ((log, "log"), (report_text, "report"), (errors, "standard error")):
        if PASSWORD in text:
            faults.append("its %s shows the password" % where)
    try:
        report = json.loads(report_text)
        if report.get("exitStatus") != status or report.get("cause", "") != cause:
            faults.append("its report says %s/%s, not %d/%s" % (report.get("exitStatus"), report.get("cause"), status, cause))
        for key in ("started", "ended"):
            if not ISO_TIME.fullmatch(report.get(key, "")):
                faults.append("its report's %s is %s" % (key, report.get(key)))
        if options.get("report"):
            fault = options["report"](report, folder)
            if fault:
                faults.append(fault)
    except ValueError:
        faults.append("it wrote no readable report")
    if faults:
        return "; ".join(faults) + " (its folder: %s)" % folder
    return None


def main():
    args = sys.argv[1:]
    wine = "--wine" in args
    args = [a for a in args if a != "--wine"]
    if len(args) != 2:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    work, program = args
    os.makedirs(work, exist_ok=True)
    failed = 0
    ran = 0
    for index, case in enumerate(CASES):
        if wine and len(case) > 9 and case[9].get("killed_after"):
            print("skipped under Wine: %s (killing the Windows process is not the shell's)" % case[0])
            continue
        ran += 1
        repeats = case[9].get("wine_repeat", 1) if wine and len(case) > 9 else 1
        fault = None
        durations = []
        for run in range(repeats):
            started = time.monotonic()
            fault = run_case(work, program, wine, index, case)
            durations.append(time.monotonic() - started)
            if fault and repeats > 1:
                fault = "run %d of %d: %s" % (run + 1, repeats, fault)
            if fault:
                break
        runs = " (%d runs: %s s)" % (len(durations), " ".join("%.1f" % d for d in durations)) if repeats > 1 else ""
        print("%s: %s%s%s" % ("FAILED" if fault else "passed", case[0], runs, ": " + fault if fault else ""))
        failed += fault is not None
    print("%d of %d unattended runs passed" % (ran - failed, ran))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
