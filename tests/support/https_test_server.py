#!/usr/bin/env python3
"""A small web server for the online install tests, on 127.0.0.1 only.

It listens on three ports of its own choosing and writes them as JSON to the ports file:
  "https":  TLS with the given certificate and key;
  "http":   plain HTTP with the same routes (to show that a refused http:// URL would have worked);
  "silent": accepts connections and never answers.
Every request is appended to the request log as "<scheme> <path>". The routes file (JSON, read again for every
request, so a test may write it after the ports are known) maps a path to an answer:
  {"file": PATH}              200 with the file's bytes
  {"body": TEXT}              200 with the text
  {"status": N}               that status with a short body
  {"location": URL}           302 to the URL
  {"truncate": PATH}          announces the file's length, sends half of it and closes
  {"stream": N}               200 without a length: N bytes, then the connection closes
  {"stall": S}                200 with a length, then nothing for S seconds
Unknown paths get 404. The server ends by itself after --lifetime seconds.
"""
import argparse
import http.server
import json
import os
import socket
import ssl
import sys
import threading
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--routes", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--ports", required=True)
    parser.add_argument("--lifetime", type=float, default=300)
    args = parser.parse_args()
    log_lock = threading.Lock()

    def routes():
        try:
            with open(args.routes) as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        scheme = "https"

        def log_message(self, *unused):
            pass

        def send_body(self, status, data, length=None):
            self.send_response(status)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(data) if length is None else length))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(data)
            self.close_connection = True

        def do_GET(self):
            with log_lock, open(args.log, "a") as log:
                log.write("%s %s\n" % (self.scheme, self.path))
            answer = routes().get(self.path)
            try:
                self.answer(answer)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                self.close_connection = True

        def answer(self, answer):
            if answer is None:
                self.send_body(404, b"not found\n")
            elif "file" in answer:
                with open(answer["file"], "rb") as f:
                    self.send_body(200, f.read())
            elif "body" in answer:
                self.send_body(200, answer["body"].encode())
            elif "status" in answer:
                self.send_body(answer["status"], b"<html>error page</html>\n")
            elif "location" in answer:
                self.send_response(302)
                self.send_header("Location", answer["location"])
                self.send_header("Content-Length", "0")
                self.end_headers()
            elif "truncate" in answer:
                with open(answer["truncate"], "rb") as f:
                    data = f.read()
                self.send_body(200, data[: len(data) // 2], length=len(data))
            elif "stall" in answer:
                self.send_response(200)
                self.send_header("Content-Length", "1000")
                self.end_headers()
                self.wfile.flush()
                time.sleep(answer["stall"])
                self.close_connection = True
            elif "stream" in answer:
                self.send_response(200)
                self.send_header("Connection", "close")
                self.end_headers()
                left = answer["stream"]
                chunk = b"\0" * 65536
                while left > 0:
                    self.wfile.write(chunk[: min(left, len(chunk))])
                    left -= len(chunk)
                self.close_connection = True

    class PlainHandler(Handler):
        scheme = "http"

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)

    class TlsServer(http.server.ThreadingHTTPServer):
        daemon_threads = True

        # The handshake runs in the request's own thread, so a client that fails it holds up nobody.
        def finish_request(self, request, client_address):
            try:
                tls = context.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError):
                return
            self.RequestHandlerClass(tls, client_address, self)

    class PlainServer(http.server.ThreadingHTTPServer):
        daemon_threads = True

    https = TlsServer(("127.0.0.1", 0), Handler)
    plain = PlainServer(("127.0.0.1", 0), PlainHandler)
    silent = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    silent.bind(("127.0.0.1", 0))
    silent.listen(16)
    held = []

    def hold():
        while True:
            connection, _ = silent.accept()
            held.append(connection)

    for target in (https.serve_forever, plain.serve_forever, hold):
        threading.Thread(target=target, daemon=True).start()
    ports = {"https": https.server_address[1], "http": plain.server_address[1],
             "silent": silent.getsockname()[1]}
    partial = args.ports + ".part"
    with open(partial, "w") as f:
        json.dump(ports, f)
    os.rename(partial, args.ports)
    time.sleep(args.lifetime)
    return 0


if __name__ == "__main__":
    sys.exit(main())
