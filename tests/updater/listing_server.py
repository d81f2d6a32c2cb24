"""The maker's update folder for the updater's tests, on 127.0.0.1.

Serves the files of a folder with python's http.server and records each
requested path in requests.log. Test switches, as files in that folder:
  hold            kw_addons.htm waits while this file exists (at the top)
  <name>.truncate <name> is announced longer than it is, then the line drops
  <name>.endless  <name> is endless bytes, chunked, with no length (256 MB at most)
  <name>.slow     <name> is 2 bytes a second with no length (for 60 s at most)
  <name>.reset    the connection is reset, nothing answered
  <name>.hangup   the connection is closed, nothing answered
Those two write "<path> cut" to outcomes.log when the client hangs up first,
"<path> whole" when they reach their own end.
Prints "PORT <n>" once it listens.
"""
import http.server
import os
import socket
import struct
import sys
import time

root = os.path.abspath(sys.argv[1])


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=root, **kwargs)

    def log_message(self, *args):
        pass

    def do_GET(self):
        name = self.path.lstrip("/")
        with open(os.path.join(root, "requests.log"), "a") as log:
            log.write(self.path + "\n")
        if name.endswith("kw_addons.htm"):
            deadline = time.time() + 60
            while os.path.exists(os.path.join(root, "hold")) and time.time() < deadline:
                time.sleep(0.05)
        path = os.path.join(root, name)
        if os.path.isfile(path + ".reset"):
            # An abortive close: the client gets a reset instead of an answer.
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            os.close(self.connection.detach())
            self.close_connection = True
            return
        if os.path.isfile(path + ".hangup"):
            self.close_connection = True
            return
        if os.path.isfile(path + ".truncate"):
            data = open(path, "rb").read()
            self.send_response(200)
            self.send_header("Content-Length", str(len(data) + 1000))
            self.end_headers()
            self.wfile.write(data)
            self.wfile.flush()
            self.close_connection = True
            return
        if os.path.isfile(path + ".endless"):
            self.protocol_version = "HTTP/1.1"
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            chunk = b"%x\r\n" % 65536 + b"x" * 65536 + b"\r\n"
            self.stream(lambda sent: sent < 256 * 1024 * 1024 and (chunk, 65536), b"0\r\n\r\n")
            return
        if os.path.isfile(path + ".slow"):
            self.send_response(200)
            self.end_headers()
            start = time.time()

            def slowly(sent):
                if time.time() - start > 60:
                    return None
                time.sleep(1)
                return b"xx", 2

            self.stream(slowly, b"")
            return
        super().do_GET()

    def stream(self, next_piece, end):
        """Writes pieces until next_piece says stop or the client hangs up."""
        sent = 0
        outcome = "whole"
        try:
            while True:
                piece = next_piece(sent)
                if not piece:
                    break
                self.wfile.write(piece[0])
                self.wfile.flush()
                sent += piece[1]
            self.wfile.write(end)
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            outcome = "cut"
        self.close_connection = True
        with open(os.path.join(root, "outcomes.log"), "a") as log:
            log.write("%s %s\n" % (self.path, outcome))


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print("PORT", server.server_address[1], flush=True)
server.serve_forever()
