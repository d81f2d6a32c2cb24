#!/bin/sh
# Signs a setup for the updater, as the maker does before publishing it:
#   scripts/sign-setup.sh <maker's Ed25519 private key, PEM> <setup file>
# The key signs the setup's file name, a line feed, then the setup's bytes (the
# name carries the revision); the 64-byte signature is written beside the setup
# as <setup>.sig, to be published with it. openssl 3.0 signs Ed25519 only from a
# file, hence the message file.
set -eu
[ $# -eq 2 ] || { echo "usage: $0 <private key.pem> <setup file>" >&2; exit 2; }
key=$1
setup=$2
message=$(mktemp)
trap 'rm -f "$message"' EXIT
{ printf '%s\n' "$(basename -- "$setup")"; cat -- "$setup"; } >"$message"
openssl pkeyutl -sign -rawin -inkey "$key" -in "$message" -out "$setup.sig"
