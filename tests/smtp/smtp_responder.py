#!/usr/bin/env python3
"""A small SMTP server on 127.0.0.1 for tests: standard library only.

Usage: smtp_responder.py FOLDER [--refuse-auth] [--starttls] [--silent]

Prints "PORT n" once it listens, then serves until its standard input closes. Every command
line it receives goes to FOLDER/journal.txt (one per line); every message accepted is stored as
FOLDER/message-N.eml with its parts taken apart by the email package:
message-N.envelope (MAIL FROM and RCPT TO lines), message-N.from, .to, .subject (decoded),
.body (the text part, decoded), .attachment-name and .attachment (the attachment's bytes).

--refuse-auth  AUTH is answered 535.
--starttls     STARTTLS is offered (and then refused with 454: this server speaks no TLS).
--silent       connections are accepted and never greeted.
"""
import base64
import email
import email.policy
import os
import socketserver
import sys
import threading

FOLDER = sys.argv[1]
REFUSE_AUTH = "--refuse-auth" in sys.argv
STARTTLS = "--starttls" in sys.argv
SILENT = "--silent" in sys.argv
lock = threading.Lock()
counter = [0]


def journal(line):
    with lock, open(os.path.join(FOLDER, "journal.txt"), "a", encoding="utf-8") as f:
        f.write(line + "\n")


def write(name, data):
    mode = "wb" if isinstance(data, bytes) else "w"
    with open(os.path.join(FOLDER, name), mode, **({} if mode == "wb" else {"encoding": "utf-8", "newline": ""})) as f:
        f.write(data)


def store(envelope, data):
    with lock:
        counter[0] += 1
        n = counter[0]
    prefix = "message-%d" % n
    write(prefix + ".eml", data)
    write(prefix + ".envelope", "\n".join(envelope))
    message = email.message_from_bytes(data, policy=email.policy.default)
    write(prefix + ".from", str(message["From"] or ""))
    write(prefix + ".to", str(message["To"] or ""))
    write(prefix + ".subject", str(message["Subject"] or ""))
    write(prefix + ".type", message.get_content_type())
    for part in message.walk():
        if part.is_multipart():
            continue
        if part.get_filename():
            write(prefix + ".attachment-name", part.get_filename())
            write(prefix + ".attachment", part.get_payload(decode=True))
        elif part.get_content_type() == "text/plain":
            write(prefix + ".body", part.get_content())


class Session(socketserver.StreamRequestHandler):
    def send(self, text):
        self.wfile.write((text + "\r\n").encode())
        self.wfile.flush()

    def line(self):
        raw = self.rfile.readline()
        if not raw:
            raise EOFError
        return raw.decode("utf-8", "replace").rstrip("\r\n")

    def handle(self):
        if SILENT:
            while self.rfile.read(1):
                pass
            return
        try:
            self.dialogue()
        except (EOFError, ConnectionError):
            pass

    def authenticate(self, words):
        mechanism = words[1].upper() if len(words) > 1 else ""
        if mechanism == "PLAIN":
            data = words[2] if len(words) > 2 else None
            if data is None:
                self.send("334 ")
                data = self.line()
                journal(data)
            credentials = base64.b64decode(data).split(b"\0")
            user = credentials[1].decode() if len(credentials) > 1 else ""
        elif mechanism == "LOGIN":
            self.send("334 VXNlcm5hbWU6")
            answer = self.line()
            journal(answer)
            user = base64.b64decode(answer).decode()
            self.send("334 UGFzc3dvcmQ6")
            journal(self.line())
        else:
            self.send("504 Unrecognized authentication type")
            return
        journal("LOGIN-USER " + user)
        self.send("535 5.7.8 Authentication credentials invalid" if REFUSE_AUTH else "235 2.7.0 Authentication successful")

    def dialogue(self):
        self.send("220 localhost ESMTP test responder")
        envelope = []
        while True:
            command = self.line()
            journal(command)
            words = command.split(" ")
            verb = words[0].upper()
            if verb == "EHLO":
                extensions = ["STARTTLS"] if STARTTLS else []
                extensions += ["AUTH PLAIN LOGIN", "8BITMIME"]
                self.send("250-localhost")
                for i, extension in enumerate(extensions):
                    self.send(("250 " if i == len(extensions) - 1 else "250-") + extension)
            elif verb == "HELO":
                self.send("250 localhost")
            elif verb == "STARTTLS":
                self.send("454 4.7.0 TLS not available")
            elif verb == "AUTH":
                self.authenticate(words)
            elif verb in ("MAIL", "RCPT"):
                envelope.append(command)
                self.send("250 2.1.0 OK")
            elif verb == "DATA":
                self.send("354 End data with <CR><LF>.<CR><LF>")
                lines = []
                while True:
                    raw = self.rfile.readline()
                    if not raw or raw in (b".\r\n", b".\n"):
                        break
                    lines.append(raw[1:] if raw.startswith(b"..") else raw)
                store(envelope, b"".join(lines))
                envelope = []
                self.send("250 2.0.0 queued")
            elif verb == "RSET":
                envelope = []
                self.send("250 OK")
            elif verb == "NOOP":
                self.send("250 OK")
            elif verb == "QUIT":
                self.send("221 Bye")
                return
            else:
                self.send("502 Command not implemented")


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    open(os.path.join(FOLDER, "journal.txt"), "w").close()
    server = Server(("127.0.0.1", 0), Session)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("PORT %d" % server.server_address[1], flush=True)
    while sys.stdin.read(1):
        pass
    server.shutdown()


if __name__ == "__main__":
    main()
