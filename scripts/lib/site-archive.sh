#!/usr/bin/env bash
# Writes a versioned archive of a built site: OUT/kestrelmark-site-VERSION.tar.gz, every file of
# SITE under the folder kestrelmark-site-VERSION/, sorted, owned by root, dated 2000-01-01 and
# gzipped without a name or a time, so that the same site makes the same archive. Prints its path.
#   scripts/lib/site-archive.sh SITE VERSION OUT
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 SITE VERSION OUT" >&2; exit 2; }
site=$1 version=$2 out=$3
if [ ! -f "$site/index.html" ] || [ ! -f "$site/sw.js" ]; then
  echo "site-archive: $site is no built site (scripts/web.sh)" >&2
  exit 1
fi
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "site-archive: '$version' is no version" >&2; exit 1; }
name="kestrelmark-site-$version"
mkdir -p "$out"
archive="$(cd "$out" && pwd)/$name.tar.gz"
tar -C "$site" --sort=name --owner=0 --group=0 --numeric-owner --mtime='2000-01-01 00:00Z' \
  --transform="s|^\./|$name/|;s|^\.\$|$name|" -cf - . | gzip -n -9 >"$archive.part"
mv "$archive.part" "$archive"
echo "$archive"
