// A gRPC server made the usual Node way (@grpc/grpc-js, @grpc/proto-loader, @grpc/reflection's
// ReflectionService) serving grpc_node/lab/v1/lab.proto on 127.0.0.1. Prints "PORT n" and stops
// on SIGTERM or when its standard input closes.
import { createRequire } from "node:module";

// The packages come from the interface's one lock, as the stand-in's do.
const require = createRequire(new URL("../../ui/package.json", import.meta.url));
const grpc = require("@grpc/grpc-js");
const protoLoader = require("@grpc/proto-loader");
const { ReflectionService } = require("@grpc/reflection");

const protos = new URL("grpc_node/", import.meta.url).pathname;
const definition = protoLoader.loadSync("lab/v1/lab.proto", {
  includeDirs: [protos],
  longs: String,
  enums: String,
  defaults: false,
  oneofs: true,
});
const lab = grpc.loadPackageDefinition(definition).lab.v1;

// Measure and Converse answer each sample as it came, so a call shows how it was read and written.
const handlers = {
  Measure(call, callback) {
    callback(null, call.request);
  },
  Watch(call) {
    for (let i = 0; i < call.request.count; i++) {
      call.write({ name: `${call.request.name}-${i}`, counts: { seen: String(i) } });
    }
    call.end();
  },
  Collect(call, callback) {
    let samples = 0;
    const totals = {};
    call.on("data", (sample) => {
      samples += 1;
      for (const [key, value] of Object.entries(sample.counts ?? {})) {
        totals[key] = String(BigInt(totals[key] ?? 0) + BigInt(value));
      }
    });
    call.on("end", () => callback(null, { samples, totals }));
  },
  Converse(call) {
    call.on("data", (sample) => call.write(sample));
    call.on("end", () => call.end());
  },
};

const server = new grpc.Server();
server.addService(lab.Lab.service, handlers);
new ReflectionService(definition).addToServer(server);
server.bindAsync("127.0.0.1:0", grpc.ServerCredentials.createInsecure(), (error, port) => {
  if (error) {
    process.stderr.write(`grpc_node_peer: ${error.message}\n`);
    process.exit(1);
  }
  process.stdout.write(`PORT ${port}\n`);
});
const stop = () => server.tryShutdown(() => process.exit(0));
process.stdin.on("end", stop);
process.stdin.resume();
process.on("SIGTERM", stop);
