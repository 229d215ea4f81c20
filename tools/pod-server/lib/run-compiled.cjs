// Starts Community Solid Server from the configuration that compile-css.cjs precompiled (skips
// about 5 s of component discovery).
// usage: node run-compiled.cjs <compiled.js> <baseUrl> <port> <rootFilePath> [loggingLevel] [pidFile]
// With a pid file the server stops itself once that file is gone or names another process, so a
// test run that was killed, or a deleted build folder, leaves no server behind for long.
const fs = require('node:fs');
const path = require('node:path');
const [compiled, baseUrl, port, rootFilePath, loggingLevel = 'warn', pidFile] = process.argv.slice(2);
const V = 'urn:solid-server:default:variable:';
process.on('uncaughtExceptionMonitor', (err, origin) => console.error(`Process is halting due to an ${origin} with error ${err.message}`));
const app = require(path.resolve(compiled))({
  [`${V}baseUrl`]: baseUrl,
  [`${V}port`]: Number(port),
  [`${V}rootFilePath`]: path.resolve(rootFilePath),
  [`${V}loggingLevel`]: loggingLevel,
  [`${V}showStackTrace`]: false,
  [`${V}socket`]: undefined,
  [`${V}seedConfig`]: undefined,
  [`${V}workers`]: 1,
  [`${V}confirmMigration`]: true,
});
app.start().catch((e) => { console.error('Could not start the server', e); process.exit(1); });
// The server installs no signal handlers: close it and release its file locks, but never wait
// long for keep-alive sockets.
let stopping = false;
const stop = () => {
  if (stopping) return;
  stopping = true;
  setTimeout(() => process.exit(0), 3000).unref();
  app.stop().then(() => process.exit(0), () => process.exit(1));
};
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
if (pidFile) {
  // The starter writes the file while this process is still loading, long before the first check.
  setInterval(() => {
    let owner = '';
    try { owner = fs.readFileSync(pidFile, 'utf8').trim(); } catch { /* gone */ }
    if (owner !== String(process.pid)) {
      console.error(`Quelvio: ${pidFile} no longer names this server; stopping`);
      stop();
    }
  }, 2000).unref();
}
