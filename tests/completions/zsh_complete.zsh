# What zsh's completion system offers for command lines, read through a
# pseudo-terminal from an interactive zsh that loads one completion function.
# Usage: zsh -f zsh_complete.zsh DIRECTORY LINE...
# DIRECTORY holds the completion function (_NAME), or is empty for zsh to
# find it on its own fpath; for each LINE the output is a line "<case>" and
# then each offered word on a line "<hit>WORD".
zmodload zsh/zpty || exit 2
dir=$1
shift

zpty capture zsh -f -i
# compadd is wrapped so that every word offered is also printed; the calls
# that only look matches up (-O, -A, -D) are passed through untouched.
zpty -w capture "PROMPT= RPROMPT= PS2=; unsetopt zle_bracketed_paste 2>/dev/null
${dir:+fpath=(${(q)dir} \$fpath);} autoload -Uz compinit; compinit -u -D
zstyle ':completion:*' menu no
compadd() {
  if [[ \${@[1,(i)(-|--)]} == *-(O|A|D)\\ * ]]; then builtin compadd \"\$@\"; return; fi
  local -a hits; builtin compadd -A hits \"\$@\"; local ret=\$?
  (( \$#hits )) && print -r -l -- \"<hit>\"\${^hits}
  builtin compadd \"\$@\"; return ret
}
capture-end() { print -r -- '<end>'; zle kill-whole-line }
zle -N capture-end; bindkey '^Y' capture-end; bindkey '^I' complete-word
print '<rea''dy>'"
zpty -r -m capture out '*<ready>*' || exit 2

for line in "$@"; do
  zpty -w -n capture "$line"$'\t\x19'
  out=
  zpty -r -m capture out '*<end>*' || exit 2
  print -r -- '<case>'
  # A word printed on the line of the echoed input still counts.
  hits=(${(M)${(f)${out//$'\r'/}}:#*<hit>*})
  (( $#hits )) && print -r -l -- '<hit>'${^hits##*<hit>}
done
zpty -d capture
