// Headless Chromium (Debian's, through playwright-core) against build/agent-test-harness: a page
// of the built-in origin, mapped onto a local HTTPS server, says hello, pairs and executes; a
// page of an origin that is not allowed sees CORS failures.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { createInterface } from 'node:readline';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import https from 'node:https';
import http from 'node:http';
import { chromium } from 'playwright-core';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const work = mkdtempSync(join(tmpdir(), 'agent-browser-'));
let harness, lines, agentPort, pageServer, pagePort, target, targetPort, browser;

// The harness's output as a queue of lines; next(prefix) waits for the first line so starting.
function lineQueue(stream) {
  const seen = [];
  const waiting = [];
  createInterface({ input: stream }).on('line', (line) => {
    seen.push(line);
    for (const w of waiting.splice(0)) w();
  });
  return async function next(prefix) {
    for (;;) {
      const index = seen.findIndex((line) => line.startsWith(prefix));
      if (index >= 0) return seen.splice(0, index + 1).pop();
      await new Promise((resolve) => waiting.push(resolve));
    }
  };
}

function listen(server) {
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server.address().port)));
}

before(async () => {
  harness = spawn(join(root, 'build', 'agent-test-harness'), ['--config', work, '--ports', '0'], {
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  lines = lineQueue(harness.stdout);
  agentPort = Number((await lines('PORT ')).slice(5));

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
  harness?.stdin.end();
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
  harness.stdin.write(`answer ${asked.pairingId} true\n`);
  const answer = await polled;
  assert.equal(answer.status, 'approved');
  assert.match(answer.token, /^[0-9a-f]{64}$/);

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
