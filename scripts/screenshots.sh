#!/usr/bin/env bash
# Makes the README's pictures with the project's own commands: the splash is the desktop
# window itself, saved with --screenshot-after (under a private Xvfb when there is no
# display); the setup page, the scoreboard and its reminders, which take a played match to
# reach, are drawn by the headless driver's screenshot line with the same renderer. The first
# page's offer to resume a match, the MATCHES page and a match's result view are drawn by the
# driver too, on store files of their own.
# Writes docs/screenshots/{splash,setup,scoreboard,resume,matches,match-result,keys,
# change-ends,set-point,time-out,final}.png.
# Environment: BUILD_DIR (default build).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
app="${BUILD_DIR:-$root/build}/kestrelmark"
out="$root/docs/screenshots"
mkdir -p "$out"
work=$(mktemp -d)
# shellcheck source=scripts/xvfb-session.sh
source "$root/scripts/xvfb-session.sh"
xvfb_start
trap 'kill "${XVFB_PID:-0}" 2>/dev/null; rm -rf "$work"' EXIT

# The app's own files go to the scratch folder, not the user's.
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state"
# A live.conf of the machine would put the live scores' mark into the pictures.
export XDG_CONFIG_HOME="$work/config"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
window() { "$app" --date 2026-12-22 --network on "$@" 2>>"$work/app.log"; }

# The splash, halfway through its panels.
window --screenshot-after 4.8 "$out/splash.png"

# The setup scene at its match page, singles and three sets chosen. The window cannot be
# typed into from a script, so this one is drawn by the headless driver, with the same renderer.
setup="$root/tests/fixtures/scripts/singles-to-scoreboard.txt"
{ sed '/^tap matchOkBtn/,$d' "$setup"; echo "screenshot $out/setup.png"; } >"$work/setup.txt"
"$app" --headless --script "$work/setup.txt" --date 2026-12-22 >/dev/null

# The scoreboard in the second set, the first won 11 : 7, three minutes on its clock.
cp "$setup" "$work/match.txt"
points() { for side in "$@"; do printf 'tap team%sAdd\nwait 0.4\n' "$side"; done >>"$work/match.txt"; }
points 1 2 1 1 2 1 1 2 1 1 2 2 1 1 2 1 2 1
printf 'wait 3\ntap resultOKBtn\nwait 1\n' >>"$work/match.txt"
points 2 1 1 2 1 1 2 1 2 1
printf 'wait 200\nscreenshot %s\n' "$out/scoreboard.png" >>"$work/match.txt"
"$app" --headless --script "$work/match.txt" --date 2026-12-22 >/dev/null

# The first page of the next start, offering to resume that match (its store holds it).
"$app" --headless --script "$work/match.txt" --date 2026-12-22 --store "$work/resume.db" >/dev/null
printf 'wait 6.2\nscreenshot %s\n' "$out/resume.png" >"$work/resume.txt"
"$app" --headless --script "$work/resume.txt" --date 2026-12-22 --store "$work/resume.db" >/dev/null

# The archive: three one-set matches played to their end, the MATCHES page, and the last one's
# result view.
for names in "ANN BOB" "CLARA DAN" "ZOË BOB"; do
  read -r one two <<<"$names"
  sed -e "s/^type editText1 .*/type editText1 $one/" -e "s/^type editText2 .*/type editText2 $two/" \
    -e 's/^tap set3$/tap set1/' "$setup" >"$work/one.txt"
  points() { for side in "$@"; do printf 'tap team%sAdd\nwait 0.4\n' "$side"; done >>"$work/one.txt"; }
  points 1 2 2 1 1 2 1 1 2 1 1 1 2 1 1 1
  printf 'wait 1\ntap resultOKBtn\nwait 1\n' >>"$work/one.txt"
  "$app" --headless --script "$work/one.txt" --date 2026-12-22 --store "$work/archive.db" >/dev/null
done
printf 'wait 6.2\ntap openMatches\nwait 0.6\nscreenshot %s\ntap openMatch1\nwait 0.6\nscreenshot %s\n' \
  "$out/matches.png" "$out/match-result.png" >"$work/archive.txt"
"$app" --headless --script "$work/archive.txt" --date 2026-12-22 --store "$work/archive.db" >/dev/null

# The board's reminders, on a doubles match opened straight on the scoreboard in its last
# possible set: Ann and Cat against Bob and Dan, one set all.
doubles() {
  printf '%s\n' 'store clear' 'store int Set 3' 'store int noOfPoints 11' 'store int CurrentSet 3' \
    'store int ownTeamA 1' 'store int ownTeamB 1' 'store int match 2' 'store str Team1Name ANN' \
    'store str Teamd1Name CAT' 'store str Team2Name BOB' 'store str Teamd2Name DAN' 'store int positionTeam1 1' \
    'store int positionTeam2 2' 'store int toss 1' 'store int choiceSelected 1' 'store int Originalserve 1' \
    'store int serve 1' 'load GamePlay' 'frames 1'
}
keys() { for k in "$@"; do printf 'key %s\nwait 0.4\n' "$k"; done; }
reminders=$work/reminders.txt
{
  doubles
  keys F1
  echo "screenshot $out/keys.png"
  keys F1
  # Scored by the keys: Left is side 1, shown on the left.
  keys Left Right Left Left Right Left Right Left Left
  echo "screenshot $out/change-ends.png"
  echo "wait 4"
  keys Right Right Left Right Left Right Left Left
  echo "screenshot $out/set-point.png"
  printf 'tap tOut1Team2\nwait 13.3\nscreenshot %s\n' "$out/time-out.png"
} >"$reminders"
"$app" --headless --scene GamePlay --script "$reminders" --date 2026-12-22 >/dev/null

# The final result screen of a best of three, with each set's score flow.
final=$work/final.txt
{
  doubles | sed 's/CurrentSet 3/CurrentSet 1/; s/ownTeamA 1/ownTeamA 0/; s/ownTeamB 1/ownTeamB 0/'
  keys Left Left Right Right Right Left Right Right Left Left Left Right Left Left Right Left Left Right Left Return
  keys Right Right Left Right Right Right Left Right Right Left Right Right Right Right Return
  keys Left Right Left Left Right Right Left Left Left Right Left Right Right Left Right Left Left Left Return
  echo "screenshot $out/final.png"
} >"$final"
"$app" --headless --scene GamePlay --script "$final" --date 2026-12-22 >/dev/null
echo "wrote $out/splash.png, setup.png, scoreboard.png, resume.png, matches.png, match-result.png, keys.png,"
echo "  change-ends.png, set-point.png, time-out.png, final.png"
