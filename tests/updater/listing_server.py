"""The maker's update folder for the updater's tests, on 127.0.0.1.

Serves the files of a folder with python's http.server and records each
requested path in requests.log. Test switches, as files in that folder:
  hold            kw_addons.htm waits while this file exists (at the top)
  <name>.truncate <name> is announced longer than it is, then the line drops
Prints "PORT <n>" once it listens.
"""
import http.server
import os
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
        if os.path.isfile(path + ".truncate"):
            data = open(path, "rb").read()
            self.send_response(200)
            self.send_header("Content-Length", str(len(data) + 1000))
            self.end_headers()
            self.wfile.write(data)
            self.wfile.flush()
            self.close_connection = True
            return
        super().do_GET()


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print("PORT", server.server_address[1], flush=True)
server.serve_forever()
