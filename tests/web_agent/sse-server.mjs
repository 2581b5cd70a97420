// A local HTTP server on loopback for the streamed execution tests: event streams that end,
// flow forever, go idle or answer late, a JSON answer, one that never answers, and requests held
// until the test lets them go. It records when each client connection closes.
import http from 'node:http';

const EVENT_HEAD = { 'content-type': 'text/event-stream', 'cache-control': 'no-store' };

export async function startSseServer() {
  const closes = [];     // {path, at}: a client connection closed (at: performance.now())
  const arrivals = [];   // paths in arrival order
  const held = [];       // responses of /hold waiting for release()
  const sockets = new Set();
  const waiters = [];
  const changed = () => { for (const wake of waiters.splice(0)) wake(); };

  const server = http.createServer((req, res) => {
    const path = req.url.split('?')[0];
    arrivals.push(path);
    req.socket.lastPath = path;
    changed();
    const timers = [];
    const every = (ms, fn) => timers.push(setInterval(fn, ms));
    const after = (ms, fn) => timers.push(setTimeout(fn, ms));
    res.on('close', () => timers.forEach(clearInterval));
    switch (path) {
      case '/sse3': {
        res.writeHead(200, EVENT_HEAD);
        res.write('data: one\n\n');
        after(300, () => res.write('data: two\n\n'));
        after(600, () => { res.write('data: three\n\n'); res.end(); });
        break;
      }
      case '/sse': {
        res.writeHead(200, EVENT_HEAD);
        let n = 0;
        res.write(`data: ${n++}\n\n`);
        every(200, () => res.write(`data: ${n++}\n\n`));
        break;
      }
      case '/idle':
        res.writeHead(200, EVENT_HEAD);
        res.write('data: only\n\n');
        break;
      case '/slow-head':
        after(5000, () => { res.writeHead(200, EVENT_HEAD); res.write('data: late\n\n'); });
        break;
      case '/json':
        res.writeHead(200, { 'content-type': 'application/json' });
        res.end('{"ok":true}');
        break;
      case '/silent':
        break;
      case '/hold':
        held.push(res);
        changed();
        break;
      default:
        res.writeHead(404, { 'content-type': 'text/plain' });
        res.end('not found');
    }
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => {
      sockets.delete(socket);
      closes.push({ path: socket.lastPath, at: performance.now() });
      changed();
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const port = server.address().port;

  // Resolves once `predicate()` holds; rejects after `seconds` (a guard against hangs only).
  async function until(what, predicate, seconds = 30) {
    const limit = Date.now() + seconds * 1000;
    while (!predicate()) {
      if (Date.now() > limit) throw new Error(`timed out waiting for ${what}`);
      await new Promise((resolve) => { waiters.push(resolve); setTimeout(resolve, 100); });
    }
  }

  return {
    port,
    url: (path) => `http://127.0.0.1:${port}${path}`,
    closes,
    arrivals,
    until,
    heldCount: () => held.length,
    // Answers every held request.
    release() {
      for (const res of held.splice(0)) {
        res.writeHead(200, { 'content-type': 'text/plain' });
        res.end('released');
      }
    },
    close() {
      for (const socket of sockets) socket.destroy();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}
