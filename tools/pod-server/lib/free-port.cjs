// Prints TCP ports that are free on 127.0.0.1 and, where the machine has it, on [::1]: the server
// listens on both, and a client may resolve "localhost" to either.
const net = require('node:net');

const listen = (port, host) => new Promise((resolve, reject) => {
  const server = net.createServer();
  server.once('error', reject);
  server.listen({ port, host, exclusive: true }, () => resolve(server));
});
const close = (server) => new Promise((resolve) => server.close(resolve));

// usage: node free-port.cjs [count]   prints that many distinct ports (1 by default), one per line
const count = Number(process.argv[2] || 1);

// Each found port stays taken until all are found, so no port is found twice.
async function findOne() {
  for (let attempt = 0; attempt < 20; attempt++) {
    const v4 = await listen(0, '127.0.0.1');
    const { port } = v4.address();
    let v6 = null;
    try {
      v6 = await listen(port, '::1');
    } catch (error) {
      if (error.code === 'EADDRINUSE') { await close(v4); continue; }
    }
    return { port, held: [v4, v6].filter(Boolean) };
  }
  console.error('Quelvio: no free port found');
  process.exit(1);
}

(async () => {
  const found = [];
  while (found.length < count) found.push(await findOne());
  for (const { held } of found) await Promise.all(held.map(close));
  console.log(found.map(({ port }) => port).join('\n'));
})();
