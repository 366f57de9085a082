#!/usr/bin/env bash
# scripts/install-deps beside another install, with stand-ins for the package tools that take their
# locks as apt does: `update` takes the lock of the package lists without waiting (Debian 12's apt
# does not wait for it, whatever DPkg::Lock::Timeout says) and fails with apt's words and exit code
# 100 while another holds it; `install` waits for dpkg's lock as the option asks. Two installs at once
# both end well, with the package installed; a failure that is no lock is not run again.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install_deps_test: $*" >&2; exit 1; }

mkdir -p "$work/scripts" "$work/bin"
cp "$here/scripts/install-deps" "$work/scripts/"
: > "$work/installed"
: > "$work/calls"

# dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' NAME...: "ii" for an installed package.
cat > "$work/bin/dpkg-query" <<STUB
#!/usr/bin/env bash
shift 2
for p in "\$@"; do
  if grep -qx "\$p" "$work/installed"; then echo "ii  \$p"; else echo "un  \$p"; fi
done
STUB
cat > "$work/bin/apt-get" <<STUB
#!/usr/bin/env bash
verb=
for a in "\$@"; do case \$a in update|install) verb=\$a ;; esac; done
echo "\$verb \$\$" >> "$work/calls"
if [ -e "$work/fetch-fails" ]; then
  echo "E: Failed to fetch http://deb.debian.org/debian/dists/bookworm/InRelease" >&2
  exit 100
fi
case \$verb in
  update)
    exec 9> "$work/lists.lock"
    if ! flock -n 9; then
      echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process \$(cat "$work/lists.pid") (apt-get)" >&2
      echo "E: Unable to lock directory /var/lib/apt/lists/" >&2
      exit 100
    fi
    echo \$\$ > "$work/lists.pid"
    sleep 2 ;;
  install)
    exec 9> "$work/dpkg.lock"
    flock -w 600 9
    sleep 1
    for a in "\$@"; do case \$a in -*|install|DPkg::*) ;; *) echo "\$a" >> "$work/installed" ;; esac; done ;;
esac
STUB
cat > "$work/bin/sudo" <<'STUB'
#!/usr/bin/env bash
exec "$@"
STUB
chmod +x "$work/bin/"*

install() { (cd "$work" && PATH="$work/bin:$PATH" scripts/install-deps --only ed > "$work/out$1" 2>&1); }

# Two installs at once: the second waits for the first's lists and both end with the package there.
install 1 & first=$!
install 2 & second=$!
status1=0 status2=0
wait "$first" || status1=$?
wait "$second" || status2=$?
[ "$status1" -eq 0 ] || fail "the first install failed ($status1): $(cat "$work/out1")"
[ "$status2" -eq 0 ] || fail "the second install failed ($status2): $(cat "$work/out2")"
grep -qx ed "$work/installed" || fail "the package was not installed"
cat "$work/out1" "$work/out2" | grep -q 'waiting for another install' ||
  fail "neither install waited for the other: $(cat "$work/out1" "$work/out2")"
[ "$(grep -c '^update' "$work/calls")" -ge 3 ] || fail "no update was run again: $(cat "$work/calls")"

# Installed now: nothing is asked of apt.
: > "$work/calls"
install 3 || fail "an install with nothing missing failed: $(cat "$work/out3")"
[ ! -s "$work/calls" ] || fail "apt was called with nothing missing: $(cat "$work/calls")"

# A failure that is no lock ends the install at once, with apt's words.
: > "$work/installed"
: > "$work/calls"
touch "$work/fetch-fails"
if install 4; then fail "a failed fetch passed"; fi
grep -q 'Failed to fetch' "$work/out4" || fail "apt's words are not shown: $(cat "$work/out4")"
[ "$(wc -l < "$work/calls")" -eq 1 ] || fail "a failure that is no lock was run again: $(cat "$work/calls")"
echo "install_deps_test: ok"
