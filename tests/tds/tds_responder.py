#!/usr/bin/env python3
"""A loopback SQL Server for tests: speaks enough TDS 7.4 for the ODBC driver to log in, run
batches and transactions, and answers from a script (JSON, re-read whenever it is replaced).

Usage: tds_responder.py SCRIPT JOURNAL. Listens on a free port of 127.0.0.1, prints "PORT n",
appends one line per request to JOURNAL (connection, kind, key=value fields, tab-separated)
and ends when its standard input closes.

Script: {"version": [15, 0, 2000], "server_name": "...", "passwords": {user: password} (other
users log in with any password), "missing_databases": [...], "rules": [{"contains": "...", "delay_ms": 0, "items": [...]}],
"unmatched": [...] (the items of every batch no rule matches, but for "use")}. Without "unmatched", a
batch that no rule matches is no success: it is refused with error 50000, "no rule answers the
batch: " and its text, and journaled as "unmatched", so that the test that sent it fails with it.
An item is {"columns": [{"name", "type", "identity", "computed"}], "rows": [[...]], "repeat": n},
{"error": {"number", "message", "state", "class"}}, {"info": {...}} or {"done": rowcount}.
Types: int bigint smallint tinyint bit float real money decimal(p,s) datetime nvarchar(n|max)
varchar(n) varbinary(n|max). Cells: null, numbers, booleans, text (money and decimal as text,
datetime as days since 1899-12-30), {"hex": "..."} for binary.
"""
import decimal
import json
import os
import re
import select
import socket
import socketserver
import struct
import sys
import threading

SQL_BATCH, RPC, ATTENTION, LOGIN7, TRANSACTION_MANAGER, PRELOGIN, REPLY = 0x01, 0x03, 0x06, 0x10, 0x0E, 0x12, 0x04
DONE_MORE, DONE_ERROR, DONE_COUNT, DONE_ATTN = 0x01, 0x02, 0x10, 0x20
COLLATION = bytes([0x09, 0x04, 0xD0, 0x00, 0x34])  # SQL_Latin1_General_CP1_CI_AS
PLP_CHUNK = 3000

journal_lock = threading.Lock()
script_cache = {"key": None, "script": {}}
script_lock = threading.Lock()


def load_script(path):
    with script_lock:
        st = os.stat(path)
        key = (st.st_ino, st.st_mtime_ns, st.st_size)
        if key != script_cache["key"]:
            with open(path, encoding="utf-8") as f:
                script_cache["script"] = json.load(f)
            script_cache["key"] = key
        return script_cache["script"]


def journal(path, conn, kind, **fields):
    def esc(v):
        return str(v).replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")
    line = "\t".join([str(conn), kind] + ["%s=%s" % (k, esc(v)) for k, v in fields.items()])
    with journal_lock, open(path, "a", encoding="utf-8") as f:
        f.write(line + "\n")


# ---------------------------------------------------------------- token encoding
def utf16(s):
    return s.encode("utf-16-le")


def b_varchar(s):
    data = utf16(s)
    return bytes([len(data) // 2]) + data


def us_varchar(s):
    data = utf16(s)
    return struct.pack("<H", len(data) // 2) + data


def token(tok, body):
    return bytes([tok]) + struct.pack("<H", len(body)) + body


def done(status, rowcount=0, curcmd=0):
    return struct.pack("<BHHQ", 0xFD, status, curcmd, rowcount)


def message(tok, number, text, state=1, severity=16, server=""):
    body = struct.pack("<iBB", number, state, severity) + us_varchar(text) + b_varchar(server) + b_varchar("")
    return token(tok, body + struct.pack("<i", 1))


def envchange(kind, new, old):
    return token(0xE3, bytes([kind]) + new + old)


def b_varbyte(data):
    return bytes([len(data)]) + data


def plp(data):
    if data is None:
        return b"\xff" * 8
    out = [struct.pack("<Q", len(data))]
    for i in range(0, len(data), PLP_CHUNK):
        chunk = data[i:i + PLP_CHUNK]
        out.append(struct.pack("<I", len(chunk)) + chunk)
    out.append(b"\x00\x00\x00\x00")
    return b"".join(out)


class ColumnType:
    """Type information and value encoder of one column."""

    def __init__(self, definition):
        t = definition["type"].lower().replace(" ", "")
        self.flags = 0x0010 if definition.get("identity") else (0x0020 if definition.get("computed") else 0x0009)
        m = re.fullmatch(r"(\w+)(?:\((\w+)(?:,(\d+))?\))?", t)
        base, size, scale = m.group(1), m.group(2), m.group(3)
        fixed = {"int": (0x26, 4), "bigint": (0x26, 8), "smallint": (0x26, 2), "tinyint": (0x26, 1), "bit": (0x68, 1),
                 "float": (0x6D, 8), "real": (0x6D, 4), "money": (0x6E, 8), "datetime": (0x6F, 8)}
        self.base = base
        if base in fixed:
            code, self.length = fixed[base]
            self.info = bytes([code, self.length])
        elif base == "decimal" or base == "numeric":
            self.precision, self.scale = int(size or 18), int(scale or 0)
            self.length = 17
            self.info = bytes([0x6A, 17, self.precision, self.scale])
        elif base in ("nvarchar", "varchar", "varbinary"):
            self.max = size == "max"
            code = {"nvarchar": 0xE7, "varchar": 0xA7, "varbinary": 0xA5}[base]
            width = 0xFFFF if self.max else int(size) * (2 if base == "nvarchar" else 1)
            self.info = bytes([code]) + struct.pack("<H", width) + (COLLATION if base != "varbinary" else b"")
        else:
            raise ValueError("unknown type " + t)

    def encode(self, v):
        b = self.base
        if b in ("nvarchar", "varchar", "varbinary"):
            if v is None:
                data = None
            elif b == "varbinary":
                data = bytes.fromhex(v["hex"])
            else:
                data = utf16(v) if b == "nvarchar" else v.encode("cp1252")
            if self.max:
                return plp(data)
            return b"\xff\xff" if data is None else struct.pack("<H", len(data)) + data
        if v is None:
            return b"\x00"
        if b in ("int", "bigint", "smallint", "tinyint"):
            fmt = {8: "<q", 4: "<i", 2: "<h", 1: "<B"}[self.length]
            return bytes([self.length]) + struct.pack(fmt, int(v))
        if b == "bit":
            return b"\x01" + bytes([1 if v else 0])
        if b in ("float", "real"):
            return bytes([self.length]) + struct.pack("<d" if self.length == 8 else "<f", float(v))
        if b == "money":
            units = int(decimal.Decimal(str(v)).scaleb(4).to_integral_value())
            return b"\x08" + struct.pack("<iI", units >> 32, units & 0xFFFFFFFF)
        if b == "datetime":
            days = float(v)
            whole = int(days // 1)
            ticks = round((days - whole) * 86400 * 300)
            return b"\x08" + struct.pack("<iI", whole - 2, ticks)
        if b in ("decimal", "numeric"):
            units = int(decimal.Decimal(str(v)).scaleb(self.scale).to_integral_value())
            return bytes([17, 1 if units >= 0 else 0]) + abs(units).to_bytes(16, "little")
        raise ValueError(b)


def result_set(item):
    types = [ColumnType(c) for c in item["columns"]]
    meta = [struct.pack("<BH", 0x81, len(types))]
    for c, t in zip(item["columns"], types):
        meta.append(struct.pack("<IH", 0, t.flags) + t.info + b_varchar(c["name"]))
    rows = [b"\xd1" + b"".join(t.encode(v) for t, v in zip(types, row)) for row in item.get("rows", [])]
    repeat = int(item.get("repeat", 1))
    return b"".join(meta) + b"".join(rows) * repeat, len(rows) * repeat


# ---------------------------------------------------------------- connection handling
class Session(socketserver.BaseRequestHandler):
    counter = 0
    counter_lock = threading.Lock()

    def setup(self):
        with Session.counter_lock:
            Session.counter += 1
            self.number = Session.counter
        self.packet_size = 4096
        self.packet_id = 1
        self.transaction = None
        self.transactions = 0
        self.database = "master"
        self.buffered = b""

    # -- packets
    def read_exact(self, n):
        while len(self.buffered) < n:
            chunk = self.request.recv(65536)
            if not chunk:
                raise ConnectionError("closed")
            self.buffered += chunk
        data, self.buffered = self.buffered[:n], self.buffered[n:]
        return data

    def read_message(self):
        payload = b""
        while True:
            kind, status, length = struct.unpack(">BBH", self.read_exact(4))
            self.read_exact(4)
            payload += self.read_exact(length - 8)
            if status & 0x01:
                return kind, payload

    def send(self, data):
        room = self.packet_size - 8
        parts = [data[i:i + room] for i in range(0, len(data), room)] or [b""]
        out = []
        for i, part in enumerate(parts):
            last = i == len(parts) - 1
            out.append(struct.pack(">BBHHBB", REPLY, 1 if last else 0, len(part) + 8, self.number, self.packet_id, 0) + part)
            self.packet_id = (self.packet_id + 1) % 256
        self.request.sendall(b"".join(out))

    # -- requests
    def handle(self):
        try:
            while True:
                kind, payload = self.read_message()
                if kind == PRELOGIN:
                    self.prelogin()
                elif kind == LOGIN7:
                    if not self.login(payload):
                        return
                elif kind == SQL_BATCH:
                    self.batch(payload)
                elif kind == TRANSACTION_MANAGER:
                    self.transaction_request(payload)
                elif kind == ATTENTION:
                    self.attention()
                else:
                    self.send(done(0))
        except (ConnectionError, OSError):
            pass

    def prelogin(self):
        options = [(0, struct.pack(">IH", 0x0F000000, 0)), (1, b"\x02"), (2, b"\x00"), (3, b""), (4, b"\x00")]
        offset = len(options) * 5 + 1
        head, body = b"", b""
        for kind, data in options:
            head += struct.pack(">BHH", kind, offset + len(body), len(data))
            body += data
        self.send(head + b"\xff" + body)

    def login(self, data):
        script = load_script(self.server.script)

        def field(pos, secret=False):
            offset, length = struct.unpack_from("<HH", data, pos)
            raw = bytearray(data[offset:offset + length * 2])
            if secret:
                for i, b in enumerate(raw):
                    b ^= 0xA5
                    raw[i] = ((b << 4) & 0xF0) | (b >> 4)
            return raw.decode("utf-16-le")

        user, password, app, database = field(40), field(44, True), field(48), field(68)
        size = struct.unpack_from("<I", data, 8)[0]
        if 512 <= size <= 32767:
            self.packet_size = size
        journal(self.server.journal, self.number, "login", user=user, password=password, app=app, database=database)
        database = database or "master"
        server = script.get("server_name", "RESPONDER")
        failed = "Login failed for user '%s'." % user
        passwords = script.get("passwords", {})
        if user in passwords and password != passwords[user]:
            self.send(message(0xAA, 18456, failed, 1, 14, server) + done(DONE_ERROR))
            return False
        if database.lower() in [d.lower() for d in script.get("missing_databases", [])]:
            text = 'Cannot open database "%s" requested by the login. The login failed.' % database
            self.send(message(0xAA, 4060, text, 1, 11, server) + message(0xAA, 18456, failed, 1, 14, server) + done(DONE_ERROR))
            return False
        self.database = database
        major, minor, build = script.get("version", [15, 0, 2000])
        ack = bytes([1, 0x74, 0x00, 0x00, 0x04]) + b_varchar("Microsoft SQL Server") + bytes([major, minor, build >> 8, build & 0xFF])
        self.send(envchange(1, b_varchar(database), b_varchar("master"))
                  + message(0xAB, 5701, "Changed database context to '%s'." % database, 2, 0, server)
                  + envchange(7, b_varbyte(COLLATION), b_varbyte(b""))
                  + envchange(2, b_varchar("us_english"), b_varchar(""))
                  + message(0xAB, 5703, "Changed language setting to us_english.", 1, 0, server)
                  + token(0xAD, ack)
                  + envchange(4, b_varchar(str(self.packet_size)), b_varchar(str(self.packet_size)))
                  + done(0))
        return True

    def batch(self, payload):
        headers = struct.unpack_from("<I", payload, 0)[0]
        sql = payload[headers:].decode("utf-16-le")
        journal(self.server.journal, self.number, "batch", sql=sql)
        script = load_script(self.server.script)
        server = script.get("server_name", "RESPONDER")
        rule = next((r for r in script.get("rules", []) if r["contains"] in sql), None)
        if rule is None and "unmatched" in script and not re.match(r"\s*use\s", sql, re.IGNORECASE):
            rule = {"items": script["unmatched"]}
        if rule is None:
            use = re.fullmatch(r"\s*use\s+\[?([^\]\s;]+)\]?\s*;?\s*", sql, re.IGNORECASE)
            if use:
                old, self.database = self.database, use.group(1)
                self.send(envchange(1, b_varchar(self.database), b_varchar(old))
                          + message(0xAB, 5701, "Changed database context to '%s'." % self.database, 1, 0, server)
                          + done(0))
            else:
                journal(self.server.journal, self.number, "unmatched", sql=sql)
                self.send(message(0xAA, 50000, "no rule answers the batch: " + sql[:3000], 1, 16, server)
                          + done(DONE_ERROR))
            return
        if rule.get("delay_ms") and self.wait_for_attention(rule["delay_ms"] / 1000.0):
            return
        # Messages belong to the statement whose DONE follows them.
        parts, pending, failed = [], b"", False
        for item in rule.get("items", []):
            if "error" in item or "info" in item:
                e = item.get("error") or item["info"]
                severity = e.get("class", 16 if "error" in item else 0)
                pending += message(0xAA if "error" in item else 0xAB, e["number"], e["message"], e.get("state", 1), severity, server)
                failed = failed or "error" in item
                continue
            if "columns" in item:
                data, count = result_set(item)
                parts.append((pending + data, DONE_COUNT | (DONE_ERROR if failed else 0), count, 0xC1))
            else:
                parts.append((pending, DONE_COUNT | (DONE_ERROR if failed else 0), int(item["done"]), 0))
            pending, failed = b"", False
        if pending:
            parts.append((pending, DONE_ERROR if failed else 0, 0, 0))
        out = []
        for i, (data, status, count, curcmd) in enumerate(parts):
            more = DONE_MORE if i < len(parts) - 1 else 0
            out.append(data + done(status | more, count, curcmd))
        self.send(b"".join(out) or done(0))

    def wait_for_attention(self, seconds):
        """Holds the request; answers True when the client gave up (attention) meanwhile."""
        readable, _, _ = select.select([self.request], [], [], seconds)
        if not readable and not self.buffered:
            return False
        kind, _ = self.read_message()
        if kind == ATTENTION:
            self.attention()
            return True
        return False

    def attention(self):
        journal(self.server.journal, self.number, "attention")
        self.send(done(DONE_ATTN))

    def transaction_request(self, payload):
        headers = struct.unpack_from("<I", payload, 0)[0]
        request = struct.unpack_from("<H", payload, headers)[0]
        rest = payload[headers + 2:]
        server = load_script(self.server.script).get("server_name", "RESPONDER")
        if request == 5:
            journal(self.server.journal, self.number, "begin")
            self.send(self.begin() + done(0))
            return
        if request not in (7, 8):
            self.send(done(0))
            return
        name_length = rest[0]
        begin_new = len(rest) > 1 + name_length * 2 and rest[1 + name_length * 2] != 0
        kind = "commit" if request == 7 else "rollback"
        journal(self.server.journal, self.number, kind, new=int(begin_new))
        if self.transaction is None:
            number = 3902 if request == 7 else 3903
            text = "The %s TRANSACTION request has no corresponding BEGIN TRANSACTION." % kind.upper()
            self.send(message(0xAA, number, text, 1, 16, server) + done(DONE_ERROR))
            return
        out = envchange(9 if request == 7 else 10, b_varbyte(b""), b_varbyte(self.transaction))
        self.transaction = None
        if begin_new:
            out += self.begin()
        self.send(out + done(0))

    def begin(self):
        self.transactions += 1
        self.transaction = struct.pack("<Q", (self.number << 32) + self.transactions)
        return envchange(8, b_varbyte(self.transaction), b_varbyte(b""))


class Responder(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    server = Responder(("127.0.0.1", 0), Session)
    server.script, server.journal = sys.argv[1], sys.argv[2]
    print("PORT %d" % server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()   # the test that started us has ended
    os._exit(0)


if __name__ == "__main__":
    main()
