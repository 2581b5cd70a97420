// Headless Chromium (Debian's, through playwright-core) against build/agent-test-harness: a page
// of the built-in origin, mapped onto a local HTTPS server, says hello, pairs and executes; a
// page of an origin that is not allowed sees CORS failures; a page that aborts its streamed
// call, or is closed, stops the request to the server.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import https from 'node:https';
import http from 'node:http';
// playwright-core from the interface's one lock, as the other browser tests take it.
const { chromium } = await import(new URL('../../ui/node_modules/playwright-core/index.mjs', import.meta.url).href);
import { startHarness } from './agent-harness.mjs';
import { startSseServer } from './sse-server.mjs';

const work = mkdtempSync(join(tmpdir(), 'agent-browser-'));
let harness, lines, agentPort, pageServer, pagePort, target, targetPort, browser, sse, token;

function listen(server) {
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server.address().port)));
}

before(async () => {
  harness = await startHarness(work);
  lines = harness.lines;
  agentPort = harness.port;
  sse = await startSseServer();

  // A throw-away certificate for the page's host names.
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1',
    '-subj', '/CN=app.quelvar.example', '-keyout', join(work, 'key.pem'), '-out', join(work, 'cert.pem'),
    '-addext', 'subjectAltName=DNS:app.quelvar.example,DNS:evil.example'], { stdio: 'ignore' });
  pageServer = https.createServer(
    { key: readFileSync(join(work, 'key.pem')), cert: readFileSync(join(work, 'cert.pem')) },
    (req, res) => {
      res.writeHead(200, { 'content-type': 'text/html' });
      res.end('<!doctype html><title>page</title>');
    });
  pagePort = await listen(pageServer);
  target = http.createServer((req, res) => {
    res.writeHead(200, { 'content-type': 'text/plain' });
    res.end('from the target');
  });
  targetPort = await listen(target);

  const args = [
    `--host-resolver-rules=MAP app.quelvar.example 127.0.0.1:${pagePort}, MAP evil.example 127.0.0.1:${pagePort}`,
    '--ignore-certificate-errors',
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args });
});

after(async () => {
  await browser?.close();
  pageServer?.close();
  target?.close();
  await sse?.close();
  await harness?.stop();
  rmSync(work, { recursive: true, force: true });
});

async function pageOf(origin) {
  const page = await browser.newPage();
  await page.goto(`${origin}/`);
  assert.equal(await page.evaluate(() => location.origin), origin);
  return page;
}

test('a page of the built-in origin says hello', async () => {
  const page = await pageOf('https://app.quelvar.example');
  const hello = await page.evaluate(async (port) => {
    const reply = await fetch(`http://127.0.0.1:${port}/v1/hello`);
    return reply.json();
  }, agentPort);
  assert.deepEqual(hello, {
    agent: 'quelvar-desktop', features: ['http', 'grpc', 'sse'], paired: false, protocol: 1, version: '1.0.1',
  });
  await page.close();
});

test('a page pairs with the answer given on the desktop, then executes with its token', async () => {
  const page = await pageOf('https://app.quelvar.example');
  const asked = await page.evaluate(async (port) => {
    const reply = await fetch(`http://127.0.0.1:${port}/v1/pair`, { method: 'POST' });
    return reply.json();
  }, agentPort);
  assert.match(asked.pairingId, /^[0-9a-f]{32}$/);
  await lines('{"event":"pairing_requested"');
  const polled = page.evaluate(async ([port, id]) => {
    const reply = await fetch(`http://127.0.0.1:${port}/v1/pair/${id}?wait=1`);
    return reply.json();
  }, [agentPort, asked.pairingId]);
  harness.send(`answer ${asked.pairingId} true`);
  const answer = await polled;
  assert.equal(answer.status, 'approved');
  assert.match(answer.token, /^[0-9a-f]{64}$/);
  token = answer.token;

  // Authorization and a JSON content type make this a preflighted request.
  const executed = await page.evaluate(async ([port, token, url]) => {
    const reply = await fetch(`http://127.0.0.1:${port}/v1/execute`, {
      method: 'POST',
      headers: { authorization: `Bearer ${token}`, 'content-type': 'application/json' },
      body: JSON.stringify({ method: 'GET', url, headers: [], bodyBase64: '', timeoutMs: 5000,
        disableRedirects: false, skipTlsVerification: false }),
    });
    return { status: reply.status, body: await reply.json() };
  }, [agentPort, answer.token, `http://127.0.0.1:${targetPort}/`]);
  assert.equal(executed.status, 200);
  assert.equal(executed.body.statusCode, 200);
  assert.equal(Buffer.from(executed.body.bodyBase64, 'base64').toString(), 'from the target');
  await page.close();
});

test('a page of an origin that is not allowed sees CORS failures', async () => {
  const page = await pageOf('https://evil.example');
  const outcome = await page.evaluate(async (port) => {
    try {
      await fetch(`http://127.0.0.1:${port}/v1/hello`);
      return 'resolved';
    } catch (error) {
      return error.constructor.name;
    }
  }, agentPort);
  assert.equal(outcome, 'TypeError');
  await page.close();
});

// Reads the stream of an idle event source up to its first line, then leaves as `how` says;
// answers the first line.
async function leaveIdleStream(page, how) {
  const read = page.evaluate(async ([port, tok, url, how]) => {
    const controller = new AbortController();
    window.__controller = controller;
    const reply = await fetch(`http://127.0.0.1:${port}/v1/execute-stream`, {
      method: 'POST',
      signal: controller.signal,
      headers: { authorization: `Bearer ${tok}`, 'content-type': 'application/json' },
      body: JSON.stringify({ callId: 'c1', method: 'GET', url, headers: [], bodyBase64: '', timeoutMs: 0,
        disableRedirects: false, skipTlsVerification: false }),
    });
    const reader = reply.body.getReader();
    let text = '';
    while (!text.includes('\n')) text += new TextDecoder().decode((await reader.read()).value);
    window.__firstLine = text.split('\n')[0];
    if (how === 'abort') controller.abort();
    return { status: reply.status, type: reply.headers.get('content-type'), first: window.__firstLine };
  }, [agentPort, token, sse.url('/idle'), how]);
  return read;
}

test('a page that aborts its streamed call, or is closed, stops the request to the server', async () => {
  assert.ok(token, 'paired by the test before');
  for (const how of ['abort', 'close']) {
    const page = await pageOf('https://app.quelvar.example');
    const before = sse.closes.filter((c) => c.path === '/idle').length;
    let leftAt;
    if (how === 'abort') {
      const read = await leaveIdleStream(page, how);
      leftAt = performance.now();
      assert.equal(read.status, 200);
      assert.equal(read.type, 'application/x-ndjson');
      assert.match(read.first, /^\{"chunk":\{"atMs":\d+,"bodyBase64":"ZGF0YTogb25seQoK"\}\}$/);
    } else {
      // The read never finishes on its own: the page goes while it waits.
      const reading = leaveIdleStream(page, how).catch(() => null);
      await sse.until('the idle stream to be open', () => sse.arrivals.filter((p) => p === '/idle').length >
        sse.closes.filter((c) => c.path === '/idle').length);
      await page.waitForFunction(() => window.__firstLine !== undefined);
      leftAt = performance.now();
      await page.close();
      await reading;
    }
    await sse.until(`the idle connection to close (${how})`,
      () => sse.closes.filter((c) => c.path === '/idle').length > before);
    const closed = sse.closes.filter((c) => c.path === '/idle').at(-1).at;
    assert.ok(closed - leftAt < 2000, `${how}: closed ${closed - leftAt} ms after the page left`);
    if (how === 'abort') await page.close();
  }
});
