#!/usr/bin/env python3
# Scripted HTTP peer for the tests: plays raw bytes, pauses, filler, stalls and closes per path,
# optionally over TLS, and records every connection's raw request bytes to a JSON-lines log.
"""
Usage: http_peer.py --script FILE [--log FILE] [--host 127.0.0.1] [--cert C --key K] [--alpn h2,http/1.1]

The script is a JSON object from request path (query left out) to a list of actions; the key "*"
answers every other path. A request in absolute form (as sent to a proxy) is matched by its path.
Actions:
  {"send": TEXT}          TEXT's characters as bytes (U+0000-U+00FF, so "\u00ff" sends 0xff)
  {"pause_ms": N}         wait N milliseconds
  {"filler": N}           N bytes of the pattern 0, 1, ... 255, 0, 1, ... (fresh for each action)
  {"repeat": TEXT, "count": N}  TEXT's bytes N times over (many events in one action)
  {"stall": true}         send nothing more; wait until the client closes
  {"close": true}         close the connection now
An action list that ends without "close" or "stall" keeps the connection for the next request.
A path may instead map to {"replies": [LIST, LIST, ...]}: its n-th request (counted over all
connections) plays the n-th list, and the last list answers every later request.
A CONNECT request (proxy mode) is answered by the "CONNECT" entry when the script has one, else
by "200 Connection established" and a relay to the named host and port.

The first line on standard output is "PORT n". When the client's connection ends, one JSON line is
appended to the log: {"conn": i (in accept order), "raw_hex": all bytes received, "accepted": t, "closed": t,
"closer": "client"|"peer", "alpn_offered": [...] or null, "alpn_selected": s or null} with
monotonic-clock times in seconds.
"""
import argparse
import json
import socket
import socketserver
import ssl
import struct
import sys
import threading
import time
import urllib.parse

PATTERN = bytes(range(256)) * 256  # 64 KiB of the filler pattern


class Stop(Exception):
    """The connection is over: who ended it is in `closer`."""

    def __init__(self, closer):
        super().__init__(closer)
        self.closer = closer


def offered_alpn(sock):
    """The ALPN names of the ClientHello waiting on `sock`, read without consuming it."""
    try:
        data = b""
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            data = sock.recv(16384, socket.MSG_PEEK)
            if len(data) >= 5 and len(data) >= 5 + struct.unpack("!H", data[3:5])[0]:
                break
            time.sleep(0.01)
        body = data[5:]
        if not body or body[0] != 1:
            return None
        pos = 4 + 2 + 32  # handshake header, version, random
        pos += 1 + body[pos]  # session id
        pos += 2 + struct.unpack("!H", body[pos:pos + 2])[0]  # cipher suites
        pos += 1 + body[pos]  # compression methods
        end = pos + 2 + struct.unpack("!H", body[pos:pos + 2])[0]
        pos += 2
        while pos + 4 <= end:
            kind, length = struct.unpack("!HH", body[pos:pos + 4])
            pos += 4
            if kind == 16:
                names, p = [], pos + 2
                while p < pos + length:
                    n = body[p]
                    names.append(body[p + 1:p + 1 + n].decode("latin-1"))
                    p += 1 + n
                return names
            pos += length
        return []
    except (OSError, IndexError, struct.error):
        return None


class Handler(socketserver.BaseRequestHandler):
    def setup(self):
        self.id = self.server.next_id()
        self.received = bytearray()
        self.accepted = time.monotonic()
        self.alpn_offered = None
        self.alpn_selected = None

    def recv_more(self):
        data = self.conn.recv(65536)
        if not data:
            raise Stop("client")
        self.received += data
        return data

    def handle(self):
        server = self.server
        self.conn = self.request
        closer = "client"
        try:
            if server.tls is not None:
                self.alpn_offered = offered_alpn(self.conn)
                try:
                    self.conn = server.tls.wrap_socket(self.conn, server_side=True)
                except (ssl.SSLError, OSError):
                    raise Stop("client")
                self.alpn_selected = self.conn.selected_alpn_protocol()
            buffer = bytearray()
            while True:
                while b"\r\n\r\n" not in buffer:
                    buffer += self.recv_more()
                head_end = buffer.index(b"\r\n\r\n") + 4
                head = bytes(buffer[:head_end])
                del buffer[:head_end]
                length = 0
                for line in head.split(b"\r\n")[1:]:
                    name, _, value = line.partition(b":")
                    if name.strip().lower() == b"content-length":
                        length = int(value.strip() or b"0")
                while len(buffer) < length:
                    buffer += self.recv_more()
                del buffer[:length]
                target = head.split(b"\r\n", 1)[0].split(b" ")
                if target[0] == b"CONNECT" and len(target) > 1:
                    self.tunnel(target[1].decode("latin-1"), bytes(buffer))
                    raise Stop("client")
                path = urllib.parse.urlsplit(target[1].decode("latin-1")).path if len(target) > 1 else ""
                actions = server.script.get(path, server.script.get("*", [{"close": True}]))
                if isinstance(actions, dict):
                    actions = server.nth_reply(path, actions["replies"])
                self.play(actions)
        except Stop as stop:
            closer = stop.closer
        except (OSError, ssl.SSLError):
            closer = "client"
        finally:
            try:
                self.conn.close()
            except OSError:
                pass
            server.record({
                "conn": self.id,
                "raw_hex": bytes(self.received).hex(),
                "accepted": self.accepted,
                "closed": time.monotonic(),
                "closer": closer,
                "alpn_offered": self.alpn_offered,
                "alpn_selected": self.alpn_selected,
            })

    def tunnel(self, authority, early):
        """Proxy mode: a CONNECT is answered by the script's "CONNECT" entry when it has one,
        otherwise by 200 and a relay to `authority`; the tunnel's bytes are not recorded."""
        if "CONNECT" in self.server.script:
            self.play(self.server.script["CONNECT"])
            while True:
                self.recv_more()
        host, _, port = authority.rpartition(":")
        upstream = socket.create_connection((host.strip("[]"), int(port)))
        self.conn.sendall(b"HTTP/1.1 200 Connection established\r\nX-Proxy: tunnel\r\n\r\n")
        if early:
            upstream.sendall(early)

        def pump(source, sink):
            try:
                while True:
                    data = source.recv(65536)
                    if not data:
                        break
                    sink.sendall(data)
            except OSError:
                pass
            finally:
                for s in (source, sink):
                    try:
                        s.shutdown(socket.SHUT_RDWR)
                    except OSError:
                        pass

        back = threading.Thread(target=pump, args=(upstream, self.conn), daemon=True)
        back.start()
        pump(self.conn, upstream)
        back.join()
        upstream.close()

    def play(self, actions):
        for action in actions:
            if "send" in action:
                self.conn.sendall(action["send"].encode("latin-1"))
            elif "pause_ms" in action:
                time.sleep(action["pause_ms"] / 1000)
            elif "filler" in action:
                left = action["filler"]
                while left > 0:
                    piece = PATTERN[:min(left, len(PATTERN))]
                    self.conn.sendall(piece)
                    left -= len(piece)
            elif "repeat" in action:
                piece = action["repeat"].encode("latin-1")
                left = action["count"]
                batch = max(1, 65536 // max(1, len(piece)))
                while left > 0:
                    n = min(left, batch)
                    self.conn.sendall(piece * n)
                    left -= n
            elif action.get("stall"):
                while True:
                    self.recv_more()
            elif action.get("close"):
                raise Stop("peer")


class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True
    # A burst of connections (a load test's) must not wait for SYN retries behind a short queue.
    request_queue_size = 256

    def __init__(self, address, family, script, log_path, tls):
        self.address_family = family
        super().__init__(address, Handler)
        self.script = script
        self.log_path = log_path
        self.tls = tls
        self.lock = threading.Lock()
        self.count = 0
        self.served = {}

    def nth_reply(self, path, replies):
        with self.lock:
            n = self.served.get(path, 0)
            self.served[path] = n + 1
        return replies[min(n, len(replies) - 1)]

    def next_id(self):
        with self.lock:
            self.count += 1
            return self.count

    def record(self, entry):
        if not self.log_path:
            return
        with self.lock:
            with open(self.log_path, "a", encoding="utf-8") as log:
                log.write(json.dumps(entry) + "\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--script", required=True)
    parser.add_argument("--log")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--alpn", default="")
    args = parser.parse_args()
    with open(args.script, encoding="utf-8") as f:
        script = json.load(f)
    tls = None
    if args.cert:
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(args.cert, args.key)
        if args.alpn:
            tls.set_alpn_protocols(args.alpn.split(","))
    family = socket.AF_INET6 if ":" in args.host else socket.AF_INET
    server = Server((args.host, 0), family, script, args.log, tls)
    print(f"PORT {server.server_address[1]}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
