#!/usr/bin/env python3
"""Self-test of the local game service: python3 tools/gameservice/test_gameservice.py"""

import hashlib
import http.client
import json
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
KEY = "FGXXT_C1QS1WA8"


class GameServiceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.catalog = os.path.join(cls.tmp.name, "catalog")
        cls.stats = os.path.join(cls.tmp.name, "stats.jsonl")
        os.makedirs(cls.catalog)
        cls.proc = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "gameservice.py"), "--port", "0",
             "--catalog", cls.catalog, "--stats-log", cls.stats],
            stdout=subprocess.PIPE, text=True)
        line = cls.proc.stdout.readline()
        assert line.startswith("listening on 127.0.0.1:"), line
        cls.port = int(line.strip().rsplit(":", 1)[1])

    @classmethod
    def tearDownClass(cls):
        cls.proc.send_signal(signal.SIGTERM)
        cls.proc.wait(10)
        cls.proc.stdout.close()
        cls.tmp.cleanup()

    def setUp(self):
        for name in os.listdir(self.catalog):
            os.remove(os.path.join(self.catalog, name))
        self.call("POST", "/_control/reset")

    # ---- helpers --------------------------------------------------------

    def conn(self):
        return http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)

    def call(self, method, path, body=None, headers=None, conn=None):
        c = conn or self.conn()
        try:
            c.request(method, path, body=body, headers=headers or {})
            r = c.getresponse()
            data = r.read()
        finally:
            if conn is None:
                c.close()
        return r, data

    def faults(self, **switches):
        r, _ = self.call("POST", "/_control/faults", json.dumps(switches))
        self.assertEqual(200, r.status)

    def write(self, name, data, mtime=None):
        path = os.path.join(self.catalog, name)
        with open(path, "wb") as f:
            f.write(data)
        if mtime is not None:
            os.utime(path, (mtime, mtime))

    def address(self, timestamp="12345", token=None):
        token = token or hashlib.md5(("879_%s_%s" % (timestamp, KEY)).encode()).hexdigest()
        body = urllib.parse.urlencode([("gameId", "879"), ("timestamp", timestamp), ("Token", token)])
        r, data = self.call("POST", "/ajax_download_address.xhtml", body,
                            {"Content-Type": "application/x-www-form-urlencoded"})
        return r, data

    # ---- address reply --------------------------------------------------

    def test_reply_lists_catalogue_with_digest_size_stamp_and_sign(self):
        self.write("b.bin", b"hello", mtime=1700000000.5)
        self.write("a-setup.exe", b"x" * 3000)
        r, data = self.address(timestamp="-42")
        self.assertEqual(200, r.status)
        reply = json.loads(data)
        self.assertEqual("1", reply["status"])
        self.assertEqual(["a-setup.exe", "b.bin"], [e["fileName"] for e in reply["data"]])
        b = reply["data"][1]
        self.assertEqual(hashlib.md5(b"hello").hexdigest(), b["md5"])
        self.assertEqual("5", b["fileSize"])
        self.assertEqual("1700000000500", b["updatetime"])
        self.assertEqual("http://127.0.0.1:%d/files/b.bin" % self.port, b["address"])
        self.assertEqual("a-setup.exe", reply["setupName"])
        first = reply["data"][0]
        parts = sorted(p.encode() for p in ["-42", KEY, first["fileName"], first["address"],
                                            first["md5"], first["fileSize"]])
        self.assertEqual(hashlib.sha1(b"".join(parts)).hexdigest(), reply["sign"])

    def test_sign_of_a_chinese_name_matches_the_programs_reencoding(self):
        self.write("云垣.exe", b"x")
        reply = json.loads(self.address(timestamp="7")[1])
        first = reply["data"][0]
        parts = sorted(p.encode() for p in ["7", KEY, first["fileName"], first["address"],
                                            first["md5"], first["fileSize"]])
        joined = b"".join(parts).decode("cp936").encode("utf-8")
        self.assertEqual(hashlib.sha1(joined).hexdigest(), reply["sign"])

    def test_bad_token_is_refused_and_two_exes_give_no_setup_name(self):
        self.write("a.exe", b"1")
        self.write("b.exe", b"2")
        reply = json.loads(self.address(token="0" * 32)[1])
        self.assertEqual("0", reply["status"])
        reply = json.loads(self.address()[1])
        self.assertNotIn("setupName", reply)

    def test_changed_file_is_seen_on_the_next_request(self):
        self.write("f.bin", b"one", mtime=1000)
        before = json.loads(self.address()[1])["data"][0]
        self.write("f.bin", b"two!", mtime=2000)
        after = json.loads(self.address()[1])["data"][0]
        self.assertEqual(hashlib.md5(b"two!").hexdigest(), after["md5"])
        self.assertNotEqual(before["updatetime"], after["updatetime"])

    def test_files_base_points_addresses_at_another_server_and_is_signed(self):
        self.write("a b.bin", b"abc")
        self.faults(files_base="http://127.0.0.1:9/pub")
        reply = json.loads(self.address(timestamp="5")[1])
        first = reply["data"][0]
        self.assertEqual("http://127.0.0.1:9/pub/a%20b.bin", first["address"])
        parts = sorted(p.encode() for p in ["5", KEY, first["fileName"], first["address"],
                                            first["md5"], first["fileSize"]])
        self.assertEqual(hashlib.sha1(b"".join(parts)).hexdigest(), reply["sign"])
        _, data = self.call("GET", "/_control/catalog")
        self.assertEqual(first["address"], json.loads(data)[0]["address"])
        self.faults(files_base=None)
        self.assertEqual("http://127.0.0.1:%d/files/a%%20b.bin" % self.port,
                         json.loads(self.address()[1])["data"][0]["address"])

    def test_reply_faults(self):
        self.write("f.bin", b"abc")
        good = json.loads(self.address()[1])
        self.faults(status="2", wrong_sign=True)
        bad = json.loads(self.address()[1])
        self.assertEqual("2", bad["status"])
        self.assertNotEqual(good["sign"], bad["sign"])
        self.assertEqual(40, len(bad["sign"]))
        self.faults(status=None, wrong_sign=None, sign_upper=True)
        self.assertEqual(good["sign"].upper(), json.loads(self.address()[1])["sign"])
        self.faults(sign_upper=None, empty_data=True, reply_override={"gameName": 5})
        reply = json.loads(self.address()[1])
        self.assertEqual([], reply["data"])
        self.assertEqual(5, reply["gameName"])
        self.faults(empty_data=None, reply_override=None, extra_entries=[{"fileName": "..\\x"}])
        self.assertEqual("..\\x", json.loads(self.address()[1])["data"][1]["fileName"])
        self.faults(refuse=True)
        self.assertEqual(500, self.address()[0].status)
        self.faults(refuse=None, raw_reply="not json", pad_reply=200000)
        r, data = self.address()
        self.assertEqual(200000, len(data))
        self.assertTrue(data.startswith(b"not json "))

    # ---- statistics -----------------------------------------------------

    def test_stat_fields_are_recorded_in_wire_order(self):
        body = "b=2&a=%E4%B8%8B+x&userName="
        r, _ = self.call("POST", "/client_stat.xhtml", body)
        self.assertEqual(200, r.status)
        _, data = self.call("GET", "/_control/stats")
        events = json.loads(data)
        self.assertEqual([["b", "2"], ["a", "下 x"], ["userName", ""]], events[-1]["fields"])
        with open(self.stats, encoding="utf-8") as f:
            last = json.loads(f.readlines()[-1])
        self.assertEqual(events[-1]["fields"], last["fields"])
        _, data = self.call("GET", "/_control/requests?path=/client_stat.xhtml")
        self.assertEqual(body, json.loads(data)[-1]["body"])

    # ---- files ----------------------------------------------------------

    def test_ranges_plain_get_and_keep_alive(self):
        content = bytes(range(256)) * 40
        self.write("f.bin", content)
        c = self.conn()
        r, data = self.call("GET", "/files/f.bin", headers={"Range": "bytes=100-199"}, conn=c)
        self.assertEqual((206, content[100:200]), (r.status, data))
        self.assertEqual("bytes 100-199/10240", r.getheader("Content-Range"))
        r, data = self.call("GET", "/files/f.bin", headers={"Range": "bytes=10000-10240"}, conn=c)
        self.assertEqual((206, content[10000:]), (r.status, data))
        r, data = self.call("GET", "/files/f.bin", conn=c)
        self.assertEqual((200, content), (r.status, data))
        self.assertEqual("10240", r.getheader("Content-Length"))
        r, _ = self.call("GET", "/files/f.bin", headers={"Range": "bytes=10240-"}, conn=c)
        self.assertEqual(416, r.status)
        _, log = self.call("GET", "/_control/requests?path=/files/f.bin")
        clients = {e["client"] for e in json.loads(log)}
        self.assertEqual(1, len(clients), "one keep-alive connection")
        c.close()

    def test_file_faults(self):
        content = os.urandom(5000)
        self.write("f.bin", content)
        self.faults(no_range=True)
        r, data = self.call("GET", "/files/f.bin", headers={"Range": "bytes=0-9"})
        self.assertEqual((200, content), (r.status, data))
        self.faults(no_range=None, corrupt=[3, 4000])
        r, data = self.call("GET", "/files/f.bin", headers={"Range": "bytes=0-9"})
        self.assertEqual(content[3] ^ 0xFF, data[3])
        self.assertEqual(content[4:10], data[4:10])
        self.faults(corrupt=None, no_content_length=True)
        r, data = self.call("GET", "/files/f.bin")
        self.assertIsNone(r.getheader("Content-Length"))
        self.assertEqual(content, data)
        self.faults(no_content_length=None, cut_after=100)
        c = self.conn()
        c.request("GET", "/files/f.bin")
        r = c.getresponse()
        with self.assertRaises(http.client.IncompleteRead):
            r.read()
        c.close()
        self.faults(cut_after=None, slow_bps=20000)
        r, data = self.call("GET", "/files/f.bin", headers={"Range": "bytes=0-3999"})
        self.assertEqual(content[:4000], data)

    def test_addresses_with_a_token_that_expires(self):
        content = os.urandom(3000)
        self.write("t.bin", content)
        self.faults(token_bytes=2000)

        def path_of(reply):
            address = json.loads(reply)["data"][0]["address"]
            return address[address.index("/files/"):]

        first = path_of(self.address()[1])
        self.assertIn("?token=", first)
        r, _ = self.call("GET", "/files/t.bin", headers={"Range": "bytes=0-9"})
        self.assertEqual(403, r.status)  # no token
        for start, status in ((0, 206), (1500, 206), (2000, 403)):  # 1,500 + 1,000 bytes spend 2,000
            r, data = self.call("GET", first, headers={"Range": "bytes=%d-%d" % (start, start + 999)})
            self.assertEqual(status, r.status, start)
        second = path_of(self.address()[1])
        self.assertNotEqual(first, second)
        r, _ = self.call("GET", first, headers={"Range": "bytes=0-9"})
        self.assertEqual(403, r.status)  # still spent
        r, _ = self.call("GET", "/files/t.bin?token=99", headers={"Range": "bytes=0-9"})
        self.assertEqual(403, r.status)  # never handed out
        r, data = self.call("GET", second, headers={"Range": "bytes=2000-2999"})
        self.assertEqual((206, content[2000:]), (r.status, data))

    def test_a_range_held_at_its_offset_waits_for_release(self):
        content = os.urandom(5000)
        self.write("f.bin", content)
        self.faults(hold_range_at=100)
        r, data = self.call("GET", "/files/f.bin", headers={"Range": "bytes=0-9"})
        self.assertEqual(content[:10], data, "other offsets are not held")
        answered = threading.Event()
        def held():
            self.call("GET", "/files/f.bin", headers={"Range": "bytes=100-199"})
            answered.set()
        t = threading.Thread(target=held)
        t.start()
        self.assertFalse(answered.wait(1.0), "answered while held")
        self.call("POST", "/_control/release", "{}")
        self.assertTrue(answered.wait(10))
        t.join()

    def test_slides_page(self):
        r, data = self.call("GET", "/qx/slides/")
        self.assertEqual(200, r.status)
        self.assertIn(b"460px", data)

    def test_offline_refuses_connections_then_listens_again(self):
        self.call("POST", "/_control/offline", json.dumps({"seconds": 1.5}))
        time.sleep(0.5)
        with self.assertRaises(OSError):
            self.call("GET", "/qx/slides/")
        deadline = time.time() + 10
        while True:
            try:
                self.assertEqual(200, self.call("GET", "/qx/slides/")[0].status)
                break
            except OSError:
                self.assertLess(time.time(), deadline)
                time.sleep(0.2)


    def test_absolute_addresses_are_served_as_a_proxy_would(self):
        self.write("p.bin", b"0123456789")
        c = self.conn()
        r, data = self.call("GET", "http://files.kvtest.invalid:%d/files/p.bin" % self.port,
                            headers={"Range": "bytes=2-5"}, conn=c)
        self.assertEqual((206, b"2345"), (r.status, data))
        c.close()
        _, log = self.call("GET", "/_control/requests?path=/files/p.bin")
        self.assertEqual(["http://files.kvtest.invalid:%d/files/p.bin" % self.port],
                         [e["path"] for e in json.loads(log)])

    def test_redirects_to_another_host_keep_path_and_query(self):
        self.write("r.bin", b"abcdef")
        target = "http://localhost:%d" % self.port
        for status in (301, 302, 307):
            self.faults(redirect_files=target, redirect_status=status)
            r, _ = self.call("GET", "/files/r.bin?sig=1", headers={"Range": "bytes=0-1"})
            self.assertEqual(status, r.status)
            self.assertEqual(target + "/files/r.bin?sig=1&redirected=1", r.getheader("Location"))
            r, data = self.call("GET", "/files/r.bin?sig=1&redirected=1",
                                headers={"Range": "bytes=0-1", "Host": "localhost:%d" % self.port})
            self.assertEqual((206, b"ab"), (r.status, data))

    def test_tls_listener_serves_with_a_certificate_of_its_authority(self):
        import ssl
        r, data = self.call("POST", "/_control/tls", json.dumps({"authority": "selftest"}))
        if r.status == 500:
            self.skipTest(json.loads(data)["error"])
        reply = json.loads(data)
        again = json.loads(self.call("POST", "/_control/tls", json.dumps({"authority": "selftest"}))[1])
        self.assertEqual(reply, again, "one listener per authority")
        self.write("t.bin", b"secure bytes")
        context = ssl.create_default_context(cadata=bytes.fromhex(reply["ca"]))
        c = http.client.HTTPSConnection("localhost", reply["port"], timeout=10, context=context)
        r, data = self.call("GET", "/files/t.bin", headers={"Range": "bytes=0-5"}, conn=c)
        self.assertEqual((206, b"secure"), (r.status, data))
        c.close()
        _, log = self.call("GET", "/_control/requests?path=/files/t.bin")
        self.assertEqual([True], [e["tls"] for e in json.loads(log)])
        untrusting = ssl.create_default_context()
        c = http.client.HTTPSConnection("localhost", reply["port"], timeout=10, context=untrusting)
        with self.assertRaises(ssl.SSLError):
            c.request("GET", "/files/t.bin")
        c.close()


if __name__ == "__main__":
    unittest.main()
