#!/usr/bin/env python3
# execute_http_stream and cancel_http through build/quelvar-invoke against the scripted peer: the
# output is read line by line as it comes, and Stop is a same-process command on standard input.
"""Usage: stream_invoke_test.py --invoke PATH --peer PATH [unittest arguments such as a class name]"""
import argparse
import base64
import json
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

INVOKE = ""
PEER = ""
WAIT = 60  # seconds: a generous bound for any one line, never a measurement

CHUNK_LINE = re.compile(r'^\{"bodyBase64":"[A-Za-z0-9+/]*={0,2}","atMs":\d+\}$')
EVENT_HEAD = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\n"
PLAIN_HEAD = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n"
CANCELLED = '{"command":"cancel_http","result":true}'
CANCEL_BEFORE_START = '{"command":"cancel_http","result":false}'


class Peer:
    """tests/peers/http_peer.py on a loopback port, with its connection log."""

    def __init__(self, script):
        self.dir = tempfile.mkdtemp(prefix="quelvar-stream-peer-")
        script_path = os.path.join(self.dir, "script.json")
        self.log = os.path.join(self.dir, "log.jsonl")
        with open(script_path, "w", encoding="utf-8") as f:
            json.dump(script, f)
        self.proc = subprocess.Popen([sys.executable, PEER, "--script", script_path, "--log", self.log],
                                     stdout=subprocess.PIPE, text=True)
        self.port = int(self.proc.stdout.readline().split()[1])

    def url(self, path):
        return f"http://127.0.0.1:{self.port}{path}"

    def connections(self, at_least=1):
        give_up = time.monotonic() + WAIT
        while True:
            found = []
            if os.path.exists(self.log):
                with open(self.log, encoding="utf-8") as f:
                    for line in f:
                        try:
                            found.append(json.loads(line))
                        except ValueError:
                            pass  # a line still being written
            if len(found) >= at_least or time.monotonic() > give_up:
                return sorted(found, key=lambda c: c["conn"])
            time.sleep(0.02)

    def close(self):
        self.proc.terminate()
        self.proc.wait()
        self.proc.stdout.close()
        shutil.rmtree(self.dir, ignore_errors=True)


class Invoke:
    """One quelvar-invoke process: standard output as lines as they come, standard input open."""

    def __init__(self, command, args, home):
        env = {"PATH": "/usr/bin:/bin", "HOME": home, "XDG_CONFIG_HOME": home}
        self.started = time.monotonic()
        self.proc = subprocess.Popen([INVOKE, command, json.dumps(args)], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        self.lines = queue.Queue()
        self.err = b""
        threading.Thread(target=self._read_out, daemon=True).start()
        self._err_reader = threading.Thread(target=self._read_err, daemon=True)
        self._err_reader.start()

    def _read_out(self):
        for line in self.proc.stdout:
            self.lines.put(line.decode("utf-8").rstrip("\n"))
        self.lines.put(None)

    def _read_err(self):
        self.err = self.proc.stderr.read()

    def send(self, line):
        self.proc.stdin.write((line + "\n").encode("utf-8"))
        self.proc.stdin.flush()

    def next_line(self):
        line = self.lines.get(timeout=WAIT)
        if line is None:
            raise AssertionError("standard output ended early; stderr: " + self.err.decode())
        return line

    def finish(self):
        """Every line still to come, the exit status and standard error."""
        rest = []
        while True:
            line = self.lines.get(timeout=WAIT)
            if line is None:
                break
            rest.append(line)
        status = self.proc.wait(timeout=WAIT)
        self._err_reader.join(timeout=WAIT)
        for stream in (self.proc.stdin, self.proc.stdout, self.proc.stderr):
            try:
                stream.close()
            except OSError:
                pass  # standard input of a process that is gone
        return rest, status, self.err.decode("utf-8")


def request(url, **fields):
    return dict({"method": "GET", "url": url}, **fields)


def stream_args(url, call_id="s1", **fields):
    return {"request": request(url, **fields), "callId": call_id, "onChunk": "channel"}


def chunk_bytes(lines):
    return b"".join(base64.b64decode(json.loads(line)["bodyBase64"]) for line in lines)


def events(*pieces, gap_ms=0, end=None):
    """A script: an event-stream head, then each piece with `gap_ms` before the next, then `end`."""
    actions = [{"send": EVENT_HEAD}]
    for i, piece in enumerate(pieces):
        if i and gap_ms:
            actions.append({"pause_ms": gap_ms})
        actions.append({"send": piece})
    if end:
        actions.append(end)
    return actions


def trickle(head, pieces, gap_ms):
    actions = [{"send": head}]
    for _ in range(pieces):
        actions += [{"pause_ms": gap_ms}, {"send": "x" * 10}]
    actions.append({"close": True})
    return actions


class DriverCase(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="quelvar-stream-home-")
        self.peers = []

    def tearDown(self):
        for peer in self.peers:
            peer.close()
        shutil.rmtree(self.home, ignore_errors=True)

    def peer(self, script):
        peer = Peer(script)
        self.peers.append(peer)
        return peer

    def invoke(self, command, args):
        return Invoke(command, args, self.home)

    def assert_chunk_lines(self, lines):
        at = [json.loads(line)["atMs"] for line in lines]
        for line in lines:
            self.assertRegex(line, CHUNK_LINE)
        self.assertEqual(at, sorted(at), "atMs never decreases")


class Streams(DriverCase):
    def test_three_events_then_the_end_of_the_stream(self):
        script = [{"send": "HTTP/1.1 200 OK\r\nContent-Type: Text/Event-Stream; charset=utf-8\r\n\r\n"},
                  {"send": "data: 1\n\n"}, {"pause_ms": 300}, {"send": "data: 2\n\n"}, {"pause_ms": 300},
                  {"send": "data: 3\n\n"}, {"close": True}]
        peer = self.peer({"/sse": script})
        lines, status, err = self.invoke("execute_http_stream", stream_args(peer.url("/sse"))).finish()
        self.assertEqual(status, 0, err)
        self.assertEqual(len(lines), 4, lines)
        self.assert_chunk_lines(lines[:3])
        self.assertEqual([chunk_bytes([line]) for line in lines[:3]], [b"data: 1\n\n", b"data: 2\n\n", b"data: 3\n\n"])
        result = lines[3]
        self.assertIn('"bodyBase64":"ZGF0YTogMQoKZGF0YTogMgoKZGF0YTogMwoK"', result)
        self.assertTrue(result.endswith(',"streamStopped":false}'), result)

    def test_a_stream_without_events(self):
        peer = self.peer({"/empty": events(end={"close": True})})
        lines, status, err = self.invoke("execute_http_stream", stream_args(peer.url("/empty"))).finish()
        self.assertEqual(status, 0, err)
        self.assertEqual(len(lines), 1, lines)
        result = json.loads(lines[0])
        self.assertEqual(result["bodyBase64"], "")
        self.assertIs(result["streamStopped"], False)

    def test_a_response_that_is_not_an_event_stream_sends_no_chunks(self):
        peer = self.peer({"/plain": [{"send": "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\n"},
                                     {"pause_ms": 100}, {"send": "hello"}]})
        lines, status, err = self.invoke("execute_http_stream", stream_args(peer.url("/plain"))).finish()
        self.assertEqual(status, 0, err)
        self.assertEqual(len(lines), 1, lines)
        result = json.loads(lines[0])
        self.assertEqual(base64.b64decode(result["bodyBase64"]), b"hello")
        self.assertNotIn("streamStopped", result)

    def test_twenty_five_mebibytes_of_events_keep_twenty(self):
        event = "data: " + "x" * 1016 + "\n\n"  # 1024 bytes
        peer = self.peer({"/big": [{"send": EVENT_HEAD}, {"repeat": event, "count": 25 * 1024}, {"stall": True}]})
        lines, status, err = self.invoke("execute_http_stream", stream_args(peer.url("/big"))).finish()
        self.assertEqual(status, 0, err)
        chunks, result = lines[:-1], json.loads(lines[-1])
        body = chunk_bytes(chunks)
        self.assertEqual(len(body), 20971520)
        self.assertEqual(body, base64.b64decode(result["bodyBase64"]))
        self.assertIs(result["truncated"], True)
        self.assertIs(result["streamStopped"], False)
        self.assertEqual(peer.connections(1)[0]["closer"], "client")


class Stops(DriverCase):
    def test_stop_mid_stream_keeps_what_arrived(self):
        peer = self.peer({"/open": events("data: 1\n\n", "data: 2\n\n", gap_ms=100, end={"stall": True})})
        call = self.invoke("execute_http_stream", stream_args(peer.url("/open")))
        first, second = call.next_line(), call.next_line()
        self.assert_chunk_lines([first, second])
        call.send('cancel_http {"callId":"s1"}')
        lines, status, err = call.finish()
        self.assertEqual(status, 0, err)
        self.assertEqual(lines[0], '{"command":"cancel_http","result":true}')
        self.assertEqual(len(lines), 2, lines)
        result = json.loads(lines[1])
        self.assertEqual(result["bodyBase64"], "ZGF0YTogMQoKZGF0YTogMgoK")
        self.assertIs(result["streamStopped"], True)
        self.assertEqual(peer.connections(1)[0]["closer"], "client")

    def stop_after(self, url, seconds):
        """Starts a stream of `url`, stops it after `seconds`; its lines, status and error text."""
        call = self.invoke("execute_http_stream", stream_args(url))
        time.sleep(seconds)
        call.send('cancel_http {"callId":"s1"}')
        return call.finish()

    def assert_one_cancel_answer(self, lines, why):
        # On a busy machine the stop can still be handled before the call's task has registered
        # it: it answers false then, and the call starts stopped. Any chunk line would be extra.
        self.assertEqual(len(lines), 1, (why, lines))
        self.assertIn(lines[0], [CANCELLED, CANCEL_BEFORE_START], why)

    def test_stops_that_cancel(self):
        peer = self.peer({
            "/late": [{"pause_ms": 10000}] + events("data: 1\n\n", end={"stall": True}),
            "/plain": trickle(PLAIN_HEAD, 10, 500),
        })
        # Before the head (due at 10 s), and during a trickled body that is not an event stream.
        running = 0  # stops that found their call running, which has a connection by then
        for path, seconds in [("/late", 0.3), ("/plain", 1)]:
            lines, status, err = self.stop_after(peer.url(path), seconds)
            self.assertEqual((status, err), (1, "The request was cancelled\n"), path)
            self.assert_one_cancel_answer(lines, path)
            running += lines == [CANCELLED]
        # A stop seen only once the event-stream head was in would have ended in success, so the
        # outcome shows the stop did not wait for the head; the client is the one that hung up.
        closers = [c["closer"] for c in peer.connections(running)]
        self.assertGreaterEqual(len(closers), running)
        self.assertEqual(closers, ["client"] * len(closers))

    def test_a_stop_sent_with_the_call_stops_it(self):
        # The stop waits on standard input before the call's task has run, so it is often handled
        # before the call is registered; it must stop the call all the same, not leave it to run.
        peer = self.peer({"/late": [{"pause_ms": 10000}] + events("data: 1\n\n", end={"stall": True})})
        for attempt in range(5):
            call = self.invoke("execute_http_stream", stream_args(peer.url("/late")))
            call.send('cancel_http {"callId":"s1"}')
            lines, status, err = call.finish()
            self.assertEqual((status, err), (1, "The request was cancelled\n"), attempt)
            self.assert_one_cancel_answer(lines, attempt)

    def test_stop_racing_the_head(self):
        # Either the stop or the head is seen first; both outcomes are right, nothing else is.
        peer = self.peer({"/race": [{"pause_ms": 200}] + events("data: 1\n\n", end={"stall": True})})
        for _ in range(3):
            lines, status, err = self.stop_after(peer.url("/race"), 0.2)
            self.assertTrue(CANCELLED in lines or lines == [CANCEL_BEFORE_START], lines)
            if status == 1:
                self.assertEqual(err, "The request was cancelled\n")
            else:
                self.assertEqual(status, 0, err)
                self.assertIs(json.loads(lines[-1])["streamStopped"], True)

    def test_the_later_of_two_calls_under_one_id_is_stopped(self):
        peer = self.peer({
            "/a": events(*[f"data: a{i}\n\n" for i in range(10)], gap_ms=500, end={"close": True}),
            "/b": events("data: b\n\n", end={"stall": True}),
        })
        a = self.invoke("execute_http_stream", stream_args(peer.url("/a"), "d"))
        self.assertRegex(a.next_line(), CHUNK_LINE)
        a.send("execute_http_stream " + json.dumps(stream_args(peer.url("/b"), "d")))
        while True:  # B's first message, among A's chunks
            line = a.next_line()
            if line.startswith('{"command":"execute_http_stream","message":'):
                self.assertEqual(chunk_bytes([json.dumps(json.loads(line)["message"])]), b"data: b\n\n")
                break
            self.assertRegex(line, CHUNK_LINE)
        a.send('cancel_http {"callId":"d"}')
        lines, status, err = a.finish()
        self.assertEqual(status, 0, err)
        self.assertIn('{"command":"cancel_http","result":true}', lines)
        b_result = [json.loads(line) for line in lines if line.startswith('{"command":"execute_http_stream","result":')]
        self.assertEqual(len(b_result), 1, lines)
        self.assertIs(b_result[0]["result"]["streamStopped"], True)
        # A, whose signal was closed by B's registration, ran on to its own end.
        a_result = json.loads(lines[-1])
        self.assertIs(a_result["streamStopped"], False)
        self.assertEqual(base64.b64decode(a_result["bodyBase64"]),
                         "".join(f"data: a{i}\n\n" for i in range(10)).encode())


class TimeLimits(DriverCase):
    def test_each_mode_keeps_its_own_limit(self):
        peer = self.peer({
            "/plain": trickle(PLAIN_HEAD, 6, 500),
            "/sse": events(*[f"data: {i}\n\n" for i in range(7)], gap_ms=500, end={"close": True}),
        })
        plain = self.invoke("execute_http_stream", stream_args(peer.url("/plain"), timeoutMs=1000))
        sse = self.invoke("execute_http_stream", stream_args(peer.url("/sse"), "s2", timeoutMs=1000))
        unstreamed = self.invoke("execute_http", {"request": request(peer.url("/sse"), timeoutMs=1000)})

        lines, status, err = plain.finish()
        self.assertEqual((lines, status, err), ([], 1, "The request timed out\n"))

        lines, status, err = sse.finish()
        self.assertEqual(status, 0, err)
        self.assert_chunk_lines(lines[:-1])
        result = json.loads(lines[-1])
        self.assertIs(result["streamStopped"], False)
        self.assertEqual(base64.b64decode(result["bodyBase64"]), "".join(f"data: {i}\n\n" for i in range(7)).encode())

        lines, status, err = unstreamed.finish()
        self.assertEqual((lines, status, err), ([], 1, "The request timed out\n"))


class SameProcess(DriverCase):
    def test_cancel_answers_false_for_anything_not_running_as_a_stream(self):
        peer = self.peer({
            # Long enough for every follow-up below on a busy machine.
            "/slow": [{"pause_ms": 8000}, {"send": "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nslow"}],
            "/quick": events("data: q\n\n", end={"close": True}),
        })
        call = self.invoke("execute_http", {"request": request(peer.url("/slow"))})
        no_channel = {"request": request(peer.url("/quick")), "callId": "x"}
        call.send("execute_http_stream " + json.dumps(no_channel))
        self.assertEqual(call.next_line(), json.dumps({
            "command": "execute_http_stream",
            "error": "invalid args `onChunk` for command `execute_http_stream`: command execute_http_stream "
                     "missing required key onChunk"}, separators=(",", ":")))
        call.send('cancel_http {"callId":"x"}')
        self.assertEqual(call.next_line(), '{"command":"cancel_http","result":false}')
        call.send('cancel_http {"callId":"never"}')
        self.assertEqual(call.next_line(), '{"command":"cancel_http","result":false}')
        call.send("execute_http_stream " + json.dumps(stream_args(peer.url("/quick"), "f")))
        message = json.loads(call.next_line())
        self.assertEqual(message["command"], "execute_http_stream")
        self.assertEqual(message["message"], {"bodyBase64": "ZGF0YTogcQoK", "atMs": message["message"]["atMs"]})
        finished = json.loads(call.next_line())
        self.assertIs(finished["result"]["streamStopped"], False)
        call.send('cancel_http {"callId":"f"}')
        self.assertEqual(call.next_line(), '{"command":"cancel_http","result":false}')
        lines, status, err = call.finish()
        self.assertEqual(status, 0, err)
        self.assertEqual(len(lines), 1, lines)
        self.assertEqual(base64.b64decode(json.loads(lines[0])["bodyBase64"]), b"slow")

    def test_bad_arguments_register_nothing(self):
        lines, status, err = self.invoke("execute_http_stream", {"request": request("http://127.0.0.1:9/"), "callId": "x"}).finish()
        self.assertEqual((lines, status), ([], 1))
        self.assertEqual(err, "invalid args `onChunk` for command `execute_http_stream`: command execute_http_stream "
                              "missing required key onChunk\n")
        for args, text in [({}, "invalid args `callId` for command `cancel_http`: command cancel_http missing required key callId"),
                           ({"callId": 5}, "invalid args `callId` for command `cancel_http`: invalid type: integer `5`, expected a string")]:
            lines, status, err = self.invoke("cancel_http", args).finish()
            self.assertEqual((lines, status, err), ([], 1, text + "\n"))


def main():
    global INVOKE, PEER
    parser = argparse.ArgumentParser()
    parser.add_argument("--invoke", required=True)
    parser.add_argument("--peer", required=True)
    args, rest = parser.parse_known_args()
    INVOKE, PEER = args.invoke, args.peer
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
