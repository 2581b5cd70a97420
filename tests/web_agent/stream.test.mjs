// Streamed execution through build/agent-test-harness against a local event-stream server:
// the lines and their timing, stops through the cancel route from the right and the wrong
// origin, a page that leaves (curl killed, a socket closed), the time-out line, the body
// errors, and a stream that waits for one of the sixteen permits.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import net from 'node:net';
import { startHarness, pair, request, openStream, sleep } from './agent-harness.mjs';
import { startSseServer } from './sse-server.mjs';

const E = 'http://127.0.0.1:8080';
const OTHER = 'https://app.quelvar.example';
const work = mkdtempSync(join(tmpdir(), 'agent-stream-'));
let harness, sse, token, otherToken;

before(async () => {
  harness = await startHarness(work);
  harness.send(`extra ["${E}"]`);
  await harness.lines('{"extra"');
  token = await pair(harness, E);
  otherToken = await pair(harness, OTHER);
  sse = await startSseServer();
});

after(async () => {
  await harness?.stop();
  await sse?.close();
  rmSync(work, { recursive: true, force: true });
});

const send = (callId, path, more = {}) => ({
  callId, method: 'GET', url: sse.url(path), headers: [], bodyBase64: '', timeoutMs: 0,
  disableRedirects: false, skipTlsVerification: false, ...more,
});
const stream = (callId, path, more) => openStream(harness.port, { origin: E, token, body: send(callId, path, more) });
const cancel = async (body, origin = E, tok = token) => {
  const reply = await request(harness.port, { method: 'POST', path: '/v1/execute-stream/cancel', origin, token: tok, body });
  assert.equal(reply.status, 200, reply.body);
  return reply.body;
};
const decode = (base64) => Buffer.from(base64, 'base64').toString();
const CHUNK_LINE = /^\{"chunk":\{"atMs":\d+,"bodyBase64":"[A-Za-z0-9+/=]*"\}\}$/;

test('an event stream that ends: a chunk line per piece as it arrives, then the done line', async () => {
  const s = stream('sse3', '/sse3');
  const head = await s.head;
  assert.equal(head.status, 200);
  assert.equal(head.headers['content-type'], 'application/x-ndjson');
  assert.equal(head.headers['cache-control'], 'no-store');
  assert.equal(head.headers.vary, 'Origin');
  assert.equal(head.headers['access-control-allow-origin'], E);
  assert.equal(head.headers['transfer-encoding'], 'chunked');
  assert.equal(head.headers['content-length'], undefined);
  await s.ended;
  assert.ok(s.raw.endsWith('\n') && !s.raw.includes('\n\n'), JSON.stringify(s.raw));
  const chunks = s.lines.slice(0, -1);
  assert.equal(chunks.length, 3, s.raw);
  for (const line of chunks) assert.match(line.text, CHUNK_LINE);
  const parsed = s.parsed();
  assert.deepEqual(chunks.map((_, i) => decode(parsed[i].chunk.bodyBase64)),
    ['data: one\n\n', 'data: two\n\n', 'data: three\n\n']);
  // The pieces come 300 ms apart at the server: the first line long before the last.
  const last = s.lines.at(-1);
  assert.ok(last.at - s.lines[0].at >= 400, `first line ${s.lines[0].at}, done ${last.at}`);
  assert.ok(parsed[2].chunk.atMs - parsed[0].chunk.atMs >= 400, JSON.stringify(parsed));
  const { done } = parsed.at(-1);
  assert.equal(done.statusCode, 200);
  assert.equal(done.streamStopped, false);
  assert.equal(decode(done.bodyBase64), 'data: one\n\ndata: two\n\ndata: three\n\n');
  // Keys in ascending order, compact.
  assert.ok(last.text.startsWith('{"done":{"bodyBase64":'), last.text);
  assert.match(last.text, /"status":"200 OK","statusCode":200,"streamStopped":false,"timings":\{"coarse":true,/);
  assert.equal(await cancel({ callId: 'sse3' }), '{"cancelled":false}');
});

test('a JSON answer gives only the done line, without streamStopped', async () => {
  const s = stream('json', '/json');
  await s.ended;
  assert.equal(s.lines.length, 1, s.raw);
  const { done } = JSON.parse(s.lines[0].text);
  assert.equal(decode(done.bodyBase64), '{"ok":true}');
  assert.equal('streamStopped' in done, false);
  assert.ok(!s.lines[0].text.includes('streamStopped'));
});

test('cancel while events flow (object and array form): the done line says streamStopped', async () => {
  for (const form of [{ callId: 'c1' }, ['c1']]) {
    const s = stream('c1', '/sse');
    await s.waitLines(2);
    assert.equal(await cancel(form), '{"cancelled":true}', JSON.stringify(form));
    await s.ended;
    const parsed = s.parsed();
    assert.ok(parsed.slice(0, -1).every((line) => 'chunk' in line), s.raw);
    assert.equal(parsed.at(-1).done.streamStopped, true);
    // After the final line the call is gone.
    assert.equal(await cancel(form), '{"cancelled":false}');
  }
});

test('cancel before the head: the error line says the request was cancelled', async () => {
  const s = stream('c1', '/slow-head');
  assert.equal((await s.head).status, 200);
  await sse.until('the slow request', () => sse.arrivals.includes('/slow-head'));
  assert.equal(await cancel({ callId: 'c1' }), '{"cancelled":true}');
  await s.ended;
  assert.deepEqual(s.lines.map((line) => line.text),
    ['{"error":{"code":"request_failed","message":"The request was cancelled"}}']);
});

test('a cancel from another paired origin does not reach the call', async () => {
  const s = stream('c1', '/sse');
  await s.waitLines(1);
  assert.equal(await cancel({ callId: 'c1' }, OTHER, otherToken), '{"cancelled":false}');
  const seen = s.lines.length;
  await s.waitLines(seen + 2);  // the stream goes on
  assert.ok(!s.lines.some((line) => !line.text.startsWith('{"chunk"')), s.raw);
  assert.equal(await cancel({ callId: 'c1' }), '{"cancelled":true}');
  await s.ended;
});

test('a reused callId: the earlier call ending leaves the later one stoppable', async () => {
  const earlier = stream('reused', '/sse3');
  await earlier.waitLines(1);
  const later = stream('reused', '/sse');
  await later.waitLines(1);
  await earlier.ended;
  assert.ok('done' in earlier.parsed().at(-1), earlier.raw);
  assert.equal(await cancel({ callId: 'reused' }), '{"cancelled":true}');
  await later.ended;
  assert.equal(later.parsed().at(-1).done.streamStopped, true);
});

test('the page leaves while the stream is idle (curl -N killed): the server sees its connection close', async () => {
  const body = JSON.stringify(send('c1', '/idle'));
  const curl = spawn('curl', ['-sS', '-N', '--noproxy', '*', '-X', 'POST', '-H', `Host: 127.0.0.1:${harness.port}`,
    '-H', `Origin: ${E}`, '-H', `Authorization: Bearer ${token}`, '--data-binary', body,
    `http://127.0.0.1:${harness.port}/v1/execute-stream`], { stdio: ['ignore', 'pipe', 'inherit'] });
  let out = '';
  curl.stdout.on('data', (piece) => { out += piece; });
  await sse.until('the idle stream\'s first line', () => out.includes('\n'));
  assert.match(out.split('\n')[0], CHUNK_LINE);
  const before = sse.closes.filter((c) => c.path === '/idle').length;
  // Nothing flows now; the agent notices the close by reading alone.
  await sleep(300);
  const killedAt = performance.now();
  curl.kill('SIGTERM');
  await sse.until('the idle connection to close', () => sse.closes.filter((c) => c.path === '/idle').length > before);
  const closed = sse.closes.filter((c) => c.path === '/idle').at(-1).at;
  assert.ok(closed - killedAt < 2000, `closed ${closed - killedAt} ms after the page left`);
  assert.equal(await cancel({ callId: 'c1' }), '{"cancelled":false}');
});

test('timeoutMs 1000 to a server that never answers: status 200 and the one time-out line', async () => {
  const s = stream('t1', '/silent', { timeoutMs: 1000 });
  assert.equal((await s.head).status, 200);
  await s.ended;
  assert.equal(s.raw, '{"error":{"code":"request_failed","message":"The request timed out"}}\n');
});

test('body errors come before anything is registered, with their exact replies', async () => {
  const route = '/v1/execute-stream';
  const rows = [
    { body: '{"method":"GET"}', status: 400, begins: 'Invalid request: missing field `callId`' },
    { body: `{"url":"${sse.url('/json')}"}`, status: 400, begins: 'Invalid request: missing field `callId`' },
    { body: '{"callId":"a","callId":"b","method":"GET","url":"u"}', status: 400, begins: 'Invalid request: duplicate field `callId`' },
    { body: '{"callId":"a","url":"u"}', status: 400, begins: 'Invalid request: missing field `method`' },
    { body: '[1]', status: 400, contains: 'struct StreamSend' },
    { body: '{"callId":"a"}', status: 401, tok: 'nope', begins: 'This site is not allowed' },
    { body: '{}', status: 400, path: '/v1/execute-stream/cancel', begins: 'Invalid request: missing field `callId`' },
    { body: '["a","b"]', status: 400, path: '/v1/execute-stream/cancel', begins: 'Invalid request: trailing characters' },
    { body: '"a"', status: 400, path: '/v1/execute-stream/cancel', contains: 'struct StreamCancel' },
  ];
  for (const row of rows) {
    const reply = await request(harness.port, { method: 'POST', path: row.path ?? route, origin: E,
      token: row.tok ?? token, body: row.body });
    assert.equal(reply.status, row.status, `${row.body}: ${reply.body}`);
    assert.equal(reply.headers['content-type'], 'application/json');
    const { message } = JSON.parse(reply.body).error;
    if (row.begins) assert.ok(message.startsWith(row.begins), `${row.body}: ${message}`);
    if (row.contains) assert.ok(message.includes(row.contains), `${row.body}: ${message}`);
  }
});

test('an HTTP/1.0 page gets a body delimited by the close', async () => {
  const body = JSON.stringify(send('old', '/json'));
  const raw = await new Promise((resolve, reject) => {
    const socket = net.connect(harness.port, '127.0.0.1', () => {
      socket.write(`POST /v1/execute-stream HTTP/1.0\r\nHost: 127.0.0.1:${harness.port}\r\nOrigin: ${E}\r\n` +
        `Authorization: Bearer ${token}\r\nContent-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`);
    });
    let text = '';
    socket.setEncoding('utf8');
    socket.on('data', (piece) => { text += piece; });
    socket.on('end', () => resolve(text));
    socket.on('error', reject);
  });
  const [head, rest] = raw.split('\r\n\r\n');
  assert.match(head, /^HTTP\/1\.1 200 OK\r\n/);
  assert.doesNotMatch(head, /transfer-encoding|content-length/i);
  assert.match(head, /\r\nConnection: close/i);
  assert.match(rest, /^\{"done":\{.*\}\}\n$/);
});

test('a request sent right behind a stream on its connection is answered after the stream', async () => {
  const body = JSON.stringify(send('piped', '/sse3'));
  const raw = await new Promise((resolve, reject) => {
    const socket = net.connect(harness.port, '127.0.0.1', () => {
      socket.write(`POST /v1/execute-stream HTTP/1.1\r\nHost: 127.0.0.1:${harness.port}\r\nOrigin: ${E}\r\n` +
        `Authorization: Bearer ${token}\r\nContent-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}` +
        `GET /v1/hello HTTP/1.1\r\nHost: 127.0.0.1:${harness.port}\r\nOrigin: ${E}\r\nConnection: close\r\n\r\n`);
    });
    let text = '';
    socket.setEncoding('utf8');
    socket.on('data', (piece) => { text += piece; });
    socket.on('end', () => resolve(text));
    socket.on('error', reject);
  });
  const second = raw.indexOf('HTTP/1.1 200 OK', 1);
  assert.ok(second > 0, raw);
  const streamed = raw.slice(0, second);
  assert.match(streamed, /\r\n0\r\n\r\n$/);  // the last chunk ends the stream
  assert.match(streamed, /"streamStopped":false/);
  assert.match(raw.slice(second), /"agent":"quelvar-desktop"/);
});

test('with sixteen executions holding every permit, the head comes at once and the lines later', async () => {
  const held = [];
  for (let i = 0; i < 16; i++) {
    held.push(request(harness.port, { method: 'POST', path: '/v1/execute', origin: E, token,
      body: { method: 'GET', url: sse.url('/hold'), timeoutMs: 60_000 } }));
  }
  await sse.until('sixteen held requests', () => sse.heldCount() === 16);
  const sentToJson = () => sse.arrivals.filter((path) => path === '/json').length;
  const jsonBefore = sentToJson();
  const s = stream('starved', '/json');
  const head = await s.head;
  assert.equal(head.status, 200);
  await sleep(500);
  assert.equal(s.raw, '', 'no line while every permit is held');
  assert.equal(sentToJson(), jsonBefore, 'not sent while every permit is held');
  sse.release();
  await s.ended;
  assert.ok('done' in s.parsed().at(-1), s.raw);
  assert.equal(sentToJson(), jsonBefore + 1);
  for (const reply of await Promise.all(held)) assert.equal(reply.status, 200, reply.body);
});
