# Local HTTPS server for the updater tests: serves the files below a root, logs every request
# line, and can answer with a fixed status, without Content-Length, or cut short.
# Usage: https_server.py ROOT CERT KEY LOG; prints the chosen loopback port on its first line.
# Beside a served file NAME: NAME.status holds a status to answer instead (no body),
# NAME.nolength sends the body without Content-Length and closes, NAME.truncate promises
# more bytes than it sends, NAME.early sends an informational 103 answer first.
import http.server
import os
import ssl
import sys

root, cert, key, log = sys.argv[1:5]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        with open(log, "a") as out:
            out.write("GET " + self.path + "\n")
        path = os.path.join(root, self.path.split("?")[0].lstrip("/"))
        if os.path.exists(path + ".status"):
            with open(path + ".status") as status:
                code = int(status.read().strip())
            self.send_response(code)
            if code != 204:
                self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if not os.path.isfile(path):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        with open(path, "rb") as served:
            data = served.read()
        if os.path.exists(path + ".early"):
            self.wfile.write(b"HTTP/1.1 103 Early Hints\r\nLink: </packages/x>\r\n\r\n")
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if os.path.exists(path + ".nolength"):
            self.send_header("Connection", "close")
            self.close_connection = True
        elif os.path.exists(path + ".truncate"):
            self.send_header("Content-Length", str(len(data) + 1000))
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
