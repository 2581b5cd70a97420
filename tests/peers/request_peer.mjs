// A recording HTTP peer for the request roads (loopback, port 0): it keeps method, path, headers
// and body of every request and answers by path. As a program it prints "PORT n" and serves
// until SIGTERM or until its standard input closes.
//   /events      event stream, "data: n" every 200 ms (n from 1) until the client goes
//   /slow-head   the head after 5 s
//   /slow-body   the head at once, then one line every 200 ms for 5 s
//   /soap-fault  a SOAP 1.1 fault with status 500
//   /cr-chunk    an event stream whose first piece ends in CR, the LF in the next piece
//   /big         20 MiB of filler
//   /cookies     {"ok":true} with two Set-Cookie headers
//   /__log       the recorded requests as JSON (not recorded itself); an entry gets `closed`
//                when its connection is closed before the answer ended (the client went away)
//   anything else  200 with the request as JSON
import { runAsProgram, serveLoopback } from "./serve.mjs";

export const soapFault =
  '<?xml version="1.0" encoding="utf-8"?>\n<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body>' +
  "<soap:Fault><faultcode>soap:Client</faultcode><faultstring>Bad request</faultstring></soap:Fault></soap:Body></soap:Envelope>";

function later(res, ms, action) {
  const timer = setTimeout(action, ms);
  res.on("close", () => clearTimeout(timer));
}

export async function startRequestPeer() {
  const log = [];
  const server = await serveLoopback((req, res, body) => {
    const path = new URL(req.url ?? "/", "http://peer").pathname;
    if (path === "/__log") {
      res.writeHead(200, { "content-type": "application/json" });
      res.end(JSON.stringify(log));
      return;
    }
    const entry = { method: req.method, path, url: req.url, headers: req.headers, body: body.toString("utf8") };
    log.push(entry);
    res.on("close", () => {
      if (!res.writableEnded) entry.closed = true;
    });
    answer(path, entry, res);
  });
  return { ...server, log };
}

function answer(path, entry, res) {
  switch (path) {
    case "/events": {
      res.writeHead(200, { "content-type": "text/event-stream", "cache-control": "no-store" });
      let n = 0;
      const tick = () => {
        n += 1;
        res.write(`data: ${n}\n\n`);
        later(res, 200, tick);
      };
      tick();
      return;
    }
    case "/slow-head":
      later(res, 5_000, () => {
        res.writeHead(200, { "content-type": "text/plain" });
        res.end("late");
      });
      return;
    case "/slow-body": {
      res.writeHead(200, { "content-type": "text/plain" });
      let n = 0;
      const line = () => {
        n += 1;
        if (n > 25) return res.end();
        res.write(`line ${n}\n`);
        later(res, 200, line);
      };
      line();
      return;
    }
    case "/soap-fault":
      res.writeHead(500, { "content-type": "text/xml; charset=utf-8" });
      res.end(soapFault);
      return;
    case "/cookies":
      res.writeHead(200, [["content-type", "application/json"], ["set-cookie", "sid=abc123; HttpOnly"], ["set-cookie", "theme=dark"]]);
      res.end('{"ok":true}');
      return;
    case "/big":
      res.writeHead(200, { "content-type": "application/octet-stream" });
      res.end(Buffer.alloc(20 * 1024 * 1024, "q"));
      return;
    case "/cr-chunk":
      res.writeHead(200, { "content-type": "text/event-stream" });
      res.write("data: a\r");
      later(res, 100, () => res.end("\ndata: b\n\n"));
      return;
    default:
      res.writeHead(200, { "content-type": "application/json" });
      res.end(JSON.stringify(entry));
  }
}

await runAsProgram(import.meta.url, startRequestPeer);
