#!/usr/bin/env python3
"""Loopback HTTP server for the download tests and benchmark.

Prints "PORT <n>" once it listens on 127.0.0.1 and ends when its standard input closes.
With the arguments --tls <certificate> <key> (PEM files) it speaks https instead.
The body of every file is the byte sequence 0, 1, ..., 255 repeated, cut to the size asked.

  /file/<size>        the body with its Content-Length
  /nolength/<size>    the body without a length, the connection closed at its end
  /drop/<size>        announces <size>, sends half of it and drops the connection
  /stall/<size>       announces <size>, sends half of it and then waits (until the client goes)
  /pause/<size>       the body with its length, half of it at once and the rest 2 s later
  /silent/<size>      announces <size> and then sends nothing (until the client goes)
  /trickle/<size>     announces <size> and then sends 100 bytes every half second (200 B/s)
  /hugelength/<size>  announces a length no 64-bit number holds, sends <size> bytes and closes
  /redirect/<path>    302 to /<path>
  /to/<address>       302 to <address>, as it is (another server, another scheme)
  anything else       404
"""
import http.server
import socketserver
import ssl
import sys
import threading
import time

BLOCK = bytes(range(256)) * 4096  # 1 MiB


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, size):
        sent = 0
        while sent < size:
            chunk = BLOCK[: min(len(BLOCK), size - sent)]
            self.wfile.write(chunk)
            sent += len(chunk)

    def headers_for(self, size, length=True):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if length:
            self.send_header("Content-Length", str(size))
        else:
            self.send_header("Connection", "close")
        self.end_headers()

    def wait_for_client_to_go(self):
        deadline = time.time() + 30
        self.connection.settimeout(0.05)
        while time.time() < deadline:
            try:
                if self.connection.recv(1) == b"":
                    break
            except OSError as e:
                if "timed out" not in str(e):
                    break
        self.close_connection = True

    def do_GET(self):
        parts = self.path.strip("/").split("/", 1)
        kind = parts[0]
        arg = parts[1] if len(parts) > 1 else ""
        try:
            if kind == "file":
                self.headers_for(int(arg))
                self.send_body(int(arg))
            elif kind == "nolength":
                self.close_connection = True
                self.headers_for(int(arg), length=False)
                self.send_body(int(arg))
            elif kind == "drop":
                self.headers_for(int(arg))
                self.send_body(int(arg) // 2)
                self.wfile.flush()
                self.close_connection = True
            elif kind == "stall":
                self.headers_for(int(arg))
                self.send_body(int(arg) // 2)
                self.wfile.flush()
                self.wait_for_client_to_go()
            elif kind == "pause":
                self.headers_for(int(arg))
                self.send_body(int(arg) // 2)
                self.wfile.flush()
                time.sleep(2)
                self.send_body(int(arg) - int(arg) // 2)
            elif kind == "silent":
                self.headers_for(int(arg))
                self.wfile.flush()
                self.wait_for_client_to_go()
            elif kind == "trickle":
                self.headers_for(int(arg))
                deadline = time.time() + 30
                sent = 0
                while sent + 100 <= int(arg) and time.time() < deadline:
                    self.wfile.write(BLOCK[:100])
                    self.wfile.flush()
                    sent += 100
                    time.sleep(0.5)
                self.close_connection = True
            elif kind == "hugelength":
                self.close_connection = True
                self.send_response(200)
                self.send_header("Content-Length", "9" * 30)
                self.end_headers()
                self.send_body(int(arg))
            elif kind in ("redirect", "to"):
                self.send_response(302)
                self.send_header("Location", "/" + arg if kind == "redirect" else arg)
                self.send_header("Content-Length", "0")
                self.end_headers()
            else:
                body = b"<html>not here</html>"
                self.send_response(404, "Not Found")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    if len(sys.argv) == 4 and sys.argv[1] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("PORT %d" % server.server_address[1], flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
