#!/usr/bin/env python3
"""json_test.py TOOL VERSION: zorvik-dict's --json documents, parsed by Python's json module, say
what the text output says, for a dictionary whose keys and file name need escaping; FILE left out means the configured dictionary; --version and the help of every command."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

TOOL, VERSION = sys.argv[1], sys.argv[2]
PASSWORD = "Json7Test2Password"
KEYS = ['Sun "Surya"', "Back\\slash", "Tab\there", "\u2609 Sun glyph", "Sunday", "Moon"]


def csv_field(text):
    return '"' + text.replace('"', '""') + '"'


class ToolJson(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        root = cls.folder.name
        cls.env = {
            "PATH": "/usr/bin:/bin",
            "HOME": root,
            "XDG_DATA_HOME": os.path.join(root, "data"),
            "ZORVIK_CONFIG": os.path.join(root, "zorvik.ini"),
            "LANG": "C.UTF-8",
        }
        # A name that needs escaping in JSON.
        cls.dictionary = os.path.join(root.encode(), '"\u2609"\\dict.dll'.encode())
        with open(cls.env["ZORVIK_CONFIG"], "wb") as ini:
            ini.write(f"DatabasePassword={PASSWORD}\nDictionaryPath=".encode() + cls.dictionary + b"\n")
        rows = "Key,Link,Names\n" + "".join(
            f"{csv_field(k)},{csv_field('u:' + str(i))},astro\n" for i, k in enumerate(KEYS))
        cls.csv = cls.write("rows.csv", rows)
        cls.run_tool("create", cls.dictionary, "--from", cls.csv, check=True)
        cls.update = os.path.join(root, "update.dll")
        update_csv = cls.write("update.csv", "Key,Link,Names\nMars,u:mars,astro\nSun again,u:0,astro\n")
        cls.run_tool("create", cls.update, "--from", update_csv, check=True)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    @classmethod
    def write(cls, name, text):
        path = os.path.join(cls.folder.name, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    @classmethod
    def run_tool(cls, *args, check=False):
        result = subprocess.run([TOOL, *args], env=cls.env, capture_output=True, timeout=60)
        if check and result.returncode != 0:
            raise AssertionError(f"{args}: {result.stderr.decode(errors='replace')}")
        return result

    @staticmethod
    def read(path):
        with open(path, "rb") as f:
            return f.read()

    def document(self, *args, status=0):
        result = self.run_tool(*args, "--json")
        self.assertEqual(result.returncode, status, result.stderr)
        text = result.stdout.decode("utf-8")  # strict: a document is always UTF-8
        self.assertEqual(text.count("\n"), 1, "one document, one line")
        return json.loads(text)

    def text(self, *args):
        return self.run_tool(*args).stdout.decode("utf-8").splitlines()

    def test_search_lists_the_keys_of_the_text_output(self):
        cases = [(["Sun"], ["Sun \"Surya\"", "Sunday"], "exact"),
                 (["sun", "--wildcard"], ["Sun \"Surya\"", "\u2609 Sun glyph", "Sunday"], "wildcard"),
                 (["tab\t"], ["Tab\there"], "exact"),
                 (["back\\"], ["Back\\slash"], "exact")]
        for args, keys, mode in cases:
            with self.subTest(args=args):
                doc = self.document("search", self.dictionary, *args)
                self.assertEqual(doc["keys"], keys)
                self.assertEqual(doc["keys"], self.text("search", self.dictionary, *args))
                self.assertEqual(doc["search"], mode)
                self.assertEqual(doc["term"], args[0])
                self.assertEqual(doc["file"], os.fsdecode(self.dictionary))
        self.assertEqual(self.document("search", self.dictionary, "Venus", status=1)["keys"], [])

    def test_lookup_gives_the_link_or_null(self):
        for i, key in enumerate(KEYS):
            with self.subTest(key=key):
                doc = self.document("lookup", self.dictionary, key.upper())
                self.assertEqual(doc["link"], f"u:{i}")
                self.assertEqual([doc["link"]], self.text("lookup", self.dictionary, key))
        self.assertIsNone(self.document("lookup", self.dictionary, "Venus", status=1)["link"])

    def test_info_says_what_the_text_says(self):
        doc = self.document("info", self.dictionary)
        text = dict(line.split(": ", 1) for line in self.text("info", self.dictionary) if ": " in line)
        self.assertEqual(doc["format"], text["format"])
        self.assertEqual(str(doc["pageSize"]), text["page size"])
        self.assertEqual(str(doc["codePage"]), text["code page"])
        self.assertIs(doc["passwordSet"], text["password"] == "set")
        self.assertEqual(doc["tables"], [{"name": "astro", "rows": len(KEYS), "columns": [], "indexes": []}])
        # A file name that is not UTF-8, as a Linux name may be, still makes a document.
        odd = os.path.join(self.folder.name.encode(), b"odd\xff.dll")
        os.link(self.dictionary, odd)
        self.assertEqual(self.document("info", odd)["file"], os.path.join(self.folder.name, "odd\ufffd.dll"))

    def test_merge_reports_the_counts_and_a_dry_run_writes_nothing(self):
        before = self.read(self.dictionary)
        doc = self.document("merge", self.dictionary, self.update, "--dry-run")
        self.assertEqual((doc["outcome"], doc["added"], doc["skipped"], doc["dryRun"]), ("merged", 1, 1, True))
        self.assertIsNone(doc["message"])
        self.assertEqual(self.text("merge", self.dictionary, self.update, "--dry-run"),
                         ["would add 1", "would skip 1 already present"])
        self.assertEqual(self.read(self.dictionary), before)
        copy = os.path.join(self.folder.name, "copy.dll")
        with open(copy, "wb") as f:
            f.write(before)
        doc = self.document("merge", copy, self.update)
        self.assertEqual((doc["outcome"], doc["added"], doc["skipped"], doc["dryRun"]), ("merged", 1, 1, False))
        self.assertEqual(self.document("lookup", copy, "mars")["link"], "u:mars")
        wrong = self.write("wrong.csv", "Key,Link,Names\nVenus,u:venus,Astro\n")
        wrong_file = os.path.join(self.folder.name, "wrong.dll")
        self.run_tool("create", wrong_file, "--from", wrong, check=True)
        doc = self.document("merge", self.dictionary, wrong_file, "--dry-run", status=1)
        self.assertEqual((doc["outcome"], doc["message"]),
                         ("wrong file", "This is the wrong file! Lookup online help"))

    def test_a_left_out_file_is_the_configured_dictionary(self):
        for args in (["search", "sun"], ["lookup", "moon"], ["info"]):
            with self.subTest(args=args):
                self.assertEqual(self.document(*args), self.document(args[0], self.dictionary, *args[1:]))
        self.assertEqual(self.run_tool("export").stdout, self.run_tool("export", self.dictionary).stdout)

    def test_version_and_the_help_of_every_command(self):
        self.assertEqual(self.run_tool("--version").stdout.decode(), f"zorvik-dict {VERSION}\n")
        usage = self.run_tool("help").stdout.decode()
        commands = [line.split()[0] for line in usage.splitlines() if line.startswith("  ") and line[2] != " "]
        self.assertIn("merge", commands)
        for command in commands:
            with self.subTest(command=command):
                by_help = self.run_tool("help", command)
                by_option = self.run_tool(command, "--help")
                self.assertEqual(by_help.returncode, 0)
                self.assertEqual(by_help.stdout, by_option.stdout)
                self.assertTrue(by_help.stdout.decode().startswith(f"usage: zorvik-dict {command}"))
        self.assertEqual(self.run_tool("help", "frobnicate").returncode, 1)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)
