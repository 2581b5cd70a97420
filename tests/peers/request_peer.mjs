// A recording HTTP peer for the request roads (loopback, port 0): it keeps method, path, headers
// and body of every request and answers by path. As a program it prints "PORT n" and serves
// until SIGTERM or until its standard input closes.
//   /events      event stream, "data: n" every 200 ms (n from 1) until the client goes
//   /slow-head   the head after 5 s
//   /slow-body   the head at once, then one line every 200 ms for 5 s
//   /soap-fault  a SOAP 1.1 fault with status 500
//   /cr-chunk    an event stream whose first piece ends in CR, the LF in the next piece
//   /big         20 MiB of filler
//   cookies and redirects:
//   /cookies     {"ok":true} with two Set-Cookie headers
//   /login       302 to /home with "Set-Cookie: sid=1; Path=/; HttpOnly"
//   /home        200 only with the cookie sid=1, else 401
//   /logout      200 with "Set-Cookie: sid=; Max-Age=0"
//   /set-cookies 200 with the Set-Cookie lines a test scripted (peer.setCookies, or POST
//                /__set-cookies with a JSON list), each its own header
//   /r307        307 to /echo
//   /loop        302 to itself
//   /cross?to=N  302 to http://localhost:N/echo
//   /flaky       503 the first two times a URL (path and query) is asked for, then 200
//   /missing     404
//   /form        the form fields of the body, as busboy reads them, as JSON {fields, contentType}
//   response views:
//   /status/N    status N with {"status":N} (N from 200 to 599)
//   /ticks       event stream, one event a second ("every" in ms changes it), until the client goes
//   /octet-text  ASCII text labelled application/octet-stream
//   /nul         a body starting with a NUL byte, with no Content-Type
//   /files/report  gzip bytes labelled application/gzip
//   /html-script text/html carrying an image whose error handler sets window.__pwned
//   answers a test set for a path (peer.answers[path] = {status, headers, body}, or POST /__script
//                with {"answers": {...}}) win over the routes below; POST /__reset forgets them
//   /__log       the recorded requests as JSON (not recorded itself); an entry gets `closed`
//                when its connection is closed before the answer ended (the client went away)
//   anything else  200 with the request as JSON
import { createRequire } from "node:module";
import { gzipSync } from "node:zlib";
import { runAsProgram, serveLoopback } from "./serve.mjs";

// busboy from the interface's one lock (ui/node_modules), as the stand-in takes its packages.
const busboy = createRequire(new URL("../../ui/node_modules/", import.meta.url))("busboy");

export const soapFault =
  '<?xml version="1.0" encoding="utf-8"?>\n<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body>' +
  "<soap:Fault><faultcode>soap:Client</faultcode><faultstring>Bad request</faultstring></soap:Fault></soap:Body></soap:Envelope>";

function later(res, ms, action) {
  const timer = setTimeout(action, ms);
  res.on("close", () => clearTimeout(timer));
}

export async function startRequestPeer() {
  const log = [];
  const peer = { setCookies: [], asked: new Map(), answers: {} };
  const server = await serveLoopback((req, res, body) => {
    const path = new URL(req.url ?? "/", "http://peer").pathname;
    if (path === "/__log") {
      res.writeHead(200, { "content-type": "application/json" });
      res.end(JSON.stringify(log));
      return;
    }
    if (path === "/__set-cookies") {
      peer.setCookies = JSON.parse(body.toString("utf8"));
      res.writeHead(204);
      res.end();
      return;
    }
    if (path === "/__script" || path === "/__reset") {
      if (path === "/__script") Object.assign(peer.answers, JSON.parse(body.toString("utf8")).answers ?? {});
      else peer.answers = {};
      res.writeHead(204);
      res.end();
      return;
    }
    const entry = { method: req.method, path, url: req.url, headers: req.headers, body: body.toString("utf8") };
    log.push(entry);
    const given = Object.hasOwn(peer.answers, path) ? peer.answers[path] : undefined;
    if (given) {
      res.writeHead(given.status ?? 200, given.headers ?? {});
      res.end(given.body ?? "");
      return;
    }
    res.on("close", () => {
      if (!res.writableEnded) entry.closed = true;
    });
    if (!cookieRoute(path, entry, res, peer) && !runRoute(path, entry, res, peer, req, body)) answer(path, entry, res);
  });
  return Object.assign(peer, server, { log });
}

const redirect = (res, status, location, headers = {}) => {
  res.writeHead(status, { location, "content-type": "text/plain", ...headers });
  res.end(`to ${location}`);
};

function cookieRoute(path, entry, res, peer) {
  switch (path) {
    case "/login":
      redirect(res, 302, "/home", { "set-cookie": "sid=1; Path=/; HttpOnly" });
      return true;
    case "/home": {
      const cookies = (entry.headers.cookie ?? "").split(";").map((pair) => pair.trim());
      res.writeHead(cookies.includes("sid=1") ? 200 : 401, { "content-type": "application/json" });
      res.end(JSON.stringify(entry));
      return true;
    }
    case "/logout":
      res.writeHead(200, { "set-cookie": "sid=; Max-Age=0", "content-type": "text/plain" });
      res.end("bye");
      return true;
    case "/set-cookies":
      res.writeHead(200, { "set-cookie": peer.setCookies, "content-type": "text/plain" });
      res.end("set");
      return true;
    case "/r307":
      redirect(res, 307, "/echo");
      return true;
    case "/loop":
      redirect(res, 302, "/loop");
      return true;
    case "/cross":
      redirect(res, 302, `http://localhost:${new URL(entry.url, "http://peer").searchParams.get("to")}/echo`);
      return true;
    default:
      return false;
  }
}

function runRoute(path, entry, res, peer, req, body) {
  switch (path) {
    case "/flaky": {
      const times = (peer.asked.get(entry.url) ?? 0) + 1;
      peer.asked.set(entry.url, times);
      res.writeHead(times <= 2 ? 503 : 200, { "content-type": "text/plain" });
      res.end(times <= 2 ? "busy" : "ok");
      return true;
    }
    case "/missing":
      res.writeHead(404, { "content-type": "text/plain" });
      res.end("no such thing");
      return true;
    case "/form": {
      const fields = [];
      const reply = (status, value) => {
        res.writeHead(status, { "content-type": "application/json" });
        res.end(JSON.stringify(value));
      };
      try {
        const reader = busboy({ headers: req.headers });
        reader.on("field", (name, value) => fields.push([name, value]));
        reader.on("close", () => reply(200, { fields, contentType: req.headers["content-type"] ?? "" }));
        reader.on("error", (error) => reply(400, { error: String(error) }));
        reader.end(body);
      } catch (error) {
        reply(400, { error: String(error) });
      }
      return true;
    }
    default:
      return false;
  }
}

export const htmlWithScript = '<html><body><img src=x onerror="window.__pwned=1"><script>window.__pwned=1</script></body></html>';

function viewRoute(path, entry, res) {
  const status = /^\/status\/(\d{3})$/.exec(path);
  if (status) {
    const code = Number(status[1]);
    if (code < 200 || code > 599) return false;
    res.writeHead(code, { "content-type": "application/json" });
    res.end(JSON.stringify({ status: code }));
    return true;
  }
  switch (path) {
    case "/ticks": {
      const every = Number(new URL(entry.url, "http://peer").searchParams.get("every") ?? "1000");
      res.writeHead(200, { "content-type": "text/event-stream", "cache-control": "no-store" });
      let n = 0;
      const tick = () => {
        n += 1;
        res.write(`id: ${n}\ndata: tick ${n}\n\n`);
        later(res, every, tick);
      };
      tick();
      return true;
    }
    case "/octet-text":
      res.writeHead(200, { "content-type": "application/octet-stream" });
      res.end("plain ASCII text, labelled as bytes");
      return true;
    case "/nul":
      res.writeHead(200);
      res.end(Buffer.concat([Buffer.from([0]), Buffer.from("after the NUL")]));
      return true;
    case "/files/report":
      res.writeHead(200, { "content-type": "application/gzip" });
      res.end(gzipSync("the report\n"));
      return true;
    case "/html-script":
      res.writeHead(200, { "content-type": "text/html; charset=utf-8" });
      res.end(htmlWithScript);
      return true;
    default:
      return false;
  }
}

function answer(path, entry, res) {
  if (viewRoute(path, entry, res)) return;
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
