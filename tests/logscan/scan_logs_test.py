#!/usr/bin/env python3
"""The log scanner, run as scripts/test runs it, on small folders with secrets planted in them."""
import os
import subprocess
import sys
import tempfile
import unittest

SCANNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "scan-logs")
CLEAN = "[warn] request protocolMemberMailU failed: the body is not Base64 text\n[info] server: fault on protocolLogin\n"


def run(folder, env=None):
    e = dict(os.environ)
    e.pop("HERO_CRYPTO_KEY", None)
    e.pop("HERO_STORE_KEY", None)
    e.update(env or {})
    p = subprocess.run([sys.executable, SCANNER, folder], capture_output=True, text=True, env=e)
    return p.returncode, p.stdout + p.stderr


class ScanLogs(unittest.TestCase):
    def folder(self, files):
        d = tempfile.mkdtemp(prefix="hero-scan-")
        self.addCleanup(subprocess.run, ["rm", "-rf", d])
        for name, text in files.items():
            path = os.path.join(d, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        return d

    def test_clean_logs_pass(self):
        code, out = run(self.folder({"a/hero.log": CLEAN, "a/stderr.txt": CLEAN, "a/server1.log": CLEAN}))
        self.assertEqual(code, 0, out)
        self.assertIn("3 files", out)

    def test_each_planted_secret_is_found_by_file_and_line(self):
        sealed = "Zm9v" * 40
        cases = {
            "the cipher key": "key is Basket-Printer:9\n",
            "the store key": "hero-stand-in-store-key\n",
            "a body's key": '{"requestProtocol":"protocolLogin","deviceID":"d"}\n',
            "a receipt's key": 'billing: {"signedData":"{}","signature":"c2ln"}\n',
            "a token's key": 'push {"token":"abc"}\n',
            "a run of Base64": "answer " + sealed + "\n",
        }
        for what, line in cases.items():
            with self.subTest(what):
                d = self.folder({"case/stderr.txt": CLEAN + line, "case/ok.log": CLEAN})
                code, out = run(d)
                self.assertEqual(code, 1, out)
                self.assertIn("stderr.txt:3: " + what, out)
                self.assertNotIn("ok.log", out.split("scan-logs:")[0])
                self.assertNotIn("Basket-Printer:9", out, "the report never repeats the secret")

    def test_the_key_in_force_is_the_setting(self):
        d = self.folder({"x.log": CLEAN + "key Other-Key-16ch\n"})
        self.assertEqual(run(d)[0], 0)
        code, out = run(d, {"HERO_CRYPTO_KEY": "Other-Key-16ch"})
        self.assertEqual(code, 1, out)
        self.assertIn("x.log:3: the cipher key", out)

    def test_nothing_to_scan_is_a_failure_not_a_pass(self):
        code, out = run(self.folder({"picture.png": "x"}))
        self.assertEqual(code, 2, out)


if __name__ == "__main__":
    unittest.main()
