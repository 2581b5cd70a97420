// build/agent-test-harness for the Node suites: the program with its output as a queue of lines,
// requests to its routes with our Host and a chosen Origin, pairing with the answer given on
// its input, and streamed replies read line by line with their arrival times.
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import http from 'node:http';

export const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');

// The harness's output as a queue of lines; next(prefix) waits for the first line so starting,
// and fails after `timeoutMs` (a bound against hangs: a line that never comes names itself).
export function lineQueue(stream) {
  const seen = [];
  const waiting = new Set();
  let ended = false;
  const wake = () => {
    for (const w of waiting) w();
    waiting.clear();
  };
  const lines = createInterface({ input: stream });
  lines.on('line', (line) => {
    seen.push(line);
    wake();
  });
  lines.on('close', () => {
    ended = true;
    wake();
  });
  return async function next(prefix, { timeoutMs = 30_000 } = {}) {
    const limit = Date.now() + timeoutMs;
    for (;;) {
      const index = seen.findIndex((line) => line.startsWith(prefix));
      if (index >= 0) return seen.splice(0, index + 1).pop();
      const left = limit - Date.now();
      if (ended || left <= 0) {
        const why = ended ? 'the output ended' : `${timeoutMs / 1000} s passed`;
        throw new Error(`no line starting with ${prefix} came (${why}); unread lines: ${JSON.stringify(seen.slice(-5))}`);
      }
      await new Promise((resolve) => {
        const timer = setTimeout(resolve, left);
        waiting.add(() => {
          clearTimeout(timer);
          resolve();
        });
      });
    }
  };
}

// `ports`: the ports the agent tries in order (0: any free one); "PORT none" when all are busy
// gives port null.
export async function startHarness(configDir, { ports = [0] } = {}) {
  const child = spawn(join(root, 'build', 'agent-test-harness'), ['--config', configDir, '--ports', ports.join(',')], {
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const lines = lineQueue(child.stdout);
  const announced = (await lines('PORT ')).slice(5);
  const port = announced === 'none' ? null : Number(announced);
  return {
    port,
    lines,
    send: (line) => child.stdin.write(`${line}\n`),
    stop: () => new Promise((resolve) => { child.on('exit', resolve); child.stdin.end(); }),
  };
}

function headersFor(port, { origin, token, headers = {} }) {
  const all = { host: `127.0.0.1:${port}`, ...headers };
  if (origin) all.origin = origin;
  if (token) all.authorization = `Bearer ${token}`;
  return all;
}

// One request on a connection of its own: {status, headers, body}.
export function request(port, { method = 'GET', path, origin, token, body, headers }) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, method, path, agent: false,
      headers: headersFor(port, { origin, token, headers }) }, (res) => {
      let text = '';
      res.setEncoding('utf8');
      res.on('data', (piece) => { text += piece; });
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: text }));
    });
    req.on('error', reject);
    req.end(body === undefined ? undefined : typeof body === 'string' ? body : JSON.stringify(body));
  });
}

// Pairs `origin` through the routes, approving on the harness's input; the token.
export async function pair(harness, origin) {
  const asked = await request(harness.port, { method: 'POST', path: '/v1/pair', origin });
  const { pairingId } = JSON.parse(asked.body);
  await harness.lines('{"event":"pairing_requested"');
  harness.send(`answer ${pairingId} true`);
  await harness.lines('{"answer"');
  const answer = await request(harness.port, { path: `/v1/pair/${pairingId}`, origin });
  return JSON.parse(answer.body).token;
}

// A streamed request. `head` resolves with the reply's head; `lines` fills with {text, at}
// (at: performance.now() when the line was complete); `ended` resolves when the body ends.
export function openStream(port, { origin, token, body, path = '/v1/execute-stream' }) {
  const stream = { lines: [], raw: '', waiters: [] };
  const changed = () => { for (const wake of stream.waiters.splice(0)) wake(); };
  stream.head = new Promise((resolveHead, rejectHead) => {
    stream.ended = new Promise((resolveEnd) => {
      const req = http.request({ host: '127.0.0.1', port, method: 'POST', path, agent: false,
        headers: headersFor(port, { origin, token }) }, (res) => {
        resolveHead({ status: res.statusCode, headers: res.headers, at: performance.now() });
        let partial = '';
        res.setEncoding('utf8');
        res.on('data', (piece) => {
          stream.raw += piece;
          partial += piece;
          let end;
          while ((end = partial.indexOf('\n')) >= 0) {
            stream.lines.push({ text: partial.slice(0, end), at: performance.now() });
            partial = partial.slice(end + 1);
          }
          changed();
        });
        res.on('end', () => { stream.endedAt = performance.now(); resolveEnd(); changed(); });
        res.on('error', () => resolveEnd());
      });
      stream.req = req;
      req.on('error', (error) => { rejectHead(error); resolveEnd(); });
      req.end(JSON.stringify(body));
    });
  });
  // Waits until `count` lines have arrived (30 s guard against hangs).
  stream.waitLines = async (count) => {
    const limit = Date.now() + 30_000;
    while (stream.lines.length < count) {
      if (Date.now() > limit) throw new Error(`only ${stream.lines.length} of ${count} lines: ${stream.raw}`);
      await new Promise((resolve) => { stream.waiters.push(resolve); setTimeout(resolve, 100); });
    }
    return stream.lines;
  };
  stream.parsed = () => stream.lines.map((line) => JSON.parse(line.text));
  // The page leaves: the connection is closed.
  stream.destroy = () => stream.req.destroy();
  return stream;
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
