// The harness's line queue: a line that comes later is handed over, and a line that never comes
// fails with its name instead of holding the test for ever.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { PassThrough } from 'node:stream';
import { lineQueue } from './agent-harness.mjs';

test('a line written later is handed over, earlier unmatched lines are passed by', async () => {
  const out = new PassThrough();
  const next = lineQueue(out);
  const waited = next('{"event"');
  out.write('PORT 47811\nnoise\n');
  setTimeout(() => out.write('{"event":"changed"}\n'), 20);
  assert.equal(await waited, '{"event":"changed"}');
  out.write('{"answer":1}\n');
  assert.equal(await next('{"answer"'), '{"answer":1}');
});

test('a line that never comes fails after the bound, naming what it waited for', async () => {
  const out = new PassThrough();
  const next = lineQueue(out);
  out.write('{"event":"changed"}\n');
  await assert.rejects(next('{"event":"pairing_requested"', { timeoutMs: 100 }),
    /no line starting with \{"event":"pairing_requested" came \(0.1 s passed\); unread lines: \["\{\\"event\\":\\"changed\\"\}"\]/);
});

test('the program\'s output ending fails the wait at once', async () => {
  const out = new PassThrough();
  const next = lineQueue(out);
  const waited = next('PORT ', { timeoutMs: 60_000 });
  out.end('crashed\n');
  await assert.rejects(waited, /no line starting with PORT  came \(the output ended\)/);
});
