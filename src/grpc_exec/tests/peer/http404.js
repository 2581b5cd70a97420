// A server that is not gRPC: h2c, every stream answered with HTTP 404. Prints "PORT n" and
// stops on SIGTERM or when its standard input closes.
const http2 = require('node:http2');
const server = http2.createServer();
server.on('stream', (stream) => { stream.respond({ ':status': 404 }); stream.end(); });
server.listen(0, '127.0.0.1', () => process.stdout.write(`PORT ${server.address().port}\n`));
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
process.on('SIGTERM', () => process.exit(0));
