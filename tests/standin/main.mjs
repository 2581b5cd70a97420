#!/usr/bin/env node
// The stand-in as a command: `node tests/standin/main.mjs [--port N] [--origin O ...]
// [--no-stream-http]`. It prints one ready line with its API address and runs until it is
// stopped; --no-stream-http leaves StreamHttpRequest out, as an older server does.
import { startStandin } from "./standin.mjs";

const args = process.argv.slice(2);
let port = 0;
const origins = [];
let streamHttp = true;
for (let i = 0; i < args.length; i += 1) {
  if (args[i] === "--port") port = Number(args[++i]);
  else if (args[i] === "--origin") origins.push(args[++i]);
  else if (args[i] === "--no-stream-http") streamHttp = false;
  else {
    console.error(`unknown argument: ${args[i]}`);
    process.exit(2);
  }
}
const standin = await startStandin({ port, origins, streamHttp });
console.log(`stand-in server ready at ${standin.apiUrl}`);
const stop = () => standin.close().then(() => process.exit(0));
process.on("SIGTERM", stop);
process.on("SIGINT", stop);
