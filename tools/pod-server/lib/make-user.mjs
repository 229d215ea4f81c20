#!/usr/bin/env node
// Makes a Community Solid Server 7 account + password login + pod + client credentials via the /.account/ JSON API.
// usage: node make-user.mjs <baseUrl> <name> [email] [password]
// prints JSON {webId, podRoot, clientId, clientSecret, email, password, issuer, tokenEndpoint, accountToken}
const [base, name, emailArg, pwArg] = process.argv.slice(2);
if (!base || !name) { console.error('usage: make-user.mjs <baseUrl> <name> [email] [password]'); process.exit(2); }
const email = emailArg || `${name}@example.org`;
const password = pwArg || `${name}-password-1`;

async function call(url, { method = 'GET', token, body } = {}) {
  const headers = { accept: 'application/json' }; // account API: token from POST /.account/account/ in this header
  if (token) headers.authorization = `CSS-Account-Token ${token}`;
  if (body) headers['content-type'] = 'application/json';
  const r = await fetch(url, { method, headers, body: body && JSON.stringify(body) });
  const text = await r.text();
  let json; try { json = JSON.parse(text); } catch { json = { raw: text }; }
  if (!r.ok) throw new Error(`${method} ${url} -> ${r.status}: ${json.message || text.slice(0, 300)}`);
  return json;
}

const index = await call(new URL('/.account/', base).href);
// 1. create account -> {authorization: <account token>}
const { authorization: token } = await call(index.controls.account.create, { method: 'POST', body: {} });
// 2. the account's own controls
const { controls } = await call(index.controls.main.index, { token });
// 3. password login
await call(controls.password.create, { method: 'POST', token, body: { email, password } });
// 4. pod (also creates WebID profile <pod>/profile/card#me and links it to the account)
const pod = await call(controls.account.pod, { method: 'POST', token, body: { name } });
// 5. client credentials for that WebID
const cc = await call(controls.account.clientCredentials, { method: 'POST', token, body: { name: `${name}-cc`, webId: pod.webId } });
const oidc = await call(new URL('/.well-known/openid-configuration', base).href);
console.log(JSON.stringify({
  webId: pod.webId, podRoot: pod.pod, clientId: cc.id, clientSecret: cc.secret, email, password,
  issuer: oidc.issuer, tokenEndpoint: oidc.token_endpoint, accountToken: token,
}, null, 2));
