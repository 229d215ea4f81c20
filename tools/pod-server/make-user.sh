#!/usr/bin/env bash
# Makes an account with a password login, a pod and client credentials on a running pod server.
# usage: make-user.sh <baseUrl> <name> [email] [password]
# stdout: JSON {webId, podRoot, clientId, clientSecret, email, password, issuer, tokenEndpoint, accountToken}
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
exec node "$here/lib/make-user.mjs" "$@"
