#!/usr/bin/env python3
"""Local stand-in for the game service: the download-address and statistics
form endpoints, the slides page, and the installer files of one catalogue
folder served with byte ranges. Fault switches let tests make it misbehave.

Python 3 standard library only. See README.md beside this file.
"""

import argparse
import hashlib
import json
import os
import select
import shutil
import signal
import socket
import ssl
import subprocess
import tempfile
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

GAME_ID = "879"
SIGNING_KEY = "FGXXT_C1QS1WA8"
ADDRESS_PATH = "/ajax_download_address.xhtml"
STAT_PATH = "/client_stat.xhtml"
SLIDES_PATH = "/qx/slides/"
FILES_PREFIX = "/files/"
CONTROL_PREFIX = "/_control/"
REQUEST_LOG_LIMIT = 2000

SLIDES_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>slides</title>
<style>html,body{margin:0;padding:0;overflow:hidden;background:#1b2838}
div{width:460px;height:110px;color:#fff;font:bold 24px sans-serif;
display:flex;align-items:center;justify-content:center}</style></head>
<body><div>KVGame</div></body></html>
"""

# Fault switches and their defaults; /_control/faults and the command line set them.
FAULT_DEFAULTS = {
    "refuse": False,              # form endpoints answer HTTP 500 (refuse_status)
    "refuse_status": 500,
    "refuse_files": False,        # file requests answer HTTP 500 (refuse_status)
    "status": None,               # "status" text other than "1"
    "wrong_sign": False,          # a sign that does not match
    "sign": None,                 # this exact "sign" text instead of the computed one
    "sign_upper": False,          # the correct sign in upper case
    "empty_data": False,          # "data": []
    "entries": None,              # list: replaces the catalogue's entries (any JSON)
    "extra_entries": None,        # list: appended to the catalogue's entries (any JSON)
    "reply_override": None,       # object: members set on the reply root after signing
    "raw_reply": None,            # text: sent as the whole address reply body
    "pad_reply": 0,               # form reply bodies padded with spaces to this many bytes
    "reply_piece_bytes": 0,       # form reply bodies written in pieces of this size
    "reply_piece_delay_ms": 0,    # pause between those pieces
    "reply_chunked": False,       # form replies sent with chunked transfer encoding
    "form_delay_ms": 0,           # pause before a form reply
    "hold_forms": False,          # form replies wait for POST /_control/release (30 s at most)
    "no_range": False,            # a Range request answered 200 with the whole file
    "hold_range_at": None,        # a range starting at this offset waits for POST /_control/release (30 s at most)
    "cut_after": None,            # file bodies cut (connection closed) after N bytes
    "corrupt": None,              # true or list of file offsets whose bytes are flipped
    "slow_bps": 0,                # file bodies sent at this many bytes per second
    "slow_after": None,           # ... after the first N bytes of each body, sent at full speed
    "no_content_length": False,   # file replies without Content-Length (connection closes)
    "file_status": None,          # file requests answered with this status and no body
    "files_base": None,           # addresses point here + name (another file server) instead of /files/
    "redirect_files": None,       # file requests answered 302 to this base URL + the same path and query
    "redirect_status": 302,       # ... with this status (301, 302, 307)
    "token_bytes": None,          # each address reply signs its addresses with a token of its own
                                  # ("?token=N") good for this many file bytes; then, or without one: 403
}


def md5_of_file(path):
    h = hashlib.md5()
    with open(path, "rb") as f:
        while True:
            block = f.read(1 << 20)
            if not block:
                break
            h.update(block)
    return h.hexdigest()


def expected_token(game_id, timestamp):
    text = "%s_%s_%s" % (game_id, timestamp, SIGNING_KEY)
    return hashlib.md5(text.encode("utf-8")).hexdigest()


def reply_sign(timestamp, entry):
    """SHA-1 of the timestamp, the key and the first entry's four texts,
    sorted by bytes and joined."""
    def text(v):
        return v if isinstance(v, str) else json.dumps(v, ensure_ascii=False)
    parts = [timestamp, SIGNING_KEY] + [text(entry.get(k, "")) for k in
                                        ("fileName", "address", "md5", "fileSize")]
    joined = b"".join(sorted(p.encode("utf-8") for p in parts))
    # The program reads the joined UTF-8 text as its ANSI code page (936)
    # and re-encodes it as UTF-8 before hashing; sign what it will compute.
    try:
        joined = joined.decode("cp936").encode("utf-8")
    except UnicodeDecodeError:
        pass
    return hashlib.sha1(joined).hexdigest()


def parse_form(body):
    """Form pairs in wire order, decoded as UTF-8."""
    text = body.decode("latin-1")
    pairs = []
    if not text:
        return pairs
    for piece in text.split("&"):
        name, _, value = piece.partition("=")
        pairs.append([urllib.parse.unquote_plus(name, encoding="utf-8", errors="replace"),
                      urllib.parse.unquote_plus(value, encoding="utf-8", errors="replace")])
    return pairs


class ServiceState:
    def __init__(self, catalog, stats_log, game_name, version, faults):
        self.catalog = os.path.abspath(catalog)
        self.stats_log = stats_log
        self.game_name = game_name
        self.version = version
        self.lock = threading.Lock()
        self.digests = {}
        self.faults = dict(FAULT_DEFAULTS)
        self.faults.update(faults)
        self.events = []
        self.requests = []
        self.port = 0
        self.offline_until = 0.0
        self.restart = threading.Event()
        self.released = threading.Event()
        self.released.set()

    def fault(self, name):
        with self.lock:
            return self.faults.get(name)

    def set_faults(self, changes):
        with self.lock:
            if changes.get("hold_forms") or changes.get("hold_range_at") is not None:
                self.released.clear()
            for k, v in changes.items():
                if v is None:
                    self.faults[k] = FAULT_DEFAULTS.get(k)
                else:
                    self.faults[k] = v
            return dict(self.faults)

    def reset(self):
        with self.lock:
            self.faults = dict(FAULT_DEFAULTS)
            self.events = []
            self.requests = []
            self.sent_bytes = 0
        self.released.set()

    def new_token(self):
        """A token for the addresses of one reply, good for token_bytes."""
        with self.lock:
            self.tokens = getattr(self, "tokens", {})
            token = len(self.tokens) + 1
            self.tokens[token] = 0
            return token

    def spend_token(self, query, length):
        """True when the query names a token that is not yet spent; the
        request's bytes are then counted against it."""
        token = urllib.parse.parse_qs(query).get("token", [""])[0]
        with self.lock:
            tokens = getattr(self, "tokens", {})
            limit = int(self.faults.get("token_bytes"))
            if not token.isdigit() or int(token) not in tokens or tokens[int(token)] >= limit:
                return False
            tokens[int(token)] += length
            return True

    def count_sent(self, n):
        with self.lock:
            self.sent_bytes = getattr(self, "sent_bytes", 0) + n

    def log_request(self, entry):
        with self.lock:
            self.requests.append(entry)
            del self.requests[:-REQUEST_LOG_LIMIT]

    def record_event(self, fields):
        event = {"time": time.time(), "fields": fields}
        with self.lock:
            self.events.append(event)
            if self.stats_log:
                with open(self.stats_log, "a", encoding="utf-8") as f:
                    f.write(json.dumps(event, ensure_ascii=False) + "\n")

    def catalog_files(self):
        """(name, path, size, mtime_ns, md5) of every file of the catalogue, by name."""
        files = []
        try:
            names = sorted(os.listdir(self.catalog))
        except OSError:
            return files
        for name in names:
            if name.startswith("."):
                continue
            path = os.path.join(self.catalog, name)
            try:
                st = os.stat(path)
            except OSError:
                continue
            if not os.path.isfile(path):
                continue
            key = (path, st.st_size, st.st_mtime_ns)
            with self.lock:
                digest = self.digests.get(key)
            if digest is None:
                try:
                    digest = md5_of_file(path)
                except OSError:
                    continue
                with self.lock:
                    self.digests[key] = digest
            files.append((name, path, st.st_size, st.st_mtime_ns, digest))
        return files

    def catalog_entries(self, host):
        base = self.fault("files_base")
        if not base:
            base = "http://%s%s" % (host, FILES_PREFIX)
        elif not base.endswith("/"):
            base += "/"
        entries = []
        for name, _path, size, mtime_ns, digest in self.catalog_files():
            entries.append({
                "fileName": name,
                "address": base + urllib.parse.quote(name),
                "md5": digest,
                "fileSize": str(size),
                "updatetime": str(mtime_ns // 1000000),
            })
        return entries

    def catalog_file(self, name):
        path = os.path.join(self.catalog, name)
        if os.path.dirname(name) or name in ("", ".", "..") or not os.path.isfile(path):
            return None
        return path


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "KVGameService/1.0"
    state = None  # set by main

    def log_message(self, fmt, *args):
        pass

    # ---- plumbing -------------------------------------------------------

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def record(self, body):
        if self.path.startswith(CONTROL_PREFIX):
            return
        self.state.log_request({
            "time": time.time(),
            "client": "%s:%d" % self.client_address[:2],
            "method": self.command,
            "path": self.path,
            "tls": isinstance(self.connection, ssl.SSLSocket),
            "version": self.request_version,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body": body.decode("latin-1"),
        })

    def send_bytes(self, status, body, ctype, extra=None, pieces=0, delay_ms=0, chunked=False):
        if chunked:
            self.send_chunked(status, body, ctype, pieces or len(body) or 1, delay_ms)
            return
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        self.end_headers()
        if self.command == "HEAD":
            return
        if pieces and pieces > 0:
            for i in range(0, len(body), pieces):
                if i:
                    time.sleep(delay_ms / 1000.0)
                self.wfile.write(body[i:i + pieces])
                self.wfile.flush()
        else:
            self.wfile.write(body)

    def send_chunked(self, status, body, ctype, piece, delay_ms):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        if self.command == "HEAD":
            return
        for i in range(0, len(body), piece):
            if i:
                time.sleep(delay_ms / 1000.0)
            part = body[i:i + piece]
            self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
            self.wfile.flush()
        self.wfile.write(b"0\r\n\r\n")

    def send_json(self, status, obj):
        self.send_bytes(status, json.dumps(obj, ensure_ascii=False).encode("utf-8"),
                        "application/json; charset=utf-8")

    def host_for_addresses(self):
        return "127.0.0.1:%d" % self.state.port

    # ---- dispatch -------------------------------------------------------

    def do_GET(self):
        self.dispatch(b"")

    def do_HEAD(self):
        self.dispatch(b"")

    def do_POST(self):
        self.dispatch(self.read_body())

    def do_CONNECT(self):
        self.record(b"")
        self.state.extras.connect_tunnel(self)

    def dispatch(self, body):
        self.record(body)
        url = urllib.parse.urlsplit(self.path)
        path = url.path
        # An absolute address is a request to a proxy: this service is the
        # proxy, and the file host behind it, of any host name.
        try:
            if path.startswith(CONTROL_PREFIX):
                self.control(path[len(CONTROL_PREFIX):], url.query, body)
            elif path == ADDRESS_PATH:
                self.form_reply(self.address_reply(self.form_pairs(url, body)))
            elif path == STAT_PATH:
                if not self.state.fault("refuse"):  # a refused event was never received
                    self.state.record_event(self.form_pairs(url, body))
                self.form_reply(b'{"status":"1"}')
            elif path in (SLIDES_PATH, SLIDES_PATH.rstrip("/")):
                self.send_bytes(200, SLIDES_PAGE.encode("utf-8"), "text/html; charset=utf-8")
            elif path.startswith(FILES_PREFIX) and self.redirects_elsewhere():
                self.redirect_file(path, url.query)
            elif path.startswith(FILES_PREFIX):
                self.serve_file(urllib.parse.unquote(path[len(FILES_PREFIX):], errors="strict"), url.query)
            else:
                self.send_bytes(404, b"not found\n", "text/plain")
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True

    def form_pairs(self, url, body):
        pairs = parse_form(body)
        if url.query:
            pairs = parse_form(url.query.encode("latin-1")) + pairs
        return pairs

    def form_reply(self, body):
        f = self.state.fault
        if f("form_delay_ms"):
            time.sleep(f("form_delay_ms") / 1000.0)
        if f("hold_forms"):
            self.state.released.wait(30)
        if f("refuse"):
            self.send_bytes(int(f("refuse_status") or 500), b"refused\n", "text/plain")
            return
        pad = int(f("pad_reply") or 0)
        if len(body) < pad:
            body += b" " * (pad - len(body))
        self.send_bytes(200, body, "application/json; charset=utf-8",
                        pieces=int(f("reply_piece_bytes") or 0),
                        delay_ms=int(f("reply_piece_delay_ms") or 0),
                        chunked=bool(f("reply_chunked")))

    # ---- download-address reply -----------------------------------------

    def address_reply(self, pairs):
        f = self.state.fault
        if f("raw_reply") is not None:
            return str(f("raw_reply")).encode("utf-8")
        form = {}
        for name, value in pairs:
            form.setdefault(name, value)
        game_id = form.get("gameId", "")
        timestamp = form.get("timestamp", "")
        if game_id != GAME_ID or form.get("Token") != expected_token(game_id, timestamp):
            reply = {"status": "0", "msg": "bad token"}
        else:
            reply = self.catalog_reply(timestamp)
        override = f("reply_override")
        if isinstance(override, dict):
            reply.update(override)
        return json.dumps(reply, ensure_ascii=False).encode("utf-8")

    def catalog_reply(self, timestamp):
        f = self.state.fault
        files = self.state.catalog_files()
        entries = self.state.catalog_entries(self.host_for_addresses())
        if isinstance(f("entries"), list):
            entries = list(f("entries"))
        if isinstance(f("extra_entries"), list):
            entries += f("extra_entries")
        if f("empty_data"):
            entries = []
        if f("token_bytes") is not None:
            token = self.state.new_token()
            entries = [dict(e, address=e["address"] + "?token=%d" % token)
                       if isinstance(e, dict) and isinstance(e.get("address"), str) else e for e in entries]
        sign = ""
        if entries and isinstance(entries[0], dict):
            sign = reply_sign(timestamp, entries[0])
        if f("wrong_sign"):
            sign = hashlib.sha1(b"wrong" + sign.encode()).hexdigest()
        if f("sign_upper"):
            sign = sign.upper()
        if f("sign") is not None:
            sign = f("sign")
        reply = {
            "status": "1" if f("status") is None else f("status"),
            "sign": sign,
            "data": entries,
            "gameName": self.state.game_name,
            "version": self.state.version,
        }
        exes = [name for name, *_ in files if name.lower().endswith(".exe")]
        if len(exes) == 1:
            reply["setupName"] = exes[0]
        return reply

    # ---- installer files ------------------------------------------------

    def redirects_elsewhere(self):
        """A file request to another host than the redirect's target."""
        target = self.state.fault("redirect_files")
        return bool(target) and urllib.parse.urlsplit(str(target)).netloc != self.headers.get("Host", "")

    def redirect_file(self, path, query):
        # Marked, as a CDN marks the address it sends a client on to.
        target = str(self.state.fault("redirect_files")).rstrip("/") + path + "?" + \
            (query + "&" if query else "") + "redirected=1"
        self.send_bytes(int(self.state.fault("redirect_status") or 302), b"", "text/plain",
                        {"Location": target})

    def serve_file(self, name, query=""):
        f = self.state.fault
        path = self.state.catalog_file(name)
        if path is None:
            self.send_bytes(404, b"not found\n", "text/plain")
            return
        if f("refuse_files"):
            self.send_bytes(int(f("refuse_status") or 500), b"refused\n", "text/plain")
            return
        if f("file_status"):
            self.send_bytes(int(f("file_status")), b"", "text/plain")
            return
        size = os.path.getsize(path)
        start, end, status = 0, size - 1, 200
        rng = self.headers.get("Range")
        if rng and not f("no_range"):
            parsed = self.parse_range(rng.strip(), size)
            if parsed is None:
                self.send_bytes(416, b"", "text/plain", {"Content-Range": "bytes */%d" % size})
                return
            start, end = parsed
            status = 206
            held = f("hold_range_at")
            if held is not None and start == int(held):
                self.state.released.wait(30)
        length = max(0, end - start + 1)
        if f("token_bytes") is not None and not self.state.spend_token(query, length):
            self.send_bytes(403, b"token expired\n", "text/plain")
            return
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Accept-Ranges", "bytes")
        if status == 206:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, size))
        if f("no_content_length"):
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(length))
        self.end_headers()
        if self.command == "HEAD":
            return
        self.send_file_body(path, start, length)

    @staticmethod
    def parse_range(value, size):
        if not value.lower().startswith("bytes="):
            return None
        first = value[6:].split(",")[0].strip()
        a, sep, b = first.partition("-")
        try:
            if not sep:
                return None
            if a == "":
                n = int(b)
                if n <= 0:
                    return None
                return max(0, size - n), size - 1
            start = int(a)
            end = int(b) if b else size - 1
        except ValueError:
            return None
        if start >= size or end < start:
            return None
        return start, min(end, size - 1)

    def send_file_body(self, path, start, length):
        f = self.state.fault
        cut = f("cut_after")
        corrupt = f("corrupt")
        if corrupt is True:
            corrupt = [0]
        corrupt = [int(x) for x in corrupt] if isinstance(corrupt, list) else []
        bps = int(f("slow_bps") or 0)
        fast_for = int(f("slow_after") or 0) if bps else 0
        limit = length if cut is None else min(length, int(cut))
        if not corrupt and not bps and limit == length:
            with open(path, "rb") as fh:
                self.wfile.flush()
                self.state.count_sent(self.connection.sendfile(fh, offset=start, count=length))
            return
        chunk = max(1, bps // 10) if bps else 256 * 1024
        sent = 0
        with open(path, "rb") as fh:
            if fast_for and not corrupt:
                self.wfile.flush()
                sent = self.connection.sendfile(fh, offset=start, count=min(fast_for, limit))
                self.state.count_sent(sent)
            fh.seek(start + sent)
            while sent < limit:
                size = min(chunk, limit - sent)
                if sent < fast_for:  # with corrupted offsets
                    size = min(256 * 1024, fast_for - sent, limit - sent)
                data = bytearray(fh.read(size))
                if not data:
                    break
                for off in corrupt:
                    rel = off - (start + sent)
                    if 0 <= rel < len(data):
                        data[rel] ^= 0xFF
                self.wfile.write(data)
                self.state.count_sent(len(data))
                sent += len(data)
                if bps and sent > fast_for:
                    self.wfile.flush()
                    time.sleep(len(data) / bps)
        if limit < length:
            self.wfile.flush()
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    # ---- control API ----------------------------------------------------

    def control(self, what, query, body):
        st = self.state
        try:
            args = json.loads(body.decode("utf-8")) if body.strip() else {}
        except ValueError:
            self.send_json(400, {"error": "body is not JSON"})
            return
        if what == "faults" and self.command == "POST":
            if not isinstance(args, dict):
                self.send_json(400, {"error": "expected an object"})
                return
            self.send_json(200, st.set_faults(args))
        elif what == "faults":
            with st.lock:
                self.send_json(200, dict(st.faults))
        elif what == "reset" and self.command == "POST":
            st.reset()
            self.send_json(200, {"ok": True})
        elif what == "release" and self.command == "POST":
            st.released.set()
            self.send_json(200, {"ok": True})
        elif what == "stats":
            with st.lock:
                events = list(st.events)
            self.send_json(200, events)
        elif what == "requests":
            want = urllib.parse.parse_qs(query).get("path", [None])[0]
            with st.lock:
                log = [r for r in st.requests
                       if want is None or urllib.parse.unquote(urllib.parse.urlsplit(r["path"]).path) ==
                       urllib.parse.unquote(want)]
            self.send_json(200, log)
        elif what == "sent":
            with st.lock:
                self.send_json(200, {"bytes": getattr(st, "sent_bytes", 0)})
        elif what == "catalog":
            self.send_json(200, st.catalog_entries(self.host_for_addresses()))
        elif what == "volume" and self.command == "POST":
            status, reply = st.extras.volume(args if isinstance(args, dict) else {})
            self.send_json(status, reply)
        elif what == "tls" and self.command == "POST":
            status, reply = st.extras.tls_listener(args if isinstance(args, dict) else {})
            self.send_json(status, reply)
        elif what == "offline" and self.command == "POST":
            seconds = float(args.get("seconds", 1)) if isinstance(args, dict) else 1.0
            with st.lock:
                st.offline_until = time.time() + seconds
            self.send_json(200, {"ok": True, "seconds": seconds})
            st.restart.set()
        else:
            self.send_json(404, {"error": "unknown control request"})


class Extras:
    """What only some tests need: small volumes mounted as a drive of the
    session's Wine prefix, HTTPS listeners with test authorities of their
    own, and the tunnel of a CONNECT request."""

    def __init__(self, state):
        self.state = state
        self.lock = threading.Lock()
        self.work = tempfile.mkdtemp(prefix="kvservice-")
        self.mounts = {}       # drive letter -> mount point
        self.listeners = {}    # authority name -> (server, port, ca der)
        self.authorities = {}  # authority name -> (key path, cert path)

    # ---- volumes --------------------------------------------------------

    def volume(self, args):
        letter = str(args.get("letter", "y")).lower()[:1]
        prefix = os.environ.get("WINEPREFIX")
        if not letter.isalpha() or letter in "cz" or not prefix:
            return 400, {"error": "no drive letter or no WINEPREFIX"}
        link = os.path.join(prefix, "dosdevices", letter + ":")
        with self.lock:
            self.unmount(letter, link)
            if args.get("remove"):
                return 200, {"ok": True}
            point = os.path.join(self.work, "volume-" + letter)
            os.makedirs(point, exist_ok=True)
            size_kb = int(args.get("size_kb", 16384))
            done = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%dk,mode=0777" % size_kb, "kvtest",
                                   point], capture_output=True, text=True)
            if done.returncode != 0:
                return 500, {"error": "mount: " + (done.stderr.strip() or "failed")}
            self.mounts[letter] = point
            os.symlink(point, link)
        return 200, {"ok": True, "drive": letter.upper() + ":"}

    def unmount(self, letter, link=None):
        if link and os.path.islink(link):
            os.unlink(link)
        point = self.mounts.pop(letter, None)
        if point:
            subprocess.run(["umount", "-l", point], capture_output=True)

    # ---- HTTPS ----------------------------------------------------------

    def openssl(self, *args):
        subprocess.run(["openssl"] + list(args), check=True, capture_output=True, cwd=self.work)

    def authority(self, name):
        if name not in self.authorities:
            key = os.path.join(self.work, name + "-ca.key")
            cert = os.path.join(self.work, name + "-ca.pem")
            self.openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-keyout", key,
                         "-out", cert, "-subj", "/CN=KVGame test authority " + name,
                         "-addext", "basicConstraints=critical,CA:TRUE",
                         "-addext", "keyUsage=critical,keyCertSign,cRLSign")
            self.authorities[name] = (key, cert)
        return self.authorities[name]

    def server_cert(self, name, hosts):
        ca_key, ca_cert = self.authority(name)
        key = os.path.join(self.work, name + "-server.key")
        csr = os.path.join(self.work, name + "-server.csr")
        cert = os.path.join(self.work, name + "-server.pem")
        ext = os.path.join(self.work, name + "-server.ext")
        with open(ext, "w") as f:
            f.write("subjectAltName=" + ",".join("DNS:" + h for h in hosts) + "\n"
                    "extendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n")
        self.openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr,
                     "-subj", "/CN=" + hosts[0])
        self.openssl("x509", "-req", "-in", csr, "-CA", ca_cert, "-CAkey", ca_key, "-CAcreateserial",
                     "-days", "2", "-out", cert, "-extfile", ext)
        return key, cert, ca_cert

    def tls_listener(self, args):
        name = str(args.get("authority", "trusted"))
        hosts = [str(h) for h in args.get("hosts", ["localhost"])]
        with self.lock:
            if name not in self.listeners:
                try:
                    key, cert, ca_cert = self.server_cert(name, hosts)
                except (OSError, subprocess.CalledProcessError) as e:
                    return 500, {"error": "openssl: %s" % e}
                context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
                context.load_cert_chain(cert, key)
                server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
                server.socket = context.wrap_socket(server.socket, server_side=True)
                threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.2},
                                 daemon=True).start()
                with open(ca_cert) as f:
                    der = ssl.PEM_cert_to_DER_cert(f.read())
                self.listeners[name] = (server, server.server_address[1], der)
            _, port, der = self.listeners[name]
        return 200, {"port": port, "ca": der.hex()}

    # ---- proxy ----------------------------------------------------------

    def connect_tunnel(self, handler):
        """CONNECT host:port: any host name reaches the port on 127.0.0.1."""
        _, _, port = handler.path.rpartition(":")
        try:
            upstream = socket.create_connection(("127.0.0.1", int(port)), timeout=10)
        except (OSError, ValueError):
            handler.send_bytes(502, b"", "text/plain")
            return
        handler.send_response(200, "Connection established")
        handler.end_headers()
        handler.wfile.flush()
        client = handler.connection
        upstream.settimeout(None)
        try:
            while True:
                ready, _, _ = select.select([client, upstream], [], [], 30)
                if not ready:
                    break
                for sock in ready:
                    data = sock.recv(65536)
                    if not data:
                        raise ConnectionResetError
                    (upstream if sock is client else client).sendall(data)
        except OSError:
            pass
        finally:
            upstream.close()
            handler.close_connection = True

    def close(self):
        with self.lock:
            prefix = os.environ.get("WINEPREFIX")
            for letter in list(self.mounts):
                self.unmount(letter, os.path.join(prefix, "dosdevices", letter + ":") if prefix else None)
            for server, _, _ in self.listeners.values():
                server.shutdown()
        shutil.rmtree(self.work, ignore_errors=True)


def parse_args(argv):
    p = argparse.ArgumentParser(description="Local game service for tests and scripts/run.")
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--catalog", required=True)
    p.add_argument("--stats-log")
    p.add_argument("--game-name", default="云垣")
    p.add_argument("--version", default="1.0.0")
    p.add_argument("--refuse", action="store_true")
    p.add_argument("--refuse-files", action="store_true")
    p.add_argument("--status")
    p.add_argument("--wrong-sign", action="store_true")
    p.add_argument("--empty-data", action="store_true")
    p.add_argument("--extra-entries", help="JSON array appended to the entries")
    p.add_argument("--reply-override", help="JSON object merged into the reply root")
    p.add_argument("--pad-reply", type=int)
    p.add_argument("--no-range", action="store_true")
    p.add_argument("--cut-after", type=int)
    p.add_argument("--corrupt", action="store_true")
    p.add_argument("--slow-bps", type=int)
    p.add_argument("--no-content-length", action="store_true")
    p.add_argument("--files-base", help="base URL of another server of the catalogue's files")
    return p.parse_args(argv)


def faults_from_args(a):
    faults = {}
    for name in ("refuse", "refuse_files", "wrong_sign", "empty_data", "no_range",
                 "corrupt", "no_content_length"):
        if getattr(a, name):
            faults[name] = True
    for name in ("status", "pad_reply", "cut_after", "slow_bps", "files_base"):
        if getattr(a, name) is not None:
            faults[name] = getattr(a, name)
    if a.extra_entries:
        faults["extra_entries"] = json.loads(a.extra_entries)
    if a.reply_override:
        faults["reply_override"] = json.loads(a.reply_override)
    return faults


def main(argv):
    a = parse_args(argv)
    os.makedirs(a.catalog, exist_ok=True)
    state = ServiceState(a.catalog, a.stats_log, a.game_name, a.version, faults_from_args(a))
    state.extras = Extras(state)
    Handler.state = state
    ThreadingHTTPServer.daemon_threads = True
    ThreadingHTTPServer.allow_reuse_address = True

    stopping = threading.Event()

    def on_signal(_signum, _frame):
        stopping.set()
        state.restart.set()

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)

    port = a.port
    announced = False
    while not stopping.is_set():
        server = ThreadingHTTPServer(("127.0.0.1", port), Handler)
        port = state.port = server.server_address[1]
        thread = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.2},
                                  daemon=True)
        thread.start()
        if not announced:
            print("listening on 127.0.0.1:%d" % port, flush=True)
            announced = True
        while not state.restart.wait(0.2):
            pass
        state.restart.clear()
        server.shutdown()
        server.server_close()
        thread.join()
        with state.lock:
            pause = state.offline_until - time.time()
        if pause > 0 and not stopping.is_set():
            stopping.wait(pause)
    state.extras.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
