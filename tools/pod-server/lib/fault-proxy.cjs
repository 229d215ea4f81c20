// A loopback HTTP proxy in front of the pod server that fails on purpose: tests add rules through its
// control endpoint, and requests that match one are answered, delayed, hung or cut off instead of
// (or after) being forwarded. Without rules it passes everything through unchanged.
//
// usage: node fault-proxy.cjs --listen PORT --upstream PORT [--control-file F] [--server-pid PID]
//   --listen        the port the pod server's base URL names; bound on 127.0.0.1 and [::1]
//   --upstream      the port the pod server itself listens on (127.0.0.1)
//   --control-file  where to write the control endpoint's URL (http://127.0.0.1:PORT/) once both listen
//   --server-pid    exit as soon as that process is gone
//
// Control endpoint (JSON, 127.0.0.1 only):
//   POST   /rules                      add a rule; answers {"id"}
//   GET    /rules/ID[?hits=N&waitMs=T] {"id","hits","seen"}; with hits, waits up to T ms for N hits
//   DELETE /rules/ID                   remove a rule
// A rule: {"method": "GET" or "" for any, "path": regex on the request path (no query),
//   "skip": matching requests let through first, "times": how many it then catches (0: all),
//   "action": one of the keys of `actions` below, and for "respond" "status", "headers" ([[name, value]]),
//   "body"; for "delay" "delayMs"; for "cutBody" "cut" and "hold"}.
// Every request is counted by every rule that matches it, whichever rule catches it: the first rule,
// in the order added, whose window it falls in. A hit counts once the fault has taken effect.
const fs = require('node:fs');
const http = require('node:http');

const options = {};
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const listenPort = Number(options.listen);
const upstreamPort = Number(options.upstream);
if (!listenPort || !upstreamPort) {
  console.error('usage: fault-proxy.cjs --listen PORT --upstream PORT [--control-file F] [--server-pid PID]');
  process.exit(2);
}
const log = (line) => console.error(`Quelvio: fault proxy: ${line}`);

// Idle upstream connections close well before the server's own 5 s keep-alive limit, so a request
// never goes out on a connection the server is closing at that moment.
const agent = new http.Agent({ keepAlive: true, timeout: 2000 });
const seenLimit = 50;
const rules = new Map();
let nextId = 1;

function matchingRules(req) {
  const path = req.url.split('?')[0];
  return [...rules.values()].filter((rule) => (!rule.method || rule.method === req.method) && rule.path.test(path));
}

function countHit(rule) {
  rule.hits += 1;
  rule.waiters = rule.waiters.filter((waiter) => !waiter(rule));
}

// A request to the server with the client request's method, path and headers.
function toServer(req, onAnswer, through = agent) {
  return http.request({
    host: '127.0.0.1', port: upstreamPort, method: req.method, path: req.url,
    headers: req.rawHeaders, setHost: false, agent: through,
  }, onAnswer);
}

// Sends the request on to the server; `onAnswer` receives the server's response instead of the client.
function forward(req, res, onAnswer) {
  const upstream = toServer(req, (answer) => {
    if (onAnswer) return onAnswer(answer);
    res.writeHead(answer.statusCode, answer.statusMessage, answer.rawHeaders);
    answer.pipe(res);
  });
  // The client sees what it would see if the server itself failed: a closed connection.
  upstream.on('error', () => req.socket.destroy());
  res.on('close', () => { if (!res.writableFinished) upstream.destroy(); });
  req.pipe(upstream);
}

// Reads the whole request, lets the server apply it, then keeps its answer from the client. The
// server gets the request on a connection of the proxy's own, so a client that gives up meanwhile
// (its time-out) cannot cut the request short; one that leaves before sending all of it sends none.
function applyThen(req, res, rule, after) {
  const chunks = [];
  req.on('data', (chunk) => chunks.push(chunk));
  req.on('end', () => {
    const upstream = toServer(req, (answer) => {
      answer.resume();
      answer.on('end', () => { after(); countHit(rule); });
    });
    upstream.on('error', () => req.socket.destroy());
    upstream.end(Buffer.concat(chunks));
  });
}

// A dropped network in the middle of an upload: the request goes on with its full Content-Length
// but only part of its body, then both connections close. "cut": "half" sends half of the body,
// "statement" stops after the last Turtle statement (" .\n") of its first half. With "hold" the
// client's connection stays open, unanswered: a client killed in mid-upload.
function cutBody(req, res, rule) {
  const chunks = [];
  req.on('data', (chunk) => chunks.push(chunk));
  req.on('end', () => {
    const body = Buffer.concat(chunks);
    let at = body.length >> 1;
    if (rule.cut === 'statement') {
      const end = body.subarray(0, at).lastIndexOf(' .\n');
      if (end >= 0) at = end + 3;
    }
    const upstream = toServer(req, (answer) => answer.resume(), false);
    upstream.on('error', () => {});
    upstream.flushHeaders();
    // Bytes handed to the kernel before the close still reach the server, ahead of the end.
    upstream.write(body.subarray(0, at), () => {
      upstream.destroy();
      if (!rule.hold) req.socket.destroy();
      countHit(rule);
    });
  });
}

const actions = {
  pass: (req, res, rule) => { countHit(rule); forward(req, res); },
  respond: (req, res, rule) => {
    const body = Buffer.from(rule.body);
    const headers = rule.headers.flat();
    if (!rule.headers.some(([name]) => name.toLowerCase() === 'content-length')) headers.push('Content-Length', body.length);
    res.writeHead(rule.status, headers);
    res.end(body);
    countHit(rule);
  },
  delay: (req, res, rule) => {
    countHit(rule);
    setTimeout(() => forward(req, res), rule.delayMs);
  },
  // Reads the whole request, so the client is left waiting for an answer, and never gives one.
  hang: (req, res, rule) => {
    req.on('end', () => countHit(rule));
    req.resume();
  },
  reset: (req, res, rule) => { req.socket.resetAndDestroy(); countHit(rule); },
  applyThenDrop: (req, res, rule) => applyThen(req, res, rule, () => req.socket.destroy()),
  applyThenHang: (req, res, rule) => applyThen(req, res, rule, () => {}),
  cutBody,
  // The server's status and headers, then half of its body, then the connection closes.
  truncateAnswer: (req, res, rule) => forward(req, res, (answer) => {
    const chunks = [];
    answer.on('data', (chunk) => chunks.push(chunk));
    answer.on('end', () => {
      const body = Buffer.concat(chunks);
      const headers = pairs(answer.rawHeaders).filter(([name]) => !/^(content-length|transfer-encoding)$/i.test(name));
      res.writeHead(answer.statusCode, answer.statusMessage, [...headers.flat(), 'Content-Length', body.length]);
      res.write(body.subarray(0, body.length >> 1), () => { req.socket.destroy(); countHit(rule); });
    });
  }),
};

function handleProxied(req, res) {
  let caught = null;
  for (const rule of matchingRules(req)) {
    rule.matches += 1;
    rule.seen.push({ method: req.method, path: req.url, headers: pairs(req.rawHeaders) });
    if (rule.seen.length > seenLimit) rule.seen.shift();
    const inWindow = rule.matches > rule.skip && (rule.times === 0 || rule.matches <= rule.skip + rule.times);
    if (!caught && inWindow) caught = rule;
  }
  if (!caught) return forward(req, res);
  log(`${caught.action} ${req.method} ${req.url} (rule ${caught.id})`);
  actions[caught.action](req, res, caught);
}

function pairs(raw) {
  const list = [];
  for (let i = 0; i < raw.length; i += 2) list.push([raw[i], raw[i + 1]]);
  return list;
}

function parseRule(asked) {
  if (!Object.hasOwn(actions, asked.action)) throw new Error(`unknown action ${asked.action}`);
  if (typeof asked.path !== 'string') throw new Error('a rule needs a path pattern');
  if (asked.action === 'respond' && !Number.isInteger(asked.status)) throw new Error('respond needs a status');
  return {
    id: nextId++,
    method: asked.method || '',
    path: new RegExp(asked.path),
    skip: asked.skip || 0,
    times: asked.times || 0,
    action: asked.action,
    status: asked.status,
    headers: asked.headers || [],
    body: asked.body || '',
    delayMs: asked.delayMs || 0,
    cut: asked.cut || 'half',
    hold: Boolean(asked.hold),
    matches: 0,
    hits: 0,
    seen: [],
    waiters: [],
  };
}

function sendJson(res, status, value) {
  const body = JSON.stringify(value);
  res.writeHead(status, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body) });
  res.end(body);
}

const report = (rule) => ({ id: rule.id, hits: rule.hits, seen: rule.seen });

function handleControl(req, res) {
  const url = new URL(req.url, 'http://control/');
  const chunks = [];
  req.on('data', (chunk) => chunks.push(chunk));
  req.on('end', () => {
    try {
      if (req.method === 'POST' && url.pathname === '/rules') {
        const rule = parseRule(JSON.parse(Buffer.concat(chunks).toString('utf8')));
        rules.set(rule.id, rule);
        return sendJson(res, 201, { id: rule.id });
      }
      const found = url.pathname.match(/^\/rules\/(\d+)$/);
      const rule = found && rules.get(Number(found[1]));
      if (!rule) return sendJson(res, 404, { message: `no rule at ${url.pathname}` });
      if (req.method === 'DELETE') {
        rules.delete(rule.id);
        rule.waiters.forEach((waiter) => waiter(rule, true));
        res.writeHead(204).end();
        return undefined;
      }
      if (req.method !== 'GET') return sendJson(res, 405, { message: `${req.method} is not supported` });
      const wanted = Number(url.searchParams.get('hits') || 0);
      if (rule.hits >= wanted) return sendJson(res, 200, report(rule));
      // Long poll: answers at the wanted hit, when the rule goes, or at the time limit.
      const timer = setTimeout(() => {
        rule.waiters = rule.waiters.filter((waiter) => waiter !== answer);
        sendJson(res, 200, report(rule));
      }, Number(url.searchParams.get('waitMs') || 0));
      const answer = (current, removed) => {
        if (!removed && current.hits < wanted) return false;
        clearTimeout(timer);
        sendJson(res, 200, report(current));
        return true;
      };
      rule.waiters.push(answer);
      return undefined;
    } catch (error) {
      return sendJson(res, 400, { message: error.message });
    }
  });
}

function listen(server, port, host) {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen({ port, host, exclusive: true }, () => { server.off('error', reject); resolve(server); });
  });
}

(async () => {
  const proxy = http.createServer(handleProxied);
  await listen(proxy, listenPort, '127.0.0.1');
  // Clients may resolve "localhost" to ::1 first; a machine without IPv6 loopback does without.
  const mirror = http.createServer(handleProxied);
  await listen(mirror, listenPort, '::1').catch((error) => {
    if (error.code === 'EADDRINUSE') throw error;
  });
  const control = await listen(http.createServer(handleControl), 0, '127.0.0.1');
  const controlUrl = `http://127.0.0.1:${control.address().port}/`;
  if (options['control-file']) {
    fs.writeFileSync(`${options['control-file']}.tmp`, `${controlUrl}\n`);
    fs.renameSync(`${options['control-file']}.tmp`, options['control-file']);
  }
  log(`listening on ${listenPort}, forwarding to ${upstreamPort}, control at ${controlUrl}`);
})().catch((error) => {
  log(`could not start: ${error.message} (${error.code})`);
  process.exit(1);
});

const quit = () => {
  if (options['control-file']) fs.rmSync(options['control-file'], { force: true });
  process.exit(0);
};
process.on('SIGTERM', quit);
process.on('SIGINT', quit);
// A server that has exited but not yet been reaped still has a pid, but no command line.
const serverGone = () => {
  try { return fs.readFileSync(`/proc/${options['server-pid']}/cmdline`).length === 0; } catch { return true; }
};
if (options['server-pid']) setInterval(() => { if (serverGone()) quit(); }, 500).unref();
