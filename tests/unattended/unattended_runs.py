#!/usr/bin/env python3
"""The program itself, started unattended as a scheduler starts it, against the loopback
wire-protocol responder through the real ODBC stack: on Linux directly, for Windows under Wine
(whose ODBC hands the connections to the host's driver manager and its FreeTDS driver).

Usage: unattended_runs.py WORK PROGRAM [--wine] [-- PROGRAM-ARGUMENTS...]

Each case gets a folder of its own under WORK (its name has Czech letters), with the program, a
vurazavur.ini naming the responder, and nothing else. The case passes when the program ends by
itself with the expected exit status, its log (folded into vurazavur.log) holds the expected
line and its report names the expected cause. Prints one line per case; exits 1 if any failed.
"""
import json
import os
import shutil
import socket
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
RESPONDER = os.path.join(HERE, "..", "tds", "tds_responder.py")
PASSWORD = "Tajne-heslo1"
CASE_TIMEOUT = 180


def rows(columns, values):
    """A result set: columns as (name, type) pairs."""
    return {"columns": [{"name": n, "type": t} for n, t in columns], "rows": values}


# What the server answers a start: its version, no other installer's lock, and the databases of
# the application on it.
SERVER = [
    {"contains": "SELECT OBJECT_ID('TEMPDB..##ZEMOREINSTALACE')", "items": [rows([("id", "int")], [[None]])]},
    {"contains": "SERVERPROPERTY ('productversion')", "items": [rows([("VERSION", "nvarchar(50)")], [["15.0.2000.5"]])]},
    {"contains": "exec sp_helpdb", "items": [rows([("name", "nvarchar(128)")], [["master"], ["FIRMA"], ["ZDATA_INSTALC"]])]},
]


def lock_held_elsewhere():
    return [
        {"contains": "SELECT OBJECT_ID('TEMPDB..##ZEMOREINSTALACE')", "items": [rows([("id", "int")], [[-7]])]},
        {"contains": "CASE WHEN SPID=@@SPID", "items": [rows([("own", "int")], [[0]])]},
        {"contains": "select * from ##ZEMOREINSTALACE", "items": [
            rows([("HOSTNAME", "nvarchar(128)"), ("REINSTALACE_DB", "nvarchar(128)"), ("SPUSTENO", "datetime"),
                  ("PROCENTO", "decimal(10,4)")], [["PC-JINDE", "FIRMA", 45422.5, "40.0000"]])]},
    ]


# name, arguments, INI changes {section: {key: value}}, responder script (None: nobody listens),
# exit status, a line of the log, the report's cause ("" for a run without failure).
CASES = [
    ("login refused", ["/AUTO"], {}, {"passwords": {"sa": "Jine-heslo"}, "rules": SERVER},
     2, "odmítl přihlašovací jméno nebo heslo (chyba 18456)", "login"),
    ("server does not answer", ["/AUTO"], {}, None,
     2, "neodpověděl nebo není dosažitelný", "login"),
    ("preview of a missing database", ["/NAHLED"], {"SQL": {"Rei_DATABAZE": "CHYBI"}}, {"rules": SERVER},
     7, "Databáze CHYBI nebyla na serveru nalezena mezi databázemi ZEMO", "databaseMissing"),
    ("lock of another installer", ["/AUTO"], {}, {"rules": lock_held_elsewhere() + SERVER},
     3, "Reinstalaci má spuštěn počítač PC-JINDE", "lock"),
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


def run_case(work, program, wine, extra, index, case):
    name, arguments, changes, script, status, line, cause = case
    folder = os.path.join(work, "Zkouška-%d" % index)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    shutil.copy2(program, folder)
    responder = Responder(folder, script) if script is not None else None
    try:
        write_ini(folder, responder.port if responder else free_port(), changes)
        executable = os.path.join(".", os.path.basename(program))
        command = (["wine", executable] if wine else [executable]) + arguments + extra
        env = dict(os.environ)
        if not wine:
            env["QT_QPA_PLATFORM"] = "offscreen"
            env["XDG_CACHE_HOME"] = os.path.join(folder, "cache")   # its work folder beside it
        with open(os.path.join(folder, "out.txt"), "wb") as out:
            try:
                ended = subprocess.run(command, cwd=folder, env=env, stdout=out, stderr=subprocess.STDOUT,
                                       stdin=subprocess.DEVNULL, timeout=CASE_TIMEOUT).returncode
            except subprocess.TimeoutExpired:
                return "did not end by itself within %d s" % CASE_TIMEOUT
    finally:
        if responder:
            responder.stop()
    log = read_text(os.path.join(folder, "vurazavur.log"))
    faults = []
    if ended != status:
        faults.append("ended with %d, not %d" % (ended, status))
    if os.path.exists(os.path.join(folder, "vurazavurA.log")):
        faults.append("its log was not folded into vurazavur.log")
    if line not in log:
        faults.append("its log lacks \"%s\"" % line)
    try:
        report = json.loads(read_text(os.path.join(folder, "vurazavur-run.json")))
        if report.get("exitStatus") != status or report.get("cause", "") != cause:
            faults.append("its report says %s/%s, not %d/%s" % (report.get("exitStatus"), report.get("cause"), status, cause))
    except ValueError:
        faults.append("it wrote no readable report")
    if faults:
        return "; ".join(faults) + " (its folder: %s)" % folder
    return None


def main():
    args = sys.argv[1:]
    extra = []
    if "--" in args:
        extra = args[args.index("--") + 1:]
        args = args[:args.index("--")]
    wine = "--wine" in args
    args = [a for a in args if a != "--wine"]
    if len(args) != 2:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    work, program = args
    os.makedirs(work, exist_ok=True)
    failed = 0
    for index, case in enumerate(CASES):
        fault = run_case(work, program, wine, extra, index, case)
        print("%s: %s%s" % ("FAILED" if fault else "passed", case[0], ": " + fault if fault else ""))
        failed += fault is not None
    print("%d of %d unattended runs passed" % (len(CASES) - failed, len(CASES)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
