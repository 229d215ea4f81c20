// Prints a TCP port that is free on 127.0.0.1 and, where the machine has it, on [::1]: the server
// listens on both, and a client may resolve "localhost" to either.
const net = require('node:net');

const listen = (port, host) => new Promise((resolve, reject) => {
  const server = net.createServer();
  server.once('error', reject);
  server.listen({ port, host, exclusive: true }, () => resolve(server));
});
const close = (server) => new Promise((resolve) => server.close(resolve));

(async () => {
  for (let attempt = 0; attempt < 20; attempt++) {
    const v4 = await listen(0, '127.0.0.1');
    const { port } = v4.address();
    let v6 = null;
    try {
      v6 = await listen(port, '::1');
    } catch (error) {
      if (error.code === 'EADDRINUSE') { await close(v4); continue; }
    }
    if (v6) await close(v6);
    await close(v4);
    console.log(port);
    return;
  }
  console.error('Quelvio: no free port found');
  process.exit(1);
})();
